// Input routing: Qt's mouse, key and focus events turned into the runtime's
// events, with the runtime's rules on top of Qt's own routing (which already
// gives the pressed widget every move and the release, and respects window
// masks when it looks for the widget under the pointer):
//  - a press on a control in automatic drag mode starts a drag instead of
//    raising MouseDown; while a drag is under way moves raise DragOver on the
//    control under the pointer and the release raises DragDrop there;
//  - a window move started by SendMessageA(WM_NCLBUTTONDOWN, HTCAPTION) takes
//    the moves until the release;
//  - with KeyPreview the form sees every key before the control with the
//    focus, and a KeyCode set to 0 goes no further.

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyleHints>
#include <QToolTip>
#include <QWindow>
#include <cmath>

#include "platform/forms/access_internal.h"
#include "platform/forms/controls.h"
#include "platform/forms/internal.h"
#include "platform/forms/scroll_bar.h"
#include "platform/system/desktop.h"

namespace forms::detail {

namespace {
const char* kControlProperty = "hwControl";
}

Control* controlOfWidget(const QWidget* w) {
  if (!w) return nullptr;
  return static_cast<Control*>(w->property(kControlProperty).value<void*>());
}

void setControlOfWidget(QWidget* w, Control* c) {
  w->setProperty(kControlProperty, QVariant::fromValue(static_cast<void*>(c)));
}

// --- keys --------------------------------------------------------------------

int16_t vbKeyCode(int key, bool keypad) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<int16_t>(key);
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return static_cast<int16_t>(keypad ? vbKeyNumpad0 + (key - Qt::Key_0) : key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return static_cast<int16_t>(vbKeyF1 + (key - Qt::Key_F1));
  switch (key) {
  case Qt::Key_Escape:
    return vbKeyEscape;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return vbKeyReturn;
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
    return vbKeyTab;
  case Qt::Key_Backspace:
    return vbKeyBack;
  case Qt::Key_Space:
    return vbKeySpace;
  case Qt::Key_PageUp:
    return vbKeyPageUp;
  case Qt::Key_PageDown:
    return vbKeyPageDown;
  case Qt::Key_End:
    return vbKeyEnd;
  case Qt::Key_Home:
    return vbKeyHome;
  case Qt::Key_Left:
    return vbKeyLeft;
  case Qt::Key_Up:
    return vbKeyUp;
  case Qt::Key_Right:
    return vbKeyRight;
  case Qt::Key_Down:
    return vbKeyDown;
  case Qt::Key_Insert:
    return vbKeyInsert;
  case Qt::Key_Delete:
    return vbKeyDelete;
  case Qt::Key_Shift:
    return vbKeyShift;
  case Qt::Key_Control:
    return vbKeyControl;
  case Qt::Key_Alt:
    return vbKeyMenu;
  case Qt::Key_Asterisk:
    return keypad ? vbKeyMultiply : 56;
  case Qt::Key_Plus:
    return keypad ? vbKeyAdd : 187;
  case Qt::Key_Minus:
    return keypad ? vbKeySubtract : 189;
  case Qt::Key_Slash:
    return keypad ? vbKeyDivide : 191;
  case Qt::Key_Period:
    return keypad ? vbKeyDecimal : 190;
  case Qt::Key_Comma:
    return 188;
  default:
    return 0;
  }
}

int16_t shiftBits(Qt::KeyboardModifiers m) {
  int16_t s = 0;
  if (m & Qt::ShiftModifier) s |= vbShiftMask;
  if (m & Qt::ControlModifier) s |= vbCtrlMask;
  if (m & Qt::AltModifier) s |= vbAltMask;
  return s;
}

int16_t buttonBit(Qt::MouseButton b) {
  switch (b) {
  case Qt::LeftButton:
    return vbLeftButton;
  case Qt::RightButton:
    return vbRightButton;
  case Qt::MiddleButton:
    return vbMiddleButton;
  default:
    return 0;
  }
}

int16_t buttonBits(Qt::MouseButtons b) {
  int16_t s = 0;
  if (b & Qt::LeftButton) s |= vbLeftButton;
  if (b & Qt::RightButton) s |= vbRightButton;
  if (b & Qt::MiddleButton) s |= vbMiddleButton;
  return s;
}

// --- coordinates ----------------------------------------------------------------

// Mouse positions arrive in the control's own scale when it has one (picture
// boxes), else in its container's units measured from the control's corner.
float EventBridge::eventX(Control* c, double px) {
  if (auto* box = dynamic_cast<Container*>(c)) return box->fromPixelsX(px);
  return c->GetContainer().sizeFromPixelsX(px);
}

float EventBridge::eventY(Control* c, double py) {
  if (auto* box = dynamic_cast<Container*>(c)) return box->fromPixelsY(py);
  return c->GetContainer().sizeFromPixelsY(py);
}

namespace {

QPointF localPos(QMouseEvent* e) {
  return e->position();
}

float formX(Form* f, double px) {
  return f->fromPixelsX(px);
}
float formY(Form* f, double py) {
  return f->fromPixelsY(py);
}

} // namespace

namespace {
// Where the mouse was last pressed, on the screen: a window move or a drag
// started by the press's handler measures from there.
QPoint& lastPress() {
  static QPoint p;
  return p;
}

// The control (or form) that took the last press keeps the mouse until the
// release, even when its press handler hides it (a picture button shows its
// pressed picture in its place): Qt drops its own grab on a hidden widget,
// the runtime does not. `host` is the widget the press arrived at: the
// control's own, or for a windowless control its container's.
struct Capture {
  QPointer<QWidget> host;
  Control* control = nullptr;
  Form* form = nullptr;
};
Capture& capture() {
  static Capture c;
  return c;
}

// The runtime raises DblClick in place of the second press's MouseDown, and its
// release raises MouseUp without a Click. Qt delivers that press before its own
// double-click event, so the bridge recognises the second press itself.
struct ClickMemory {
  QPointer<QWidget> host;     // where the last click ended; null when none counts
  Control* control = nullptr; // the control clicked there (null: the form)
  ulong time = 0;
  QPoint global;
  Qt::MouseButton button = Qt::NoButton;
  ulong doubleAt = 0;        // the press that was taken as a double click
  bool quietRelease = false; // the next release raises no Click
};
ClickMemory& clicks() {
  static ClickMemory m;
  return m;
}

bool isSecondPress(QWidget* host, Control* c, const QMouseEvent* e) {
  const ClickMemory& m = clicks();
  if (!m.host || m.host != host || m.control != c || m.button != e->button()) return false;
  const QPoint d = e->globalPosition().toPoint() - m.global;
  return e->timestamp() - m.time <=
             ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
         d.manhattanLength() <= QGuiApplication::styleHints()->startDragDistance();
}

// The second press of a double click: the mouse stays with the control as after
// any press, and DblClick is raised instead of MouseDown.
void raiseDoubleClick(QWidget* host, Control* c, Form* f, const QMouseEvent* e) {
  ClickMemory& m = clicks();
  m.host = nullptr;
  m.doubleAt = e->timestamp();
  m.quietRelease = true;
  capture() = Capture{host, c, c ? nullptr : f};
  if (c)
    c->raiseDblClick();
  else if (f)
    guarded([&] { f->Form_DblClick(); });
}

// A mouse event that reached host, as its receiver sees it: for a windowless
// control the position is moved to the control's own corner.
template <class Deliver>
void deliver(QWidget* host, Control* c, Form* f, QMouseEvent* e, Deliver fn) {
  if (!c || !c->windowless()) return fn(host, c, f, e);
  const QPointF local = e->position() - QPointF(offsetIn(host, *c));
  QMouseEvent moved(e->type(), local, e->scenePosition(), e->globalPosition(), e->button(),
                    e->buttons(), e->modifiers());
  moved.setTimestamp(e->timestamp());
  fn(host, c, f, &moved);
}

// The moves and releases the filter below handed over. Qt still routes each
// after the filter; should it find a receiver by then (a handler showed a
// modal window, and the pressed picture swapped back meanwhile), the event is
// not raised a second time. Modal windows nest, so several can be pending.
struct Delivered {
  QEvent::Type type = QEvent::None;
  ulong time = 0;
  QPointF global;
};
std::vector<Delivered>& delivered() {
  static std::vector<Delivered> d;
  return d;
}
bool alreadyDelivered(const QMouseEvent* e) {
  auto& d = delivered();
  for (auto it = d.begin(); it != d.end(); ++it)
    if (it->type == e->type() && it->time == e->timestamp() && it->global == e->globalPosition()) {
      d.erase(it);
      return true;
    }
  return false;
}

// Qt drops the moves and the release when the pressed widget was hidden;
// this filter on the application hands them to the captured control.
class CaptureFilter : public QObject {
public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!o->isWindowType()) return false;
    if (e->type() != QEvent::MouseMove && e->type() != QEvent::MouseButtonRelease) return false;
    Capture& k = capture();
    if (!k.control || !k.host || k.host->isVisible() ||
        (!k.control->windowless() && controlOfWidget(k.host) != k.control))
      return false; // Qt routes it
    auto* me = static_cast<QMouseEvent*>(e);
    if (e->type() == QEvent::MouseMove && me->buttons() == Qt::NoButton) return false;
    QMouseEvent local(e->type(), k.host->mapFromGlobal(me->globalPosition()), me->scenePosition(),
                      me->globalPosition(), me->button(), me->buttons(), me->modifiers());
    local.setTimestamp(me->timestamp());
    auto& handed = delivered();
    if (handed.size() >= 16) handed.erase(handed.begin());
    handed.push_back(Delivered{e->type(), me->timestamp(), me->globalPosition()});
    if (e->type() == QEvent::MouseMove)
      deliver(k.host, k.control, nullptr, &local, EventBridge::mouseMove);
    else
      deliver(k.host, k.control, nullptr, &local, EventBridge::mouseRelease);
    // Qt still sees the event for its own bookkeeping.
    return false;
  }
};

void ensureCaptureFilter() {
  static CaptureFilter* filter = [] {
    auto* f = new CaptureFilter;
    QCoreApplication::instance()->installEventFilter(f);
    return f;
  }();
  (void)filter;
}

// The windowless control of a container under a point of its widget that
// takes the mouse, or null when the container itself does.
Control* lightReceiver(QWidget* host, QPoint p) {
  Container* box = containerOfWidget(host);
  if (!box) return nullptr;
  Control* c = ContainerImpl::of(*box).lightAt(p);
  // A disabled control leaves the mouse to its container, as a disabled
  // window does.
  return c && c->Enabled() ? c : nullptr;
}
} // namespace

bool& keyboardPressing() {
  static bool pressing = false;
  return pressing;
}

void forgetClicks() {
  clicks() = ClickMemory{};
}

void forgetControl(Control* c) {
  Capture& k = capture();
  if (k.control == c) k = Capture{};
  ClickMemory& m = clicks();
  if (m.control == c) m.host = nullptr, m.control = nullptr;
}

void EventBridge::hostMouse(QWidget* host, Control* hostControl, Form* hostForm, QMouseEvent* e) {
  // The mouse's own press ends the keyboard's showing of its focus.
  if (e->type() == QEvent::MouseButtonPress && e->spontaneous()) accessPointerPressed(host);
  // Checked here for the event as Qt delivers it: a windowless control gets a
  // copy, which is no longer the spontaneous one.
  if ((e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonRelease) &&
      e->spontaneous() && alreadyDelivered(e))
    return;
  Control* c = hostControl;
  Form* f = hostForm;
  const Capture& k = capture();
  const bool held = e->type() == QEvent::MouseButtonRelease ||
                    (e->type() == QEvent::MouseMove && e->buttons() != Qt::NoButton);
  if (held && k.host == host && (k.control || k.form)) {
    // The pressed control keeps the mouse, wherever the pointer is.
    c = k.control;
    f = k.control ? nullptr : k.form;
  } else if (Control* under = lightReceiver(host, e->position().toPoint())) {
    c = under;
    f = nullptr;
  }
  switch (e->type()) {
  case QEvent::MouseButtonPress:
    return deliver(host, c, f, e, mousePress);
  case QEvent::MouseMove:
    return deliver(host, c, f, e, mouseMove);
  case QEvent::MouseButtonRelease:
    return deliver(host, c, f, e, mouseRelease);
  case QEvent::MouseButtonDblClick:
    return deliver(host, c, f, e, mouseDoubleClick);
  default:
    return;
  }
}

bool EventBridge::hostToolTip(QWidget* host, Container& box, QHelpEvent* e) {
  Control* c = ContainerImpl::of(box).lightAt(e->pos());
  if (!c || c->ToolTipText().empty()) return false; // the container's own, if any
  QRect area = shownRect(*c);
  area.moveTopLeft(offsetIn(host, *c));
  QToolTip::showText(e->globalPos(), QString::fromStdString(c->ToolTipText()), host, area);
  return true;
}

void EventBridge::mousePress(QWidget* w, Control* c, Form* f, QMouseEvent* e) {
  lastPress() = e->globalPosition().toPoint();
  forgetWindowManagerMove();
  if (!(c && c->DragMode() == vbAutomatic) && isSecondPress(w, c, e)) {
    if (c) ensureCaptureFilter();
    raiseDoubleClick(w, c, f, e);
    return;
  }
  clicks().quietRelease = false;
  const int16_t button = buttonBit(e->button());
  const int16_t shift = shiftBits(e->modifiers());
  const QPointF p = localPos(e);
  capture() = Capture{w, c, c ? nullptr : f};
  if (c) ensureCaptureFilter();
  if (c) {
    if (c->DragMode() == vbAutomatic) {
      // An automatic source starts its drag at once and raises no MouseDown.
      beginDrag(c);
      dragMoved(e->globalPosition().toPoint());
      return;
    }
    // A press the keyboard makes leaves the focus with the keyboard.
    if (!keyboardPressing() && c->widget() && c->widget()->focusPolicy() != Qt::NoFocus)
      c->widget()->setFocus(Qt::MouseFocusReason);
    c->raiseMouse(0, button, shift, eventX(c, p.x()), eventY(c, p.y()));
  } else if (f) {
    guarded([&] { f->Form_MouseDown(button, shift, formX(f, p.x()), formY(f, p.y())); });
  }
}

void EventBridge::mouseMove(QWidget*, Control* c, Form* f, QMouseEvent* e) {
  if (e->spontaneous() && alreadyDelivered(e)) return;
  if (windowMoving() && windowMoveTo(e->globalPosition().toPoint(), e->buttons())) return;
  if (dragging()) {
    dragMoved(e->globalPosition().toPoint());
    return;
  }
  const int16_t buttons = buttonBits(e->buttons());
  const int16_t shift = shiftBits(e->modifiers());
  const QPointF p = localPos(e);
  if (c)
    c->raiseMouse(1, buttons, shift, eventX(c, p.x()), eventY(c, p.y()));
  else if (f)
    guarded([&] { f->Form_MouseMove(buttons, shift, formX(f, p.x()), formY(f, p.y())); });
}

void EventBridge::mouseRelease(QWidget* w, Control* c, Form* f, QMouseEvent* e) {
  if (e->spontaneous() && alreadyDelivered(e)) return;
  if (windowMoving()) {
    endWindowMove();
    return;
  }
  if (dragging()) {
    dragReleased(e->globalPosition().toPoint());
    return;
  }
  const int16_t button = buttonBit(e->button());
  const int16_t shift = shiftBits(e->modifiers());
  const QPointF p = localPos(e);
  capture() = Capture{};
  ClickMemory& m = clicks();
  const bool quiet = m.quietRelease;
  m.quietRelease = false;
  if (c) {
    // A windowless control is kept (its deletion waits) while its handlers run.
    QPointer<QWidget> host = w;
    QPointer<QWidget> own = c->widget();
    const QRect area =
        c->windowless() ? QRect(QPoint(0, 0), shownRect(*c).size()) : (own ? own->rect() : QRect());
    const bool inside = area.contains(p.toPoint());
    c->raiseMouse(2, button, shift, eventX(c, p.x()), eventY(c, p.y()));
    // A click is a press and release on the same control.
    const bool there = c->windowless() ? !host.isNull() : own && controlOfWidget(own) == c;
    if (!quiet && inside && there) {
      m = ClickMemory{host, c, e->timestamp(), e->globalPosition().toPoint(), e->button()};
      c->raiseClick();
    }
  } else if (f) {
    guarded([&] { f->Form_MouseUp(button, shift, formX(f, p.x()), formY(f, p.y())); });
    if (!quiet && f->impl().window && f->impl().window->rect().contains(p.toPoint())) {
      m = ClickMemory{f->impl().window, nullptr, e->timestamp(), e->globalPosition().toPoint(),
                      e->button()};
      guarded([&] { f->Form_Click(); });
    }
  }
}

void EventBridge::mouseDoubleClick(QWidget* w, Control* c, Form* f, QMouseEvent* e) {
  // Qt's double-click event follows the press the bridge already took as the second
  // press; on its own (synthesized input) it stands for that press.
  if (clicks().doubleAt == e->timestamp() && clicks().quietRelease) return;
  if (c && c->DragMode() == vbAutomatic) {
    mousePress(w, c, f, e);
    return;
  }
  lastPress() = e->globalPosition().toPoint();
  if (c) ensureCaptureFilter();
  raiseDoubleClick(w, c, f, e);
}

bool EventBridge::keyPress(Control* c, Form* f, QKeyEvent* e) {
  int16_t keyCode = vbKeyCode(e->key(), e->modifiers() & Qt::KeypadModifier);
  const int16_t shift = shiftBits(e->modifiers());
  if (keyCode == 0) return true;
  Form* form = f ? f : (c ? &c->parentForm() : nullptr);
  if (form && (form->KeyPreview() || !c)) {
    guarded([&] { form->Form_KeyDown(keyCode, shift); });
    if (keyCode == 0) return false;
  }
  if (c) {
    c->raiseKeyDown(keyCode, shift);
    if (keyCode == 0) return false;
  }
  const QString text = e->text();
  if (text.size() == 1 && text[0].unicode() < 128 && text[0].unicode() > 0) {
    int16_t ascii = static_cast<int16_t>(text[0].unicode());
    if (form && form->KeyPreview() && c) guarded([&] { form->Form_KeyPress(ascii); });
    if (ascii != 0 && c)
      c->raiseKeyPress(ascii);
    else if (ascii != 0 && !c && form)
      guarded([&] { form->Form_KeyPress(ascii); });
    if (ascii == 0) return false;
  }
  return true;
}

void EventBridge::keyRelease(Control* c, Form* f, QKeyEvent* e) {
  int16_t keyCode = vbKeyCode(e->key(), e->modifiers() & Qt::KeypadModifier);
  const int16_t shift = shiftBits(e->modifiers());
  if (keyCode == 0) return;
  Form* form = f ? f : (c ? &c->parentForm() : nullptr);
  if (form && (form->KeyPreview() || !c)) {
    guarded([&] { form->Form_KeyUp(keyCode, shift); });
    if (keyCode == 0) return;
  }
  if (c) c->raiseKeyUp(keyCode, shift);
}

// --- control widgets -----------------------------------------------------------

ControlWidget::ControlWidget(Control* control, QWidget* parent)
    : QWidget(parent), control_(control) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAutoFillBackground(false);
}

bool ControlWidget::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip)
    if (auto* box = dynamic_cast<Container*>(control_))
      if (EventBridge::hostToolTip(this, *box, static_cast<QHelpEvent*>(e))) return true;
  return QWidget::event(e);
}

void ControlWidget::paintEvent(QPaintEvent* e) {
  if (!control_) return;
  QPainter p(this);
  // A picture box draws only the part Qt asks for, its windowless controls
  // over its image.
  if (auto* box = dynamic_cast<Container*>(control_)) {
    clipToFineMask(p, this);
    ContainerImpl::of(*box).paintAll(p, e->region());
  } else {
    control_->render(p, false);
  }
}

namespace {
float along(ScrollBar* bar, QMouseEvent* e) {
  return static_cast<float>(bar->vertical() ? e->position().y() : e->position().x());
}
} // namespace

namespace {

// Qt hands widgets the pointer's position rounded to the nearest pixel: on a
// screen of scale 2 the right device pixel of a pixel would land on the next
// pixel, and at 1.5 a device pixel could land on a pixel it is not drawn in.
// The window hears it exactly first; what it heard is kept here for the
// widget's event of the same moment.
struct ExactPointer {
  QPointer<QWindow> window;
  QEvent::Type type = QEvent::None;
  quint64 time = 0;
  QPointF inWindow;
};

ExactPointer& exactPointer() {
  static ExactPointer p;
  return p;
}

class PointerWatch : public QObject {
public:
  explicit PointerWatch(QObject* parent) : QObject(parent) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* window = qobject_cast<QWindow*>(o);
    if (!window) return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      exactPointer() = ExactPointer{window, e->type(), m->timestamp(), m->position()};
      break;
    }
    default:
      break;
    }
    return false;
  }
};

} // namespace

void watchThePointerExactly() {
  static QPointer<QObject> watch;
  if (watch) return;
  if (auto* app = QCoreApplication::instance()) {
    watch = new PointerWatch(app);
    app->installEventFilter(watch);
  }
}

bool inWholePixels(QWidget* w, QMouseEvent* e, const std::function<void(QMouseEvent*)>& handle) {
  const ExactPointer& heard = exactPointer();
  QWidget* top = w->window();
  if (!heard.window || heard.window != top->windowHandle() || heard.type != e->type() ||
      heard.time != e->timestamp())
    return false;
  // The device pixel under the pointer, and the pixel the window's device
  // grid puts it in: at a whole scale its block, in between the pixel drawn
  // there (see gdi's DeviceGrid).
  const qreal s = top->devicePixelRatioF();
  const gdi::detail::DeviceGrid grid{s, 0};
  const QPoint pixel(grid.pixelAt(static_cast<int>(std::floor(heard.inWindow.x() * s + 0.5))),
                     grid.pixelAt(static_cast<int>(std::floor(heard.inWindow.y() * s + 0.5))));
  const QPointF local(pixel - w->mapTo(top, QPoint(0, 0)));
  if (local == e->position()) return false;
  const QPointF shift = local - e->position();
  QMouseEvent whole(e->type(), local, e->scenePosition() + shift, e->globalPosition() + shift,
                    e->button(), e->buttons(), e->modifiers(), e->pointingDevice());
  whole.setTimestamp(e->timestamp());
  handle(&whole);
  e->setAccepted(whole.isAccepted());
  return true;
}

void ControlWidget::mousePressEvent(QMouseEvent* e) {
  if (inWholePixels(this, e, [this](QMouseEvent* w) { mousePressEvent(w); })) return;
  if (auto* bar = dynamic_cast<ScrollBar*>(control_); bar && e->button() == Qt::LeftButton)
    bar->userPress(along(bar, e));
  if (control_) EventBridge::hostMouse(this, control_, nullptr, e);
}
void ControlWidget::mouseMoveEvent(QMouseEvent* e) {
  if (inWholePixels(this, e, [this](QMouseEvent* w) { mouseMoveEvent(w); })) return;
  if (auto* bar = dynamic_cast<ScrollBar*>(control_); bar && (e->buttons() & Qt::LeftButton))
    bar->userDrag(along(bar, e));
  if (control_) EventBridge::hostMouse(this, control_, nullptr, e);
}
void ControlWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (inWholePixels(this, e, [this](QMouseEvent* w) { mouseReleaseEvent(w); })) return;
  if (auto* bar = dynamic_cast<ScrollBar*>(control_); bar && e->button() == Qt::LeftButton)
    bar->userRelease();
  if (control_) EventBridge::hostMouse(this, control_, nullptr, e);
}
void ControlWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (inWholePixels(this, e, [this](QMouseEvent* w) { mouseDoubleClickEvent(w); })) return;
  if (control_) EventBridge::hostMouse(this, control_, nullptr, e);
}
void ControlWidget::keyPressEvent(QKeyEvent* e) {
  if (!control_) return;
  Form& form = control_->parentForm();
  if (accessTabKey(form, e)) return;
  if (auto* bar = dynamic_cast<ScrollBar*>(control_)) {
    // A key the form's own handler already moved the bar with (the keys that
    // scroll what the bar scrolls) is not the bar's again: one step a key.
    const int32_t before = bar->Value();
    if (EventBridge::keyPress(control_, nullptr, e) && !accessPageKey(form, e) &&
        bar->Value() == before)
      bar->userKey(vbKeyCode(e->key(), e->modifiers() & Qt::KeypadModifier));
    return;
  }
  if (EventBridge::keyPress(control_, nullptr, e) && !accessPageKey(form, e))
    accessKeyPress(form, e);
}
void ControlWidget::keyReleaseEvent(QKeyEvent* e) {
  if (!control_) return;
  Form& form = control_->parentForm();
  EventBridge::keyRelease(control_, nullptr, e);
  accessKeyRelease(form, e);
}
void ControlWidget::focusInEvent(QFocusEvent*) {
  if (control_) control_->raiseFocus(true);
}
void ControlWidget::focusOutEvent(QFocusEvent*) {
  if (control_) control_->raiseFocus(false);
}
void ControlWidget::wheelEvent(QWheelEvent* e) {
  if (auto* bar = dynamic_cast<ScrollBar*>(control_)) {
    const int notches = e->angleDelta().y() / 120;
    if (notches) bar->userWheel(notches);
    e->accept();
    return;
  }
  e->ignore();
}
void ControlWidget::resizeEvent(QResizeEvent*) {
  if (auto* box = dynamic_cast<Container*>(control_)) box->clientResized();
}

// --- drag of controls ----------------------------------------------------------

namespace {

struct DragState {
  Control* source = nullptr;
  QPointer<QWidget> over; // the target widget last under the pointer
  Control* overControl = nullptr;
  Form* overForm = nullptr;
  QPoint lastGlobal;
  QSize cursorSize;
};

DragState& drag() {
  static DragState d;
  return d;
}

struct Target {
  Control* control = nullptr;
  Form* form = nullptr;
  QWidget* widget = nullptr;
};

Target targetAt(QPoint global) {
  QWidget* w = widgetAtGlobal(global);
  // A windowless control takes the drop before the container it lies in.
  if (Container* box = containerOfWidget(w)) {
    Control* c = ContainerImpl::of(*box).lightAt(w->mapFromGlobal(global));
    if (c && c->Enabled()) return Target{c, nullptr, w};
  }
  for (; w; w = w->parentWidget()) {
    if (Control* c = controlOfWidget(w)) {
      if (c->takesMouse() && c->Enabled()) return Target{c, nullptr, w};
      continue;
    }
    if (auto* fw = dynamic_cast<FormWidget*>(w)) return Target{nullptr, fw->form(), w};
  }
  return Target{};
}

// The point in the target's own pixels.
QPointF targetPoint(const Target& t, QPoint global) {
  QPointF p = t.widget->mapFromGlobal(QPointF(global));
  if (t.control) p -= QPointF(offsetIn(t.widget, *t.control));
  return p;
}

void raiseOver(const Target& t, Control& source, QPoint global, int16_t state) {
  if (!t.widget) return;
  const QPointF p = targetPoint(t, global);
  if (t.control) {
    t.control->raiseDragOver(source, EventBridge::eventX(t.control, p.x()),
                             EventBridge::eventY(t.control, p.y()), state);
  } else if (t.form) {
    guarded([&] {
      t.form->Form_DragOver(source, t.form->fromPixelsX(p.x()), t.form->fromPixelsY(p.y()), state);
    });
  }
}

void finish() {
  DragState& d = drag();
  if (d.source) QGuiApplication::restoreOverrideCursor();
  d = DragState{};
}

} // namespace

bool dragging() {
  return drag().source != nullptr;
}
Control* dragSource() {
  return drag().source;
}

std::pair<int, int> dragCursorSizeNow() {
  return {drag().cursorSize.width(), drag().cursorSize.height()};
}

void beginDrag(Control* source) {
  if (drag().source) {
    if (drag().source == source) return;
    cancelDrag();
  }
  DragState& d = drag();
  d.source = source;
  d.lastGlobal = lastPress();
  // The program's drag cursor: its 32 x 32 picture, hot spot in the middle.
  QCursor cursor(Qt::DragMoveCursor);
  d.cursorSize = QSize(32, 32);
  if (!source->DragIcon().empty()) {
    const std::shared_ptr<gdi::detail::Bitmap>& bitmap = source->DragIcon().bitmap();
    const QImage icon = bitmap->toImage();
    // Where a pixel is several device pixels, the picture as drawn for them.
    QPixmap picture = QPixmap::fromImage(bitmap->fineScale() > 1 ? bitmap->fineView() : icon);
    picture.setDevicePixelRatio(std::max(1, bitmap->fineScale()));
    cursor = QCursor(picture, icon.width() / 2, icon.height() / 2);
    d.cursorSize = icon.size();
  }
  QGuiApplication::setOverrideCursor(cursor);
}

void cancelDrag() {
  if (!drag().source) return;
  DragState& d = drag();
  if (d.overControl || d.overForm) {
    Control* source = d.source;
    const Target last{d.overControl, d.overForm, d.over.data()};
    finish();
    raiseOver(last, *source, d.lastGlobal, vbLeave);
    return;
  }
  finish();
}

void dragMoved(QPoint global) {
  DragState& d = drag();
  if (!d.source) return;
  d.lastGlobal = global;
  const Target t = targetAt(global);
  Control* source = d.source;
  const bool same = t.control == d.overControl && t.form == d.overForm;
  if (!same) {
    const Target previous{d.overControl, d.overForm, d.over.data()};
    d.overControl = t.control;
    d.overForm = t.form;
    d.over = t.widget;
    raiseOver(previous, *source, global, vbLeave);
    if (drag().source == source) raiseOver(t, *source, global, vbEnter);
  } else {
    raiseOver(t, *source, global, vbOver);
  }
}

void dragReleased(QPoint global) {
  DragState& d = drag();
  if (!d.source) return;
  d.lastGlobal = global;
  dropDrag();
}

void dropDrag() {
  DragState& d = drag();
  if (!d.source) return;
  Control* source = d.source;
  const QPoint global = d.lastGlobal;
  finish();
  const Target t = targetAt(global);
  if (!t.widget) return;
  const QPointF p = targetPoint(t, global);
  if (t.control) {
    t.control->raiseDragDrop(*source, EventBridge::eventX(t.control, p.x()),
                             EventBridge::eventY(t.control, p.y()));
  } else if (t.form) {
    guarded([&] {
      t.form->Form_DragDrop(*source, t.form->fromPixelsX(p.x()), t.form->fromPixelsY(p.y()));
    });
  }
}

void forgetDragSource(Control* c) {
  DragState& d = drag();
  if (d.source == c) finish();
  if (d.overControl == c) d.overControl = nullptr, d.over = nullptr;
}

// --- window move -----------------------------------------------------------------

namespace {
struct MoveState {
  QPointer<QWidget> window;
  QPoint startGlobal;
  QPoint startPos;
  bool started = false;          // false until the pointer moves with the button held
  bool forWindowManager = false; // the window manager is to move it
  bool byWindowManager = false;  // the window manager has been asked to
};
MoveState& moving() {
  static MoveState m;
  return m;
}

// The window manager is asked to move the window only once the pointer has
// left the drag distance with the button held: once asked, it takes the
// button's next press and release too (a compositor may ignore the request's
// withdrawal), so a click, or the first click of a double click, would not
// be ours. An X11 window manager honours our own moves: the window first
// catches up with the pointer, so it follows the drag from its first motion.
// On a Wayland desktop only the compositor places an X11 window; it is given
// the point pressed, which some compositors move the window from.
bool handToWindowManager(MoveState& m, QPoint global) {
  if (sys::waylandSession()) return askWindowManagerToMove(m.window, m.startGlobal);
  m.window->move(m.startPos + (global - m.startGlobal));
  return askWindowManagerToMove(m.window, global);
}
} // namespace

// A window manager that moves windows itself does it best, and on a Wayland
// desktop it alone can move an X11 window: it takes the move once the pointer
// leaves the drag distance. Elsewhere (no window manager, offscreen, a window
// it does not manage) the runtime follows the pointer itself once it moves
// with the button held. Either way a quick click moves nothing.
void beginWindowMove(QWidget* window) {
  const bool forWindowManager =
      QGuiApplication::mouseButtons().testFlag(Qt::LeftButton) && windowManagerMovesWindows(window);
  moving() = MoveState{window, lastPress(), window->pos(), false, forWindowManager, false};
}

bool windowMoving() {
  return moving().window != nullptr;
}

bool windowMoveTo(QPoint global, Qt::MouseButtons buttons) {
  MoveState& m = moving();
  if (!m.window) return false;
  if (m.byWindowManager) {
    // Motion that reaches us with the button up: the window manager is done.
    if (buttons.testFlag(Qt::LeftButton)) return true;
    m = MoveState{};
    return false;
  }
  if (!m.started) {
    if (global == m.startGlobal || QGuiApplication::mouseButtons() == Qt::NoButton) return true;
    if (m.forWindowManager) {
      if ((global - m.startGlobal).manhattanLength() <=
          QGuiApplication::styleHints()->startDragDistance())
        return true;
      m.byWindowManager = handToWindowManager(m, global);
      if (m.byWindowManager) return true;
    }
    m.started = true;
  }
  m.window->move(m.startPos + (global - m.startGlobal));
  return true;
}

// A press that reaches us finds the window manager done with the pointer.
void forgetWindowManagerMove() {
  if (moving().byWindowManager) moving() = MoveState{};
}

// The release reaches us when the window manager has not taken the pointer:
// its move is withdrawn.
void endWindowMove() {
  const MoveState m = moving();
  moving() = MoveState{};
  if (m.byWindowManager && m.window) withdrawWindowManagerMove(m.window);
}

QWidget* widgetAtGlobal(QPoint global) {
  // The topmost visible form window under the point, its mask respected;
  // then its child there (Qt's search skips masked-out parts of children).
  const QWidgetList windows = QApplication::topLevelWidgets();
  QWidget* best = nullptr;
  for (QWidget* top : windows) {
    if (!top->isVisible() || !dynamic_cast<FormWidget*>(top)) continue;
    const QPoint local = top->mapFromGlobal(global);
    if (!top->rect().contains(local)) continue;
    if (!top->mask().isEmpty() && !top->mask().contains(local)) continue;
    if (!best || top == QApplication::activeWindow() || top->isActiveWindow()) best = top;
    if (QApplication::activeModalWidget() == top) best = top;
  }
  if (!best) return nullptr;
  QWidget* child = best->childAt(best->mapFromGlobal(global));
  return child ? child : best;
}

// --- printing a control tree ------------------------------------------------------

void renderForPrint(Control& control, QPainter& painter) {
  QWidget* w = control.widget();
  if (!w && !control.windowless()) return;
  painter.save();
  painter.translate(w ? w->geometry().topLeft() : shownRect(control).topLeft());
  if (w && !w->mask().isEmpty()) painter.setClipRegion(w->mask(), Qt::IntersectClip);
  if (!w || dynamic_cast<ControlWidget*>(w)) {
    control.render(painter, true);
  } else {
    w->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  }
  if (auto* box = dynamic_cast<Container*>(&control)) {
    painter.setClipRect(QRect(QPoint(0, 0), w->size()), Qt::IntersectClip);
    renderChildrenForPrint(*box, painter);
  }
  painter.restore();
}

void renderChildrenForPrint(Container& box, QPainter& painter) {
  for (const ContainerImpl::Light& entry : ContainerImpl::of(box).light)
    if (entry.control && entry.control->Visible()) renderForPrint(*entry.control, painter);
  QWidget* w = box.containerWidget();
  if (!w) return;
  for (QObject* o : w->children()) {
    Control* child = controlOfWidget(qobject_cast<QWidget*>(o));
    if (child && child->Visible()) renderForPrint(*child, painter);
  }
}

Container* containerOfWidget(const QWidget* w) {
  if (auto* fw = dynamic_cast<const FormWidget*>(w)) return fw->form();
  return dynamic_cast<Container*>(controlOfWidget(w));
}

} // namespace forms::detail
