#pragma once
// The memory a member writes a document's text into before handing it on (GetXml, SaveXml):
// one buffer per thread, kept between calls while it is no larger than kKeptBytes, so that a
// client that writes documents again and again does not have the system map, clear and take
// back fresh memory for every one. Larger texts get their memory back when the member ends.

#include <cstddef>

#include "tessaryxml/base/out_buffer.h"

namespace tessaryxml {

class WrittenText {
public:
  static constexpr size_t kKeptBytes = size_t{64} << 20;

  WrittenText();
  ~WrittenText();
  WrittenText(const WrittenText&) = delete;
  WrittenText& operator=(const WrittenText&) = delete;

  // Empty at first.
  OutBuffer& buffer() { return *buffer_; }

private:
  OutBuffer own_;
  OutBuffer* buffer_;
};

} // namespace tessaryxml
