// The accessible objects of the runtime's windows, as assistive tools read
// them through Qt's accessibility (the desktop's bridge on Linux).
//
// A form's window and each picture box or scroll bar is an object of its own
// widget; the windowless controls have no widget, so the box they lie in
// gives their items objects of their own, as Qt's item views do for their
// items. A box's children are its windowed controls and the items of its
// windowless ones, in reading order (top to bottom, then left to right).
// Text boxes and combo boxes keep Qt's own objects, named from the form's
// description. Role, name, state, value and actions come from the item a
// control belongs to (access.h); a picture nobody describes is a graphic, a
// box holding controls a pane, neither of them taking the focus.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QWindow>
#include <algorithm>
#include <limits>

#include "platform/forms/access_internal.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/internal.h"
#include "platform/forms/scroll_bar.h"

namespace forms {

namespace detail {
namespace {

// Several roles collapse into one Qt role: a swatch reads as a button, a grid cell as a list item.
// Option and Toggle become radio button and check box, which are the two roles itemState marks
// checkable, so a change here must be matched there. A value outside the enum falls through to
// Client.
QAccessible::Role roleOf(AccessRole role) {
  switch (role) {
  case AccessRole::Button:
  case AccessRole::Swatch:
    return QAccessible::Button;
  case AccessRole::PageTab:
    return QAccessible::PageTab;
  case AccessRole::Slider:
    return QAccessible::Slider;
  case AccessRole::ListItem:
  case AccessRole::Cell:
    return QAccessible::ListItem;
  case AccessRole::ReadOut:
    return QAccessible::StaticText;
  case AccessRole::Entry:
    return QAccessible::EditableText;
  case AccessRole::Choice:
    return QAccessible::ComboBox;
  case AccessRole::ScrollBar:
    return QAccessible::ScrollBar;
  case AccessRole::List:
    return QAccessible::List;
  case AccessRole::Pane:
    return QAccessible::Pane;
  case AccessRole::Option:
    return QAccessible::RadioButton;
  case AccessRole::Toggle:
    return QAccessible::CheckBox;
  case AccessRole::Link:
    return QAccessible::Link;
  }
  return QAccessible::Client;
}

// These roles group other items instead of being pressed: itemActions gives them no actions, and
// childrenOf makes no object for a windowless control whose item has one.
bool holdsItems(AccessRole role) {
  return role == AccessRole::List || role == AccessRole::Pane;
}

// A list takes the focus itself, to take a colour carried to it.
bool takesFocus(AccessRole role) {
  return role != AccessRole::Pane;
}

// The description keeps its current item even while the window is not in use, so matching that
// item is not enough: Qt's focus widget must also be this form's window or lie inside it. Without
// that test, items of several forms could report the focus at once.
bool isCurrent(Form& form, const AccessItem& item) {
  FormAccess* a = accessOf(form);
  if (!a || !(a->state().current == item)) return false;
  QWidget* focus = QApplication::focusWidget();
  QWidget* window = form.impl().window;
  return focus && window && (focus == window || window->isAncestorOf(focus));
}

// Overlays the item's facts on the state passed in: a blank one from LightNode, Qt's own widget
// state from WidgetNode. Bits not assigned here keep the caller's value, so every flag that
// depends on the item is written both ways or only set on a blank base.
QAccessible::State itemState(Form& form, const AccessItem& item, QAccessible::State st) {
  const bool shown = shownControl(item) != nullptr;
  st.invisible = !shown;
  st.offscreen = !shown;
  // An item whose controls have all gone has no control to ask, so its disabled bit stays as it
  // came in.
  if (Control* c = anyControl(item)) st.disabled = !c->Enabled();
  // A pane returns early with both focus bits cleared, because the widget state handed in may
  // already have them set.
  if (!takesFocus(item.entry->role)) {
    st.focusable = false;
    st.focused = false;
    return st;
  }
  st.focusable = true;
  st.focused = isCurrent(form, item);
  // The same isSelected answer is shown as "selected" for tabs and entries and as "checked" for
  // options and toggles, as the matching Qt roles expect.
  if (item.entry->role == AccessRole::PageTab || item.entry->role == AccessRole::ListItem ||
      item.entry->role == AccessRole::Cell) {
    st.selectable = true;
    st.selected = itemSelected(item);
  }
  if (item.entry->role == AccessRole::Option || item.entry->role == AccessRole::Toggle) {
    st.checkable = true;
    st.checked = itemSelected(item);
  }
  return st;
}

// The names offered depend on what the entry was given. With a drag target it offers only increase
// and decrease; otherwise it offers toggle for a Toggle or press for the rest, followed by
// showMenu if rightButton() was called. An Option with a right button thus gives press and
// showMenu.
QStringList itemActions(const AccessItem& item) {
  if (holdsItems(item.entry->role)) return {};
  if (item.entry->target)
    return {QAccessibleActionInterface::increaseAction(),
            QAccessibleActionInterface::decreaseAction()};
  QStringList names{item.entry->role == AccessRole::Toggle
                        ? QAccessibleActionInterface::toggleAction()
                        : QAccessibleActionInterface::pressAction()};
  if (item.entry->right) names << QAccessibleActionInterface::showMenuAction();
  return names;
}

// Each action is queued through pressLater or stepLater, so the tool's call returns before the
// form reacts. Increase and decrease are sent as the Right and Left arrow keys, so the entry's
// target function decides where the thumb goes. An unknown name does nothing.
void doItemAction(Form& form, const AccessItem& item, const QString& name) {
  if (name == QAccessibleActionInterface::pressAction() ||
      (name == QAccessibleActionInterface::toggleAction() &&
       item.entry->role == AccessRole::Toggle))
    pressLater(form, item, vbLeftButton);
  else if (name == QAccessibleActionInterface::showMenuAction() && item.entry->right)
    pressLater(form, item, vbRightButton);
  else if (name == QAccessibleActionInterface::increaseAction())
    stepLater(form, item, vbKeyRight);
  else if (name == QAccessibleActionInterface::decreaseAction())
    stepLater(form, item, vbKeyLeft);
}

// The keys reported must agree with what the keyboard code accepts, since tools read them out to
// the user. An action that has no key here yields an empty list.
QStringList itemKeys(const AccessItem& item, const QString& action) {
  if (action == QAccessibleActionInterface::pressAction() ||
      action == QAccessibleActionInterface::toggleAction())
    return {QStringLiteral("space")};
  if (action == QAccessibleActionInterface::showMenuAction() && item.entry->right)
    return {QStringLiteral("shift+F10")};
  if (action == QAccessibleActionInterface::increaseAction()) return {QStringLiteral("Right")};
  if (action == QAccessibleActionInterface::decreaseAction()) return {QStringLiteral("Left")};
  return {};
}

// Without a range function the result stays at its defaults, 0 for value, minimum and maximum. The
// form's callback runs inside guarded because this call comes from an assistive tool and not from
// the form's own code.
AccessRange itemRange(const AccessItem& item) {
  AccessRange r;
  if (item.entry->range) guarded([&] { r = item.entry->range(); });
  return r;
}

// --- a windowless item ------------------------------------------------------------------

class LightNode : public QAccessibleInterface,
                  public QAccessibleActionInterface,
                  public QAccessibleValueInterface {
public:
  // Keeps a plain pointer to the form and an item that points into the form's description, and
  // owns neither. The node must therefore be deleted before that description goes, which ~State
  // does.
  LightNode(Form* form, AccessItem item) : form_(form), item_(item) {}

  // A tool can hold on to this object after its array element has been unloaded. The item then has
  // no control left, and the methods that need one test this first and return an empty result.
  bool isValid() const override { return accessOf(*form_) && anyControl(item_); }
  // Having no QObject is also how childrenOf recognises that it must ask the node, not a widget,
  // for its control.
  QObject* object() const override { return nullptr; }
  // The window handle is null until Qt has created the native window, so a null result is normal
  // for a form not yet shown.
  QWindow* window() const override {
    QWidget* w = form_->impl().window;
    return w ? w->windowHandle() : nullptr;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  // Follows the shown control first, so that the parent is the box the user sees the item in; a
  // hidden item falls back to its first existing control. The host's object is the WidgetNode
  // whose childrenOf lists this node.
  QAccessibleInterface* parent() const override {
    Control* c = shownControl(item_);
    if (!c) c = anyControl(item_);
    QWidget* host = c ? c->GetContainer().containerWidget() : nullptr;
    return host ? QAccessible::queryAccessibleInterface(host) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && isValid()) return QString::fromStdString(itemName(item_));
    return QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return isValid() ? globalRect(item_) : QRect(); }
  QAccessible::Role role() const override { return roleOf(item_.entry->role); }
  QAccessible::State state() const override {
    QAccessible::State st;
    return isValid() ? itemState(*form_, item_, st) : st;
  }
  // The result travels as void*, so each cast must name the exact base: with several bases their
  // addresses differ, and returning plain this would hand the caller the wrong one. The value
  // interface is offered only if the entry has a range.
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    if (t == QAccessible::ValueInterface && item_.entry->range)
      return static_cast<QAccessibleValueInterface*>(this);
    return nullptr;
  }

  const AccessItem& item() const { return item_; }

  QStringList actionNames() const override { return itemActions(item_); }
  void doAction(const QString& name) override {
    if (isValid()) doItemAction(*form_, item_, name);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return itemKeys(item_, name);
  }

  QVariant currentValue() const override { return itemRange(item_).value; }
  // Tools cannot write a value directly; a slider moves through the increase and decrease actions,
  // which take the same path as the arrow keys.
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return itemRange(item_).maximum; }
  QVariant minimumValue() const override { return itemRange(item_).minimum; }
  QVariant minimumStepSize() const override { return 1; }

private:
  Form* form_;
  AccessItem item_;
};

// Returns the one object for an item, making it on first request. Tools compare objects by
// identity, so asking twice must not produce two nodes. Qt's registry holds the object and the
// form's state remembers only its id. Returns null if the form has no description.
QAccessibleInterface* lightNode(Form& form, const AccessItem& item) {
  FormAccess* a = accessOf(form);
  if (!a) return nullptr;
  auto& nodes = a->state().nodes;
  // The entry's address and the index together identify an item: a single item is (entry, -1),
  // element 3 of an array is (entry, 3).
  const auto key = std::make_pair(static_cast<const void*>(item.entry), item.index);
  // The id may outlive its object if Qt has dropped it; the lookup then gives null, and a fresh
  // node replaces the stale id below.
  if (auto found = nodes.find(key); found != nodes.end())
    if (QAccessibleInterface* iface = QAccessible::accessibleInterface(found->second)) return iface;
  auto* node = new LightNode(&form, item);
  nodes[key] = QAccessible::registerAccessibleInterface(node);
  return node;
}

// Compares greater than any real entry position, so unranked controls sort after ranked ones, and
// std::min replaces it with the first rank found.
constexpr size_t kUnranked = std::numeric_limits<size_t>::max();

// Where Tab visits the control: its entry's place in the description; for a
// box nobody describes, its first control's.
size_t tabRank(Form& form, Control& c) {
  // A non-empty item means the form has a description, so accessOf can be dereferenced here
  // without a test.
  if (const AccessItem item = itemOf(c)) {
    const auto& entries = accessOf(form)->state().entries;
    for (size_t i = 0; i < entries.size(); ++i)
      if (&entries[i]->impl() == item.entry) return i;
  }
  // Searches the box's windowed and windowless controls, going down through nested boxes, and
  // takes the smallest rank. A panel whose controls belong to entries 7, 3 and 5 ranks 3, so it is
  // read where entry 3 stands. A box with nothing described inside stays unranked.
  size_t best = kUnranked;
  if (auto* box = dynamic_cast<Container*>(&c)) {
    for (Control* inner : box->children())
      best = std::min(best, tabRank(form, *inner));
    for (const ContainerImpl::Light& light : ContainerImpl::of(*box).light)
      if (light.control) best = std::min(best, tabRank(form, *light.control));
  }
  return best;
}

// The objects a box shows: its windowed controls and its windowless items.
std::vector<QAccessibleInterface*> childrenOf(Container& box) {
  Form& form = box.formOf();
  // Text boxes and combo boxes answer through Qt's own objects, which read the name from the
  // widget, so the names must be brought up to date before those objects are handed out.
  refreshWidgetNames(form);
  std::vector<QAccessibleInterface*> out;
  const bool described = accessOf(form) != nullptr;
  for (Control* c : box.children()) {
    QWidget* w = c->widget();
    if (!w) continue;
    // The pictures of one button are one object: the picture the keyboard presses.
    if (const AccessItem item = described ? itemOf(*c) : AccessItem{};
        item && itemControls(item).size() > 1) {
      // Keeps only the shown picture. If none is shown, the first existing one stands for the
      // item, so a hidden button still appears exactly once.
      Control* shown = shownControl(item);
      if (shown ? shown != c : anyControl(item) != c) continue;
    }
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w))
      out.push_back(iface);
  }
  if (described) {
    // A box that is an item itself does not hold that item again (its caption's label).
    auto* boxControl = dynamic_cast<Control*>(&box);
    // Several windowless controls can belong to one item; this list lets the first of them create
    // the entry and skips the others.
    std::vector<AccessItem> seen;
    if (boxControl)
      if (const AccessItem own = itemOf(*boxControl)) seen.push_back(own);
    for (const ContainerImpl::Light& light : ContainerImpl::of(box).light) {
      if (!light.control) continue;
      const AccessItem item = itemOf(*light.control);
      if (!item || holdsItems(item.entry->role)) continue;
      if (std::find(seen.begin(), seen.end(), item) != seen.end()) continue;
      seen.push_back(item);
      if (QAccessibleInterface* node = lightNode(form, item)) out.push_back(node);
    }
  }
  // Reading order: the order Tab visits the controls in (a box where its first
  // control stands), then top to bottom, left to right; what does not show goes last.
  struct Placed {
    QAccessibleInterface* iface;
    size_t rank;
    QRect rect;
  };
  std::vector<Placed> placed;
  for (QAccessibleInterface* iface : out) {
    // The rank is looked up through a control: a widget's object leads to it directly, a
    // windowless node through its item. Objects with neither, such as a hidden windowless item,
    // stay unranked.
    Control* c =
        iface->object() ? controlOfWidget(qobject_cast<QWidget*>(iface->object())) : nullptr;
    if (!c)
      if (auto* node = dynamic_cast<LightNode*>(iface)) c = shownControl(node->item());
    // Each rectangle is read once here, so the sort compares fixed values and does not ask the
    // objects again on every comparison.
    placed.push_back({iface, c ? tabRank(form, *c) : kUnranked, iface->rect()});
  }
  // Emptiness is compared before rank, so a hidden item of rank 0 still follows a shown one of
  // rank 9. All elements of an array share their entry's rank, so position orders them: a cell at
  // top 0, left 20 comes before one at top 16, left 0. Full ties keep the order in which they were
  // gathered.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.rect.isEmpty() != b.rect.isEmpty()) return b.rect.isEmpty();
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.rect.top() != b.rect.top()) return a.rect.top() < b.rect.top();
    return a.rect.left() < b.rect.left();
  });
  for (size_t i = 0; i < placed.size(); ++i)
    out[i] = placed[i].iface;
  return out;
}

// --- a form's window, a picture box, a scroll bar ----------------------------------------

class WidgetNode : public QAccessibleWidget, public QAccessibleValueInterface {
public:
  explicit WidgetNode(QWidget* w) : QAccessibleWidget(w, QAccessible::Client) {}

  // A form's window knows its form itself; any other widget reaches it through its control. Null
  // means the widget has no control, and isValid then reports the object as unusable.
  Form* form() const {
    if (auto* fw = dynamic_cast<FormWidget*>(widget())) return fw->form();
    Control* c = control();
    return c ? &c->parentForm() : nullptr;
  }
  Control* control() const { return controlOfWidget(widget()); }
  bool isWindow() const { return dynamic_cast<FormWidget*>(widget()) != nullptr; }
  // Empty for a window's own widget without a control, for an undescribed form and for a control
  // no entry covers. Callers test it before using its entry.
  AccessItem item() const {
    Control* c = control();
    Form* f = form();
    return c && f && accessOf(*f) ? itemOf(*c) : AccessItem{};
  }

  bool isValid() const override { return QAccessibleWidget::isValid() && form(); }

  QAccessible::Role role() const override {
    if (isWindow()) {
      Form* f = form();
      return f && f->impl().modal ? QAccessible::Dialog : QAccessible::Window;
    }
    // The form's description wins over the control's type. Only undescribed controls are judged by
    // what they are: a scroll bar, a box with something in it (pane), or else a graphic.
    if (const AccessItem it = item()) return roleOf(it.entry->role);
    Control* c = control();
    if (dynamic_cast<ScrollBar*>(c)) return QAccessible::ScrollBar;
    auto* box = dynamic_cast<Container*>(c);
    if (box && (!box->children().empty() || !ContainerImpl::of(*box).light.empty()))
      return QAccessible::Pane;
    return QAccessible::Graphic;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Description && isWindow()) {
      Form* f = form();
      FormAccess* a = f ? accessOf(*f) : nullptr;
      if (a && !a->state().description.empty())
        return QString::fromStdString(a->state().description);
    }
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    if (isWindow()) {
      Form* f = form();
      if (!f) return QString();
      // A window without a caption is announced by the form's name, so that it is never read out
      // as blank merely for lacking a title.
      return QString::fromStdString(f->Caption().empty() ? f->Name() : f->Caption());
    }
    if (const AccessItem it = item()) return QString::fromStdString(itemName(it));
    return QString();
  }

  QAccessible::State state() const override {
    QAccessible::State st = QAccessibleWidget::state();
    if (isWindow()) return st;
    // Qt's widget state is passed in as the base, so bits itemState does not touch keep what Qt
    // found.
    if (const AccessItem it = item(); it && form()) return itemState(*form(), it, st);
    // A picture or a panel: never the keyboard's.
    st.focusable = false;
    st.focused = false;
    return st;
  }

  // Recomputes the list on each call, because controls come and go, and keeps it for the child()
  // calls that usually follow.
  int childCount() const override {
    kids_ = computeKids();
    return static_cast<int>(kids_.size());
  }
  QAccessibleInterface* child(int index) const override {
    // Uses the list left by the last childCount or indexOfChild, so walking n children does not
    // gather and sort them n times. Only an index beyond that list causes a new computation; if it
    // is still out of range the answer is null.
    if (index < 0 || static_cast<size_t>(index) >= kids_.size()) kids_ = computeKids();
    if (index < 0 || static_cast<size_t>(index) >= kids_.size()) return nullptr;
    // The list holds ids and not pointers, so a child deleted since then resolves to null instead
    // of a dangling address.
    return QAccessible::accessibleInterface(kids_[static_cast<size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    kids_ = computeKids();
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    const auto at = std::find(kids_.begin(), kids_.end(), id);
    return at == kids_.end() ? -1 : static_cast<int>(at - kids_.begin());
  }
  // When the current item has the focus, the answer is the direct child whose own state says
  // focused. If none says so, or the focus is not on a described item, Qt's widget lookup decides.
  QAccessibleInterface* focusChild() const override {
    Form* f = form();
    FormAccess* a = f ? accessOf(*f) : nullptr;
    if (!a || !isCurrent(*f, a->state().current)) return QAccessibleWidget::focusChild();
    const AccessItem current = a->state().current;
    for (QAccessible::Id id : computeKids())
      if (QAccessibleInterface* kid = QAccessible::accessibleInterface(id))
        if (kid->state().focused) return kid;
    (void)current;
    return QAccessibleWidget::focusChild();
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) {
      const AccessItem it = item();
      // currentValue, maximumValue and minimumValue read either the scroll bar or the item's
      // range, and itemRange needs an item with an entry. Offering the interface only in these two
      // cases keeps that condition.
      if ((it && it.entry->range) || dynamic_cast<ScrollBar*>(control()))
        return static_cast<QAccessibleValueInterface*>(this);
      return nullptr;
    }
    return QAccessibleWidget::interface_cast(t);
  }

  QStringList actionNames() const override {
    if (const AccessItem it = item()) return itemActions(it);
    return QStringList();
  }
  void doAction(const QString& name) override {
    const AccessItem it = item();
    if (it && form()) doItemAction(*form(), it, name);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    const AccessItem it = item();
    return it ? itemKeys(it, name) : QStringList();
  }

  QVariant currentValue() const override {
    // For a scroll bar the control's own numbers are used, even if an entry describes it.
    if (auto* bar = dynamic_cast<ScrollBar*>(control())) return bar->Value();
    return itemRange(item()).value;
  }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override {
    if (auto* bar = dynamic_cast<ScrollBar*>(control())) return bar->Max();
    return itemRange(item()).maximum;
  }
  QVariant minimumValue() const override {
    if (auto* bar = dynamic_cast<ScrollBar*>(control())) return bar->Min();
    return itemRange(item()).minimum;
  }
  QVariant minimumStepSize() const override {
    if (auto* bar = dynamic_cast<ScrollBar*>(control())) return bar->SmallChange();
    return 1;
  }

private:
  // A form is itself a container, so its window lists the controls lying directly on it; any other
  // widget lists children only if its control is a container. Otherwise the list is empty.
  std::vector<QAccessible::Id> computeKids() const {
    std::vector<QAccessible::Id> ids;
    Container* box = nullptr;
    if (auto* fw = dynamic_cast<FormWidget*>(widget()))
      box = fw->form();
    else
      box = dynamic_cast<Container*>(control());
    if (!box || !form()) return ids;
    for (QAccessibleInterface* iface : childrenOf(*box))
      ids.push_back(QAccessible::uniqueId(iface));
    return ids;
  }
  mutable std::vector<QAccessible::Id> kids_;
};

// Qt tries the class names of an object up its inheritance chain. Widgets without a meta-object of
// their own arrive as "QWidget", and so do plain ones from elsewhere, hence the casts below.
// Returning null leaves the object to Qt's other factories.
QAccessibleInterface* runtimeFactory(const QString& key, QObject* object) {
  // The runtime's widgets declare no class of their own to Qt.
  if (key != QLatin1String("QWidget") || !object || !object->isWidgetType()) return nullptr;
  auto* w = static_cast<QWidget*>(object);
  if (dynamic_cast<FormWidget*>(w) || dynamic_cast<ControlWidget*>(w)) return new WidgetNode(w);
  return nullptr;
}

// Gives null for an item with no shown control, so the announcements below are dropped for hidden
// items. A control with a widget answers through that widget's object, a windowless one through
// its node.
QAccessibleInterface* interfaceOf(Form& form, const AccessItem& item) {
  Control* c = shownControl(item);
  if (!c) return nullptr;
  if (QWidget* w = c->widget()) return QAccessible::queryAccessibleInterface(w);
  return lightNode(form, item);
}

} // namespace

void installAccessibleObjects() {
  // The static's initialiser runs once, so calling this for every form or window still installs a
  // single factory.
  static const bool installed = [] {
    QAccessible::installFactory(runtimeFactory);
    return true;
  }();
  (void)installed;
}

void announceFocus(Form& form, const AccessItem& item) {
  // With no assistive tool connected this returns before any object is built, so moving the focus
  // costs nothing extra.
  if (!QAccessible::isActive()) return;
  if (QAccessibleInterface* iface = interfaceOf(form, item)) {
    QAccessibleEvent e(iface, QAccessible::Focus);
    QAccessible::updateAccessibility(&e);
  }
}

// Sends up to three events: the new value if asked for and the item has a range, then the name,
// then the state. The name goes out each time because it may come from a function whose text
// follows the item's condition.
void announceChange(Form& form, const AccessItem& item, bool value) {
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* iface = interfaceOf(form, item);
  if (!iface) return;
  if (value && item.entry->range) {
    QAccessibleValueChangeEvent e(iface, itemRange(item).value);
    QAccessible::updateAccessibility(&e);
  }
  QAccessibleEvent named(iface, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&named);
  // These bits say which states may have changed, not what they are now; a listener reads the
  // present values from the object's state().
  QAccessible::State changed;
  changed.selected = true;
  changed.focused = true;
  QAccessibleStateChangeEvent state(iface, changed);
  QAccessible::updateAccessibility(&state);
}

} // namespace detail

// This body runs before the members are destroyed, so the nodes go while the entries they point to
// still exist. Each id is looked up first, as Qt may already have dropped the object.
FormAccess::State::~State() {
  for (const auto& [key, id] : nodes)
    if (QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
  // The pointer clears itself if the mark was already destroyed along with a parent widget, so it
  // is not deleted twice.
  if (mark) delete mark.data();
}

} // namespace forms
