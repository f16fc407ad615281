#pragma once
// A node's text written to a file as the writer makes it, a chunk of kChunkBytes at a time, in
// UTF-8 or in a single-byte code page: no copy of the whole text is made, so a large document
// costs no more memory than a small one and no fresh memory on every save.

#include <cstddef>

#include "tessaryxml/base/file_sys.h"
#include "tessaryxml/charset/charset_table_data.h"
#include "tessaryxml/com/written_text.h"

namespace tessaryxml {

class OutBuffer;
class TreeNode;

inline constexpr size_t kChunkBytes = WrittenText::kChunkBytes;

// Writes node's text (with the declaration and prolog when node is a root) to file, encoded
// by table (null: UTF-8 as written), stopping at the first write that fails; file.finish()
// tells whether all of it was written. dropped counts the characters the table cannot hold.
void writeTextInChunks(const TreeNode& node, FileReplacement& file,
                       const SingleByteEncodeTable* table, size_t* dropped);

// The same through buffer, whose capacity is the size of a chunk.
void writeTextInChunks(const TreeNode& node, FileReplacement& file,
                       const SingleByteEncodeTable* table, size_t* dropped, OutBuffer& buffer);

} // namespace tessaryxml
