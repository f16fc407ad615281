#pragma once
// The decorator's undo stack: entry 0 the newest, undoDepth + 1 entries
// (the stack is decoratorState.facetUndo, resized with undoDepth).
//
// A pop moves every later entry one place forward and empties the last one,
// so each of the undoDepth + 1 recorded changes can be undone once and an
// exhausted stack does nothing, as the colour undo stack does.

#include <optional>
#include <vector>

#include "huewright/core/program_state.h"

namespace huewright {

// pushFacetUndo's bookkeeping: the entry at the bottom falls off.
void pushFacetEntry(std::vector<FacetUndoEntry>& stack, const FacetUndoEntry& entry);
// popFacetUndo's bookkeeping: the newest entry, or nothing when it is empty.
std::optional<FacetUndoEntry> popFacetEntry(std::vector<FacetUndoEntry>& stack);
// Every entry empty: no control, colour -1, facet 0.
void emptyFacetUndo(std::vector<FacetUndoEntry>& stack);

} // namespace huewright
