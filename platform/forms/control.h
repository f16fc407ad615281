#pragma once
// Controls and containers of the form runtime.
//
// A form class holds its controls as members, constructed with their
// container and name: `forms::PictureBox Picture19{*this, "Picture19"};`.
// Properties are getters and setters under the runtime's names, in the
// container's scale (Left, Top, Width, Height in single precision); events are
// std::function slots under the runtime's names, assigned by the form:
//   Picture19.MouseMove = [this](int16_t Button, int16_t Shift, float X, float Y) {
//     Picture19_MouseMove(Button, Shift, X, Y);
//   };
// An element of a control array raises the array's slots, which take the
// element's Index first (see control_array.h). A run-time error raised in a
// handler is caught where the runtime called it and shown as a message box
// "Run-time error N: text"; the program goes on.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/forms/types.h"

class QPainter;
class QWidget;

namespace forms {

class Container;
class ControlArrayBase;
class Form;

namespace detail {
struct ControlImpl;
struct ContainerImpl;
class EventBridge;
} // namespace detail

// The events of a single control. Each is a one-byte handle onto the
// control's table of handlers, which is made when a first handler is
// assigned: the elements of a control array raise their array's events, so a
// palette's thousands of swatches hold no table at all. A handle finds its
// table by its own place among the handles (its slot), which the assertions
// after ControlEvents pin.
class Control;
using EventHandlers = std::tuple<
    std::function<void()>, std::function<void()>, std::function<void()>, std::function<void()>,
    std::function<void()>, std::function<void(int16_t Button, int16_t Shift, float X, float Y)>,
    std::function<void(int16_t Button, int16_t Shift, float X, float Y)>,
    std::function<void(int16_t Button, int16_t Shift, float X, float Y)>,
    std::function<void(int16_t& KeyCode, int16_t Shift)>,
    std::function<void(int16_t& KeyCode, int16_t Shift)>, std::function<void(int16_t& KeyAscii)>,
    std::function<void(Control& Source, float X, float Y)>,
    std::function<void(Control& Source, float X, float Y, int16_t State)>>;
struct ControlEvents;

// Owns a control's table of handlers. A plain pointer keeps ControlEvents standard-layout, on
// which the handles' arithmetic rests, under every compiler: with a unique_ptr clang's library
// reading does not grant it.
class HandlerTable {
public:
  HandlerTable() = default;
  HandlerTable(const HandlerTable&) = delete;
  HandlerTable& operator=(const HandlerTable&) = delete;
  ~HandlerTable() { delete table_; }
  explicit operator bool() const { return table_ != nullptr; }
  EventHandlers& operator*() const { return *table_; }
  // The table, made when first asked for.
  EventHandlers& made() {
    if (!table_) table_ = new EventHandlers();
    return *table_;
  }

private:
  EventHandlers* table_ = nullptr;
};

template <size_t Slot> class Event {
public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  template <class F> Event& operator=(F&& handler);
  explicit operator bool() const;
  template <class... Args> void operator()(Args&&... args) const;

private:
  ControlEvents& owner() const;
};

struct ControlEvents {
  Event<0> Click;
  Event<1> DblClick;
  Event<2> GotFocus;
  Event<3> LostFocus;
  Event<4> Change;
  Event<5> MouseDown;
  Event<6> MouseMove;
  Event<7> MouseUp;
  Event<8> KeyDown;
  Event<9> KeyUp;
  Event<10> KeyPress;
  Event<11> DragDrop;
  Event<12> DragOver;
  HandlerTable handlers; // none until a handler is assigned
};
static_assert(std::is_standard_layout_v<ControlEvents>);
static_assert(offsetof(ControlEvents, Click) == 0 && offsetof(ControlEvents, Change) == 4 &&
              offsetof(ControlEvents, MouseDown) == 5 && offsetof(ControlEvents, KeyDown) == 8 &&
              offsetof(ControlEvents, DragOver) == 12);

template <size_t Slot> ControlEvents& Event<Slot>::owner() const {
  auto* self = const_cast<char*>(reinterpret_cast<const char*>(this));
  return *reinterpret_cast<ControlEvents*>(self - Slot);
}

template <size_t Slot> template <class F> Event<Slot>& Event<Slot>::operator=(F&& handler) {
  std::get<Slot>(owner().handlers.made()) = std::forward<F>(handler);
  return *this;
}

template <size_t Slot> Event<Slot>::operator bool() const {
  const ControlEvents& events = owner();
  return events.handlers && std::get<Slot>(*events.handlers);
}

template <size_t Slot> template <class... Args> void Event<Slot>::operator()(Args&&... args) const {
  std::get<Slot> (*owner().handlers)(std::forward<Args>(args)...);
}

class Control : public ControlEvents {
public:
  Control(Container& container, std::string name);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // An element of a control array has the array's name.
  const std::string& Name() const;
  // The element's index in its control array; raises 343 ("Object not an
  // array") for a control that is not an element.
  int16_t Index() const;
  bool isArrayElement() const { return array_ != nullptr; }
  virtual const char* TypeName() const = 0; // "PictureBox", "Label" ...

  Container& GetContainer() const { return *container_; }
  void setContainer(Container& container); // keeps Left and Top in the new scale
  Form& parentForm() const;

  float Left() const;
  float Top() const;
  float Width() const;
  float Height() const;
  void setLeft(float v);
  void setTop(float v);
  void setWidth(float v);
  void setHeight(float v);
  void Move(float left, float top = -1e30f, float width = -1e30f, float height = -1e30f);

  bool Visible() const { return visible_; }
  void setVisible(bool v);
  bool Enabled() const { return enabled_; }
  void setEnabled(bool v);
  // 0 brings the control to the front of its container, 1 sends it to the back.
  void ZOrder(int16_t position = 0);
  const std::string& ToolTipText() const;
  void setToolTipText(const std::string& text);
  const std::string& Tag() const;
  void setTag(const std::string& tag);
  int16_t TabIndex() const { return tabIndex_; }
  void setTabIndex(int16_t index);
  void SetFocus();
  int16_t MousePointer() const { return mousePointer_; }
  void setMousePointer(int16_t pointer);

  // Drag of controls: automatic mode starts a drag on every press; Drag
  // begins (1), cancels (0) or ends with a drop (2) a drag of this control.
  int16_t DragMode() const { return dragMode_; }
  void setDragMode(int16_t mode) { dragMode_ = mode; }
  void Drag(int16_t action = vbBeginDrag);
  const Picture& DragIcon() const;
  void setDragIcon(const Picture& icon);

  // The control's window handle, usable with the window functions
  // (SetWindowRgn ...). Every control has one here, windowless or not; a
  // windowless control's takes no region.
  HWND hWnd() const;
  // Labels, images, shapes and lines have no window of their own: their
  // container draws them in z-order, below its windowed children, and finds
  // them under the mouse, so that thousands of them cost little.
  bool windowless() const { return windowless_; }

  // Late-bound access by the runtime's property names ("BackColor",
  // "ForeColor", "hDC" ...); 438 for a property the control does not have.
  virtual Variant getProperty(std::string_view name) const;
  virtual void setProperty(std::string_view name, const Variant& value);

  // Its events (Click, MouseDown ... of ControlEvents): an element of a
  // control array raises its array's instead.

  // For the runtime: the control's widget (none for a windowless control)
  // and its drawing.
  QWidget* widget() const;
  virtual void render(QPainter& painter, bool forPrint);
  virtual bool takesMouse() const { return true; }
  // Copies the look of another element of the same array (Load).
  virtual void copyPropertiesFrom(const Control& other);
  void raiseClick();
  void raiseDblClick();
  void raiseMouse(int kind, int16_t button, int16_t shift, float x, float y);
  void raiseKeyDown(int16_t& keyCode, int16_t shift);
  void raiseKeyUp(int16_t& keyCode, int16_t shift);
  void raiseKeyPress(int16_t& keyAscii);
  void raiseFocus(bool got);
  void raiseChange();
  void raiseDragDrop(Control& source, float x, float y);
  void raiseDragOver(Control& source, float x, float y, int16_t state);

  // Geometry in pixels of the container's client area.
  double pixelLeft() const { return px_[0]; }
  double pixelTop() const { return px_[1]; }
  double pixelWidth() const { return px_[2]; }
  double pixelHeight() const { return px_[3]; }
  void setPixelGeometry(double left, double top, double width, double height);

protected:
  // Widgets of controls that are not plain custom-drawn boxes.
  Control(Container& container, std::string name, QWidget* widget);
  struct Windowless {};
  Control(Container& container, std::string name, Windowless);
  virtual void geometryChanged() {}
  void update();

private:
  friend class ControlArrayBase;
  friend class detail::EventBridge;
  friend struct detail::ContainerImpl;
  void applyGeometry();
  void init(QWidget* widget);

  // What most controls lack, made when first set: a palette swatch or an
  // export row is a few hundred bytes, and there are thousands of them.
  struct Extras {
    std::string name; // of a control that is no array element
    std::string toolTipText, tag;
    HWND hwnd = nullptr; // made when first asked for
  };
  Extras& extras();

  Container* container_;
  ControlArrayBase* array_ = nullptr;
  std::unique_ptr<Extras> extras_;
  std::unique_ptr<detail::ControlImpl> impl_; // the widget, for a control that has one
  std::shared_ptr<const Picture> dragIcon_;   // shared by the elements that copy it
  double px_[4] = {0, 0, 0, 0};
  int32_t lightSlot_ = -1; // a windowless control's place in its container's drawing order
  int16_t index_ = -1;
  int16_t tabIndex_ = 0;
  int16_t mousePointer_ = vbDefault;
  int16_t dragMode_ = vbManual;
  bool windowless_ = false;
  bool designed_ = false; // an element the array's design gave
  bool visible_ = true;
  bool enabled_ = true;
};

// A form or a picture box: it holds controls, has a scale, a persistent image
// (AutoRedraw) and a screen layer for drawing, and the drawing methods.
class Container {
public:
  virtual ~Container();

  // Scale: the unit of the coordinates of drawing, of the mouse events and of
  // the contained controls' positions.
  int16_t ScaleMode() const { return scaleMode_; }
  void setScaleMode(int16_t mode);
  float ScaleLeft() const;
  float ScaleTop() const;
  float ScaleWidth() const;
  float ScaleHeight() const;
  void setScaleWidth(float v); // makes the scale user-defined
  void setScaleHeight(float v);
  void Scale(float x1, float y1, float x2, float y2);
  // Converts a width (height) between scale modes; toScale -1 is this
  // container's own scale.
  float ScaleX(float value, int16_t fromScale = vbHimetric, int16_t toScale = -1) const;
  float ScaleY(float value, int16_t fromScale = vbHimetric, int16_t toScale = -1) const;

  OLE_COLOR BackColor() const { return backColor_; }
  void setBackColor(OLE_COLOR colour); // clears the drawings, as the runtime does
  OLE_COLOR ForeColor() const { return foreColor_; }
  void setForeColor(OLE_COLOR colour);
  const Picture& GetPicture() const { return picture_; }
  void setPicture(const Picture& picture);
  // The persistent image as a picture (a copy of it at this moment).
  Picture Image();
  bool AutoRedraw() const { return autoRedraw_; }
  void setAutoRedraw(bool v);
  int16_t DrawMode() const { return drawMode_; }
  void setDrawMode(int16_t mode);
  int16_t DrawWidth() const { return drawWidth_; }
  void setDrawWidth(int16_t width);
  float CurrentX() const { return currentX_; }
  float CurrentY() const { return currentY_; }
  void setCurrentX(float v) { currentX_ = v; }
  void setCurrentY(float v) { currentY_ = v; }
  std::string FontName() const { return fontName_; }
  void setFontName(const std::string& name) { fontName_ = name; }
  float FontSize() const { return fontSize_; }
  void setFontSize(float size) { fontSize_ = size; }

  // Drawing methods. A colour of -1 draws in ForeColor.
  void Line(Pt from, Pt to, OLE_COLOR colour = -1, BoxStyle box = BoxStyle::None);
  void Line(Pt to, OLE_COLOR colour = -1, BoxStyle box = BoxStyle::None); // from CurrentX/Y
  void Circle(Pt centre, float radius, OLE_COLOR colour = -1);
  void PSet(Pt point, OLE_COLOR colour = -1);
  OLE_COLOR Point(float x, float y) const; // -1 outside
  void Cls();
  // Repaints now; drawings made without AutoRedraw are removed.
  virtual void Refresh();
  float TextWidth(const std::string& text) const;
  // The device context of the persistent image (AutoRedraw on) or of the
  // screen layer (off); its pen is ForeColor, DrawWidth and DrawMode.
  HDC hDC();

  // For the runtime and the controls inside.
  QWidget* containerWidget() const;
  double clientPixelWidth() const;
  double clientPixelHeight() const;
  double toPixelsX(float x) const; // a position in scale units to pixels
  double toPixelsY(float y) const;
  float fromPixelsX(double px) const;
  float fromPixelsY(double py) const;
  double sizeToPixelsX(float w) const;
  double sizeToPixelsY(float h) const;
  float sizeFromPixelsX(double px) const;
  float sizeFromPixelsY(double py) const;
  void paintBackground(QPainter& painter); // persistent image and screen layer
  void addChild(Control* control);
  void removeChild(Control* control);
  // The windowed controls inside (the windowless ones are in the drawing order).
  const std::vector<Control*>& children() const { return children_; }
  virtual Form& formOf() = 0;
  // The persistent image and its WM_PRINT: the window with its children
  // drawn into the device context's target.
  void printInto(void* target, bool children);
  void clientResized();

protected:
  Container();
  void initContainer(QWidget* widget);
  virtual void renderChildrenForPrint(QPainter& painter);

private:
  friend struct detail::ContainerImpl;
  int16_t scaleMode_ = vbPixels;
  float scaleLeft_ = 0, scaleTop_ = 0, scaleWidth_ = 0, scaleHeight_ = 0;
  OLE_COLOR backColor_ = vbButtonFace;
  OLE_COLOR foreColor_ = vbWindowText;
  Picture picture_;
  bool autoRedraw_ = false;
  int16_t drawMode_ = vbCopyPen;
  int16_t drawWidth_ = 1;
  float currentX_ = 0, currentY_ = 0;
  std::string fontName_ = "MS Sans Serif";
  float fontSize_ = 8.25f;
  std::vector<Control*> children_;
  std::unique_ptr<detail::ContainerImpl> cimpl_;
};

} // namespace forms
