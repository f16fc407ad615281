#include "platform/forms/testing.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWindow>
#include <optional>

#include "platform/forms/internal.h"
#include "platform/forms/testing_state.h"

namespace forms {

namespace testing::detail {

namespace {
MessageBoxState* gBoxes = nullptr;
FileDialogState* gDialogs = nullptr;
ClockState* gClock = nullptr;
std::deque<std::function<void(Form&)>>& modalActions() {
  static std::deque<std::function<void(Form&)>> q;
  return q;
}
} // namespace

MessageBoxState* messageBoxScript() {
  return gBoxes;
}
FileDialogState* fileDialogScript() {
  return gDialogs;
}
ClockState* testClock() {
  return gClock;
}

std::optional<std::function<void(Form&)>> takeModalAction() {
  if (modalActions().empty()) return std::nullopt;
  auto a = std::move(modalActions().front());
  modalActions().pop_front();
  return a;
}

} // namespace testing::detail

namespace detail {

bool scriptedModals() {
  return testing::detail::gBoxes || testing::detail::gDialogs ||
         QGuiApplication::platformName() == "offscreen" ||
         qEnvironmentVariableIsSet("HW_TEST_XVFB");
}

} // namespace detail

namespace testing {

using namespace testing::detail;

TestClock::TestClock() {
  gClock = new ClockState;
  forms::detail::retimeAll();
}

TestClock::~TestClock() {
  delete gClock;
  gClock = nullptr;
  forms::detail::retimeAll();
}

void TestClock::advance(int32_t ms) {
  forms::detail::advanceTestClock(gClock->now + ms);
}
int64_t TestClock::now() const {
  return gClock->now;
}

MessageBoxScript::MessageBoxScript() {
  gBoxes = new MessageBoxState;
}
MessageBoxScript::~MessageBoxScript() {
  delete gBoxes;
  gBoxes = nullptr;
}
void MessageBoxScript::answer(int16_t result) {
  gBoxes->answers.push_back(result);
}
const std::vector<ShownMessageBox>& MessageBoxScript::shown() const {
  return gBoxes->shownBoxes;
}

FileDialogScript::FileDialogScript() {
  gDialogs = new FileDialogState;
}
FileDialogScript::~FileDialogScript() {
  delete gDialogs;
  gDialogs = nullptr;
}
void FileDialogScript::choose(const std::string& path, int16_t filterIndex) {
  gDialogs->choices.push_back(FileDialogChoice{false, path, filterIndex});
}
void FileDialogScript::cancel() {
  gDialogs->choices.push_back(FileDialogChoice{});
}
const std::vector<ShownFileDialog>& FileDialogScript::shown() const {
  return gDialogs->shownDialogs;
}

namespace {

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

struct Where {
  QWindow* window;
  QPoint pos;
};

QWindow* windowOf(QWidget* w) {
  QWidget* top = w->window();
  if (!top->isVisible()) top->show();
  QWindow* win = top->windowHandle();
  if (win && !win->isExposed()) (void)QTest::qWaitForWindowExposed(win, 2000);
  return win;
}

// A point given in the control's event units (what its handlers receive).
Where at(Control& c, float x, float y) {
  QWidget* w = forms::detail::hostOf(c);
  double px, py;
  if (auto* box = dynamic_cast<Container*>(&c)) {
    px = box->toPixelsX(x);
    py = box->toPixelsY(y);
  } else {
    px = c.GetContainer().sizeToPixelsX(x);
    py = c.GetContainer().sizeToPixelsY(y);
  }
  const QPoint local = QPoint(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py))) +
                       forms::detail::offsetIn(w, c);
  return Where{windowOf(w), w->mapTo(w->window(), local)};
}

Where at(Form& f, float x, float y) {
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
  processEvents();
}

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

int qtKey(int16_t code, bool& keypad) {
  keypad = false;
  if (code >= 65 && code <= 90) return code;
  if (code >= 48 && code <= 57) return code;
  if (code >= vbKeyNumpad0 && code <= vbKeyNumpad0 + 9) {
    keypad = true;
    return Qt::Key_0 + (code - vbKeyNumpad0);
  }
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
void click(Control& c, float x, float y, int16_t button) {
  press(c, button, x, y);
  release(c, button, x, y);
}
void dblClick(Control& c, float x, float y) {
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

QPoint globalOf(const Where& w) {
  return w.window->mapToGlobal(w.pos);
}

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
  const QPoint local = win->mapFromGlobal(global);
  QTest::mouseMove(win, local);
  processEvents();
  QTest::mouseRelease(win, Qt::LeftButton, Qt::KeyboardModifiers(), local);
  held() &= ~Qt::MouseButtons(Qt::LeftButton);
  processEvents();
}

} // namespace

void dragAndDrop(Control& source, Control& target, float x, float y) {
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
  if (keypad) m |= Qt::KeypadModifier;
  send(win, static_cast<Qt::Key>(key), m);
  processEvents();
}
} // namespace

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

EventLog::EventLog() {
  forms::detail::eventLog = &events_;
}

EventLog::~EventLog() {
  forms::detail::eventLog = nullptr;
}

void typeText(Form& f, const std::string& text) {
  keyWindow(f);
  QWidget* target = f.impl().window->focusWidget();
  QTest::keyClicks(target ? target : f.impl().window, QString::fromStdString(text));
  processEvents();
}

void focus(Control& c) {
  QWidget* w = forms::detail::hostOf(c);
  windowOf(w);
  w->window()->activateWindow();
  QApplication::setActiveWindow(w->window());
  if (!c.windowless()) w->setFocus(Qt::OtherFocusReason);
  processEvents();
}

void onNextModal(std::function<void(Form&)> action) {
  modalActions().push_back(std::move(action));
}

void processEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (forms::detail::handlerDepth() == 0) forms::detail::flushDeferred();
}

namespace {
Snapshot snapshotOf(const QImage& grabbed) {
  const QImage image = grabbed.convertToFormat(QImage::Format_RGB32);
  Snapshot s;
  s.width = image.width();
  s.height = image.height();
  s.pixels.resize(static_cast<size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < s.width; ++x)
      s.pixels[static_cast<size_t>(y) * s.width + x] = line[x] & 0xFFFFFF;
  }
  return s;
}
} // namespace

Snapshot grab(Form& f) {
  return snapshotOf(f.impl().window->grab().toImage());
}
Snapshot grab(Control& c) {
  if (QWidget* w = c.widget()) return snapshotOf(w->grab().toImage());
  // A windowless control alone, over the window colour, as a window of its
  // own grabs.
  const QSize size = forms::detail::shownRect(c).size();
  if (size.isEmpty()) return Snapshot{};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(QApplication::palette().color(QPalette::Window));
  QPainter p(&image);
  c.render(p, false);
  p.end();
  return snapshotOf(image);
}

std::pair<int, int> dragCursorSize() {
  return forms::detail::dragCursorSizeNow();
}
bool dragActive() {
  return forms::detail::dragging();
}

} // namespace testing
} // namespace forms
