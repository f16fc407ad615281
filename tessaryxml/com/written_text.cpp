#include "tessaryxml/com/written_text.h"

namespace tessaryxml {
namespace {

struct ThreadText {
  OutBuffer buffer;
  bool inUse = false;
};
thread_local ThreadText tText;

} // namespace

WrittenText::WrittenText() {
  // A member that writes while another write of its thread is open (none does today) gets
  // memory of its own.
  if (tText.inUse) {
    buffer_ = &own_;
    return;
  }
  tText.inUse = true;
  buffer_ = &tText.buffer;
  buffer_->clear();
}

WrittenText::~WrittenText() {
  if (buffer_ != &tText.buffer) return;
  if (buffer_->capacity() > kKeptBytes) buffer_->freeMemory();
  buffer_->clear();
  tText.inUse = false;
}

} // namespace tessaryxml
