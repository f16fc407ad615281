#pragma once
// What the keyboard and assistive tools reach of a form: its controls as the
// user knows them, each with a role and a name, in the order Tab visits them.
//
// A form describes its controls once, in Tab order:
//   auto& keys = forms::FormAccess::of(*this);
//   keys.add(forms::AccessRole::PageTab, {&Image7(0), &Image7(1), &Image7(2)}).name("Mixer");
//   keys.addEach(forms::AccessRole::Cell, Label1000).name([this](int16_t i) { ... });
// An item stands for the pictures of one button (shown one at a time at one
// place) or for one element of an array. The keyboard works it as the mouse
// does, through the same input: Space or Enter presses it with the left
// button and the key's release releases it; Shift+F10 or the Menu key does
// the same with the right button; arrows drag a slider's thumb; Ctrl+C
// presses a colour without releasing it, so that its drag goes on until
// Ctrl+V (or Space, Enter) drops it on the item then focused, or Esc lets it
// go. Ctrl+Tab and Ctrl+PageDown (Ctrl+Shift+Tab, Ctrl+PageUp) press the page
// tab after (before) the selected one. The form's own key handlers see every
// key first, as before.
//
// While the keyboard moves the focus a mark is drawn around the item that has
// it; a press of the mouse takes the mark away, so what the mouse user sees is
// unchanged. A form that describes nothing keeps Qt's own Tab order.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/control.h"

namespace forms {

class ControlArrayBase;
class Form;

enum class AccessRole : uint8_t {
  Button,    // a picture button
  PageTab,   // a button that shows a page; selected while its page shows
  Slider,    // a strip, bar or field whose thumb the arrows drag
  Swatch,    // a control that shows a colour
  ListItem,  // an entry of a list
  Cell,      // a colour of a grid
  ReadOut,   // text shown for reading
  Entry,     // a text box
  Choice,    // a combo box
  ScrollBar, // the program's scroll bar
  List,      // a box whose items are the entries of a list or grid
  Pane,      // a page or panel that holds controls
  Option,    // one of a set of buttons, one of which is chosen
  Toggle,    // a button that is on or off
  Link,      // a text that opens a page
};

// A point in a control's own pixels.
struct AccessPoint {
  double x = 0, y = 0;
};

// A slider's value and its range, in the units the user reads them in.
struct AccessRange {
  double value = 0, minimum = 0, maximum = 0;
};

class AccessEntry {
public:
  // The name the user hears; index is the element's (-1 for a single item).
  AccessEntry& name(std::string text);
  AccessEntry& name(std::function<std::string(int16_t index)> names);
  // A page tab that shows its page, a cell that is marked.
  AccessEntry& selected(std::function<bool(int16_t index)> isSelected);
  // The arrows (and Home, End) drag the thumb from where it stands to where
  // `target` says for the key; no target, no drag.
  AccessEntry& slider(std::function<AccessRange()> range, std::function<AccessPoint()> thumb,
                      std::function<std::optional<AccessPoint>(int16_t keyCode)> target);
  // Ctrl+C presses it and keeps the drag its press begins.
  AccessEntry& carriesColour();
  // What the right button does here differs from the left: Shift+F10 does it.
  AccessEntry& rightButton();
  // One Tab stop with the entry before it: the arrows move between their items.
  AccessEntry& joinsPrevious();
  // Tab visits its items one by one, where the window's own keys give the
  // arrows another meaning.
  AccessEntry& tabsThroughItems();
  // The bar that scrolls the items into their viewport when the keyboard
  // reaches one outside it (the items' container moves inside its own).
  AccessEntry& scrolledBy(Control& bar);

  struct Impl;
  explicit AccessEntry(std::unique_ptr<Impl> impl);
  ~AccessEntry();
  Impl& impl() const { return *impl_; }

private:
  std::unique_ptr<Impl> impl_;
};

class FormAccess {
public:
  // The form's description, made when first asked for.
  static FormAccess& of(Form& form);
  ~FormAccess();

  // One item standing for these controls: the first of them shown takes the
  // keyboard's presses, at its middle.
  AccessEntry& add(AccessRole role, std::vector<Control*> controls);
  // An item for each element of the array, as elements come and go; the
  // elements of `paired` arrays of the same index belong to it too.
  AccessEntry& addEach(AccessRole role, ControlArrayBase& array,
                       std::vector<ControlArrayBase*> paired = {});
  // What the window says that only its pictures show (a question, a heading).
  void describe(std::string text);

  // For tests and tools: the name, role and place of the item that has the
  // keyboard's focus (empty when none has it).
  struct Focused {
    std::string name;
    AccessRole role = AccessRole::Button;
    Control* control = nullptr; // the control its presses go to
    int16_t index = -1;
  };
  Focused focused() const;
  // Gives the keyboard's focus to the item the control belongs to, as Tab
  // would; false when it belongs to none the keyboard reaches now.
  bool focus(Control& control);
  // Whether the focus mark shows now.
  bool markShown() const;

  struct State;
  State& state() const { return *state_; }

private:
  explicit FormAccess(Form& form);
  std::unique_ptr<State> state_;
};

} // namespace forms
