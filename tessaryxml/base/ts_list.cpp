/*
 * Keeps head, tail and count in step as cells are added and removed; a cell with no neighbour on
 * one side changes head_ or tail_ instead.
 */
#include "tessaryxml/base/ts_list.h"

namespace tessaryxml {

void TS_List::pushFront(void* payload) {
  auto* item = new TS_ListItem(payload);
  item->next_ = head_;
  if (head_)
    head_->previous_ = item;
  else
    tail_ = item;
  head_ = item;
  ++count_;
}

void TS_List::removePayload(void* payload) {
  for (TS_ListItem* item = head_; item; item = item->next_) {
    // Payloads compare by address; of duplicates, the one pushed last goes first.
    if (item->payload_ != payload) continue;
    (item->previous_ ? item->previous_->next_ : head_) = item->next_;
    (item->next_ ? item->next_->previous_ : tail_) = item->previous_;
    delete item;
    --count_;
    return;
  }
}

void TS_List::clear() {
  while (head_) {
    TS_ListItem* next = head_->next_;
    delete head_;
    head_ = next;
  }
  tail_ = nullptr;
  count_ = 0;
}

} // namespace tessaryxml
