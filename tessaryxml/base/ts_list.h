#pragma once

#include <cstdint>

namespace tessaryxml {

// One cell of a TS_List; the payload is not owned.
class TS_ListItem {
public:
  explicit TS_ListItem(void* payload) : payload_(payload) {}
  TS_ListItem(const TS_ListItem&) = delete;
  TS_ListItem& operator=(const TS_ListItem&) = delete;
  virtual ~TS_ListItem() = default;
  virtual bool samePayload(const TS_ListItem& other) const { return payload_ == other.payload_; }

  void* payload() const { return payload_; }
  TS_ListItem* next() const { return next_; }
  TS_ListItem* previous() const { return previous_; }

private:
  friend class TS_List;
  void* payload_;
  TS_ListItem* next_ = nullptr;
  TS_ListItem* previous_ = nullptr;
};

// Doubly linked list that owns its items but not their payloads. New items go first.
class TS_List {
public:
  TS_List() = default;
  TS_List(const TS_List&) = delete;
  TS_List& operator=(const TS_List&) = delete;
  virtual ~TS_List() { clear(); }

  void pushFront(void* payload);
  // Unlinks and frees the first item holding that payload; the payload is not freed.
  void removePayload(void* payload);
  void clear();

  int32_t getSize() const { return count_; }
  TS_ListItem* head() const { return head_; }
  TS_ListItem* tail() const { return tail_; }

private:
  int32_t count_ = 0;
  TS_ListItem* head_ = nullptr;
  TS_ListItem* tail_ = nullptr;
};

} // namespace tessaryxml
