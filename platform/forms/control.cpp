/*
 * Holds the behaviour common to the form controls and the arrays that group them under one name. A
 * control either owns a Qt widget or is windowless and drawn through its container, and nearly
 * every operation branches on that difference. Positions and sizes are kept as fractional pixels
 * in px_, converted to the container's units on access and pushed to the screen by applyGeometry.
 * Input arrives through the raise methods, which call the array's slots for an element and the
 * control's own slots otherwise. An array owns its elements, clones new ones from its lowest
 * loaded element, and puts off deleting one while a handler is running.
 */
#include "platform/forms/control.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/forms/access_internal.h"
#include "platform/forms/control_array.h"
#include "platform/forms/form.h"
#include "platform/forms/internal.h"
#include "platform/vbrt/conversions.h"
#include "platform/vbrt/runtime_error.h"
#include "platform/vbrt/text.h"

namespace forms {

using detail::is;

using detail::guarded;

// --- colours and values ------------------------------------------------------

uint32_t displayRgb(OLE_COLOR colour) {
  // A negative value has the top bit set and names a system colour by its low byte: 0x8000000F
  // gives index 15, which is 0xD4D0C8. Indexes past the end of the table give black.
  if (colour < 0) {
    // System colours of a classic light desktop, pinned so that pictures are
    // the same everywhere.
    static const uint32_t system[] = {
        0xC8C8C8, 0x3A6EA5, 0x0A246A, 0x808080, 0xD4D0C8, 0xFFFFFF, 0x000000, 0x000000,
        0x000000, 0xFFFFFF, 0xD4D0C8, 0xD4D0C8, 0x808080, 0x0A246A, 0xFFFFFF, 0xD4D0C8,
        0x808080, 0x808080, 0x000000, 0xD4D0C8, 0xFFFFFF, 0x404040, 0xD4D0C8, 0x000000,
        0xFFFFE1, 0xB5B5B5, 0x0000FF, 0xA6CAF0, 0xC0C0C0, 0x316AC5, 0xECE9D8};
    const uint32_t index = static_cast<uint32_t>(colour) & 0xFF;
    return index < std::size(system) ? system[index] : 0;
  }
  const uint32_t c = static_cast<uint32_t>(colour);
  // An OLE colour keeps red in the low byte and blue in the third, so the two change places while
  // green stays: 0xFF8000 becomes 0x0080FF. Bits above the third byte are dropped.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// True converts to -1, as Basic has it, so callers wanting a truth value compare with 0. An
// alternative not tested here raises a type mismatch.
int32_t variantToLong(const Variant& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b ? -1 : 0;
  if (auto* i = std::get_if<int32_t>(&v)) return *i;
  if (auto* l = std::get_if<int64_t>(&v)) return static_cast<int32_t>(*l);
  if (auto* d = std::get_if<double>(&v)) return vbrt::CLng(*d);
  if (auto* s = std::get_if<std::string>(&v)) return vbrt::CLng(*s);
  vbrt::raiseError(vbrt::kTypeMismatch);
}

double variantToDouble(const Variant& v) {
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* s = std::get_if<std::string>(&v)) {
    auto n = vbrt::parseNumber(*s);
    if (!n) vbrt::raiseError(vbrt::kTypeMismatch);
    return *n;
  }
  // Handled before the fallback because variantToLong would cut the value to 32 bits. What remains
  // for the fallback is bool, int32 and the mismatch error, so True gives -1.0.
  if (auto* l = std::get_if<int64_t>(&v)) return static_cast<double>(*l);
  return variantToLong(v);
}

// An alternative not tested here gives an empty string, where the numeric conversions raise an
// error.
std::string variantToString(const Variant& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  if (auto* i = std::get_if<int32_t>(&v)) return vbrt::CStr(*i);
  if (auto* l = std::get_if<int64_t>(&v)) return std::to_string(*l);
  if (auto* d = std::get_if<double>(&v)) return vbrt::CStr(*d);
  return std::string();
}

// --- Control -----------------------------------------------------------------

Control::Control(Container& container, std::string name)
    : Control(container, std::move(name), nullptr) {}

Control::Control(Container& container, std::string name, QWidget* widget)
    : container_(&container), impl_(std::make_unique<detail::ControlImpl>()) {
  if (!name.empty()) extras().name = std::move(name);
  init(widget);
}

// impl_ stays null here, so widget() returns null for the control's whole life, and init makes no
// widget.
Control::Control(Container& container, std::string name, Windowless)
    : container_(&container), windowless_(true) {
  if (!name.empty()) extras().name = std::move(name);
  init(nullptr);
}

// Runs from both constructors once container_ and windowless_ are set, since it reads both. A
// widget passed in is reparented to the container; without one a ControlWidget is made.
void Control::init(QWidget* widget) {
  if (!windowless_) {
    if (!widget)
      widget = new detail::ControlWidget(this, container_->containerWidget());
    else
      widget->setParent(container_->containerWidget());
    detail::setControlOfWidget(widget, this);
    widget->setMouseTracking(true);
    widget->setFocusPolicy(Qt::NoFocus);
    impl_->widget = widget;
  }
  container_->addChild(this);
  // The counter belongs to the form, not the container, so controls start with a tab order equal
  // to their order of creation across nested containers.
  tabIndex_ = parentForm().impl().nextTabIndex++;
  // px_ holds left, top, width and height in that order; a new control is 100 by 30 pixels until
  // told otherwise.
  px_[2] = 100;
  px_[3] = 30;
  applyGeometry();
  // Shown only after the geometry is applied, so the widget does not first appear at another place
  // or size.
  if (widget) widget->show();
}

// The order matters: the form is reached through container_, and outside records of this control
// are dropped while it is still whole. The widget goes last, after its link back to the control is
// cleared, so that events during its deletion find no half-destroyed control.
Control::~Control() {
  // A control that is no element goes only with its form: the form's items
  // are no longer looked for.
  if (index_ < 0 && container_) detail::accessFormEnding(parentForm());
  detail::forgetDragSource(this);
  detail::forgetControl(this);
  if (extras_ && extras_->hwnd) detail::forgetHwnd(extras_->hwnd);
  if (container_) container_->removeChild(this);
  if (QWidget* w = widget()) {
    if (auto* cw = dynamic_cast<detail::ControlWidget*>(w)) cw->detach();
    detail::setControlOfWidget(w, nullptr);
    delete w;
  }
}

int16_t Control::Index() const {
  if (!array_) vbrt::raiseError(343, "Object not an array");
  return index_;
}

// Null for a windowless control, so callers test the result before using it.
QWidget* Control::widget() const {
  return impl_ ? impl_->widget.data() : nullptr;
}

namespace {
// Getters that return references need something lasting to refer to when a control has no extras
// or no drag icon.
const std::string kNone;
const Picture kNoPicture;
} // namespace

// Allocated on first need, so a control with no name, tag, tooltip or handle of its own carries
// only a null pointer. Getters test extras_ directly rather than call this, which would allocate
// on a mere read.
Control::Extras& Control::extras() {
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

// An element answers with its array's name, whatever its own extras hold.
const std::string& Control::Name() const {
  if (array_) return array_->Name();
  return extras_ ? extras_->name : kNone;
}

const std::string& Control::ToolTipText() const {
  return extras_ ? extras_->toolTipText : kNone;
}

const std::string& Control::Tag() const {
  return extras_ ? extras_->tag : kNone;
}

void Control::setTag(const std::string& tag) {
  // Clearing a tag that was never set must not allocate the extras.
  if (tag.empty() && !extras_) return;
  extras().tag = tag;
}

const Picture& Control::DragIcon() const {
  return dragIcon_ ? *dragIcon_ : kNoPicture;
}

void Control::setDragIcon(const Picture& icon) {
  // The picture is held as shared and const, so copyPropertiesFrom can give the same one to
  // another control without copying it. An empty icon is stored as null.
  dragIcon_ = icon.empty() ? nullptr : std::make_shared<const Picture>(icon);
}

Form& Control::parentForm() const {
  return container_->formOf();
}

// Keeps the numbers of Left and Top rather than the place on screen. With 2 pixels per unit in the
// old container and 5 in the new, a Left of 10 moves from pixel 20 to pixel 50. Width and height
// keep their pixels.
void Control::setContainer(Container& container) {
  if (&container == container_) return;
  // Read before container_ changes, because the conversion uses the current container's scale.
  const float left = Left(), top = Top();
  detail::windowedChildLeaving(*this);
  Container& old = *container_;
  container_->removeChild(this);
  container_ = &container;
  container_->addChild(this);
  if (QWidget* w = widget()) {
    w->setParent(container.containerWidget());
    // Qt hides a widget when its parent changes, so the visibility has to be set again.
    w->setVisible(visible_);
    detail::ContainerImpl::of(old).reviewShapedChildren();
    // The empty rectangle stands for the previous area: the control covered nothing in this
    // container before.
    detail::windowedChildChanged(*this, QRect());
  }
  px_[0] = container.toPixelsX(left);
  px_[1] = container.toPixelsY(top);
  applyGeometry();
  if (windowless_) update(); // shown in its new container at once
}

// Converted from pixels on each read, so a change of the container's scale changes the number
// returned and not the control's place.
float Control::Left() const {
  return container_->fromPixelsX(px_[0]);
}
float Control::Top() const {
  return container_->fromPixelsY(px_[1]);
}
float Control::Width() const {
  return container_->sizeFromPixelsX(px_[2]);
}
float Control::Height() const {
  return container_->sizeFromPixelsY(px_[3]);
}

void Control::setLeft(float v) {
  px_[0] = container_->toPixelsX(v);
  applyGeometry();
}
void Control::setTop(float v) {
  px_[1] = container_->toPixelsY(v);
  applyGeometry();
}
void Control::setWidth(float v) {
  if (v < 0) vbrt::raiseError(vbrt::kInvalidPropertyValue);
  px_[2] = container_->sizeToPixelsX(v);
  applyGeometry();
}
void Control::setHeight(float v) {
  if (v < 0) vbrt::raiseError(vbrt::kInvalidPropertyValue);
  px_[3] = container_->sizeToPixelsY(v);
  applyGeometry();
}

// A top, width or height at or below -1e29 counts as omitted and leaves the present value; left is
// applied in every case. Negative sizes become 0 here, whereas setWidth and setHeight raise an
// error. All four values are stored before the one applyGeometry, so no halfway position is shown.
void Control::Move(float left, float top, float width, float height) {
  px_[0] = container_->toPixelsX(left);
  if (top > -1e29f) px_[1] = container_->toPixelsY(top);
  if (width > -1e29f) px_[2] = container_->sizeToPixelsX(std::max(0.0f, width));
  if (height > -1e29f) px_[3] = container_->sizeToPixelsY(std::max(0.0f, height));
  applyGeometry();
}

// Takes pixels directly, bypassing the container's units.
void Control::setPixelGeometry(double left, double top, double width, double height) {
  px_[0] = left;
  px_[1] = top;
  px_[2] = std::max(0.0, width);
  px_[3] = std::max(0.0, height);
  applyGeometry();
}

namespace detail {

// Rounds the edges and derives the size from them, so that neighbours meet without a gap or
// overlap. Left 10.4 with width 20.3 ends at 30.7, giving pixels 10 to 31 and width 21; a
// neighbour starting at 30.7 begins at 31. Rounding the width by itself would give 20 and leave a
// gap.
QRect shownRect(const Control& c) {
  // Shown at whole pixels, rounded to the nearest (halves to even).
  const auto r = [](double v) { return static_cast<int>(vbrt::roundHalfEven(v)); };
  const int left = r(c.pixelLeft()), top = r(c.pixelTop());
  const int width = std::max(0, r(c.pixelLeft() + c.pixelWidth()) - left);
  const int height = std::max(0, r(c.pixelTop() + c.pixelHeight()) - top);
  return QRect(left, top, width, height);
}

// A windowless control has no surface of its own, so its container's widget stands in.
QWidget* hostOf(const Control& c) {
  return c.windowless() ? c.GetContainer().containerWidget() : c.widget();
}

// Where the control's corner lies in the host's coordinates. A windowed control gives zero, its
// own widget being its host. If the host is not the container's widget, the corner is carried over
// through screen coordinates.
QPoint offsetIn(QWidget* host, const Control& c) {
  if (!c.windowless()) return QPoint();
  const QPoint corner = shownRect(c).topLeft();
  QWidget* own = c.GetContainer().containerWidget();
  if (!own || !host || own == host) return corner;
  return host->mapFromGlobal(own->mapToGlobal(corner));
}

} // namespace detail

void Control::applyGeometry() {
  const QRect g = detail::shownRect(*this);
  if (windowless_) {
    detail::ContainerImpl::of(*container_).moveLight(this, g);
  } else if (QWidget* w = widget()) {
    const QRect before = w->geometry();
    // The container is told only when the whole-pixel rectangle differs, and gets the old one as
    // well so that the area left behind can be dealt with.
    if (before != g) {
      w->setGeometry(g);
      detail::windowedChildChanged(*this, before);
    }
  } else {
    return;
  }
  // Reached even when the rounded rectangle is unchanged, since the fractional values may still
  // have moved, such as a width going from 20.1 to 20.2.
  geometryChanged();
}

void Control::setVisible(bool v) {
  if (windowless_) {
    if (visible_ == v) return;
    visible_ = v;
    // Requested directly because update() ignores a hidden control, and hiding must repaint the
    // area to make the control disappear.
    detail::ContainerImpl::of(*container_).requestRepaint(detail::shownRect(*this));
    return;
  }
  const bool changed = visible_ != v;
  visible_ = v;
  QWidget* w = widget();
  if (!w) return;
  // Passed to the widget even when visible_ already matches; only the notice to the container
  // depends on a real change.
  w->setVisible(v);
  if (changed) detail::windowedChildChanged(*this, w->geometry());
}

void Control::setEnabled(bool v) {
  enabled_ = v;
  if (QWidget* w = widget()) w->setEnabled(v);
}

// Position 0 brings the control to the front and any other value sends it to the back. Windowless
// controls are ordered among themselves by the container.
void Control::ZOrder(int16_t position) {
  if (windowless_) {
    auto& box = detail::ContainerImpl::of(*container_);
    if (position == 0)
      box.raiseLight(this);
    else
      box.lowerLight(this);
    update();
    return;
  }
  QWidget* w = widget();
  if (!w) return;
  if (position == 0)
    w->raise();
  else
    w->lower();
  detail::windowedChildChanged(*this, w->geometry());
}

void Control::setToolTipText(const std::string& text) {
  // Also keeps an empty text from allocating extras on a control that has none.
  if (text == ToolTipText()) return;
  extras().toolTipText = text;
  if (QWidget* w = widget()) w->setToolTip(QString::fromStdString(text));
}

// Other controls keep their numbers; equal ones are settled by applyTabOrder.
void Control::setTabIndex(int16_t index) {
  if (index < 0) vbrt::raiseError(vbrt::kInvalidPropertyValue);
  tabIndex_ = index;
  detail::applyTabOrder(parentForm());
}

void Control::SetFocus() {
  if (!visible_ || !enabled_) vbrt::raiseError(5);
  // A windowless control takes no focus, as a label's window never did.
  if (QWidget* w = widget()) w->setFocus(Qt::OtherFocusReason);
}

void Control::setMousePointer(int16_t pointer) {
  mousePointer_ = pointer;
  if (QWidget* w = widget()) {
    if (pointer == vbHourglass)
      w->setCursor(Qt::WaitCursor);
    else
      w->unsetCursor();
  }
}

void Control::Drag(int16_t action) {
  switch (action) {
  case vbBeginDrag:
    detail::beginDrag(this);
    break;
  case vbDragCancel:
    // Cancelling or ending has an effect only when this control is the one being dragged.
    if (detail::dragSource() == this) detail::cancelDrag();
    break;
  case vbEndDrag:
    if (detail::dragSource() == this) detail::dropDrag();
    break;
  default:
    vbrt::raiseError(vbrt::kInvalidProcedureCall);
  }
}

// The handle is registered on first request and kept, so later calls return the same one. The
// casts allow this caching in a const getter; the destructor withdraws the handle.
HWND Control::hWnd() const {
  Extras& e = const_cast<Control*>(this)->extras();
  if (!e.hwnd) e.hwnd = detail::registerHwnd(const_cast<Control*>(this), nullptr);
  return e.hwnd;
}

namespace detail {

namespace {
// Lists each control directly before its descendants, which becomes the order among equal tab
// indexes.
void collectControls(const Container& box, std::vector<Control*>& out) {
  for (Control* c : box.children()) {
    out.push_back(c);
    if (auto* inner = dynamic_cast<const Container*>(c)) collectControls(*inner, out);
  }
}
} // namespace

void applyTabOrder(Form& form) {
  std::vector<Control*> all;
  collectControls(form, all);
  // The sort must be stable so that controls with the same TabIndex keep the order in which they
  // were collected.
  std::stable_sort(all.begin(), all.end(),
                   [](Control* a, Control* b) { return a->TabIndex() < b->TabIndex(); });
  QWidget* previous = nullptr;
  for (Control* c : all) {
    QWidget* w = c->widget();
    // Controls that take no tab focus are left out of the chain. With A, a label and B at 0, 1 and
    // 2, the single link made is from A to B. Since init sets NoFocus, a control takes part only
    // once its policy has been changed.
    if (!w || !(w->focusPolicy() & Qt::TabFocus)) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

} // namespace detail

// Access by name at run time. Floats widen to double and 16-bit integers to int32_t to fit the
// Variant. Reading Index on a control outside an array raises 343, and reading hWnd registers a
// handle if there is none yet.
Variant Control::getProperty(std::string_view name) const {
  if (is(name, "Name")) return Name();
  if (is(name, "Index")) return static_cast<int32_t>(Index());
  if (is(name, "Left")) return static_cast<double>(Left());
  if (is(name, "Top")) return static_cast<double>(Top());
  if (is(name, "Width")) return static_cast<double>(Width());
  if (is(name, "Height")) return static_cast<double>(Height());
  if (is(name, "Visible")) return Visible();
  if (is(name, "Enabled")) return Enabled();
  if (is(name, "Tag")) return Tag();
  if (is(name, "ToolTipText")) return ToolTipText();
  if (is(name, "hWnd")) return static_cast<int64_t>(reinterpret_cast<intptr_t>(hWnd()));
  if (is(name, "DragMode")) return static_cast<int32_t>(dragMode_);
  if (is(name, "TabIndex")) return static_cast<int32_t>(tabIndex_);
  vbrt::raiseError(438, "Object doesn't support this property or method");
}

// Goes through the ordinary setters, so their checks apply: a negative Width raises an error here
// too. Name, Index and hWnd are not accepted and raise 438.
void Control::setProperty(std::string_view name, const Variant& value) {
  if (is(name, "Left")) return setLeft(static_cast<float>(variantToDouble(value)));
  if (is(name, "Top")) return setTop(static_cast<float>(variantToDouble(value)));
  if (is(name, "Width")) return setWidth(static_cast<float>(variantToDouble(value)));
  if (is(name, "Height")) return setHeight(static_cast<float>(variantToDouble(value)));
  if (is(name, "Visible")) return setVisible(variantToLong(value) != 0);
  if (is(name, "Enabled")) return setEnabled(variantToLong(value) != 0);
  if (is(name, "Tag")) return setTag(variantToString(value));
  if (is(name, "ToolTipText")) return setToolTipText(variantToString(value));
  if (is(name, "DragMode")) return setDragMode(static_cast<int16_t>(variantToLong(value)));
  vbrt::raiseError(438, "Object doesn't support this property or method");
}

void Control::render(QPainter&, bool) {}

// Copies pixels as they are, which suits Load because the clone sits in the model's container.
// Visibility and TabIndex are left alone, so a clone keeps its own place in the tab order.
void Control::copyPropertiesFrom(const Control& other) {
  px_[0] = other.px_[0];
  px_[1] = other.px_[1];
  px_[2] = other.px_[2];
  px_[3] = other.px_[3];
  setEnabled(other.Enabled());
  setToolTipText(other.ToolTipText());
  setTag(other.Tag());
  mousePointer_ = other.mousePointer_;
  dragMode_ = other.dragMode_;
  dragIcon_ = other.dragIcon_;
  // An empty region means the widget has no mask, so only a shaped control passes its outline on.
  if (widget() && other.widget() && other.widget()->mask() != QRegion()) {
    widget()->setMask(other.widget()->mask());
    detail::copyFineMask(widget(), other.widget());
    detail::updatePaintsOpaque(widget());
  }
  // Needed because px_ was written directly, without the setters that would have applied it.
  applyGeometry();
}

void Control::update() {
  if (windowless_) {
    if (visible_) detail::ContainerImpl::of(*container_).requestRepaint(detail::shownRect(*this));
    return;
  }
  if (QWidget* w = widget()) w->update();
}

namespace {

// Runs an event's handler, guarded: an array element's event goes to the array's slot with the
// element's index, a lone control's to its own. An empty slot does nothing.
template <class ArraySlot, class OwnSlot, class... Args>
void raiseEvent(ControlArrayBase* array, int16_t index, ArraySlot ControlArrayBase::*arraySlot,
                const OwnSlot& own, Args&&... args) {
  guarded([&] {
    // An element whose array slot is empty does nothing; its own slot is not tried instead. The
    // arguments are passed on as lvalues, so a handler taking a reference changes the caller's
    // variable.
    if (array) {
      if (array->*arraySlot) (array->*arraySlot)(index, args...);
    } else if (own) {
      own(args...);
    }
  });
}

} // namespace

namespace detail {
// Null means no logging; otherwise lines are added to the vector it points to.
std::vector<std::string>* eventLog = nullptr;

// Element 2 of an array named cmd logs a press of button 1 as "cmd(2) MouseDown 1". A detail of 0
// is left out.
void logEvent(const Control& c, const char* event, int detail) {
  if (!eventLog) return;
  std::string line = c.Name();
  if (c.isArrayElement()) line += "(" + std::to_string(c.Index()) + ")";
  line += std::string(" ") + event;
  if (detail) line += " " + std::to_string(detail);
  eventLog->push_back(std::move(line));
}
} // namespace detail

// Events go to the array's slots (with Index) for elements, else to the
// control's own.
void Control::raiseClick() {
  // Logged before the handler runs, and also when there is no handler.
  detail::logEvent(*this, "Click", 0);
  raiseEvent(array_, index_, &ControlArrayBase::Click, Click);
}

void Control::raiseDblClick() {
  detail::logEvent(*this, "DblClick", 0);
  raiseEvent(array_, index_, &ControlArrayBase::DblClick, DblClick);
}

// Kind 0 is a press, 1 a move and any other value a release. Moves are not logged.
void Control::raiseMouse(int kind, int16_t button, int16_t shift, float x, float y) {
  if (kind != 1) detail::logEvent(*this, kind == 0 ? "MouseDown" : "MouseUp", button);
  guarded([&] {
    if (array_) {
      auto& slot = kind == 0 ? array_->MouseDown : kind == 1 ? array_->MouseMove : array_->MouseUp;
      if (slot) slot(index_, button, shift, x, y);
    } else if (handlers) {
      // The numbers are positions in the handlers tuple and must follow its declaration if that is
      // reordered. Null handlers mean that nothing is attached.
      auto& slot = kind == 0   ? std::get<5>(*handlers)
                   : kind == 1 ? std::get<6>(*handlers)
                               : std::get<7>(*handlers);
      if (slot) slot(button, shift, x, y);
    }
  });
}

// keyCode is a reference all the way to the handler, so the caller sees a value the handler has
// changed. raiseKeyUp and raiseKeyPress work the same way.
void Control::raiseKeyDown(int16_t& keyCode, int16_t shift) {
  raiseEvent(array_, index_, &ControlArrayBase::KeyDown, KeyDown, keyCode, shift);
}

void Control::raiseKeyUp(int16_t& keyCode, int16_t shift) {
  raiseEvent(array_, index_, &ControlArrayBase::KeyUp, KeyUp, keyCode, shift);
}

void Control::raiseKeyPress(int16_t& keyAscii) {
  raiseEvent(array_, index_, &ControlArrayBase::KeyPress, KeyPress, keyAscii);
}

void Control::raiseFocus(bool got) {
  guarded([&] {
    if (array_) {
      auto& slot = got ? array_->GotFocus : array_->LostFocus;
      if (slot) slot(index_);
    } else if (handlers) {
      // Positions 2 and 3 are tied to the tuple's declaration, as in raiseMouse.
      auto& slot = got ? std::get<2>(*handlers) : std::get<3>(*handlers);
      if (slot) slot();
    }
  });
}

void Control::raiseChange() {
  raiseEvent(array_, index_, &ControlArrayBase::Change, Change);
}

void Control::raiseDragDrop(Control& source, float x, float y) {
  // The temporary string lives until the call ends, so passing its c_str() is valid. An element
  // used as source appears under its array's name, without an index.
  detail::logEvent(*this, ("DragDrop from " + source.Name()).c_str(), 0);
  raiseEvent(array_, index_, &ControlArrayBase::DragDrop, DragDrop, source, x, y);
}

void Control::raiseDragOver(Control& source, float x, float y, int16_t state) {
  raiseEvent(array_, index_, &ControlArrayBase::DragOver, DragOver, source, x, y, state);
}

// --- control arrays ----------------------------------------------------------

ControlArrayBase::ControlArrayBase(Container& container, std::string name)
    : container_(&container), name_(std::move(name)) {
  // The form keeps a bare pointer to this array, which the destructor must take out again.
  container.formOf().impl().arrays.push_back(this);
}

ControlArrayBase::~ControlArrayBase() {
  // Called here once for the array, because elements have a non-negative index_ and their own
  // destructors skip it. The elements themselves are destroyed after this body ends.
  detail::accessFormEnding(container_->formOf());
  auto& arrays = container_->formOf().impl().arrays;
  arrays.erase(std::remove(arrays.begin(), arrays.end(), this), arrays.end());
}

// The first loaded index, not always 0: with only 2 and 5 loaded it is 2. With nothing loaded it
// raises an error.
int16_t ControlArrayBase::LBound() const {
  for (size_t i = 0; i < elements_.size(); ++i)
    if (elements_[i]) return static_cast<int16_t>(i);
  vbrt::raiseError(vbrt::kSubscriptOutOfRange);
}

// Relies on the last slot being filled, which adopt and Unload both keep true.
int16_t ControlArrayBase::UBound() const {
  if (elements_.empty()) vbrt::raiseError(vbrt::kSubscriptOutOfRange);
  return static_cast<int16_t>(elements_.size() - 1);
}

bool ControlArrayBase::exists(int16_t index) const {
  return index >= 0 && static_cast<size_t>(index) < elements_.size() &&
         elements_[static_cast<size_t>(index)];
}

// Returns a copy in ascending order, so a caller can load or unload elements while walking through
// it.
std::vector<int16_t> ControlArrayBase::indexes() const {
  std::vector<int16_t> out;
  out.reserve(static_cast<size_t>(count_));
  for (size_t i = 0; i < elements_.size(); ++i)
    if (elements_[i]) out.push_back(static_cast<int16_t>(i));
  return out;
}

// Takes ownership. The index must be non-negative and free, as exists() reports it: an occupied
// slot would be replaced and count_ would then be one too high.
void ControlArrayBase::adopt(int16_t index, std::unique_ptr<Control> control, bool designed) {
  control->array_ = this;
  control->index_ = index;
  control->designed_ = designed;
  const size_t i = static_cast<size_t>(index);
  // Grows just far enough, leaving null slots as gaps: adopting 5 into three slots makes six, with
  // 3 and 4 empty.
  if (i >= elements_.size()) elements_.resize(i + 1);
  elements_[i] = std::move(control);
  ++count_;
}

Control& ControlArrayBase::element(int16_t index) const {
  if (!exists(index))
    vbrt::raiseError(340, "Control array element '" + std::to_string(index) + "' doesn't exist");
  return *elements_[static_cast<size_t>(index)];
}

void ControlArrayBase::Load(int16_t index) {
  if (index < 0) vbrt::raiseError(vbrt::kSubscriptOutOfRange);
  if (exists(index)) vbrt::raiseError(360, "Object already loaded");
  // With no element left there is no model to clone from.
  if (count_ == 0) vbrt::raiseError(vbrt::kSubscriptOutOfRange);
  Control& model = element(LBound());
  std::unique_ptr<Control> c = make(model.GetContainer());
  // init has already shown the widget, so it is hidden before being placed. The new element stays
  // hidden until the caller sets Visible.
  c->setVisible(false);
  c->copyPropertiesFrom(model);
  // A new element stacks above the others, as a newly made window does.
  if (QWidget* w = c->widget()) w->raise();
  // Adopted last, so the array does not list the element until its properties are complete.
  adopt(index, std::move(c), false);
}

void ControlArrayBase::Unload(int16_t index) {
  if (!exists(index))
    vbrt::raiseError(340, "Control array element '" + std::to_string(index) + "' doesn't exist");
  const size_t i = static_cast<size_t>(index);
  if (elements_[i]->designed_)
    vbrt::raiseError(362, "Can't unload controls created at design time");
  std::unique_ptr<Control> c = std::move(elements_[i]);
  // Trims empty slots from the end so that UBound stays right. With 0, 1 and 4 loaded, unloading 4
  // makes UBound 1, while unloading 1 only leaves a gap.
  while (!elements_.empty() && !elements_.back())
    elements_.pop_back();
  --count_;
  // The control may outlive its slot for a while, so it must no longer reach the array. index_
  // keeps its value, which makes the destructor treat it as a former element and not as a sign
  // that the form is ending.
  c->array_ = nullptr;
  // Hidden at once, because the deletion below may come later.
  c->setVisible(false);
  // A handler of this very element may be running: end it afterwards.
  Control* raw = c.release();
  if (detail::handlerDepth() > 0)
    detail::deferDelete([raw] { delete raw; });
  else
    delete raw;
}

void ControlArrayBase::unloadRunTime() {
  // From the last: the array's end shrinks with each, and nothing moves.
  for (size_t i = elements_.size(); i-- > 0;)
    if (elements_[i] && !elements_[i]->designed_) Unload(static_cast<int16_t>(i));
}

} // namespace forms
