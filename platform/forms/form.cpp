#include "platform/forms/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "platform/forms/access_internal.h"
#include "platform/forms/control_array.h"
#include "platform/forms/internal.h"
#include "platform/forms/runtime.h"
#include "platform/forms/testing_state.h"
#include "platform/vbrt/conversions.h"

namespace forms {

using detail::guarded;

namespace detail {

FormWidget::FormWidget(Form* form) : QWidget(nullptr), form_(form) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool FormWidget::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip && form_ &&
      EventBridge::hostToolTip(this, *form_, static_cast<QHelpEvent*>(e)))
    return true;
  // Made by now, and shaped by Qt by its mask in whole pixels.
  if (e->type() == QEvent::Show) reshapeOnScreen(this);
  return QWidget::event(e);
}

void FormWidget::paintEvent(QPaintEvent* e) {
  if (!form_) return;
  QPainter p(this);
  ContainerImpl::of(*form_).paintAll(p, e->region());
  clearOutsideOutline(p, this, e->region());
}

void FormWidget::mousePressEvent(QMouseEvent* e) {
  if (inWholePixels(this, e, [this](QMouseEvent* w) { mousePressEvent(w); })) return;
  if (form_) EventBridge::hostMouse(this, nullptr, form_, e);
}
void FormWidget::mouseMoveEvent(QMouseEvent* e) {
  if (inWholePixels(this, e, [this](QMouseEvent* w) { mouseMoveEvent(w); })) return;
  if (form_) EventBridge::hostMouse(this, nullptr, form_, e);
}
void FormWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (inWholePixels(this, e, [this](QMouseEvent* w) { mouseReleaseEvent(w); })) return;
  if (form_) EventBridge::hostMouse(this, nullptr, form_, e);
}
void FormWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (inWholePixels(this, e, [this](QMouseEvent* w) { mouseDoubleClickEvent(w); })) return;
  if (form_) EventBridge::hostMouse(this, nullptr, form_, e);
}
void FormWidget::keyPressEvent(QKeyEvent* e) {
  if (!form_ || accessTabKey(*form_, e)) return;
  if (EventBridge::keyPress(nullptr, form_, e) && !accessPageKey(*form_, e))
    accessKeyPress(*form_, e);
}
void FormWidget::keyReleaseEvent(QKeyEvent* e) {
  if (!form_) return;
  EventBridge::keyRelease(nullptr, form_, e);
  if (form_) accessKeyRelease(*form_, e);
}
void FormWidget::focusInEvent(QFocusEvent*) {
  if (form_) guarded([&] { form_->Form_GotFocus(); });
}
void FormWidget::focusOutEvent(QFocusEvent*) {
  if (form_) accessFocusLeft(*form_);
}
bool FormWidget::focusNextPrevChild(bool next) {
  // The form's described items in their order, else Qt's own chain.
  if (form_ && accessTab(*form_, next)) return true;
  return QWidget::focusNextPrevChild(next);
}
void FormWidget::resizeEvent(QResizeEvent*) {
  if (!form_) return;
  form_->clientResized();
  Form* f = form_;
  guarded([&] { f->Form_Resize(); });
  postPaint();
}
void FormWidget::showEvent(QShowEvent*) {
  postPaint();
}
void FormWidget::postPaint() {
  QPointer<FormWidget> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) raisePaint(self->form_);
  });
}
void FormWidget::closeEvent(QCloseEvent* e) {
  // A close request from the system unloads the form (which may cancel).
  e->ignore();
  if (form_) form_->Unload();
}

void raisePaint(Form* form) {
  if (!form || !form->Visible() || form->AutoRedraw() || form->impl().painting) return;
  form->impl().painting = true;
  guarded([&] { form->Form_Paint(); });
  form->impl().painting = false;
}

} // namespace detail

// --- Form --------------------------------------------------------------------------

Form::Form() : impl_(std::make_unique<detail::FormImpl>()) {
  impl_->form = this;
  impl_->window = new detail::FormWidget(this);
  impl_->window->resize(320, 240);
  impl_->hwnd = detail::registerHwnd(nullptr, this);
  initContainer(impl_->window);
  setBackColor(vbButtonFace);
  detail::registerForm(this);
}

Form::~Form() {
  detail::unregisterForm(this);
  detail::forgetHwnd(impl_->hwnd);
  if (impl_->modalLoop) impl_->modalLoop->exit(0);
  if (impl_->window) {
    impl_->window->detach();
    delete impl_->window;
    impl_->window = nullptr;
  }
}

void Form::Load() {
  if (impl_->loaded || impl_->unloaded) return;
  impl_->loaded = true;
  guarded([&] { Form_Load(); });
}

bool Form::isLoaded() const {
  return impl_->loaded;
}
bool Form::isUnloaded() const {
  return impl_->unloaded;
}

namespace {

void placeAtFirstShow(Form& f, Form* owner) {
  detail::FormImpl& impl = f.impl();
  if (impl.shownOnce) return;
  impl.shownOnce = true;
  QWidget* w = impl.window;
  QRect area;
  if (f.StartUpPosition() == vbStartUpOwner && owner && owner->impl().window)
    area = owner->impl().window->frameGeometry();
  else if (f.StartUpPosition() == vbStartUpOwner || f.StartUpPosition() == vbStartUpScreen)
    area =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
  // Centred as the runtime centres: half the difference of the sizes.
  if (!area.isEmpty())
    w->move(area.x() + (area.width() - w->width()) / 2,
            area.y() + (area.height() - w->height()) / 2);
}

// A borderless form sized to the whole screen is shown full-screen, so that
// a window manager keeps no panel above it.
void coverTheScreenWhenSizedToIt(Form& f) {
  QWidget* w = f.impl().window;
  QScreen* screen = QGuiApplication::primaryScreen();
  const bool covers = f.BorderStyle() == 0 && screen && w->geometry() == screen->geometry();
  w->setWindowState(covers ? w->windowState() | Qt::WindowFullScreen
                           : w->windowState() & ~Qt::WindowFullScreen);
}

void applyFlags(Form& f);

// The window a form shown now belongs to: the owner it is shown for, the
// window it was told to stay above, or for a modal form the form active now.
QWindow* ownerWindowOf(Form& f, bool modal, Form* owner) {
  QWidget* of = nullptr;
  if (owner && owner != &f) of = owner->impl().window;
  if (!of && f.impl().ownerWindow) {
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (w->handle() && w->winId() == f.impl().ownerWindow) return w;
  }
  if (!of && modal) {
    of = QApplication::activeWindow();
    if (of == f.impl().window) of = nullptr;
  }
  if (!of) return nullptr;
  of->winId();
  return of->windowHandle();
}

// A form shown for an owner, or modally, is a dialog of its owner's window:
// the window manager keeps it above that window, and a tiling desktop floats
// it over it at its own size rather than giving it a tile.
void ownWindow(Form& f, bool modal, Form* owner) {
  QWindow* above = ownerWindowOf(f, modal, owner);
  if (f.impl().owned != (above != nullptr)) {
    f.impl().owned = above != nullptr;
    applyFlags(f);
  }
  QWidget* w = f.impl().window;
  w->winId();
  if (w->windowHandle()) w->windowHandle()->setTransientParent(above);
}

} // namespace

void Form::Show(int16_t modal, Form* owner) {
  if (detail::runtimeEnded()) return;
  Load();
  if (!impl_->loaded) return; // Form_Load unloaded it
  QWidget* w = impl_->window;
  placeAtFirstShow(*this, owner);
  coverTheScreenWhenSizedToIt(*this);
  ownWindow(*this, modal == vbModal, owner);
  if (modal != vbModal) {
    w->show();
    w->raise();
    w->activateWindow();
    return;
  }
  if (impl_->modal) return; // already modal
  impl_->modal = true;
  w->setWindowModality(Qt::ApplicationModal);
  w->show();
  w->raise();
  w->activateWindow();
  QEventLoop loop;
  impl_->modalLoop = &loop;
  if (auto action = testing::detail::takeModalAction()) {
    QTimer::singleShot(0, w, [this, act = std::move(*action)] { act(*this); });
  } else if (detail::scriptedModals()) {
    // A test showed a modal form without saying what to do in it: end it
    // rather than wait for input that never comes.
    QTimer::singleShot(0, w, [this] { Unload(); });
  }
  if (impl_->window->isVisible() && impl_->loaded && !detail::runtimeEnded()) loop.exec();
  impl_->modalLoop = nullptr;
  impl_->modal = false;
  if (impl_->window) impl_->window->setWindowModality(Qt::NonModal);
}

void Form::Hide() {
  if (!impl_->window) return;
  impl_->window->hide();
  if (impl_->modalLoop) impl_->modalLoop->exit(0);
}

bool Form::Visible() const {
  return impl_->window && impl_->window->isVisible();
}

void Form::setVisible(bool v) {
  if (v)
    Show();
  else
    Hide();
}

void Form::Unload() {
  if (!impl_->loaded) {
    if (!impl_->unloaded) unloadedByRuntime();
    return;
  }
  int16_t cancel = 0;
  guarded([&] { Form_QueryUnload(cancel, 1); });
  if (cancel) return;
  guarded([&] { Form_Unload(cancel); });
  if (cancel || detail::runtimeEnded()) return;
  unloadedByRuntime();
}

void Form::unloadedByRuntime() {
  if (impl_->unloaded) return;
  impl_->loaded = false;
  impl_->unloaded = true;
  if (impl_->window) impl_->window->hide();
  if (impl_->modalLoop) impl_->modalLoop->exit(0);
  // Run-time elements of control arrays go with the form, the arrays made
  // last first: an element may sit inside an element of an earlier array.
  const std::vector<ControlArrayBase*> arrays(impl_->arrays);
  for (auto a = arrays.rbegin(); a != arrays.rend(); ++a)
    (*a)->unloadRunTime();
  if (onEnded) {
    auto ended = std::move(onEnded);
    onEnded = nullptr;
    ended();
  }
  detail::formUnloaded();
}

void Form::Refresh() {
  Container::Refresh();
  if (impl_->window) impl_->window->update();
  // A repaint asked for now: the form draws what it does not keep.
  detail::raisePaint(this);
}

void Form::SetFocus() {
  if (impl_->window) {
    impl_->window->activateWindow();
    impl_->window->setFocus(Qt::OtherFocusReason);
  }
}

float Form::Left() const {
  return impl_->window->x() * kTwipsPerPixel;
}
float Form::Top() const {
  return impl_->window->y() * kTwipsPerPixel;
}
float Form::Width() const {
  return impl_->window->width() * kTwipsPerPixel;
}
float Form::Height() const {
  return impl_->window->height() * kTwipsPerPixel;
}

namespace {
int twipsToPixels(float twips) {
  return static_cast<int>(vbrt::roundHalfEven(twips / kTwipsPerPixel));
}

// A form the user cannot resize (no sizable border) tells the window manager
// its size as both its least and its greatest: a tiling desktop then floats
// it at that size instead of stretching it over a tile.
bool fixedSize(const Form& f) {
  return f.BorderStyle() != vbSizable && f.BorderStyle() != vbSizableToolWindow;
}

void sizeWindow(Form& f, QSize size) {
  QWidget* w = f.impl().window;
  if (fixedSize(f)) {
    w->setFixedSize(size);
  } else {
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->resize(size);
  }
}
} // namespace

void Form::setLeft(float twips) {
  impl_->window->move(twipsToPixels(twips), impl_->window->y());
}
void Form::setTop(float twips) {
  impl_->window->move(impl_->window->x(), twipsToPixels(twips));
}
void Form::setWidth(float twips) {
  sizeWindow(*this, QSize(twipsToPixels(twips), impl_->window->height()));
}
void Form::setHeight(float twips) {
  sizeWindow(*this, QSize(impl_->window->width(), twipsToPixels(twips)));
}

void Form::Move(float left, float top, float width, float height) {
  setLeft(left);
  if (top > -1e29f) setTop(top);
  if (width > -1e29f) setWidth(width);
  if (height > -1e29f) setHeight(height);
}

void Form::setClientSizePixels(int width, int height) {
  sizeWindow(*this, QSize(width, height));
}

void Form::setCaption(const std::string& caption) {
  caption_ = caption;
  impl_->window->setWindowTitle(QString::fromStdString(caption));
}

namespace {
void applyFlags(Form& f) {
  QWidget* w = f.impl().window;
  Qt::WindowFlags flags = w->windowFlags() & ~Qt::WindowType_Mask;
  flags |= f.impl().owned ? Qt::Dialog : f.ShowInTaskbar() ? Qt::Window : Qt::Tool;
  flags.setFlag(Qt::FramelessWindowHint, f.BorderStyle() == 0);
  flags.setFlag(Qt::WindowStaysOnTopHint, f.impl().topmost);
  flags.setFlag(Qt::X11BypassWindowManagerHint, f.impl().unmanaged);
  if (flags == w->windowFlags()) return;
  const bool visible = w->isVisible();
  w->setWindowFlags(flags);
  if (visible) w->show();
}
} // namespace

void Form::setBorderStyle(int16_t style) {
  borderStyle_ = style;
  applyFlags(*this);
  sizeWindow(*this, impl_->window->size());
}

void Form::setShowInTaskbar(bool v) {
  showInTaskbar_ = v;
  applyFlags(*this);
}

bool Form::topmost() const {
  return impl_->topmost;
}

void Form::setTopmost(bool v) {
  impl_->topmost = v;
  applyFlags(*this);
}

bool Form::unmanaged() const {
  return impl_->unmanaged;
}

void Form::setUnmanaged(bool v) {
  impl_->unmanaged = v;
  applyFlags(*this);
}

void Form::setOwnerWindow(uintptr_t nativeWindow) {
  impl_->ownerWindow = nativeWindow;
}

int16_t Form::MousePointer() const {
  return impl_->mousePointer;
}

void Form::setMousePointer(int16_t pointer) {
  impl_->mousePointer = pointer;
  if (pointer == vbHourglass)
    impl_->window->setCursor(Qt::WaitCursor);
  else
    impl_->window->unsetCursor();
}

void Form::setPicture(const Picture& picture) {
  Container::setPicture(picture);
}

HWND Form::hWnd() const {
  return impl_->hwnd;
}

Control* Form::ActiveControl() const {
  QWidget* f = impl_->window->focusWidget();
  return detail::controlOfWidget(f);
}

// --- form references ----------------------------------------------------------------

FormRefBase::~FormRefBase() {
  if (!form_) return;
  Form* f = form_;
  form_ = nullptr;
  f->onEnded = nullptr;
  f->unloadedByRuntime();
  delete f;
}

Form* FormRefBase::get() {
  if (!form_) {
    std::unique_ptr<Form> made = create();
    form_ = made.release();
    Form* f = form_;
    f->onEnded = [this, f] {
      if (form_ == f) form_ = nullptr;
      // The object may be running one of its own handlers: end it afterwards.
      detail::deferDelete([f] { delete f; });
    };
    f->Load();
    if (!form_) {
      // Form_Load unloaded it at once; hand out a fresh, unloaded object
      // rather than a dangling one.
      form_ = nullptr;
      return f;
    }
  }
  return form_;
}

void FormRefBase::reset() {
  if (form_) form_->unloadedByRuntime();
}

} // namespace forms
