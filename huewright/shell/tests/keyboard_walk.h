#pragma once
// What the keyboard tests share: the controls of a window a click works, a
// walk through a window with Tab and the arrows that collects every item the
// keyboard reaches, and a click at a control's middle to compare a press of
// Space with.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/forms/access.h"
#include "platform/forms/access_internal.h"
#include "platform/forms/control_array.h"
#include "platform/forms/internal.h"
#include "platform/forms/testing.h"

namespace huewright::testing {

// Shown where the user sees it: itself and every box it lies in.
inline bool shown(const forms::Control& c) {
  if (!c.Visible()) return false;
  for (forms::Container* box = &c.GetContainer(); auto* outer = dynamic_cast<forms::Control*>(box);
       box = &outer->GetContainer())
    if (!outer->Visible()) return false;
  return true;
}

// The control's array, if it is an element of one.
inline forms::ControlArrayBase* arrayOf(forms::Form& f, const forms::Control& c) {
  if (!c.isArrayElement()) return nullptr;
  for (forms::ControlArrayBase* a : f.impl().arrays)
    if (a->exists(c.Index()) && &a->element(c.Index()) == &c) return a;
  return nullptr;
}

// A control a click works: one with a handler of its presses or clicks.
inline bool pressable(forms::Form& f, forms::Control& c) {
  if (forms::ControlArrayBase* a = arrayOf(f, c))
    return a->MouseDown || a->MouseUp || a->Click || a->DblClick;
  return c.MouseDown || c.MouseUp || c.Click || c.DblClick;
}

inline void collect(forms::Container& box, std::vector<forms::Control*>& out) {
  for (forms::Control* c : box.children()) {
    out.push_back(c);
    if (auto* inner = dynamic_cast<forms::Container*>(c)) collect(*inner, out);
  }
  for (const auto& light : forms::detail::ContainerImpl::of(box).light)
    if (light.control) out.push_back(light.control);
}

// A windowless control a click finds at its middle: not covered by another.
inline bool onTop(forms::Control& c) {
  if (!c.windowless()) return true;
  const QRect r = forms::detail::shownRect(c);
  return forms::detail::ContainerImpl::of(c.GetContainer()).lightAt(r.center()) == &c;
}

// Every shown control of the window a click works, but the backgrounds the
// window is dragged by (and such) that the caller names.
inline std::vector<forms::Control*>
pressableControls(forms::Form& f, const std::set<forms::Control*>& backgrounds) {
  std::vector<forms::Control*> all, out;
  collect(f, all);
  for (forms::Control* c : all)
    if (shown(*c) && pressable(f, *c) && !backgrounds.count(c) && onTop(*c)) out.push_back(c);
  return out;
}

inline bool arrowsMove(forms::AccessRole role) {
  using forms::AccessRole;
  return role != AccessRole::Slider && role != AccessRole::Entry && role != AccessRole::Choice &&
         role != AccessRole::ScrollBar;
}

// Every item the keyboard reaches in the window as it shows: Tab from the
// first stop round to it again, and within each stop the arrows from every
// item reached there.
inline std::vector<forms::FormAccess::Focused> walk(forms::Form& f) {
  using namespace forms;
  FormAccess& keys = FormAccess::of(f);
  std::vector<FormAccess::Focused> reached;
  std::set<Control*> seen;
  forms::testing::keyTap(f, vbKeyTab);
  const Control* first = keys.focused().control;
  for (int stops = 0; stops < 300; ++stops) {
    const FormAccess::Focused stop = keys.focused();
    if (!stop.control) break;
    std::vector<Control*> queue{stop.control};
    seen.insert(stop.control);
    reached.push_back(stop);
    while (!queue.empty()) {
      Control* at = queue.back();
      queue.pop_back();
      if (!arrowsMove(stop.role)) break;
      for (int16_t key : {vbKeyRight, vbKeyLeft, vbKeyDown, vbKeyUp}) {
        keys.focus(*at);
        forms::testing::keyTap(f, key);
        const FormAccess::Focused next = keys.focused();
        if (next.control && !seen.count(next.control)) {
          seen.insert(next.control);
          reached.push_back(next);
          queue.push_back(next.control);
        }
      }
    }
    keys.focus(*stop.control);
    forms::testing::keyTap(f, vbKeyTab);
    if (keys.focused().control == first) break;
  }
  return reached;
}

// The names of the pressable controls no item of `reached` stands for.
inline std::vector<std::string> unreached(forms::Form& f,
                                          const std::vector<forms::FormAccess::Focused>& reached,
                                          const std::set<forms::Control*>& backgrounds) {
  std::set<forms::Control*> controls;
  std::set<std::pair<const void*, int16_t>> items;
  for (const forms::FormAccess::Focused& item : reached) {
    controls.insert(item.control);
    // The other controls of its item (a cell's caption) are reached with it.
    if (const forms::detail::AccessItem it = forms::detail::itemOf(*item.control))
      items.insert({it.entry, it.index});
    // A marker takes no mouse: its press goes to the view beneath it.
    if (!item.control->takesMouse())
      controls.insert(dynamic_cast<forms::Control*>(&item.control->GetContainer()));
  }
  auto reachedWith = [&](forms::Control& c) {
    const forms::detail::AccessItem it = forms::detail::itemOf(c);
    return it && items.count({it.entry, it.index});
  };
  std::vector<std::string> missing;
  for (forms::Control* c : pressableControls(f, backgrounds))
    if (!controls.count(c) && !reachedWith(*c))
      missing.push_back(c->Name() +
                        (c->isArrayElement() ? "(" + std::to_string(c->Index()) + ")" : ""));
  return missing;
}

// Whether a click at the control's middle finds the control (or another
// picture of its button, at the same place).
inline bool hitAtMiddle(forms::Control& c) {
  QWidget* host = forms::detail::hostOf(c);
  const QRect r = forms::detail::shownRect(c);
  const QPoint local = forms::detail::offsetIn(host, c) + QPoint(r.width() / 2, r.height() / 2);
  QWidget* hit = forms::detail::widgetAtGlobal(host->mapToGlobal(local));
  if (hit != host) return false;
  if (!c.windowless()) return true;
  forms::Control* light = forms::detail::ContainerImpl::of(c.GetContainer()).lightAt(local);
  return light && forms::detail::shownRect(*light) == r;
}

// A press at the middle of the control, as the mouse presses it.
inline void clickMiddle(forms::Control& c) {
  const QRect r = forms::detail::shownRect(c);
  float x, y;
  if (auto* box = dynamic_cast<forms::Container*>(&c); box && !c.windowless()) {
    x = box->fromPixelsX(r.width() / 2.0);
    y = box->fromPixelsY(r.height() / 2.0);
  } else {
    x = c.GetContainer().sizeFromPixelsX(r.width() / 2.0);
    y = c.GetContainer().sizeFromPixelsY(r.height() / 2.0);
  }
  forms::testing::click(c, x, y);
}

// "Image8(2) MouseDown 1" as "Image8 MouseDown 1": a picture button shows
// another of its pictures after the first press, so events are compared as
// the button's, whichever picture took them.
inline std::vector<std::string> asButton(std::vector<std::string> events) {
  for (std::string& e : events) {
    const size_t open = e.find('('), space = e.find(' ');
    if (open != std::string::npos && open < space) e.erase(open, e.find(')') - open + 1);
  }
  return events;
}

inline bool isButtonLike(forms::AccessRole role) {
  using forms::AccessRole;
  return role == AccessRole::Button || role == AccessRole::PageTab || role == AccessRole::Option ||
         role == AccessRole::Toggle;
}

// Presses Tab until the keyboard's focus comes to the item whose name starts so.
inline void tabTo(forms::Form& f, const std::string& name) {
  forms::FormAccess& keys = forms::FormAccess::of(f);
  std::vector<std::string> passed;
  forms::testing::keyTap(f, forms::vbKeyTab);
  for (int i = 0; i < 200 && keys.focused().name.rfind(name, 0) != 0; ++i) {
    if (passed.size() < 60) passed.push_back(keys.focused().name);
    forms::testing::keyTap(f, forms::vbKeyTab);
  }
  ASSERT_EQ(keys.focused().name.rfind(name, 0), 0u)
      << "looking for " << name << ", passed " << ::testing::PrintToString(passed);
}

} // namespace huewright::testing
