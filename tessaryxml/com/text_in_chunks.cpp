#include "tessaryxml/com/text_in_chunks.h"

#include <cstdint>

#include "tessaryxml/base/out_buffer.h"
#include "tessaryxml/charset/charset_tables.h"
#include "tessaryxml/com/written_text.h"
#include "tessaryxml/xml/tree_node.h"

namespace tessaryxml {
namespace {

struct WriteFailed {};

// Where a chunk ends short of the buffer's end: before a character whose bytes are not all
// there yet. The encoder reads an ill-formed sequence no further than its first byte that is
// not a continuation byte, so a chunk that ends before a lead byte encodes as the whole text
// would.
size_t completeCharacters(const uint8_t* bytes, size_t size) {
  for (size_t back = 1; back <= 4 && back <= size; ++back) {
    const uint8_t b = bytes[size - back];
    if (b < 0x80) return size;
    if (b >= 0xC0) return size - back;
  }
  // Four continuation bytes end the chunk: no sequence reaches past them.
  return size;
}

class FileSink final : public OutBuffer::Sink {
public:
  FileSink(FileReplacement& file, const SingleByteEncodeTable* table)
      : file_(file), table_(table) {}

  size_t take(char* data, size_t size, bool last) override {
    auto* bytes = reinterpret_cast<uint8_t*>(data);
    size_t taken = size;
    size_t out = size;
    if (table_) {
      if (!last) taken = completeCharacters(bytes, size);
      size_t left = 0;
      out = encodeUtf8ToSingleByte(*table_, bytes, taken, bytes, &left);
      dropped_ += left;
    }
    if (!file_.write(data, out)) throw WriteFailed{};
    return taken;
  }
  size_t dropped() const { return dropped_; }

private:
  FileReplacement& file_;
  const SingleByteEncodeTable* table_;
  size_t dropped_ = 0;
};

// The node's text through buffer, which keeps its capacity, into sink.
void writeInChunks(const TreeNode& node, OutBuffer& buffer, OutBuffer::Sink& sink) {
  struct Attached {
    OutBuffer& buffer;
    ~Attached() {
      buffer.setSink(nullptr);
      buffer.clear();
    }
  } attached{buffer};
  buffer.setSink(&sink);
  node.serialize(buffer);
  buffer.flush();
}

} // namespace

void writeTextInChunks(const TreeNode& node, FileReplacement& file,
                       const SingleByteEncodeTable* table, size_t* dropped, OutBuffer& buffer) {
  if (!file.writing()) return;
  FileSink sink(file, table);
  try {
    writeInChunks(node, buffer, sink);
  } catch (const WriteFailed&) {
    // The file has ended the replace and holds the reason.
  }
  if (dropped) *dropped = sink.dropped();
}

void writeTextInChunks(const TreeNode& node, FileReplacement& file,
                       const SingleByteEncodeTable* table, size_t* dropped) {
  WrittenText chunk(WrittenText::Use::Chunks);
  chunk.buffer().reserve(kChunkBytes);
  writeTextInChunks(node, file, table, dropped, chunk.buffer());
}

} // namespace tessaryxml
