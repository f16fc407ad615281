#pragma once
// The memory a member writes a document's text into before handing it on (GetXml, SaveXml):
// one buffer per thread for each use, kept between calls while it is no larger than that
// use's limit, so that a client that writes documents again and again does not have the
// system map, clear and take back fresh memory for every one. Larger texts get their memory
// back when the member ends.

#include <cstddef>

#include "tessaryxml/base/out_buffer.h"

namespace tessaryxml {

class WrittenText {
public:
  // A whole text is kept up to kKeptBytes; chunks handed on as they fill are kChunkBytes.
  static constexpr size_t kKeptBytes = size_t{64} << 20;
  static constexpr size_t kChunkBytes = size_t{1} << 20;
  enum class Use { Whole, Chunks };

  explicit WrittenText(Use use = Use::Whole);
  ~WrittenText();
  WrittenText(const WrittenText&) = delete;
  WrittenText& operator=(const WrittenText&) = delete;

  // Empty at first.
  OutBuffer& buffer() { return *buffer_; }

private:
  OutBuffer own_;
  OutBuffer* buffer_;
  Use use_;
};

} // namespace tessaryxml
