/*
 * Keeps the state by which tests steer the runtime's clock, message boxes, file dialogs and modal
 * forms, and takes pictures of what is drawn. Each script or clock object makes its state on
 * construction and deletes it on destruction; the runtime reaches it through the accessors in
 * testing::detail. There is one pointer for each kind, so a test should keep at most one object of
 * a kind alive.
 */
#include "platform/forms/testing.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QWindow>
#include <optional>

#include "platform/forms/internal.h"
#include "platform/forms/testing_state.h"

namespace forms {

namespace testing::detail {

namespace {
// Null while no object of that kind lives; the object that set a pointer also deletes its state.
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

// Oldest first. The action leaves the queue before it is run, so one that opens another modal form
// does not meet itself there again.
std::optional<std::function<void(Form&)>> takeModalAction() {
  if (modalActions().empty()) return std::nullopt;
  auto a = std::move(modalActions().front());
  modalActions().pop_front();
  return a;
}

} // namespace testing::detail

namespace detail {

// A test clock alone does not count. The environment variable counts once set, whatever its value.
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
  // After the pointer is set, so that anything asking testClock() from here on finds the new
  // clock; the destructor likewise clears it first.
  forms::detail::retimeAll();
}

TestClock::~TestClock() {
  delete gClock;
  gClock = nullptr;
  forms::detail::retimeAll();
}

void TestClock::advance(int32_t ms) {
  // Passes an absolute time: at 500, advance(250) asks for 750.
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
  // A default-made choice stands for a cancelled dialog; choose() sets the first field to false
  // instead.
  gDialogs->choices.push_back(FileDialogChoice{});
}
const std::vector<ShownFileDialog>& FileDialogScript::shown() const {
  return gDialogs->shownDialogs;
}

EventLog::EventLog() {
  forms::detail::eventLog = &events_;
}

EventLog::~EventLog() {
  // The pointer leads into this object's own vector, so it must be cleared before that vector
  // goes.
  forms::detail::eventLog = nullptr;
}

void onNextModal(std::function<void(Form&)> action) {
  modalActions().push_back(std::move(action));
}

void processEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Handling events can post more, so posted ones are delivered and a second pass takes what they
  // set off.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Deferred work waits while a handler is still running further up the stack.
  if (forms::detail::handlerDepth() == 0) forms::detail::flushDeferred();
}

namespace {
Snapshot snapshotOf(const QImage& grabbed) {
  // One known layout of 32 bits a pixel lets the rows be read as QRgb; the mask below drops the
  // top byte, so 0xFF336699 becomes 0x336699.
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
  // An image without area cannot be painted on.
  if (size.isEmpty()) return Snapshot{};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(QApplication::palette().color(QPalette::Window));
  QPainter p(&image);
  c.render(p, false);
  // The painter must let go of the image before it is read.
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
