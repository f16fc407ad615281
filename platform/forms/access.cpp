// The keyboard's way through a form's described items (access.h).
//
// The items are found again from their entries whenever a key asks: an
// element of an array may have come or gone since, a page may have been
// hidden. Tab stops are the entries in their order, an entry that joins the
// one before sharing its stop; a stop remembers the item last focused in it.
// The keyboard's focus is kept apart from Qt's: a text box, a combo box or a
// scroll bar takes Qt's focus itself; for every other item the form's window
// has it, and the item is the form's current one.
//
// Presses reach the controls as the mouse's do: a mouse event at the item's
// middle handed to the widget the mouse would have hit, through the runtime's
// own routing (capture, windowless controls, drags, clicks), so that the
// program cannot tell them apart.

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/forms/access_internal.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/internal.h"
#include "platform/forms/scroll_bar.h"

namespace forms {

// --- the description ----------------------------------------------------------------

AccessEntry::AccessEntry(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AccessEntry::~AccessEntry() = default;

AccessEntry& AccessEntry::name(std::string text) {
  impl_->names = [text = std::move(text)](int16_t) { return text; };
  return *this;
}
AccessEntry& AccessEntry::name(std::function<std::string(int16_t)> names) {
  impl_->names = std::move(names);
  return *this;
}
AccessEntry& AccessEntry::selected(std::function<bool(int16_t)> isSelected) {
  impl_->isSelected = std::move(isSelected);
  return *this;
}
AccessEntry& AccessEntry::slider(std::function<AccessRange()> range,
                                 std::function<AccessPoint()> thumb,
                                 std::function<std::optional<AccessPoint>(int16_t)> target) {
  impl_->range = std::move(range);
  impl_->thumb = std::move(thumb);
  impl_->target = std::move(target);
  return *this;
}
AccessEntry& AccessEntry::carriesColour() {
  impl_->carries = true;
  return *this;
}
AccessEntry& AccessEntry::rightButton() {
  impl_->right = true;
  return *this;
}
AccessEntry& AccessEntry::joinsPrevious() {
  if (!impl_->joins && impl_->stop > 0) --impl_->stop;
  impl_->joins = true;
  return *this;
}
AccessEntry& AccessEntry::tabsThroughItems() {
  impl_->walks = true;
  return *this;
}
AccessEntry& AccessEntry::scrolledBy(Control& bar) {
  impl_->bar = &bar;
  return *this;
}

FormAccess::FormAccess(Form& form) : state_(std::make_unique<State>()) {
  state_->form = &form;
}
FormAccess::~FormAccess() = default;

FormAccess& FormAccess::of(Form& form) {
  auto& slot = form.impl().access;
  if (!slot) slot.reset(new FormAccess(form));
  return *slot;
}

namespace {
AccessEntry& addEntry(FormAccess::State& s, std::unique_ptr<AccessEntry::Impl> impl) {
  impl->stop = s.entries.empty() ? 0 : s.entries.back()->impl().stop + 1;
  s.entries.push_back(std::make_unique<AccessEntry>(std::move(impl)));
  return *s.entries.back();
}
} // namespace

AccessEntry& FormAccess::add(AccessRole role, std::vector<Control*> controls) {
  auto impl = std::make_unique<AccessEntry::Impl>();
  impl->role = role;
  impl->controls = std::move(controls);
  return addEntry(*state_, std::move(impl));
}

AccessEntry& FormAccess::addEach(AccessRole role, ControlArrayBase& array,
                                 std::vector<ControlArrayBase*> paired) {
  auto impl = std::make_unique<AccessEntry::Impl>();
  impl->role = role;
  impl->array = &array;
  impl->paired = std::move(paired);
  return addEntry(*state_, std::move(impl));
}

void FormAccess::describe(std::string text) {
  state_->description = std::move(text);
}

namespace detail {

// --- items --------------------------------------------------------------------------

FormAccess* accessOf(Form& form) {
  FormAccess* a = form.impl().access.get();
  return a && !a->state().ending && !a->state().entries.empty() ? a : nullptr;
}

std::vector<Control*> itemControls(const AccessItem& item) {
  if (!item) return {};
  const AccessEntry::Impl& e = *item.entry;
  if (!e.array) return e.controls;
  std::vector<Control*> out;
  if (e.array->exists(item.index)) out.push_back(&e.array->element(item.index));
  for (ControlArrayBase* p : e.paired)
    if (p->exists(item.index)) out.push_back(&p->element(item.index));
  return out;
}

namespace {

// Shown where the user sees it: itself and every box it lies in.
bool shownInForm(const Control& c) {
  if (!c.Visible()) return false;
  for (Container* box = &c.GetContainer(); auto* outer = dynamic_cast<Control*>(box);
       box = &outer->GetContainer())
    if (!outer->Visible()) return false;
  return c.parentForm().Visible();
}

bool takesWidgetFocus(AccessRole role) {
  return role == AccessRole::Entry || role == AccessRole::Choice || role == AccessRole::ScrollBar;
}

} // namespace

Control* shownControl(const AccessItem& item) {
  for (Control* c : itemControls(item))
    if (shownInForm(*c)) return c;
  return nullptr;
}

Control* anyControl(const AccessItem& item) {
  const std::vector<Control*> all = itemControls(item);
  return all.empty() ? nullptr : all.front();
}

bool reachable(const AccessItem& item) {
  Control* c = shownControl(item);
  return c && c->Enabled() && !shownRect(*c).isEmpty();
}

std::string itemName(const AccessItem& item) {
  if (!item || !item.entry->names) return std::string();
  std::string name;
  guarded([&] { name = item.entry->names(item.index); });
  return name;
}

bool itemSelected(const AccessItem& item) {
  if (!item || !item.entry->isSelected) return false;
  bool yes = false;
  guarded([&] { yes = item.entry->isSelected(item.index); });
  return yes;
}

QRect globalRect(const AccessItem& item) {
  Control* c = shownControl(item);
  if (!c) return QRect();
  if (QWidget* w = c->widget()) return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  QWidget* host = c->GetContainer().containerWidget();
  if (!host) return QRect();
  const QRect r = shownRect(*c);
  return QRect(host->mapToGlobal(r.topLeft()), r.size());
}

AccessItem itemOf(Control& c) {
  FormAccess* a = accessOf(c.parentForm());
  if (!a) return {};
  for (const auto& entry : a->state().entries) {
    const AccessEntry::Impl& e = entry->impl();
    if (!e.array) {
      for (Control* own : e.controls)
        if (own == &c) return AccessItem{&e, -1};
      continue;
    }
    if (!c.isArrayElement()) continue;
    const int16_t i = c.Index();
    if (e.array->exists(i) && &e.array->element(i) == &c) return AccessItem{&e, i};
    for (ControlArrayBase* p : e.paired)
      if (p->exists(i) && &p->element(i) == &c) return AccessItem{&e, i};
  }
  return {};
}

const AccessEntry::Impl* containerEntry(Control& box) {
  const AccessItem item = itemOf(box);
  if (item && (item.entry->role == AccessRole::List || item.entry->role == AccessRole::Pane))
    return item.entry;
  return nullptr;
}

namespace {

std::vector<AccessItem> itemsOf(const AccessEntry::Impl& e) {
  if (!e.array) return {AccessItem{&e, -1}};
  std::vector<AccessItem> out;
  for (int16_t i : e.array->indexes())
    out.push_back(AccessItem{&e, i});
  return out;
}

// The items the keyboard visits: no pane, which only holds them. A list is
// visited, to take a colour carried to it.
bool visited(const AccessItem& item) {
  return item.entry->role != AccessRole::Pane && reachable(item);
}

std::vector<AccessItem> stopItems(FormAccess::State& s, size_t stop) {
  std::vector<AccessItem> out;
  for (const auto& entry : s.entries) {
    if (entry->impl().stop != stop) continue;
    for (const AccessItem& item : itemsOf(entry->impl()))
      if (visited(item)) out.push_back(item);
  }
  return out;
}

// The item a stop gives the focus to: the one last focused there, else the
// selected one, else the first.
AccessItem stopItem(FormAccess::State& s, size_t stop) {
  const std::vector<AccessItem> items = stopItems(s, stop);
  if (items.empty()) return {};
  if (auto last = s.lastInStop.find(stop); last != s.lastInStop.end())
    for (const AccessItem& item : items)
      if (item == last->second) return item;
  for (const AccessItem& item : items)
    if (itemSelected(item)) return item;
  return items.front();
}

QWidget* formWindow(Form& f) {
  return f.impl().window;
}

bool focusInForm(Form& f) {
  QWidget* w = QApplication::focusWidget();
  return w && formWindow(f) && (w == formWindow(f) || formWindow(f)->isAncestorOf(w));
}

// --- the mark around the focused item -------------------------------------------------

class FocusMark : public QWidget {
public:
  explicit FocusMark(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    // A light line inside a dark one: seen on the skin's dark panels and on
    // any colour a swatch shows.
    QPainter p(this);
    const QRect r = rect();
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QPen(QColor(255, 255, 255), 1, Qt::DashLine));
    p.drawRect(r.adjusted(1, 1, -2, -2));
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.drawRect(r.adjusted(2, 2, -3, -3));
  }
};

constexpr int kMarkWidth = 3;

void updateMark(FormAccess::State& s) {
  Form& f = *s.form;
  QWidget* window = formWindow(f);
  const bool show = s.keyboard && s.current && !takesWidgetFocus(s.current.entry->role) &&
                    reachable(s.current) && window && window->isVisible() && focusInForm(f);
  if (!show) {
    if (s.mark) s.mark->hide();
    return;
  }
  Control* c = shownControl(s.current);
  // Where the item shows: its rectangle cut to every box it lies in.
  QRect r(window->mapFromGlobal(globalRect(s.current).topLeft()), globalRect(s.current).size());
  for (Container* box = &c->GetContainer(); auto* outer = dynamic_cast<Control*>(box);
       box = &outer->GetContainer())
    if (QWidget* w = outer->widget()) r &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
  if (r.isEmpty()) {
    if (s.mark) s.mark->hide();
    return;
  }
  r.adjust(-kMarkWidth, -kMarkWidth, kMarkWidth, kMarkWidth);
  if (!s.mark) s.mark = new FocusMark(window);
  s.mark->setGeometry(r);
  const QRect inside(QPoint(0, 0), r.size());
  s.mark->setMask(QRegion(inside).subtracted(
      QRegion(inside.adjusted(kMarkWidth, kMarkWidth, -kMarkWidth, -kMarkWidth))));
  s.mark->raise();
  s.mark->show();
  s.mark->update();
}

// --- presses --------------------------------------------------------------------------

// Where a press at a point of a control arrives: the widget the mouse would
// hit there and the point in it.
struct Touch {
  QPointer<QWidget> host;
  QPoint local;
};

Touch touchAt(Control& c, AccessPoint p) {
  QWidget* host = hostOf(c);
  if (!host) return {};
  return Touch{host, offsetIn(host, c) + QPoint(static_cast<int>(std::floor(p.x)),
                                                static_cast<int>(std::floor(p.y)))};
}

AccessPoint middleOf(Control& c) {
  const QRect r = shownRect(c);
  return AccessPoint{r.width() / 2.0, r.height() / 2.0};
}

Qt::MouseButton qtButton(int16_t button) {
  return button == vbRightButton ? Qt::RightButton : Qt::LeftButton;
}

void sendMouse(const Touch& t, QEvent::Type type, int16_t button, bool held) {
  if (!t.host) return;
  QWidget* host = t.host;
  const QPointF local(t.local);
  const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : qtButton(button);
  const Qt::MouseButtons buttons = held ? Qt::MouseButtons(qtButton(button)) : Qt::NoButton;
  QMouseEvent e(type, local, QPointF(host->mapTo(host->window(), t.local)),
                QPointF(host->mapToGlobal(t.local)), b, buttons, Qt::NoModifier);
  Control* hostControl = controlOfWidget(host);
  Form* hostForm = nullptr;
  if (auto* fw = dynamic_cast<FormWidget*>(host)) hostForm = fw->form();
  keyboardPressing() = true;
  EventBridge::hostMouse(host, hostControl, hostForm, &e);
  keyboardPressing() = false;
}

void pressItem(FormAccess::State& s, int16_t button, int key) {
  Control* c = shownControl(s.current);
  if (!c) return;
  const Touch t = touchAt(*c, middleOf(*c));
  forgetClicks();
  s.heldKey = key;
  s.heldButton = button;
  s.heldHost = t.host;
  s.heldAt = t.local;
  sendMouse(t, QEvent::MouseButtonPress, button, true);
}

void releaseHeld(FormAccess::State& s) {
  if (!s.heldKey) return;
  const Touch t{s.heldHost, s.heldAt};
  const int16_t button = s.heldButton;
  s.heldKey = 0;
  sendMouse(t, QEvent::MouseButtonRelease, button, false);
  // A click the keyboard made is no first half of the mouse's double click.
  forgetClicks();
}

void clickItem(FormAccess::State& s, const AccessItem& item, int16_t button) {
  s.current = item;
  pressItem(s, button, -1);
  releaseHeld(s);
}

// Drags a slider's thumb to where the key takes it.
bool stepSlider(FormAccess::State& s, int16_t keyCode) {
  const AccessEntry::Impl& e = *s.current.entry;
  Control* c = shownControl(s.current);
  if (!c || !e.thumb || !e.target) return false;
  AccessPoint from, to;
  std::optional<AccessPoint> target;
  guarded([&] {
    from = e.thumb();
    target = e.target(keyCode);
  });
  if (!target) return true; // a key it takes, with nowhere to go
  to = *target;
  forgetClicks();
  sendMouse(touchAt(*c, from), QEvent::MouseButtonPress, vbLeftButton, true);
  sendMouse(touchAt(*c, to), QEvent::MouseMove, vbLeftButton, true);
  sendMouse(touchAt(*c, to), QEvent::MouseButtonRelease, vbLeftButton, false);
  forgetClicks();
  return true;
}

// --- focus ----------------------------------------------------------------------------

// Where a carried colour goes down on the item: its middle, or where the
// mouse would find the item itself when something lies over its middle (the
// swatches over the panel behind them).
QPoint dropPoint(const AccessItem& item) {
  const QRect r = globalRect(item);
  Control* c = shownControl(item);
  if (!c) return r.center();
  QWidget* host = hostOf(*c);
  auto hits = [&](QPoint global) {
    QWidget* w = widgetAtGlobal(global);
    if (!w || w != host) return false;
    if (!c->windowless()) return true;
    return ContainerImpl::of(c->GetContainer()).lightAt(host->mapFromGlobal(global)) == c;
  };
  if (hits(r.center())) return r.center();
  constexpr int kSteps = 8;
  for (int y = 1; y < kSteps; ++y)
    for (int x = 1; x < kSteps; ++x) {
      const QPoint p(r.left() + r.width() * x / kSteps, r.top() + r.height() * y / kSteps);
      if (hits(p)) return p;
    }
  return r.center();
}

// The bar of a list moves the list so that the item shows whole in its viewport.
void scrollIntoView(const AccessItem& item) {
  auto* bar = dynamic_cast<ScrollBar*>(item.entry->bar);
  Control* c = shownControl(item);
  if (!bar || !c) return;
  auto* content = dynamic_cast<Control*>(&c->GetContainer());
  if (!content) return;
  auto* viewport = dynamic_cast<Control*>(&content->GetContainer());
  const double view = viewport ? viewport->pixelHeight() : 0;
  const QRect r = shownRect(*c);
  const double top = content->pixelTop() + r.top(), bottom = top + r.height();
  double value = bar->Value();
  if (top < 0)
    value += top;
  else if (bottom > view && r.height() <= view)
    value += bottom - view;
  else
    return;
  const int32_t v = std::clamp<int32_t>(static_cast<int32_t>(std::lround(value)), bar->Min(),
                                        std::max(bar->Min(), bar->Max()));
  if (v == bar->Value()) return;
  bar->setValue(v);
  // The change as the bar's drag reports it; the program moves the list.
  guarded([&] {
    if (bar->ValueChanged) bar->ValueChanged();
  });
}

void focusItem(FormAccess::State& s, const AccessItem& item) {
  Form& f = *s.form;
  s.current = item;
  s.lastInStop[item.entry->stop] = item;
  s.keyboard = true;
  scrollIntoView(item);
  Control* c = shownControl(item);
  if (takesWidgetFocus(item.entry->role) && c && c->widget()) {
    refreshWidgetNames(f);
    c->widget()->setFocus(Qt::TabFocusReason);
    // A box reached by Tab has its text chosen, so that typing replaces it.
    if (auto* box = dynamic_cast<TextBox*>(c)) {
      box->setSelStart(0);
      box->setSelLength(static_cast<int32_t>(box->Text().size()));
    }
  } else if (QWidget* w = formWindow(f); w && QApplication::focusWidget() != w) {
    w->activateWindow();
    w->setFocus(Qt::TabFocusReason);
  }
  // A colour carried by the keyboard goes over the item, as under the pointer.
  if (s.carrying && dragging()) dragMoved(dropPoint(item));
  updateMark(s);
  if (!takesWidgetFocus(item.entry->role)) announceFocus(f, item);
}

// The neighbour of the current item in the arrow's direction, among the stop's.
AccessItem neighbour(FormAccess::State& s, int key) {
  const QPoint from = globalRect(s.current).center();
  AccessItem best;
  double bestScore = std::numeric_limits<double>::max();
  for (const AccessItem& item : stopItems(s, s.current.entry->stop)) {
    if (item == s.current) continue;
    const QPoint to = globalRect(item).center();
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    double along = 0, across = 0;
    switch (key) {
    case Qt::Key_Left:
      along = -dx, across = std::abs(dy);
      break;
    case Qt::Key_Right:
      along = dx, across = std::abs(dy);
      break;
    case Qt::Key_Up:
      along = -dy, across = std::abs(dx);
      break;
    default:
      along = dy, across = std::abs(dx);
      break;
    }
    if (along <= 0) continue;
    const double score = along + 2 * across;
    if (score < bestScore) bestScore = score, best = item;
  }
  return best;
}

// Presses the page tab after (before) the selected one; false where the form has none.
bool turnPage(FormAccess::State& s, int step) {
  std::vector<AccessItem> tabs;
  for (const auto& entry : s.entries)
    if (entry->impl().role == AccessRole::PageTab)
      for (const AccessItem& item : itemsOf(entry->impl()))
        if (reachable(item)) tabs.push_back(item);
  if (tabs.empty()) return false;
  size_t at = 0;
  for (size_t i = 0; i < tabs.size(); ++i)
    if (itemSelected(tabs[i])) at = i;
  const int n = static_cast<int>(tabs.size());
  const AccessItem next = tabs[static_cast<size_t>((static_cast<int>(at) + step + n) % n)];
  const AccessItem before = s.current;
  clickItem(s, next, vbLeftButton);
  s.current = before;
  s.keyboard = true;
  // The focus leaves a control the page took away for the tab pressed.
  if (!s.current || !reachable(s.current) || s.current.entry->role == AccessRole::PageTab)
    focusItem(s, next);
  else
    updateMark(s);
  return true;
}

int16_t keyCodeOf(int key) {
  switch (key) {
  case Qt::Key_Left:
    return vbKeyLeft;
  case Qt::Key_Right:
    return vbKeyRight;
  case Qt::Key_Up:
    return vbKeyUp;
  case Qt::Key_Down:
    return vbKeyDown;
  case Qt::Key_Home:
    return vbKeyHome;
  case Qt::Key_End:
    return vbKeyEnd;
  default:
    return 0;
  }
}

void dropCarried(FormAccess::State& s) {
  s.carrying = false;
  if (dragging()) dragReleased(dropPoint(s.current));
}

} // namespace

// --- the widgets' hooks ---------------------------------------------------------------

bool accessTab(Form& f, bool next) {
  FormAccess* a = accessOf(f);
  if (!a) return false;
  FormAccess::State& s = a->state();
  const size_t stops = s.entries.back()->impl().stop + 1;
  std::optional<size_t> at;
  if (Control* c = controlOfWidget(QApplication::focusWidget()); c && &c->parentForm() == &f)
    if (AccessItem item = itemOf(*c); item && takesWidgetFocus(item.entry->role))
      at = item.entry->stop;
  if (!at && s.current && focusInForm(f)) at = s.current.entry->stop;
  // Within a stop whose items Tab visits one by one, the next of them first.
  if (at && s.current && s.current.entry->walks && s.current.entry->stop == *at) {
    const std::vector<AccessItem> items = stopItems(s, *at);
    const auto here = std::find(items.begin(), items.end(), s.current);
    if (here != items.end()) {
      const auto to = next ? here + 1 : here;
      if (next ? to != items.end() : to != items.begin()) {
        const AccessItem item = next ? *to : *(to - 1);
        guarded([&] { focusItem(s, item); });
        return true;
      }
    }
  }
  for (size_t step = 1; step <= stops; ++step) {
    const size_t stop =
        at ? (*at + (next ? step : stops - step)) % stops : (next ? step - 1 : stops - step);
    AccessItem item = stopItem(s, stop);
    // Entering a stop Tab walks through, at its first item (Shift+Tab: its last).
    if (const std::vector<AccessItem> items = stopItems(s, stop);
        item && item.entry->walks && !items.empty())
      item = next ? items.front() : items.back();
    if (item) {
      guarded([&] { focusItem(s, item); });
      return true;
    }
  }
  return false;
}

bool accessKeyPress(Form& f, QKeyEvent* e) {
  FormAccess* a = accessOf(f);
  if (!a) return false;
  FormAccess::State& s = a->state();
  const Qt::KeyboardModifiers mods =
      e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int key = e->key();
  bool taken = false;
  // While it runs nothing the handlers unload is deleted.
  guarded([&] {
    if (s.heldKey) {
      // A held key repeats; another key lets go of the button first.
      if (e->isAutoRepeat() && key == s.heldKey) {
        taken = true;
        return;
      }
      releaseHeld(s);
    }
    if (s.carrying && !dragging()) s.carrying = false;
    if (key == Qt::Key_Escape && s.carrying) {
      s.carrying = false;
      cancelDrag();
      taken = true;
      return;
    }
    if (!s.current || !reachable(s.current) || !focusInForm(f)) return;
    const AccessEntry::Impl& entry = *s.current.entry;
    if (takesWidgetFocus(entry.role)) return;
    s.keyboard = true;
    const bool plain = mods == Qt::NoModifier;
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (plain || mods == Qt::ShiftModifier)) {
      if (s.carrying)
        dropCarried(s);
      else if (entry.role != AccessRole::List)
        pressItem(s, vbLeftButton, key);
      taken = true;
    } else if ((key == Qt::Key_F10 && mods == Qt::ShiftModifier) ||
               (key == Qt::Key_Menu && plain)) {
      pressItem(s, entry.right ? vbRightButton : vbLeftButton, key);
      taken = true;
    } else if (key == Qt::Key_C && mods == Qt::ControlModifier && entry.carries) {
      pressItem(s, vbLeftButton, -1);
      s.heldKey = 0;
      if (dragging())
        s.carrying = true;
      else
        sendMouse(Touch{s.heldHost, s.heldAt}, QEvent::MouseButtonRelease, vbLeftButton, false);
      taken = true;
    } else if (key == Qt::Key_V && mods == Qt::ControlModifier && s.carrying) {
      dropCarried(s);
      taken = true;
    } else if (const int16_t code = keyCodeOf(key); code && plain) {
      if (entry.target) {
        taken = stepSlider(s, code);
        if (taken) announceChange(f, s.current, true);
      } else if (key != Qt::Key_Home && key != Qt::Key_End && !entry.walks) {
        if (const AccessItem next = neighbour(s, key)) {
          focusItem(s, next);
          taken = true;
        }
      }
    }
    if (taken && accessOf(f)) updateMark(s);
  });
  return taken;
}

namespace {

// The step Ctrl+Tab (Ctrl+PageDown) and their reverse turn the pages by, 0 for any other key.
int pageStep(QKeyEvent* e, bool pageKeys) {
  const Qt::KeyboardModifiers mods =
      e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods != Qt::ControlModifier && mods != (Qt::ControlModifier | Qt::ShiftModifier)) return 0;
  const bool back = mods & Qt::ShiftModifier;
  const int key = e->key();
  if (!pageKeys && (key == Qt::Key_Tab || key == Qt::Key_Backtab))
    return back || key == Qt::Key_Backtab ? -1 : 1;
  if (pageKeys && !back && (key == Qt::Key_PageDown || key == Qt::Key_PageUp))
    return key == Qt::Key_PageDown ? 1 : -1;
  return 0;
}

bool turnPageBy(Form& f, int step) {
  FormAccess* a = accessOf(f);
  if (!a || !step) return false;
  bool taken = false;
  guarded([&] { taken = turnPage(a->state(), step); });
  return taken;
}

} // namespace

bool accessTabKey(Form& f, QKeyEvent* e) {
  return turnPageBy(f, pageStep(e, false));
}

bool accessPageKey(Form& f, QKeyEvent* e) {
  return turnPageBy(f, pageStep(e, true));
}

void accessKeyRelease(Form& f, QKeyEvent* e) {
  FormAccess* a = accessOf(f);
  if (!a || e->isAutoRepeat()) return;
  FormAccess::State& s = a->state();
  if (!s.heldKey || s.heldKey != e->key()) return;
  guarded([&] {
    releaseHeld(s);
    if (!accessOf(f)) return;
    if (s.current) announceChange(f, s.current, false);
    updateMark(s);
  });
}

void accessFocusLeft(Form& f) {
  FormAccess* a = accessOf(f);
  if (!a) return;
  FormAccess::State& s = a->state();
  // A button the keyboard held is let go where the focus left it; a window
  // the press opened takes the release, as it takes the mouse's.
  if (s.heldKey && !QApplication::activeModalWidget())
    guarded([&] { releaseHeld(s); });
  else
    s.heldKey = 0;
  QTimer::singleShot(0, formWindow(f), [&f] {
    if (FormAccess* again = accessOf(f)) updateMark(again->state());
  });
}

void accessPointerPressed(QWidget* w) {
  if (!w) return;
  auto* fw = dynamic_cast<FormWidget*>(w->window());
  if (!fw || !fw->form()) return;
  FormAccess* a = accessOf(*fw->form());
  if (!a) return;
  a->state().keyboard = false;
  updateMark(a->state());
}

void accessFormEnding(Form& form) {
  if (FormAccess* a = form.impl().access.get()) {
    FormAccess::State& s = a->state();
    s.ending = true;
    s.current = {};
    s.lastInStop.clear();
    if (s.mark) s.mark->hide();
  }
}

void refreshWidgetNames(Form& form) {
  FormAccess* a = accessOf(form);
  if (!a) return;
  for (const auto& entry : a->state().entries) {
    if (!takesWidgetFocus(entry->impl().role)) continue;
    for (const AccessItem& item : itemsOf(entry->impl()))
      for (Control* c : itemControls(item))
        if (QWidget* w = c->widget()) {
          const QString name = QString::fromStdString(itemName(item));
          if (w->accessibleName() != name) w->setAccessibleName(name);
        }
  }
}

namespace {

// Works the item once the caller has returned, with the item the focused one
// meanwhile; the form's focused item stays as it was.
void actLater(Form& form, const AccessItem& item, std::function<void(FormAccess::State&)> act) {
  QWidget* w = formWindow(form);
  if (!w) return;
  QTimer::singleShot(0, w, [&form, item, act = std::move(act)] {
    FormAccess* a = accessOf(form);
    if (!a || !reachable(item)) return;
    FormAccess::State& s = a->state();
    const AccessItem before = s.current;
    s.current = item;
    guarded([&] { act(s); });
    if (accessOf(form)) s.current = before;
  });
}

} // namespace

void pressLater(Form& form, const AccessItem& item, int16_t button) {
  actLater(form, item, [item, button](FormAccess::State& s) { clickItem(s, item, button); });
}

void stepLater(Form& form, const AccessItem& item, int16_t keyCode) {
  actLater(form, item, [&form, item, keyCode](FormAccess::State& s) {
    stepSlider(s, keyCode);
    if (accessOf(form)) announceChange(form, item, true);
  });
}

} // namespace detail

// --- for tests and tools ----------------------------------------------------------------

FormAccess::Focused FormAccess::focused() const {
  Focused out;
  if (state_->ending) return out;
  // A box that has Qt's focus has the keyboard's; else the form's current item.
  detail::AccessItem item;
  // (A box of another window with Qt's focus is no item of this one.)
  if (Control* c = detail::controlOfWidget(QApplication::focusWidget());
      c && &c->parentForm() == state_->form)
    if (const detail::AccessItem there = detail::itemOf(*c);
        there && detail::takesWidgetFocus(there.entry->role))
      item = there;
  if (!item) item = state_->current;
  if (!item) return out;
  out.name = detail::itemName(item);
  out.role = item.entry->role;
  out.control = detail::shownControl(item);
  out.index = item.index;
  return out;
}

bool FormAccess::focus(Control& control) {
  const detail::AccessItem item = detail::itemOf(control);
  if (!item || !detail::visited(item)) return false;
  detail::guarded([&] { detail::focusItem(*state_, item); });
  return true;
}

bool FormAccess::markShown() const {
  return state_->mark && state_->mark->isVisible();
}

} // namespace forms
