#pragma once

namespace tessaryxml {

// Visits top and its descendants in document order (pre-order) along the parent and sibling
// links, without recursion or a stack.
template <class Node, class Visit> void walkSubtree(Node* top, Visit visit) {
  Node* n = top;
  for (;;) {
    visit(n);
    if (n->firstChild()) {
      n = n->firstChild();
      continue;
    }
    while (n != top && !n->nextSibling())
      n = n->parent();
    if (n == top) return;
    n = n->nextSibling();
  }
}

} // namespace tessaryxml
