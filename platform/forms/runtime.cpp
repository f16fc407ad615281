/*
 * Keeps one process-wide record for the forms runtime and builds event handling, the main loop,
 * message boxes and window handles on it. Handlers run through guarded, which counts how deeply
 * they nest and turns exceptions into error boxes; deletions queued by deferDelete wait for a
 * flush from a timer, DoEvents, the end of Run or the Application's destructor. Forms and controls
 * register for numeric handles, and the Win32-style functions look these up to reach the Qt widget
 * behind them. Once End sets the ended flag, guarded runs no further handler and Run returns at
 * once.
 */
#include "platform/forms/runtime.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <unordered_map>

#include "platform/forms/access_internal.h"
#include "platform/forms/controls.h"
#include "platform/forms/desktop_scale.h"
#include "platform/forms/internal.h"
#include "platform/forms/testing_state.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/regions.h"
#include "platform/system/handler_guard.h"
#include "platform/system/resources.h"
#include "platform/vbrt/runtime_error.h"

namespace forms {

namespace detail {

namespace {

struct State {
  // Number of guarded calls on the stack; above zero, a control's own code may still be running,
  // so timed flushes hold back.
  int depth = 0;
  bool ended = false;
  std::vector<std::function<void()>> deferred;
  // An entry with a control stands for that control's widget, one without for the form's window.
  std::unordered_map<HWND, std::pair<Control*, Form*>> hwnds;
  uintptr_t nextHwnd = 0x1000;
  std::vector<Form*> forms;
  std::string appTitle = "Huewright";
  // vbDefault also means that setMousePointer has no override cursor in place.
  int16_t screenPointer = vbDefault;
  bool flushPosted = false;
  bool running = false; // inside Run: exit() is only for that loop
};

State& state() {
  static State* s = new State; // outlives every static form
  return *s;
}

// Keeps at most one flush timer pending. The flag drops before the flush, so deleters that queue
// more can post again. If the timer fires inside a handler's nested event loop, the queue is left
// for a later flush.
void postFlush() {
  if (state().flushPosted || !QCoreApplication::instance()) return;
  state().flushPosted = true;
  QTimer::singleShot(0, [] {
    state().flushPosted = false;
    if (state().depth == 0) flushDeferred();
  });
}

} // namespace

// No exception leaves this function, so none unwinds through Qt's event code. An error raised
// after End is dropped without a box.
void guarded(const std::function<void()>& handler) {
  if (!handler || state().ended) return;
  ++state().depth;
  try {
    handler();
  } catch (const std::exception& e) {
    // Lowered before reporting, because the error box runs its own event loop and the failed
    // handler has already left the stack.
    --state().depth;
    if (!state().ended) reportError(e);
    return;
  } catch (...) {
    --state().depth;
    if (!state().ended) reportError(vbrt::RuntimeError(51, "Internal error"));
    return;
  }
  --state().depth;
}

int handlerDepth() {
  return state().depth;
}

// Only queues, even when no handler is running, so an object can ask for its own deletion from
// inside its own event.
void deferDelete(std::function<void()> deleter) {
  state().deferred.push_back(std::move(deleter));
  postFlush();
}

// Does not look at the handler depth: the timer and DoEvents check it before they call.
void flushDeferred() {
  while (!state().deferred.empty()) {
    // The batch is moved out first, since a deleter may call deferDelete and grow the vector being
    // walked; the outer loop then picks up what was added.
    auto pending = std::move(state().deferred);
    state().deferred.clear();
    for (auto& d : pending)
      d();
  }
}

bool runtimeEnded() {
  return state().ended;
}

// Handles are counted numbers, not addresses: the first is 0x1008, the next 0x1010. None is given
// out twice, so a forgotten handle finds nothing rather than a newer window.
HWND registerHwnd(Control* control, Form* form) {
  state().nextHwnd += 8;
  HWND h = reinterpret_cast<HWND>(state().nextHwnd);
  state().hwnds[h] = {control, form};
  return h;
}

void forgetHwnd(HWND hwnd) {
  state().hwnds.erase(hwnd);
}

QWidget* widgetOfHwnd(HWND hwnd) {
  auto it = state().hwnds.find(hwnd);
  if (it == state().hwnds.end()) return nullptr;
  if (it->second.first) return it->second.first->widget();
  return it->second.second ? it->second.second->impl().window : nullptr;
}

// Returns a copy, so a caller such as End can unload forms while walking it.
std::vector<Form*> loadedForms() {
  std::vector<Form*> out;
  for (Form* f : state().forms)
    if (f->isLoaded()) out.push_back(f);
  return out;
}

void registerForm(Form* form) {
  state().forms.push_back(form);
}

void unregisterForm(Form* form) {
  auto& v = state().forms;
  v.erase(std::remove(v.begin(), v.end(), form), v.end());
}

// Checks again from a timer, so a form loaded right after the last one went keeps the program
// running.
void formUnloaded() {
  if (loadedForms().empty() && state().running)
    QTimer::singleShot(0, [] {
      if (loadedForms().empty() && state().running) QCoreApplication::exit(0);
    });
}

} // namespace detail

using detail::state;

Application::Application(int& argc, char** argv) {
  // The desktop's scale, as Qt's programs take it: the windows keep their
  // layout in logical pixels, and the device grid says which device pixels
  // each covers, so skins, regions and GetPixel stay exact. The runtime's
  // fonts are sized in pixels at 96 dpi whatever the DPI.
  for (const detail::EnvironmentChange& change :
       detail::scaleEnvironment([](const char* name) { return std::getenv(name); })) {
    // A change without a value removes the variable. This loop and the two settings after it must
    // come before the QApplication is made, which reads them as it starts.
    if (change.second)
      qputenv(change.first.c_str(), QByteArray::fromStdString(*change.second));
    else
      qunsetenv(change.first.c_str());
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  // PassThrough keeps a fractional scale such as 1.5 from being rounded to a whole number.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  static QApplication* app = nullptr;
  if (!QApplication::instance()) app = new QApplication(argc, argv);
  // formUnloaded decides when the loop ends; Qt's own rule would count windows, not loaded forms.
  QApplication::setQuitOnLastWindowClosed(false);
  (void)app;
  // Pictures drawn for the screen's scale are picked by it.
  detail::followScreenScale();
  // Every window carries the program's icon, one picture per size as the
  // build compiled them in, so the desktop shows who the window is.
  QIcon icon;
  // Icon ids must run from 1 without a gap, as the first missing one ends the search.
  for (int id = 1; sys::hasResource(id, sys::RT_ICON); ++id) {
    const std::vector<uint8_t> png = sys::LoadResData(id, sys::RT_ICON);
    QPixmap picture;
    if (picture.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG"))
      icon.addPixmap(picture);
  }
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
  // Assistive tools find the forms' controls and the items of their
  // windowless ones.
  detail::installAccessibleObjects();
  // Events of the system services (the keyboard hook) run like the forms'.
  sys::detail::setHandlerRunner([](const std::function<void()>& h) { detail::guarded(h); });
}

Application::~Application() {
  detail::flushDeferred();
}

// Without a loaded form it returns at once, since no unloading would come to end the loop. The
// last flush takes deletions whose timer had no loop left to fire in.
int Run() {
  if (state().ended || detail::loadedForms().empty()) return 0;
  state().running = true;
  const int code = QApplication::exec();
  state().running = false;
  detail::flushDeferred();
  return code;
}

// Sets the flag before unloading, so a second call returns early and guarded handlers stay silent
// while the forms go. It returns to its caller; exit only asks Run's loop to stop.
void End() {
  if (state().ended) return;
  state().ended = true;
  detail::cancelDrag();
  for (Form* f : detail::loadedForms())
    f->unloadedByRuntime();
  if (state().running) QCoreApplication::exit(0);
}

bool ended() {
  return state().ended;
}

void DoEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Called from a handler, the queued deletions must wait, as that handler's objects may be among
  // them.
  if (detail::handlerDepth() == 0) detail::flushDeferred();
}

const std::string& AppTitle() {
  return state().appTitle;
}
void setAppTitle(const std::string& title) {
  state().appTitle = title;
}

namespace {

// The low three bits choose the row and the bits from 8 up the column: 260 is 4 + 256, so row 4,
// column 1, which is vbNo. Short sets repeat their last answer, and sets 6 and 7 count as a lone
// OK.
int16_t defaultAnswer(int32_t buttons) {
  const int set = buttons & 7;
  const int def = (buttons >> 8) & 3;
  static const int16_t answers[6][3] = {
      {vbOK, vbOK, vbOK},      {vbOK, vbCancel, vbCancel}, {vbAbort, vbRetry, vbIgnore},
      {vbYes, vbNo, vbCancel}, {vbYes, vbNo, vbNo},        {vbRetry, vbCancel, vbCancel}};
  return answers[set <= 5 ? set : 0][def];
}

} // namespace

// A test script comes first: it records the box and hands out its answers in order, then the
// default ones. With scripted modals but no script, the default answer is returned unrecorded.
// Otherwise a modal box is shown.
int16_t MsgBox(const std::string& prompt, int32_t buttons, const std::string& title) {
  const std::string shownTitle = title.empty() ? AppTitle() : title;
  if (auto* script = testing::detail::messageBoxScript()) {
    script->shownBoxes.push_back({prompt, buttons, shownTitle});
    if (script->answers.empty()) return defaultAnswer(buttons);
    const int16_t a = script->answers.front();
    script->answers.pop_front();
    return a;
  }
  if (detail::scriptedModals()) return defaultAnswer(buttons);
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(shownTitle));
  box.setText(QString::fromStdString(prompt));
  switch (buttons & 0x70) {
  case vbCritical:
    box.setIcon(QMessageBox::Critical);
    break;
  case vbQuestion:
    box.setIcon(QMessageBox::Question);
    break;
  case vbExclamation:
    box.setIcon(QMessageBox::Warning);
    break;
  case vbInformation:
    box.setIcon(QMessageBox::Information);
    break;
  default:
    break;
  }
  struct Choice {
    QMessageBox::StandardButton qt;
    int16_t vb;
  };
  // The order matters: the default button is picked by position, and the last entry answers for a
  // closed box.
  std::vector<Choice> set;
  switch (buttons & 7) {
  case vbOKCancel:
    set = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
    break;
  case vbAbortRetryIgnore:
    set = {{QMessageBox::Abort, vbAbort},
           {QMessageBox::Retry, vbRetry},
           {QMessageBox::Ignore, vbIgnore}};
    break;
  case vbYesNoCancel:
    set = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
    break;
  case vbYesNo:
    set = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
    break;
  case vbRetryCancel:
    set = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
    break;
  default:
    set = {{QMessageBox::Ok, vbOK}};
    break;
  }
  QMessageBox::StandardButtons all;
  for (const Choice& b : set)
    all |= b.qt;
  box.setStandardButtons(all);
  // Capped to the set: Yes/No with 2 in the default bits gives min(2, 1) = 1, the No button.
  const size_t def = std::min<size_t>((buttons >> 8) & 3, set.size() - 1);
  box.setDefaultButton(set[def].qt);
  const int result = box.exec();
  for (const Choice& b : set)
    if (b.qt == result) return b.vb;
  return set.back().vb; // closed: the last (cancelling) button
}

// Errors that are not a RuntimeError or bad_alloc keep their own text under number 51. Going
// through MsgBox lets a test script catch the report.
void reportError(const std::exception& error) {
  int number = 51;
  std::string text = error.what();
  if (auto* r = dynamic_cast<const vbrt::RuntimeError*>(&error)) {
    number = r->number();
  } else if (dynamic_cast<const std::bad_alloc*>(&error)) {
    number = vbrt::kOutOfMemory;
    text = std::string(vbrt::standardErrorText(number));
  }
  MsgBox("Run-time error " + std::to_string(number) + ": " + text, vbOKOnly | vbCritical);
}

float Screen::Width() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() * kTwipsPerPixel : 0;
}

float Screen::Height() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() * kTwipsPerPixel : 0;
}

int16_t Screen::MousePointer() {
  return state().screenPointer;
}

// Qt stacks override cursors, so the old one is taken off before another goes on, leaving at most
// one. Pointers other than the default and the hourglass show as an arrow.
void Screen::setMousePointer(int16_t pointer) {
  if (pointer == state().screenPointer) return;
  if (state().screenPointer != vbDefault) QGuiApplication::restoreOverrideCursor();
  state().screenPointer = pointer;
  if (pointer == vbHourglass)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else if (pointer != vbDefault)
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

int ReleaseCapture() {
  if (QWidget* g = QWidget::mouseGrabber()) g->releaseMouse();
  return 1;
}

// The result is 0 on every path, so it does not tell whether anything was done.
intptr_t SendMessageA(HWND hwnd, uint32_t message, intptr_t wParam, intptr_t lParam) {
  QWidget* w = detail::widgetOfHwnd(hwnd);
  if (message == WM_NCLBUTTONDOWN && !w)
    if (Control* c = controlFromHwnd(hwnd)) w = detail::hostOf(*c); // a windowless control's window
  if (!w) return 0;
  switch (message) {
  case WM_NCLBUTTONDOWN:
    // Moves the top-level window, so a press passed on from a child drags the whole form.
    if (wParam == HTCAPTION) detail::beginWindowMove(w->window());
    return 0;
  case WM_PAINT:
  case WM_PRINT: {
    auto* dc = gdi::detail::dcOf(reinterpret_cast<HDC>(wParam));
    if (!dc) return 0;
    gdi::detail::Target* target = gdi::detail::targetOf(*dc);
    if (!target) return 0;
    // WM_PAINT draws the box alone; WM_PRINT adds its children when PRF_CHILDREN is set.
    const bool children = message == WM_PRINT && (lParam & PRF_CHILDREN);
    Control* c = controlFromHwnd(hwnd);
    Container* box = c ? dynamic_cast<Container*>(c) : formFromHwnd(hwnd);
    if (!box) return 0;
    box->printInto(target, children);
    return 0;
  }
  default:
    return 0;
  }
}

// A null region gives the window back its full rectangle. For an unknown handle it returns 0 and
// leaves the region with the caller.
int SetWindowRgn(HWND hwnd, gdi::HRGN region, gdi::BOOL redraw) {
  QWidget* w = detail::widgetOfHwnd(hwnd);
  if (!w) return 0;
  // The finer outline belonged to the former shape, so it goes first.
  detail::setFineMask(w, QRegion(), 1);
  if (region == nullptr) {
    w->clearMask();
  } else {
    // Copied by value, since the handle is deleted next.
    const QRegion r = gdi::detail::regionValue(region);
    // The window owns the region now: the handle is spent.
    gdi::DeleteObject(region);
    // An empty region leaves nothing of the window: a mask outside it.
    w->setMask(r.isEmpty() ? QRegion(-1, -1, 1, 1) : r);
    detail::giveAlphaWhereComposited(w);
  }
  detail::updatePaintsOpaque(w);
  if (redraw) w->update();
  return 1;
}

// Call it after SetWindowRgn, which sets the plain mask required here and drops any earlier fine
// one. The region handle is used up even when the call returns 0.
int SetWindowFineRgn(HWND hwnd, gdi::HRGN region, int scale) {
  QWidget* w = detail::widgetOfHwnd(hwnd);
  const QRegion traced = gdi::detail::regionValue(region);
  gdi::DeleteObject(region); // the window's now, as with SetWindowRgn
  if (!w || w->mask().isEmpty() || scale < 1 || traced.isEmpty()) return 0;
  // Kept whatever the screen's scale: it is drawn once the scale calls for
  // it, at start or later.
  detail::setFineMask(w, traced, scale);
  w->update();
  // A box its container draws is repainted there.
  detail::updatePaintsOpaque(w);
  return 1;
}

// Of the insertAfter values only the two topmost ones have an effect. For a form cx and cy are the
// client size, for a control the widget's whole size.
gdi::BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags) {
  Form* f = formFromHwnd(hwnd);
  QWidget* w = detail::widgetOfHwnd(hwnd);
  if (!w) return 0;
  if (f && (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST))
    f->setTopmost(insertAfter == HWND_TOPMOST);
  // Taken before the move, so windowedChildChanged gets the old place of a control along with the
  // new.
  const QRect before = w->geometry();
  if (!(flags & SWP_NOMOVE)) w->move(x, y);
  if (!(flags & SWP_NOSIZE)) {
    if (f)
      f->setClientSizePixels(cx, cy);
    else
      w->resize(cx, cy);
  }
  if (Control* c = controlFromHwnd(hwnd); c && !f) detail::windowedChildChanged(*c, before);
  return 1;
}

// Null for an unknown handle and also for one registered to a form alone.
Control* controlFromHwnd(HWND hwnd) {
  auto it = state().hwnds.find(hwnd);
  return it == state().hwnds.end() ? nullptr : it->second.first;
}

Form* formFromHwnd(HWND hwnd) {
  auto it = state().hwnds.find(hwnd);
  return it == state().hwnds.end() ? nullptr : it->second.second;
}

} // namespace forms

namespace forms::detail {

// Compares without regard to case, so "caption" matches "Caption". The lengths are checked first,
// which keeps the loop inside both strings; the casts are needed because tolower is undefined for
// negative char values.
bool is(std::string_view name, const char* property) {
  if (name.size() != std::strlen(property)) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) !=
        std::tolower(static_cast<unsigned char>(property[i])))
      return false;
  return true;
}

} // namespace forms::detail
