#pragma once

// ParseEngine: the reader's cursor over its own copy of the text, and parseXmlText, the
// forgiving reader that builds a tree from it. The text ends at its first 0 byte. The copy
// lies in a TreeRegion that the trees read from it keep: contents the reader found are left
// where they stand in it (entities decoded in place), and the nodes live beside it.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tessaryxml/base/log_base.h"
#include "tessaryxml/base/progress_monitor.h"
#include "tessaryxml/base/string_buffer.h"
#include "tessaryxml/xml/tree_node.h"

namespace tessaryxml {

class ParseEngine {
public:
  ParseEngine(const void* bytes, size_t count);
  explicit ParseEngine(const StringBuffer& text);
  // The text of a region made for it (TreeRegion::createForText, adoptText) from its byte
  // start on; the engine holds the region as a copy it made.
  ParseEngine(TreeRegion* region, size_t start);
  ParseEngine(const ParseEngine&) = delete;
  ParseEngine& operator=(const ParseEngine&) = delete;
  virtual ~ParseEngine();

  // All bytes given, 0 bytes included.
  size_t length() const { return length_; }
  size_t position() const { return static_cast<size_t>(pos_ - text_); }
  char current() const { return *pos_; }
  bool atEnd() const { return *pos_ == 0; }

  // The cursor operations; all stop at the end of the text, and the copying ones append the
  // bytes passed over to out.
  void skipTo(char byte);
  // True at the target or the end, false at the stop byte (the position stays on it).
  bool skipToBefore(char target, char stop);
  void copyUntil(char byte, StringBuffer& out);
  void copyUntilAny(const char* set, StringBuffer& out);
  void copyUntilAny7(const char* set, StringBuffer& out);
  void copyUntilAny5(const char* set, StringBuffer& out);
  void copyUntilAny2(const char* set, StringBuffer& out);
  // Copies while depth is not 0: close lowers it, open raises it; true when it reached 0.
  bool copyBalanced(char open, char close, int depth, StringBuffer& out);
  // Copies through the text (found without regard to case); false without moving when absent.
  bool copyThrough(const char* text, StringBuffer& out);
  // Moves past the text (case-sensitive); false without moving when absent.
  bool skipPast(const char* text);
  void skipBlanks();

  // The reader's work beyond its one pass: the bytes its searches for the end of a comment,
  // instruction, CDATA section, DOCTYPE or declaration passed over, and the prolog bytes it
  // handed to a root. Each search stops once its end is known to be missing, so this stays
  // within a few times the text's length on any input.
  size_t extraWork() const { return extraWork_; }

private:
  friend class XmlReader;
  void copyUntilSet(const char* set, size_t setLength, StringBuffer& out);
  // Counts a search from `from` that stopped at `to`, or read to the end when `to` is null.
  void countSearch(const char* from, const char* to) {
    extraWork_ += static_cast<size_t>((to ? to : from + std::strlen(from)) - from);
  }

  TreeRegion* region_;
  char* text_;
  char* pos_;
  size_t length_;
  size_t extraWork_ = 0;
};

// Reads the engine's text into a tree. Always true when out is given (false only for a null
// out); *out is the document's root, null when the text holds no element, and the caller
// owns that tree. Problems go to the optional log; progress to the optional monitor.
bool parseXmlText(ParseEngine& engine, LogBase* log, ProgressMonitor* progress, TreeNode** out);

} // namespace tessaryxml
