/*
 * Turns key presses from one of two sources into key codes with a shift mask and hands the wanted
 * ones to KeyDown. installHook tries X11 first: a notifier on the data connection runs
 * XRecordProcessReplies, onRecord queues the keys, and the queue is then delivered. When that
 * cannot be opened, a KeyFilter on the application forwards the program's own presses. Both routes
 * end in SysHook::deliver and keep their state in one Impl, so dropping the Impl undoes the hook.
 */
#include "platform/system/keyboard_hook.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/system/desktop.h"
#include "platform/system/handler_guard.h"

// Last: the X headers' macros clash with Qt's and ours.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

namespace {
// The X macro's value is saved before the #undef, which frees the name for QEvent::KeyPress.
constexpr int kXKeyPress = KeyPress;
}
#undef KeyPress

namespace sys {

namespace {

// Both letter cases give the capital's code, so XK_a and XK_A are 65; XK_F5 is 112 + 4 = 116. Keys
// without a code give 0, which deliver drops.
int16_t keyCodeOfKeysym(KeySym s) {
  if (s >= XK_a && s <= XK_z) return static_cast<int16_t>('A' + (s - XK_a));
  if (s >= XK_A && s <= XK_Z) return static_cast<int16_t>(s);
  if (s >= XK_0 && s <= XK_9) return static_cast<int16_t>(s);
  if (s >= XK_KP_0 && s <= XK_KP_9) return static_cast<int16_t>(96 + (s - XK_KP_0));
  if (s >= XK_F1 && s <= XK_F24) return static_cast<int16_t>(112 + (s - XK_F1));
  switch (s) {
  case XK_Escape:
    return 27;
  case XK_Return:
  case XK_KP_Enter:
    return 13;
  case XK_KP_Multiply:
    return 106;
  case XK_KP_Add:
    return 107;
  case XK_KP_Subtract:
    return 109;
  case XK_KP_Decimal:
    return 110;
  case XK_KP_Divide:
    return 111;
  case XK_Left:
    return 37;
  case XK_Up:
    return 38;
  case XK_Right:
    return 39;
  case XK_Down:
    return 40;
  case XK_Prior:
    return 33;
  case XK_Next:
    return 34;
  case XK_space:
    return 32;
  default:
    return 0;
  }
}

// Must give the same codes as keyCodeOfKeysym for keys both know. Qt uses one key value for a
// digit on either part of the keyboard, so the keypad modifier decides: 5 is 53 on the main row
// and 96 + 5 = 101 on the keypad.
int16_t keyCodeOfQt(const QKeyEvent* e) {
  const int key = e->key();
  const bool keypad = e->modifiers() & Qt::KeypadModifier;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<int16_t>(key);
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return static_cast<int16_t>(keypad ? 96 + key - Qt::Key_0 : key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<int16_t>(112 + key - Qt::Key_F1);
  switch (key) {
  case Qt::Key_Escape:
    return 27;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return 13;
  case Qt::Key_Asterisk:
    return keypad ? 106 : 0;
  case Qt::Key_Plus:
    return keypad ? 107 : 0;
  case Qt::Key_Minus:
    return keypad ? 109 : 0;
  case Qt::Key_Slash:
    return keypad ? 111 : 0;
  case Qt::Key_Left:
    return 37;
  case Qt::Key_Up:
    return 38;
  case Qt::Key_Right:
    return 39;
  case Qt::Key_Down:
    return 40;
  case Qt::Key_PageUp:
    return 33;
  case Qt::Key_PageDown:
    return 34;
  case Qt::Key_Space:
    return 32;
  default:
    return 0;
  }
}

// The same bits onRecord builds from the X state: Shift 1, Control 2, Alt 4, so Control with Shift
// is 3.
int16_t shiftOfQt(Qt::KeyboardModifiers m) {
  return static_cast<int16_t>(((m & Qt::ShiftModifier) ? 1 : 0) |
                              ((m & Qt::ControlModifier) ? 2 : 0) |
                              ((m & Qt::AltModifier) ? 4 : 0));
}

// Only the program's own keys, where no X server can be asked.
class KeyFilter : public QObject {
public:
  explicit KeyFilter(std::function<void(int16_t, int16_t)> f) : forward_(std::move(f)) {}

protected:
  bool eventFilter(QObject* receiver, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // One event reaches the filter once per receiver it travels through: its
    // window, the focus widget there, then each parent widget in turn. Its
    // address alone tells nothing, since the next key press is often made in
    // the same place on the stack.
    const bool travelling =
        k == last_ && k->timestamp() == lastTime_ && passesOn(lastReceiver_.data(), receiver);
    // Updated on every hop, forwarded or not, so that the next receiver is compared with the one
    // just before it. The old event is only compared by address, never read through last_.
    last_ = k;
    lastTime_ = k->timestamp();
    lastReceiver_ = receiver;
    if (!travelling) forward_(keyCodeOfQt(k), shiftOfQt(k->modifiers()));
    // The press is only watched: returning false lets it go on to its receiver.
    return false;
  }

private:
  // Whether Qt hands a key event from one receiver on to the next: from a
  // window to a widget shown in it, from a widget to its parent.
  static bool passesOn(QObject* from, QObject* to) {
    auto* widget = qobject_cast<QWidget*>(to);
    if (!from || !widget) return false;
    if (auto* window = qobject_cast<QWindow*>(from))
      return widget->window()->windowHandle() == window;
    auto* child = qobject_cast<QWidget*>(from);
    // A widget that is a window ends the chain, even when it has a parent widget.
    return child && !child->isWindow() && child->parentWidget() == widget;
  }

  std::function<void(int16_t, int16_t)> forward_;
  const QKeyEvent* last_ = nullptr;
  quint64 lastTime_ = 0;
  // Becomes null when the receiver is destroyed; passesOn then says no and the next event counts
  // as a new press.
  QPointer<QObject> lastReceiver_;
};

} // namespace

// Holds one installed source: the X11 members or the filter, not both. The destructor also cleans
// up after an openX11 that stopped halfway, so each member is tested before it is released.
struct SysHook::Impl {
  Display* control = nullptr;
  Display* data = nullptr;
  XRecordContext context = 0;
  std::unique_ptr<QSocketNotifier> notifier;
  std::unique_ptr<KeyFilter> filter;
  const std::set<int16_t>* keys = nullptr; // the window's keys: nothing else is kept
  std::vector<std::pair<int16_t, int16_t>> pending;

  ~Impl() {
    // The notifier goes first, since it watches the socket of the data connection closed below.
    notifier.reset();
    if (filter && QCoreApplication::instance())
      QCoreApplication::instance()->removeEventFilter(filter.get());
    if (context) {
      // Recording is ended through the control connection, because the data connection is taken up
      // by the enabled context.
      XRecordDisableContext(control, context);
      XRecordFreeContext(control, context);
      XFlush(control);
    }
    if (data) XCloseDisplay(data);
    if (control) XCloseDisplay(control);
  }

  // Called by Xlib while replies are processed. It only queues, so no handler runs inside Xlib,
  // and it must free d on every path.
  static void onRecord(XPointer self, XRecordInterceptData* d) {
    auto* impl = reinterpret_cast<Impl*>(self);
    // data_len counts 4-byte units, and a core X event has 32 bytes, so at least 8 units are
    // needed before the fixed offsets below may be read.
    if (d->category == XRecordFromServer && d->data_len * 4 >= 32) {
      const unsigned char* p = d->data;
      // The top bit marks an event sent by a client and is masked off before the type is compared.
      if ((p[0] & 0x7F) == kXKeyPress) {
        uint16_t state;
        std::memcpy(&state, p + 28, 2);
        // Group 0 and level 0 give the key's unshifted symbol, so Shift does not change the code;
        // it is reported in the mask only.
        const KeySym sym = XkbKeycodeToKeysym(impl->control, p[1], 0, 0);
        const int16_t shift =
            static_cast<int16_t>(((state & ShiftMask) ? 1 : 0) | ((state & ControlMask) ? 2 : 0) |
                                 ((state & Mod1Mask) ? 4 : 0));
        const int16_t code = keyCodeOfKeysym(sym);
        if (impl->keys && impl->keys->count(code)) impl->pending.emplace_back(code, shift);
      }
    }
    XRecordFreeData(d);
  }

  // On false, whatever was opened stays in this Impl for its destructor to close.
  bool openX11() {
    const char* display = std::getenv("DISPLAY");
    if (!display || QGuiApplication::platformName() != "xcb" || waylandSession()) return false;
    control = XOpenDisplay(display);
    data = XOpenDisplay(display);
    int major = 0, minor = 0;
    if (!control || !data || !XRecordQueryVersion(control, &major, &minor)) return false;
    XRecordRange* range = XRecordAllocRange();
    if (!range) return false;
    range->device_events.first = kXKeyPress;
    range->device_events.last = kXKeyPress;
    XRecordClientSpec clients = XRecordAllClients;
    context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
    XFree(range);
    if (!context) return false;
    // The server must have made the context before the other connection names it; without this
    // wait the enable request could arrive first.
    XSync(control, False);
    if (!XRecordEnableContextAsync(data, context, &Impl::onRecord,
                                   reinterpret_cast<XPointer>(this)))
      return false;
    XFlush(data);
    return true;
  }
};

SysHook::SysHook() = default;
SysHook::~SysHook() {
  removeHook();
}

// The context is set only by the X11 route, so it tells the two sources apart.
bool SysHook::systemWide() const {
  return impl_ && impl_->context;
}

int32_t SysHook::installHook() {
  if (impl_) return 1;
  auto impl = std::make_unique<Impl>();
  // A pointer to the live set, so a later setKeys also takes effect for recorded keys without
  // installing again.
  impl->keys = &keys_;
  if (impl->openX11()) {
    Impl* raw = impl.get();
    impl->notifier =
        std::make_unique<QSocketNotifier>(ConnectionNumber(impl->data), QSocketNotifier::Read);
    QObject::connect(impl->notifier.get(), &QSocketNotifier::activated, [this, raw] {
      XRecordProcessReplies(raw->data);
      // The batch is moved out first, so presses queued while a handler runs cannot disturb this
      // loop.
      auto keys = std::move(raw->pending);
      raw->pending.clear();
      for (auto [code, shift] : keys)
        deliver(code, shift);
    });
    impl_ = std::move(impl);
    return 1;
  }
  impl = std::make_unique<Impl>(); // nothing of X11 is kept
  // An event filter needs an application object; without one impl_ stays null and installed()
  // stays false.
  if (!QCoreApplication::instance()) return 0;
  impl->filter = std::make_unique<KeyFilter>([this](int16_t c, int16_t s) { deliver(c, s); });
  QCoreApplication::instance()->installEventFilter(impl->filter.get());
  impl_ = std::move(impl);
  return 1;
}

void SysHook::removeHook() {
  impl_.reset();
}

// The filter route forwards every press unfiltered, so the set is checked here for both routes.
void SysHook::deliver(int16_t keyCode, int16_t shift) {
  // Nothing but the keys the window asked for leaves the hook.
  if (keyCode == 0 || !keys_.count(keyCode) || !KeyDown) return;
  detail::runHandler([&] {
    // KeyDown takes the code by reference; what a handler writes there goes into this copy and is
    // not used afterwards.
    int16_t code = keyCode;
    KeyDown(code, shift);
  });
}

} // namespace sys
