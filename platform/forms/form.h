#pragma once
// Forms: top-level windows with a picture background, a scale and drawing
// (from Container), start-up position, key preview and the form events as
// overridable handlers:
//
//   class Form5 : public forms::Form {
//    public:
//     Form5();                        // the design: size, picture, controls
//     void Form_Load() override;
//     void Form_KeyDown(int16_t& KeyCode, int16_t Shift) override;
//     forms::PictureBox Picture1{*this, "Picture1"};
//     forms::Timer Timer1{*this, "Timer1"};
//   };
//   forms::FormRef<Form5> Form5Ref;   // the program's reference to the form
//   Form5Ref->Show();                 // loads it (Form_Load) first
//
// Unload raises Form_Unload (which may cancel), hides the window, removes the
// run-time elements of control arrays and ends the form object; the next use
// of the reference loads it afresh.

#include <functional>
#include <memory>
#include <string>

#include "platform/forms/control.h"

namespace forms {

namespace detail {
struct FormImpl;
}

class Form : public Container {
public:
  Form();
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Form& formOf() override { return *this; }
  const std::string& Name() const { return name_; }
  void setName(const std::string& name) { name_ = name; }

  // Load (Form_Load once per form object), Show modeless or modal (a nested
  // event loop; the other forms take no input until it ends), Hide, Unload.
  void Load();
  void Show(int16_t modal = vbModeless, Form* owner = nullptr);
  void Hide();
  void Unload(); // the runtime's `Unload Me`
  bool isLoaded() const;
  bool isUnloaded() const;
  bool Visible() const;
  void setVisible(bool v);
  void Refresh() override;
  void SetFocus();

  // Outer position and size in twips, as the runtime keeps them for forms;
  // the client area in the form's scale is ScaleWidth x ScaleHeight.
  float Left() const;
  float Top() const;
  float Width() const;
  float Height() const;
  void setLeft(float twips);
  void setTop(float twips);
  void setWidth(float twips);
  void setHeight(float twips);
  void Move(float left, float top = -1e30f, float width = -1e30f, float height = -1e30f);
  void setClientSizePixels(int width, int height);

  const std::string& Caption() const { return caption_; }
  void setCaption(const std::string& caption);
  int16_t BorderStyle() const { return borderStyle_; }
  void setBorderStyle(int16_t style); // 0: no border and no caption bar
  int16_t StartUpPosition() const { return startUpPosition_; }
  void setStartUpPosition(int16_t p) { startUpPosition_ = p; }
  bool KeyPreview() const { return keyPreview_; }
  void setKeyPreview(bool v) { keyPreview_ = v; }
  int32_t HelpContextID() const { return helpContextID_; }
  void setHelpContextID(int32_t id) { helpContextID_ = id; }
  bool ShowInTaskbar() const { return showInTaskbar_; }
  void setShowInTaskbar(bool v);
  bool topmost() const;
  void setTopmost(bool v); // what SetWindowPos with HWND_TOPMOST does
  // A window no window manager places, stacks or moves (X11's override-redirect):
  // it shows above every managed window, full-screen ones included, and the
  // runtime moves it itself when it is dragged.
  bool unmanaged() const;
  void setUnmanaged(bool v);
  // Shown as a dialog of another window of the program (by its native id, 0
  // for none), as of a form given as owner: the window manager keeps it above
  // that window.
  void setOwnerWindow(uintptr_t nativeWindow);
  int16_t MousePointer() const;
  void setMousePointer(int16_t pointer);
  void setPicture(const Picture& picture);
  HWND hWnd() const;
  Control* ActiveControl() const;

  // Form events.
  virtual void Form_Load() {}
  virtual void Form_Unload(int16_t& Cancel) { (void)Cancel; }
  virtual void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) {
    (void)Cancel, (void)UnloadMode;
  }
  virtual void Form_Paint() {}
  virtual void Form_Resize() {}
  virtual void Form_GotFocus() {}
  virtual void Form_Click() {}
  virtual void Form_DblClick() {}
  virtual void Form_KeyDown(int16_t& KeyCode, int16_t Shift) { (void)KeyCode, (void)Shift; }
  virtual void Form_KeyUp(int16_t& KeyCode, int16_t Shift) { (void)KeyCode, (void)Shift; }
  virtual void Form_KeyPress(int16_t& KeyAscii) { (void)KeyAscii; }
  virtual void Form_MouseDown(int16_t Button, int16_t Shift, float X, float Y) {
    (void)Button, (void)Shift, (void)X, (void)Y;
  }
  virtual void Form_MouseMove(int16_t Button, int16_t Shift, float X, float Y) {
    (void)Button, (void)Shift, (void)X, (void)Y;
  }
  virtual void Form_MouseUp(int16_t Button, int16_t Shift, float X, float Y) {
    (void)Button, (void)Shift, (void)X, (void)Y;
  }
  virtual void Form_DragDrop(Control& Source, float X, float Y) { (void)Source, (void)X, (void)Y; }
  virtual void Form_DragOver(Control& Source, float X, float Y, int16_t State) {
    (void)Source, (void)X, (void)Y, (void)State;
  }

  // For the runtime.
  detail::FormImpl& impl() const { return *impl_; }
  void unloadedByRuntime();      // ends the form without its events (End)
  std::function<void()> onEnded; // the form reference forgets the object

private:
  std::string name_;
  std::string caption_;
  int16_t borderStyle_ = 2;
  int16_t startUpPosition_ = vbStartUpManual;
  bool keyPreview_ = false;
  int32_t helpContextID_ = 0;
  bool showInTaskbar_ = true;
  std::unique_ptr<detail::FormImpl> impl_;
};

// The program's reference to a form class: the runtime's implicit form
// variable. Using it loads the form when it is not loaded; Unload ends the
// object, and the next use makes and loads a new one.
class FormRefBase {
public:
  virtual ~FormRefBase();
  bool isLoaded() const { return form_ != nullptr; }
  void reset(); // `Set Form = Nothing`: unloads without events if loaded

protected:
  Form* get();
  virtual std::unique_ptr<Form> create() = 0;

private:
  Form* form_ = nullptr;
};

template <class T> class FormRef : public FormRefBase {
public:
  T* operator->() { return static_cast<T*>(get()); }
  T& operator*() { return *static_cast<T*>(get()); }

protected:
  std::unique_ptr<Form> create() override { return std::make_unique<T>(); }
};

} // namespace forms
