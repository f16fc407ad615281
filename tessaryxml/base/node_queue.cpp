/*
 * Links cells from head_ to tail_, so push and pop take constant time; both pointers are null when
 * the queue is empty.
 */
#include "tessaryxml/base/node_queue.h"

namespace tessaryxml {

Queue::~Queue() {
  while (head_) {
    QueuedObject* next = head_->next;
    delete head_;
    head_ = next;
  }
}

void Queue::push(TreeNode* node) {
  auto* cell = new QueuedObject(node);
  if (tail_)
    tail_->next = cell;
  else
    head_ = cell;
  tail_ = cell;
}

TreeNode* Queue::pop() {
  if (!head_) return nullptr;
  QueuedObject* cell = head_;
  head_ = cell->next;
  // Otherwise the next push would write through the deleted cell.
  if (!head_) tail_ = nullptr;
  TreeNode* node = cell->node;
  delete cell;
  return node;
}

} // namespace tessaryxml
