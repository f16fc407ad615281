#pragma once

namespace tessaryxml {

class TreeNode;

// One cell of a Queue; the node is not owned.
class QueuedObject {
public:
  explicit QueuedObject(TreeNode* queued) : node(queued) {}
  virtual ~QueuedObject() = default;
  TreeNode* node;
  QueuedObject* next = nullptr;
};

// FIFO queue of tree nodes for breadth-first walks; it owns its cells, not the nodes.
class Queue {
public:
  Queue() = default;
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;
  virtual ~Queue();

  void push(TreeNode* node);
  // Null when empty.
  TreeNode* pop();
  bool isEmpty() const { return head_ == nullptr; }

private:
  QueuedObject* head_ = nullptr;
  QueuedObject* tail_ = nullptr;
};

} // namespace tessaryxml
