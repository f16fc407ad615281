#include "tessaryxml/com/written_text.h"

namespace tessaryxml {
namespace {

struct ThreadText {
  OutBuffer buffer;
  bool inUse = false;
};
thread_local ThreadText tText[2];

ThreadText& threadText(WrittenText::Use use) {
  return tText[use == WrittenText::Use::Whole ? 0 : 1];
}

} // namespace

WrittenText::WrittenText(Use use) : use_(use) {
  ThreadText& kept = threadText(use);
  // A member that writes while another write of its thread is open (none does today) gets
  // memory of its own.
  if (kept.inUse) {
    buffer_ = &own_;
    return;
  }
  kept.inUse = true;
  buffer_ = &kept.buffer;
  buffer_->clear();
}

WrittenText::~WrittenText() {
  ThreadText& kept = threadText(use_);
  if (buffer_ != &kept.buffer) return;
  if (buffer_->capacity() > (use_ == Use::Whole ? kKeptBytes : kChunkBytes)) buffer_->freeMemory();
  buffer_->clear();
  kept.inUse = false;
}

} // namespace tessaryxml
