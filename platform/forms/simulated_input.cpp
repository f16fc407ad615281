// The runtime's simulated input for tests: mouse and keys sent through Qt's
// test input to the window under the control, so they take the same routes as
// real input. A library of its own, so that only tests link Qt's test library.

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <cmath>

#include "platform/forms/internal.h"
#include "platform/forms/testing.h"

namespace forms::testing {

namespace {

// Any other value, not just vbLeftButton, is taken as the left button.
Qt::MouseButton qtButton(int16_t b) {
  switch (b) {
  case vbRightButton:
    return Qt::RightButton;
  case vbMiddleButton:
    return Qt::MiddleButton;
  default:
    return Qt::LeftButton;
  }
}

Qt::KeyboardModifiers qtModifiers(int16_t shift) {
  Qt::KeyboardModifiers m;
  if (shift & vbShiftMask) m |= Qt::ShiftModifier;
  if (shift & vbCtrlMask) m |= Qt::ControlModifier;
  if (shift & vbAltMask) m |= Qt::AltModifier;
  return m;
}

// A point in the coordinates of the top-level window, which is how Qt's test input wants it.
struct Where {
  QWindow* window;
  QPoint pos;
};

// Input needs a native window, so a hidden one is shown first and given up to two seconds to be
// exposed. The outcome of the wait is ignored: after that the input is sent anyway.
QWindow* windowOf(QWidget* w) {
  QWidget* top = w->window();
  if (!top->isVisible()) top->show();
  QWindow* win = top->windowHandle();
  if (win && !win->isExposed()) (void)QTest::qWaitForWindowExposed(win, 2000);
  return win;
}

// A point given in the control's event units (what its handlers receive).
Where at(Control& c, float x, float y) {
  // Controls without a widget of their own are reached through a host widget, so the point is
  // first made relative to the host by offsetIn and then mapped to the top-level window.
  QWidget* w = forms::detail::hostOf(c);
  double px, py;
  if (auto* box = dynamic_cast<Container*>(&c)) {
    // A container has its own scale and its points are read in that; any other control's points
    // are read in the units of the container it sits in.
    px = box->toPixelsX(x);
    py = box->toPixelsY(y);
  } else {
    px = c.GetContainer().sizeToPixelsX(x);
    py = c.GetContainer().sizeToPixelsY(y);
  }
  // Rounded down rather than towards zero, so a point just outside stays outside: -0.5 becomes -1,
  // not 0.
  const QPoint local = QPoint(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py))) +
                       forms::detail::offsetIn(w, c);
  return Where{windowOf(w), w->mapTo(w->window(), local)};
}

Where at(Form& f, float x, float y) {
  // The form's widget is used as the top-level window itself, so its pixels need no further
  // mapping.
  QWidget* w = f.impl().window;
  const QPoint local(static_cast<int>(std::floor(f.toPixelsX(x))),
                     static_cast<int>(std::floor(f.toPixelsY(y))));
  return Where{windowOf(w), local};
}

Qt::MouseButtons& held() {
  static Qt::MouseButtons b;
  return b;
}

void pressAt(const Where& w, int16_t button, int16_t shift) {
  held() |= qtButton(button);
  QTest::mousePress(w.window, qtButton(button), qtModifiers(shift), w.pos);
  // Handles the events at once, so a test can check the handlers' effects as soon as the call
  // returns.
  processEvents();
}

// The shift state is dropped, as QTest::mouseMove takes no modifiers.
void moveAt(const Where& w, int16_t) {
  // Qt's test input carries the buttons held since the last press.
  QTest::mouseMove(w.window, w.pos);
  processEvents();
}

void releaseAt(const Where& w, int16_t button, int16_t shift) {
  held() &= ~Qt::MouseButtons(qtButton(button));
  QTest::mouseRelease(w.window, qtButton(button), qtModifiers(shift), w.pos);
  processEvents();
}

// Gives the Qt key for a key code, or 0 where there is none here. Letters and digits have the same
// numbers in both. A numeric pad key gives the ordinary key and sets keypad: vbKeyNumpad0 + 5
// gives Key_5 with keypad true.
int qtKey(int16_t code, bool& keypad) {
  keypad = false;
  if (code >= 65 && code <= 90) return code;
  if (code >= 48 && code <= 57) return code;
  if (code >= vbKeyNumpad0 && code <= vbKeyNumpad0 + 9) {
    keypad = true;
    return Qt::Key_0 + (code - vbKeyNumpad0);
  }
  // Both sets number F1 to F24 in a row, so the distance from F1 carries over.
  if (code >= vbKeyF1 && code <= vbKeyF1 + 23) return Qt::Key_F1 + (code - vbKeyF1);
  switch (code) {
  case vbKeyEscape:
    return Qt::Key_Escape;
  case vbKeyReturn:
    return Qt::Key_Return;
  case vbKeyTab:
    return Qt::Key_Tab;
  case vbKeyBack:
    return Qt::Key_Backspace;
  case vbKeySpace:
    return Qt::Key_Space;
  case vbKeyPageUp:
    return Qt::Key_PageUp;
  case vbKeyPageDown:
    return Qt::Key_PageDown;
  case vbKeyEnd:
    return Qt::Key_End;
  case vbKeyHome:
    return Qt::Key_Home;
  case vbKeyLeft:
    return Qt::Key_Left;
  case vbKeyUp:
    return Qt::Key_Up;
  case vbKeyRight:
    return Qt::Key_Right;
  case vbKeyDown:
    return Qt::Key_Down;
  case vbKeyInsert:
    return Qt::Key_Insert;
  case vbKeyDelete:
    return Qt::Key_Delete;
  case vbKeyMultiply:
    keypad = true;
    return Qt::Key_Asterisk;
  case vbKeyAdd:
    keypad = true;
    return Qt::Key_Plus;
  case vbKeySubtract:
    keypad = true;
    return Qt::Key_Minus;
  case vbKeyDivide:
    keypad = true;
    return Qt::Key_Slash;
  case vbKeyDecimal:
    keypad = true;
    return Qt::Key_Period;
  default:
    return 0;
  }
}

// Shows the window before activating it. Keys go to the active window's focus, so every key
// function here calls this first.
QWindow* keyWindow(Form& f) {
  QWidget* w = f.impl().window;
  QWindow* win = windowOf(w);
  w->activateWindow();
  QApplication::setActiveWindow(w);
  return win;
}

} // namespace

void press(Control& c, int16_t button, float x, float y, int16_t shift) {
  pressAt(at(c, x, y), button, shift);
}
void move(Control& c, float x, float y, int16_t shift) {
  moveAt(at(c, x, y), shift);
}
void release(Control& c, int16_t button, float x, float y, int16_t shift) {
  releaseAt(at(c, x, y), button, shift);
}
// The point is worked out again for the release, so if the press handler moves the control, the
// release still lands on the same spot of it.
void click(Control& c, float x, float y, int16_t button) {
  press(c, button, x, y);
  release(c, button, x, y);
}
void dblClick(Control& c, float x, float y) {
  // Worked out once for the whole double click, unlike in click().
  const Where w = at(c, x, y);
  QTest::mouseDClick(w.window, Qt::LeftButton, Qt::KeyboardModifiers(), w.pos);
  processEvents();
}
void press(Form& f, int16_t button, float x, float y, int16_t shift) {
  pressAt(at(f, x, y), button, shift);
}
void move(Form& f, float x, float y, int16_t shift) {
  moveAt(at(f, x, y), shift);
}
void release(Form& f, int16_t button, float x, float y, int16_t shift) {
  releaseAt(at(f, x, y), button, shift);
}
void dblClick(Form& f, float x, float y) {
  const Where w = at(f, x, y);
  QTest::mouseDClick(w.window, Qt::LeftButton, Qt::KeyboardModifiers(), w.pos);
  processEvents();
}

namespace {

// Screen coordinates, because the source and the target of a drag may lie in different windows.
QPoint globalOf(const Where& w) {
  return w.window->mapToGlobal(w.pos);
}

// Presses the source at its centre, then moves and releases at the global point. For a source of
// 40 by 20 pixels the centre is (20, 10), turned into the source's event units because press()
// converts them back.
void dragTo(Control& source, QPoint global) {
  const double sx = source.pixelWidth() / 2, sy = source.pixelHeight() / 2;
  float ex = source.GetContainer().sizeFromPixelsX(sx),
        ey = source.GetContainer().sizeFromPixelsY(sy);
  if (auto* box = dynamic_cast<Container*>(&source))
    ex = box->fromPixelsX(sx), ey = box->fromPixelsY(sy);
  press(source, vbLeftButton, ex, ey);
  // Moves and the release go through the pressed control's window, as the
  // mouse's do while a button is held.
  QWindow* win = windowOf(forms::detail::hostOf(source));
  // Mapped only after the press, so the position is right for wherever the window stands once the
  // MouseDown handlers have run.
  const QPoint local = win->mapFromGlobal(global);
  // A single move straight to the target; no points in between are visited.
  QTest::mouseMove(win, local);
  processEvents();
  QTest::mouseRelease(win, Qt::LeftButton, Qt::KeyboardModifiers(), local);
  held() &= ~Qt::MouseButtons(Qt::LeftButton);
  processEvents();
}

} // namespace

void dragAndDrop(Control& source, Control& target, float x, float y) {
  // The target's place is fixed, and its window shown, before the source is pressed. A target that
  // moves during MouseDown is not followed.
  dragTo(source, globalOf(at(target, x, y)));
}

void dragAndDrop(Control& source, Form& target, float x, float y) {
  dragTo(source, globalOf(at(target, x, y)));
}

namespace {
// A key sent to the window's focus as QTest sends it (press, click or release).
template <class Send> void sendKey(Form& f, int16_t keyCode, int16_t shift, Send send) {
  bool keypad = false;
  const int key = qtKey(keyCode, keypad);
  QWindow* win = keyWindow(f);
  Qt::KeyboardModifiers m = qtModifiers(shift);
  // Without this modifier the numeric pad's 5 and the top row's 5 would look the same to the
  // receiver, as qtKey gives one key for both.
  if (keypad) m |= Qt::KeypadModifier;
  send(win, static_cast<Qt::Key>(key), m);
  processEvents();
}
} // namespace

// Leaves the key down; keyUp sends the matching release.
void keyDown(Form& f, int16_t keyCode, int16_t shift) {
  sendKey(f, keyCode, shift,
          [](QWindow* w, Qt::Key k, Qt::KeyboardModifiers m) { QTest::keyPress(w, k, m); });
}

void keyTap(Form& f, int16_t keyCode, int16_t shift) {
  sendKey(f, keyCode, shift,
          [](QWindow* w, Qt::Key k, Qt::KeyboardModifiers m) { QTest::keyClick(w, k, m); });
}

void keyUp(Form& f, int16_t keyCode, int16_t shift) {
  sendKey(f, keyCode, shift,
          [](QWindow* w, Qt::Key k, Qt::KeyboardModifiers m) { QTest::keyRelease(w, k, m); });
}

void typeText(Form& f, const std::string& text) {
  keyWindow(f);
  // Looked up after the window is activated. With no focus widget the text goes to the form's own
  // widget. The text is read as UTF-8.
  QWidget* target = f.impl().window->focusWidget();
  QTest::keyClicks(target ? target : f.impl().window, QString::fromStdString(text));
  processEvents();
}

void focus(Control& c) {
  QWidget* w = forms::detail::hostOf(c);
  windowOf(w);
  w->window()->activateWindow();
  QApplication::setActiveWindow(w->window());
  // A windowless control has no widget that could take the focus, so for it only the window is
  // activated.
  if (!c.windowless()) w->setFocus(Qt::OtherFocusReason);
  processEvents();
}

} // namespace forms::testing
