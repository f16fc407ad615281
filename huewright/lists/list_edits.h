#pragma once
// The edits that the export list and the palette grid share: an entry
// moved to another place (the ones between shift by one towards the gap it
// left), removed (the ones after it move up) and the names shown in place
// of empty ones.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace huewright {

// Moves entry `from` to place `to` within the first `count` entries; the
// entries between shift by one. Indexes outside the entries change nothing.
template <class T> void moveListEntry(std::vector<T>& entries, int from, int to, int count) {
  if (from == to || from < 0 || to < 0 || from >= count || to >= count ||
      static_cast<size_t>(count) > entries.size())
    return;
  const auto at = [&](int i) { return entries.begin() + i; };
  if (to < from)
    std::rotate(at(to), at(from), at(from + 1));
  else
    std::rotate(at(from), at(from + 1), at(to + 1));
}

// Removes entry `at` of the first `count`: the later ones move up by one and
// the vector keeps its length (its last used slot keeps its old value).
template <class T> void removeListEntry(std::vector<T>& entries, int at, int count) {
  if (at < 0 || at >= count || static_cast<size_t>(count) > entries.size()) return;
  std::move(entries.begin() + at + 1, entries.begin() + count, entries.begin() + at);
}

// An empty name stands for the entry's index.
inline std::string nameOrIndex(const std::string& name, int index) {
  return name.empty() ? std::to_string(index) : name;
}

} // namespace huewright
