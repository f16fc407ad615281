#pragma once

// The reader's entries: bytes, buffers and files brought to UTF-8 (by byte-order mark, by how
// the first characters fall into bytes, or by the declared encoding; document_encoding.h) and
// read into a tree by parseXmlText. Each answers as parseXmlText, or false with a null tree when
// reading or converting the input fails. The caller owns the returned tree.

#include <cstddef>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/log_base.h"
#include "tessaryxml/base/progress_monitor.h"
#include "tessaryxml/base/string_buffer.h"
#include "tessaryxml/xml/parse_engine.h"
#include "tessaryxml/xml/tree_node.h"

namespace tessaryxml {

// Replaces the data by its UTF-8 form; false for no data or a conversion that fails.
bool convertToUtf8(DataBuffer& data, LogBase* log);

bool parseDataBuffer(const DataBuffer& data, ProgressMonitor* progress, LogBase* log,
                     TreeNode** out);
bool parseUtf8Data(const DataBuffer& data, ProgressMonitor* progress, LogBase* log, TreeNode** out);
bool parseStringBuffer(const StringBuffer& text, LogBase* log, ProgressMonitor* progress,
                       TreeNode** out);
bool parseBytes(const void* bytes, size_t count, ProgressMonitor* progress, TreeNode** out);
// UTF-16LE text (count bytes; an odd last byte is ignored), converted as it is read in: the
// reader's copy of the text is its UTF-8 form, made to measure.
bool parseUtf16leText(const char* units, size_t count, ProgressMonitor* progress, LogBase* log,
                      TreeNode** out);
// A file by its ANSI (UTF-8) name, and by its wide name with the ANSI name as fallback. A
// declared "utf-16", "ucs-2" or "unicode" becomes "utf-8": the tree holds UTF-8.
bool parseXmlFile(const char* fileName, LogBase* log, ProgressMonitor* progress, TreeNode** out);
bool parseXmlFileWide(const char16_t* fileName, LogBase* log, ProgressMonitor* progress,
                      TreeNode** out);

} // namespace tessaryxml
