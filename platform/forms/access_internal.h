#pragma once
// Internal to platform/forms: the described items of a form (access.h) as the
// keyboard (access.cpp) and the accessible objects (accessible_objects.cpp)
// find them, and the hooks the widgets call. UI thread only.

#include <QKeyEvent>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <map>
#include <optional>
#include <vector>

#include "platform/forms/access.h"

namespace forms {

struct AccessEntry::Impl {
  AccessRole role = AccessRole::Button;
  std::vector<Control*> controls;    // a single item's
  ControlArrayBase* array = nullptr; // or an item per element
  std::vector<ControlArrayBase*> paired;
  std::function<std::string(int16_t)> names;
  std::function<bool(int16_t)> isSelected;
  std::function<AccessRange()> range;
  std::function<AccessPoint()> thumb;
  std::function<std::optional<AccessPoint>(int16_t)> target;
  Control* bar = nullptr;
  bool carries = false, right = false, joins = false, walks = false;
  size_t stop = 0; // the Tab stop it belongs to
};

namespace detail {

// One item: a single entry's (index -1) or an element's.
struct AccessItem {
  const AccessEntry::Impl* entry = nullptr;
  int16_t index = -1;
  explicit operator bool() const { return entry != nullptr; }
  bool operator==(const AccessItem& o) const { return entry == o.entry && index == o.index; }
};

// The controls an item stands for, those that still exist.
std::vector<Control*> itemControls(const AccessItem& item);
// The one of them the keyboard presses: the first shown; null when none is.
Control* shownControl(const AccessItem& item);
// The first of them, shown or not (null once its element went).
Control* anyControl(const AccessItem& item);
bool reachable(const AccessItem& item);
std::string itemName(const AccessItem& item);
bool itemSelected(const AccessItem& item);
// Where the item shows, in the screen's pixels (empty when hidden).
QRect globalRect(const AccessItem& item);
// The item a control belongs to, if its form describes it.
AccessItem itemOf(Control& c);
// The form's description, null when it describes nothing.
FormAccess* accessOf(Form& form);
// An entry made for a container control itself (a list, a pane).
const AccessEntry::Impl* containerEntry(Control& box);

} // namespace detail

struct FormAccess::State {
  Form* form = nullptr;
  std::vector<std::unique_ptr<AccessEntry>> entries;
  std::string description;
  bool ending = false; // the form's controls are going: nothing is resolved any more
  detail::AccessItem current;
  std::map<size_t, detail::AccessItem> lastInStop;
  bool keyboard = false; // the keyboard moved the focus since the mouse was last pressed
  // A mouse button the keyboard holds down, and the key that holds it.
  int heldKey = 0;
  int16_t heldButton = 0;
  Control* heldControl = nullptr;
  QPointer<QWidget> heldHost;
  QPoint heldAt;
  bool carrying = false; // a drag begun by Ctrl+C is under way
  QPointer<QWidget> mark;
  // The accessible objects made for the windowless items, by item.
  std::map<std::pair<const void*, int16_t>, unsigned> nodes;
  ~State();
};

namespace detail {

// The widgets' hooks: Tab and Shift+Tab (true when the form's items took it),
// the keys a control or the form did not swallow, their releases, the form
// losing the keyboard, and a press of the real mouse.
bool accessTab(Form& form, bool next);
// Ctrl+Tab and Ctrl+Shift+Tab, before the form's own keys: they turn pages, and
// nothing else acts on them (true when taken).
bool accessTabKey(Form& form, QKeyEvent* e);
// Ctrl+PageDown and Ctrl+PageUp turn pages too, but after the form's own keys, which
// page the export list with any Shift state and keep doing so (true when taken).
bool accessPageKey(Form& form, QKeyEvent* e);
bool accessKeyPress(Form& form, QKeyEvent* e);
void accessKeyRelease(Form& form, QKeyEvent* e);
void accessFocusLeft(Form& form);
void accessPointerPressed(QWidget* w);
// The form's controls are about to go (its destruction began).
void accessFormEnding(Form& form);
// Keeps the names of the form's text boxes and combo boxes on their widgets,
// where Qt's own accessible objects read them.
void refreshWidgetNames(Form& form);
// Tells assistive tools that the keyboard's focus is now on the item.
void announceFocus(Form& form, const AccessItem& item);
void announceChange(Form& form, const AccessItem& item, bool value);
// The item pressed as the mouse presses it, later (for assistive tools, whose
// call must return before a window it opens runs its own loop).
void pressLater(Form& form, const AccessItem& item, int16_t button);
void stepLater(Form& form, const AccessItem& item, int16_t keyCode);
// Qt's accessible objects for the runtime's widgets and windowless items.
void installAccessibleObjects();

} // namespace detail
} // namespace forms
