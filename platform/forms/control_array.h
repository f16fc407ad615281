#pragma once
// Control arrays: elements addressed by Index, `Label3(2).setCaption(...)`;
// an element has the array's name.
// The design gives some elements (usually 0); Load(i) makes element i at run
// time as a copy of the lowest element's current properties except Visible
// (a new element is hidden), Index and tab position; Unload(i) removes a
// run-time element. The array's events take the element's Index first.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/control.h"

namespace forms {

class ControlArrayBase {
public:
  virtual ~ControlArrayBase();
  const std::string& Name() const { return name_; }
  int16_t LBound() const;
  int16_t UBound() const;
  int16_t Count() const { return static_cast<int16_t>(count_); }
  bool exists(int16_t index) const;
  std::vector<int16_t> indexes() const;
  // 360 when the element exists already, 9 for a negative index.
  void Load(int16_t index);
  // 340 when it does not exist, 362 for an element of the design.
  void Unload(int16_t index);
  Control& element(int16_t index) const; // 340 when it does not exist
  void unloadRunTime();                  // every element the design did not give

  std::function<void(int16_t Index)> Click, DblClick, GotFocus, LostFocus, Change;
  std::function<void(int16_t Index, int16_t Button, int16_t Shift, float X, float Y)> MouseDown,
      MouseMove, MouseUp;
  std::function<void(int16_t Index, int16_t&KeyCode, int16_t Shift)> KeyDown, KeyUp;
  std::function<void(int16_t Index, int16_t& KeyAscii)> KeyPress;
  std::function<void(int16_t Index, Control& Source, float X, float Y)> DragDrop;
  std::function<void(int16_t Index, Control& Source, float X, float Y, int16_t State)> DragOver;

protected:
  ControlArrayBase(Container& container, std::string name);
  void adopt(int16_t index, std::unique_ptr<Control> control, bool designed);
  virtual std::unique_ptr<Control> make(Container& container) = 0;

private:
  Container* container_;
  std::string name_;
  std::vector<std::unique_ptr<Control>> elements_; // by index; empty where none is loaded
  int32_t count_ = 0;                              // up to 32768: indexes 0 .. 32767
};

template <class T> class ControlArray : public ControlArrayBase {
public:
  ControlArray(Container& container, std::string name, std::initializer_list<int16_t> design = {0})
      : ControlArrayBase(container, std::move(name)) {
    for (int16_t i : design)
      adopt(i, std::make_unique<T>(container, std::string()), true);
  }
  // Elements 0 .. count - 1 from the design, for an array whose size a table gives.
  ControlArray(Container& container, std::string name, int16_t count)
      : ControlArrayBase(container, std::move(name)) {
    for (int16_t i = 0; i < count; ++i)
      adopt(i, std::make_unique<T>(container, std::string()), true);
  }
  T& operator()(int16_t index) const { return static_cast<T&>(element(index)); }
  T& operator[](int16_t index) const { return static_cast<T&>(element(index)); }

protected:
  std::unique_ptr<Control> make(Container& container) override {
    return std::make_unique<T>(container, std::string());
  }
};

} // namespace forms
