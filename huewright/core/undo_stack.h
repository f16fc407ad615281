#pragma once
// An undo stack of colour changes: which control a change recoloured, the
// colour it had before and, for the decorator's facets, which facet it is;
// newest first, depth + 1 entries (undoDepth). The colour drops and the
// decorator's facets each keep one.
//
// A pop restores the newest entry and moves every later entry one place
// forward, the last one becoming empty, so an exhausted stack does nothing
// instead of applying its oldest colour again and again.

#include <cstdint>
#include <optional>
#include <vector>

namespace huewright {

template <class Control> class UndoStack {
public:
  struct Entry {
    Control* control = nullptr;
    int32_t colour = 0;
    int16_t index = 0; // the facet, on the decorator's stack
  };

  explicit UndoStack(int16_t depth = 25) { resize(depth); }

  // Entries 0..depth; entries kept, new ones empty.
  void resize(int16_t depth) { entries_.resize(static_cast<size_t>(depth < 0 ? 0 : depth) + 1); }
  void clear() {
    for (Entry& e : entries_)
      e = Entry{};
  }
  int16_t depth() const { return static_cast<int16_t>(entries_.size() - 1); }
  const Entry& operator[](size_t i) const { return entries_[i]; }

  // pushUndo: the entry at the bottom falls off.
  void push(Control* control, int32_t colour, int16_t index = 0) {
    for (size_t i = entries_.size() - 1; i >= 1; --i)
      entries_[i] = entries_[i - 1];
    entries_[0] = Entry{control, colour, index};
  }

  // popUndo's bookkeeping: the newest entry, or nothing when it is empty.
  std::optional<Entry> pop() {
    if (entries_[0].control == nullptr) return std::nullopt;
    const Entry top = entries_[0];
    for (size_t i = 1; i < entries_.size(); ++i)
      entries_[i - 1] = entries_[i];
    entries_.back() = Entry{};
    return top;
  }

private:
  std::vector<Entry> entries_;
};

} // namespace huewright
