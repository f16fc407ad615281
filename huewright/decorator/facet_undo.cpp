/*
 * Moves entries within a vector whose size stays as it was; a null control in entry 0 means there
 * is nothing to undo.
 */
#include "huewright/decorator/facet_undo.h"

namespace huewright {

void pushFacetEntry(std::vector<FacetUndoEntry>& stack, const FacetUndoEntry& entry) {
  if (stack.empty()) return;
  // Runs from the back so that no entry is overwritten before it is copied.
  for (size_t k = stack.size() - 1; k >= 1; --k)
    stack[k] = stack[k - 1];
  stack[0] = entry;
}

std::optional<FacetUndoEntry> popFacetEntry(std::vector<FacetUndoEntry>& stack) {
  if (stack.empty() || stack[0].control == nullptr) return std::nullopt;
  const FacetUndoEntry top = stack[0];
  for (size_t k = 1; k < stack.size(); ++k)
    stack[k - 1] = stack[k];
  stack.back() = FacetUndoEntry{};
  return top;
}

void emptyFacetUndo(std::vector<FacetUndoEntry>& stack) {
  for (FacetUndoEntry& e : stack)
    e = FacetUndoEntry{};
}

} // namespace huewright
