/*
 * Converts texts between two code pages chosen by name and appends the result to the caller's
 * buffer. convert tries the direct routes first: a plain copy for equal code pages, an encode
 * table for the target, a decode table for the source; what is left goes to the multi-language
 * object. toUnicode and fromUnicode are the halves with UTF-16LE on one side, and encodeByTable
 * uses the first for sources it cannot read directly. Each conversion runs inside
 * appendedOrNothing, so a failure midway leaves no partial output.
 */
#include "tessaryxml/charset/charset_convert.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/charset/converter.h"
#include "platform/charset/utf.h"
#include "tessaryxml/charset/charset_help.h"
#include "tessaryxml/charset/charset_names.h"
#include "tessaryxml/charset/charset_tables.h"

namespace tessaryxml {
namespace {

using charset::kUtf16LE;
using charset::kUtf8;
constexpr uint32_t kBig5 = 950;
constexpr uint32_t kMacArabic = 10004;

bool isTableDecoded(uint32_t codePage) {
  for (uint32_t page : kTableDecodedPages)
    if (page == codePage) return true;
  return false;
}

// Steps past a UTF-8 byte-order mark at the start of the text, if there is one.
void skipUtf8Mark(const uint8_t*& bytes, uint32_t& count) {
  // Both arguments are references, so the caller's own pointer and count move; a text of the mark
  // alone ends with count 0.
  if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes += 3;
    count -= 3;
  }
}

// Runs a conversion that appends to out; when it fails, out is as it was before.
template <class Run> bool appendedOrNothing(DataBuffer& out, Run run) {
  // Only the length is put back, so run must leave the bytes before start as they are. afterBig5,
  // which swaps the whole buffer, keeps to this by copying that prefix first.
  const uint32_t start = out.getSize();
  if (run()) return true;
  if (out.getSize() > start) out.setLength(start);
  return false;
}

void noMultiLanguage(LogBase* log) {
  if (log) log->logError("CharsetConvert: no multi-language object");
}

// The two Big5 bytes of the full-width form of an ASCII character; 0 when it has none.
uint16_t big5FullWidthOf(uint8_t c) {
  // Runs of characters map by offset: "3" gives 0xA2AF + 3 = 0xA2B2.
  if (c >= '0' && c <= '9') return static_cast<uint16_t>(0xA2AF + (c - '0'));
  if (c >= 'A' && c <= 'Z') return static_cast<uint16_t>(0xA2CF + (c - 'A'));
  // The lower-case letters are split because "v" gives 0xA2E9 + 21 = 0xA2FE, the last second byte
  // of that row; "w" goes on at 0xA340.
  if (c >= 'a' && c <= 'v') return static_cast<uint16_t>(0xA2E9 + (c - 'a'));
  if (c >= 'w' && c <= 'z') return static_cast<uint16_t>(0xA340 + (c - 'w'));
  switch (c) {
  case ' ':
    return 0xA140;
  case ',':
    return 0xA141;
  case ';':
    return 0xA146;
  case ':':
    return 0xA147;
  case '?':
    return 0xA148;
  case '!':
    return 0xA149;
  case '(':
    return 0xA15D;
  case ')':
    return 0xA15E;
  case '{':
    return 0xA161;
  case '}':
    return 0xA162;
  case '#':
    return 0xA1AD;
  case '&':
    return 0xA1AE;
  case '*':
    return 0xA1AF;
  case '+':
    return 0xA1CF;
  case '-':
    return 0xA1D0;
  case '<':
    return 0xA1D5;
  case '>':
    return 0xA1D6;
  case '=':
    return 0xA1D7;
  case '~':
    return 0xA1E3;
  case '$':
    return 0xA243;
  case '%':
    return 0xA248;
  case '@':
    return 0xA249;
  default:
    return 0;
  }
}

} // namespace

CharsetConvert::CharsetConvert(LogBase* log) : fromName_("iso-8859-1"), toName_("iso-8859-1") {
  try {
    // A failure here does not fail the construction: without the object, copies, table routes and
    // UTF-8 to UTF-16 still work, and the routes that need it return false.
    multiLang_ = createMultiLanguage(log);
  } catch (const std::exception&) {
    multiLang_.reset();
  }
}

CharsetConvert::~CharsetConvert() = default;

bool CharsetConvert::setToCharset(const char* name, LogBase* log) {
  return setCharset(name, true, log);
}

bool CharsetConvert::setFromCharset(const char* name, LogBase* log) {
  return setCharset(name, false, log);
}

// The trimmed and normalized copy serves only to find the code page; the name is kept as the
// caller wrote it. A name that is blank after trimming selects UTF-8.
bool CharsetConvert::setCharset(const char* name, bool target, LogBase* log) {
  StringBuffer work(name);
  work.trim();
  if (work.isEmpty()) work.setString("utf-8");
  normalizeCharsetName(work);
  const uint32_t codePage = canonicalCodePage(work.getString());
  // Looked up before any member changes, so an unknown name leaves the earlier charset in force.
  if (codePage == 0) {
    if (log) {
      log->logError(target ? "TO Charset not recognized" : "FROM Charset not recognized");
      log->logData("charset", name ? name : "");
    }
    return false;
  }
  (target ? toCodePage_ : fromCodePage_) = codePage;
  (target ? toName_ : fromName_).setString(name ? name : "utf-8");
  return true;
}

// Does nothing, and reports success, unless the target is Big5, the full-width option is on and
// the conversion appended something.
bool CharsetConvert::afterBig5(uint32_t target, DataBuffer& out, uint32_t start) {
  if (target != kBig5 || !fullWidthBig5_ || out.getSize() <= start) return true;
  // Only what this conversion appended is rewritten.
  DataBuffer appended;
  // big5FullWidth rewrites a whole buffer, so the new bytes are copied out first; text that was in
  // out before the call must not be widened.
  if (!appended.appendAll(out.data() + start, out.getSize() - start) || !big5FullWidth(appended))
    return false;
  DataBuffer whole;
  // The sum is taken in 64 bits and tested first, because the calls after it take it as a 32-bit
  // size.
  if (uint64_t{start} + appended.getSize() > UINT32_MAX ||
      !whole.ensureCapacity(start + appended.getSize()) || !whole.appendAll(out.data(), start) ||
      !whole.appendAll(appended.data(), appended.getSize()))
    return false;
  // out is replaced only after every copy has succeeded.
  out.takeFrom(whole);
  return true;
}

bool CharsetConvert::viaMultiLanguage(DataBuffer& out, LogBase* log,
                                      const std::function<bool(MultiLang&)>& run) {
  if (!multiLang_) {
    noMultiLanguage(log);
    return false;
  }
  // Noted before the run, so that afterBig5 can tell new bytes from those already there.
  const uint32_t start = out.getSize();
  return run(*multiLang_) && afterBig5(toCodePage_, out, start);
}

bool CharsetConvert::convert(const uint8_t* bytes, uint32_t count, DataBuffer& out, LogBase* log) {
  return appendedOrNothing(out, [&] { return convertAppending(bytes, count, out, log); });
}

bool CharsetConvert::convertAppending(const uint8_t* bytes, uint32_t count, DataBuffer& out,
                                      LogBase* log) {
  if (count == 0 || !bytes) return true;
  // Equal code pages are copied byte for byte: nothing is validated, and a byte-order mark is
  // kept.
  if (fromCodePage_ == toCodePage_) return out.appendAll(bytes, count);
  bool whole = false;
  // The return value says whether the table route took the job, and whole how it ended. A failed
  // encoding therefore ends the conversion here, while a declined one goes on to the next route.
  if (encodeByTable(false, bytes, count, out, whole)) return whole;
  if (toCodePage_ == kUtf8 && isTableDecoded(fromCodePage_))
    return CharsetHelp::singleByteToUtf8(fromCodePage_, bytes, count, out);
  uint32_t source = fromCodePage_;
  // Declared outside the block because bytes points into it until the final conversion is done.
  DataBuffer macArabic;
  if (source == kMacArabic) {
    if (!CharsetHelp::macArabicToUtf16(bytes, count, macArabic)) return false;
    if (toCodePage_ == kUtf16LE) return out.appendAll(macArabic.data(), macArabic.getSize());
    bytes = macArabic.data();
    count = macArabic.getSize();
    source = kUtf16LE;
  }
  if (source == kUtf8) {
    skipUtf8Mark(bytes, count);
    if (count == 0) return true; // a text of the mark alone converts to nothing
  }
  return viaMultiLanguage(out, log, [&](MultiLang& m) {
    return m.convert(source, toCodePage_, bytes, count, out, log);
  });
}

// Unlike convert, this tries neither the encode and decode tables nor the Mac Arabic step. Without
// the multi-language object, a UTF-8 source can still be converted through UTF-16.
bool CharsetConvert::convertDirect(const uint8_t* bytes, uint32_t count, DataBuffer& out,
                                   LogBase* log) {
  return appendedOrNothing(out, [&] {
    if (count == 0 || !bytes) return true;
    if (fromCodePage_ == toCodePage_) return out.appendAll(bytes, count);
    if (fromCodePage_ == kUtf8) {
      skipUtf8Mark(bytes, count);
      if (count == 0) return true;
      if (!multiLang_) {
        if (toCodePage_ == kUtf16LE) return utf8ToUtf16(bytes, count, out) && out.getSize() > 0;
        std::string units;
        charset::appendUtf8AsUtf16le(reinterpret_cast<const char*>(bytes), count, units);
        std::string converted;
        // An empty result counts as a failure, since the input was not empty, and the size must
        // fit the 32-bit count of appendAll.
        if (units.empty() ||
            !charset::fromUtf16(toCodePage_, units.data(), units.size(), converted) ||
            converted.empty() || converted.size() > UINT32_MAX)
          return false;
        return out.appendAll(converted.data(), static_cast<uint32_t>(converted.size()));
      }
    }
    return viaMultiLanguage(out, log, [&](MultiLang& m) {
      return m.convertAppend(fromCodePage_, toCodePage_, bytes, count, out, log);
    });
  });
}

bool CharsetConvert::toUnicode(const uint8_t* bytes, uint32_t count, DataBuffer& out,
                               LogBase* log) {
  return appendedOrNothing(out, [&] {
    if (count == 0 || !bytes) return true;
    if (fromCodePage_ == kUtf16LE) return out.appendAll(bytes, count);
    if (isTableDecoded(fromCodePage_))
      return CharsetHelp::singleByteToUtf16(fromCodePage_, bytes, count, out);
    if (fromCodePage_ == kUtf8) {
      skipUtf8Mark(bytes, count);
      return utf8ToUtf16(bytes, count, out);
    }
    // viaMultiLanguage is not used here: with Big5 as the target it would run the full-width
    // rewriting over UTF-16 output.
    if (!multiLang_) {
      noMultiLanguage(log);
      return false;
    }
    return multiLang_->toUnicode(fromCodePage_, bytes, count, out, log);
  });
}

bool CharsetConvert::fromUnicode(const uint8_t* bytes, uint32_t count, DataBuffer& out,
                                 LogBase* log) {
  return appendedOrNothing(out, [&] {
    bool whole = false;
    // With true the input is taken as UTF-16LE whatever the source charset is set to.
    if (encodeByTable(true, bytes, count, out, whole)) return whole;
    if (count == 0 || !bytes) return true;
    if (toCodePage_ == kUtf16LE) return out.appendAll(bytes, count);
    return viaMultiLanguage(
        out, log, [&](MultiLang& m) { return m.fromUnicode(toCodePage_, bytes, count, out, log); });
  });
}

// Returns false when the target has no table or the source could not be decoded; whole is then
// left untouched and means nothing.
bool CharsetConvert::encodeByTable(bool inputIsUtf16, const uint8_t* bytes, uint32_t count,
                                   DataBuffer& out, bool& whole) {
  const SingleByteEncodeTable* table = encodeTableFor(toCodePage_);
  if (!table) return false;
  if (inputIsUtf16 || fromCodePage_ == kUtf16LE) {
    whole = encodeByTableInto(*table, bytes, count, out);
    return true;
  }
  if (fromCodePage_ == kUtf8) {
    // Straight from UTF-8, with no UTF-16 copy of the whole text in between.
    skipUtf8Mark(bytes, count);
    whole = encodeUtf8ByTableInto(*table, bytes, count, out);
    return true;
  }
  // A source the tables cannot take is converted by the later steps, which report their own
  // failures; this attempt logs nothing.
  DataBuffer units;
  // Decoding goes to a separate buffer, so a refusal leaves out unchanged for the next route.
  if (!toUnicode(bytes, count, units, nullptr)) return false;
  whole = encodeByTableInto(*table, units.data(), units.getSize(), out);
  return true;
}

bool CharsetConvert::utf8ToUtf16(const uint8_t* bytes, uint32_t count, DataBuffer& out) {
  return appendedOrNothing(out, [&] { return utf8ToUtf16Appending(bytes, count, out); });
}

bool CharsetConvert::utf8ToUtf16Appending(const uint8_t* bytes, uint32_t count, DataBuffer& out) {
  if (count == 0 || !bytes) return true;
  // Blocks through a buffer on the stack; a sequence cut by a block's end is finished first.
  out.ensureCapacity(out.getSize() + static_cast<uint32_t>(std::min<uint64_t>(
                                         charset::maxUtf16BytesForUtf8(count), UINT32_MAX)));
  constexpr uint32_t kBlock = 8192;
  // Sized for a full block plus three bytes, the most continuation bytes that can follow the first
  // byte of a UTF-8 sequence.
  char buffer[charset::maxUtf16BytesForUtf8(kBlock + 3)];
  for (uint32_t done = 0; done < count;) {
    uint32_t n = std::min(kBlock, count - done);
    // With 9000 bytes and a two-byte character at offsets 8191 and 8192, n grows from 8192 to 8193
    // and the next block starts on a whole character. The count is tested first, so no byte past
    // the input is read.
    while (done + n < count && (bytes[done + n] & 0xC0) == 0x80 && n < kBlock + 3)
      ++n;
    const size_t written =
        charset::utf8ToUtf16le(reinterpret_cast<const char*>(bytes + done), n, buffer);
    if (!out.appendAll(buffer, static_cast<uint32_t>(written))) return false;
    done += n;
  }
  return true;
}

// Replaces the single-byte characters of a Big5 text by their two-byte full-width forms: "A" and a
// line feed become A2 CF 0A. A character that has no such form, such as "/", adds nothing to the
// result.
bool CharsetConvert::big5FullWidth(DataBuffer& data) {
  const uint8_t* in = data.data();
  const uint32_t n = data.getSize();
  DataBuffer rewritten;
  // One input byte yields at most two, so twice the size is enough.
  rewritten.ensureCapacity(static_cast<uint32_t>(std::min<uint64_t>(uint64_t{n} * 2, UINT32_MAX)));
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t c = in[i];
    bool taken = true;
    // Both bytes of a pair are copied together and the second is skipped, because it may lie in
    // the ASCII range: in A4 40 the 40 is also "@" and would otherwise be widened by itself.
    if (c & 0x80) {
      // A lead byte without its second byte at the very end is dropped.
      if (i + 1 < n) taken = rewritten.appendAll(in + i, 2);
      ++i;
    } else if (c == '\n' || c == '\r') {
      // Line ends stay single bytes, so the line structure survives.
      taken = rewritten.appendAll(&c, 1);
    } else if (const uint16_t wide = big5FullWidthOf(c)) {
      // Big5 stores the high byte first.
      const uint8_t pair[2] = {static_cast<uint8_t>(wide >> 8), static_cast<uint8_t>(wide)};
      taken = rewritten.appendAll(pair, 2);
    }
    if (!taken) return false;
  }
  // Reached only when every append succeeded; until then data keeps its old content.
  data.takeFrom(rewritten);
  return true;
}

} // namespace tessaryxml
