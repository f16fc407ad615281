/*
 * Turns bytes into Base64 or Q text and back, and wraps or unwraps such text as encoded words
 * inside a longer string. The Base64 writers size their text with base64Length and fill it through
 * encodeInto; they differ in the target and in the line breaks. Both word decoders go through
 * decodeWords, which copies plain text and hands the body of each word to decodeBase64 or decodeQ.
 * No call changes the object: results go to the buffer passed in or to a returned block. An
 * encoded result too long for its length type raises std::bad_alloc.
 */
#include "tessaryxml/base/content_coding.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace tessaryxml {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Cannot be mistaken for a real entry, as those run from 0 to 63.
constexpr unsigned char kSkip = 0xFF;

// 6-bit values by unsigned byte; kSkip for every byte outside the alphabet.
struct Base64Values {
  unsigned char value[256];
  // Runs at compile time for kValues. Every entry starts as kSkip, then the 64 characters of the
  // alphabet get their index, so "A" maps to 0 and "/" to 63.
  constexpr Base64Values() : value() {
    for (unsigned char& v : value)
      v = kSkip;
    for (int i = 0; i < 64; ++i)
      value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
  }
};
constexpr Base64Values kValues;

// Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8. The
// count is widened first, so adding 2 cannot wrap where size_t has 64 bits.
size_t base64Length(uint32_t count) {
  return (size_t(count) + 2) / 3 * 4;
}

// Writes the Base64 text of count bytes to out (which has room) and answers its length.
size_t encodeInto(const unsigned char* in, uint32_t count, char* out) {
  char* o = out;
  uint32_t i = 0;
  for (; i + 3 <= count; i += 3) {
    // Three bytes form one 24-bit number that is cut into four 6-bit indexes, high bits first: 1,
    // 2, 3 make 0x010203, the indexes 0, 16, 8, 3 and the text "AQID".
    const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = kAlphabet[(v >> 6) & 63];
    o[3] = kAlphabet[v & 63];
    o += 4;
  }
  if (count - i == 1) {
    // A single last byte needs two characters, and "==" completes the group: 0xFF gives the
    // indexes 63 and 48, so "/w==".
    const uint32_t v = uint32_t(in[i]) << 16;
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = '=';
    *o++ = '=';
  } else if (count - i == 2) {
    // Two last bytes need three characters; the third carries the remaining 4 bits followed by two
    // zero bits.
    const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8);
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = '=';
  }
  return static_cast<size_t>(o - out);
}

// Printable ASCII without the blank, "=", "?" and "_", which have a meaning of their own in Q
// text.
bool isQLiteral(unsigned char c) {
  return (c >= 0x21 && c <= 0x3C) || c == 0x3E || (c >= 0x40 && c <= 0x5E) ||
         (c >= 0x60 && c <= 0x7E);
}

// Lower-case digits are refused, so decodeQ does not take "=e9" as an escape and leaves it as it
// stands.
int upperHexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A charset name of an encoded word: printable ASCII without blanks and without "?".
bool isTokenChar(unsigned char c) {
  return c > 0x20 && c < 0x7F && c != '?';
}

// Finds the first a directly followed by b before end, or answers null. The search leaves out the
// last byte, so p[1] can be read after every hit; an a without its b resumes one byte later.
const char* findPair(const char* from, const char* end, char a, char b) {
  for (const char* p = from; p + 1 < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, a, static_cast<size_t>(end - p - 1)));
    if (!p) return nullptr;
    if (p[1] == b) return p;
  }
  return nullptr;
}

} // namespace

void ContentCoding::encodeBase64(const void* bytes, uint32_t count, StringBuffer& out) const {
  if (count == 0 || !bytes) return;
  const size_t textLength = base64Length(count);
  const size_t groupsPerLine = static_cast<size_t>(lineLength_) / 4;
  const size_t fullGroups = count / 3;
  // The text, two bytes for each full line and the closing CR LF. For 54 bytes that is 72 + 2 *
  // (18 / 18) + 2 = 76: the full line gets its own CR LF and the final one follows it.
  const size_t total = textLength + 2 * (fullGroups / groupsPerLine) + 2;
  // The StringBuffer calls below take int32_t sizes, so a larger total has to stop here, before
  // the casts.
  if (total >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw std::bad_alloc();
  out.ensureCapacity(static_cast<int32_t>(total));
  std::string text(textLength, '\0');
  encodeInto(static_cast<const unsigned char*>(bytes), count, text.data());
  // Every run of 18 full groups (72 characters) is followed by CR LF; the padded last group
  // never counts toward a line, and the text always ends with CR LF.
  const size_t fullText = fullGroups * 4;
  size_t at = 0;
  while (at < fullText) {
    const size_t run = std::min(fullText - at, groupsPerLine * 4);
    out.appendBytes(text.data() + at, static_cast<int32_t>(run));
    at += run;
    if (run == groupsPerLine * 4) out.appendBytes("\r\n", 2);
  }
  // What the loop leaves over: the padded last group, or nothing when count is a multiple of 3.
  out.appendBytes(text.data() + at, static_cast<int32_t>(textLength - at));
  out.appendBytes("\r\n", 2);
}

// One unbroken line without a final CR LF, as encodeBWord needs it between its delimiters.
void ContentCoding::encodeBase64Line(const void* bytes, uint32_t count, StringBuffer& out) const {
  if (count == 0 || !bytes) return;
  const size_t textLength = base64Length(count);
  if (textLength >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw std::bad_alloc();
  out.ensureCapacity(static_cast<int32_t>(textLength));
  std::string text(textLength, '\0');
  encodeInto(static_cast<const unsigned char*>(bytes), count, text.data());
  out.appendBytes(text.data(), static_cast<int32_t>(textLength));
}

// A null result means that the input was null or empty; a failed allocation throws instead.
CharBlock ContentCoding::encodeBase64Block(const void* bytes, uint32_t count,
                                           uint32_t* outLength) const {
  if (outLength) *outLength = 0;
  if (count == 0 || !bytes) return nullptr;
  const size_t textLength = base64Length(count);
  if (textLength >= std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  CharBlock block(static_cast<char*>(std::malloc(textLength + 1)));
  if (!block) throw std::bad_alloc();
  encodeInto(static_cast<const unsigned char*>(bytes), count, block.get());
  block[textLength] = 0;
  if (outLength) *outLength = static_cast<uint32_t>(textLength);
  return block;
}

ByteBlock ContentCoding::decodeBase64(const char* text, uint32_t count, uint32_t* outCount) const {
  if (outCount) *outCount = 0;
  if (count == 0 || !text) return nullptr;
  // Four characters give at most three bytes, and skipped characters only make the result shorter,
  // so this size is enough for every input.
  ByteBlock block(static_cast<unsigned char*>(std::malloc(size_t(count) * 3 / 4 + 4)));
  if (!block) throw std::bad_alloc();
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  unsigned char* out = block.get();
  uint32_t group = 0;
  // Counts the 6-bit values held in group. Two left at the end are 12 bits and give one byte: "/w"
  // is 63 * 64 + 48 = 4080, and 4080 >> 4 is 255. Three are 18 bits and give two bytes. A single
  // one is too short for a byte and is dropped.
  int filled = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char c = in[i];
    // Padding or NUL ends the data, even when more text follows.
    if (c == 0 || c == '=') break;
    const unsigned char v = kValues.value[c];
    if (v == kSkip) continue; // line ends, blanks and every other stray character
    group = (group << 6) | v;
    if (++filled == 4) {
      *out++ = static_cast<unsigned char>(group >> 16);
      *out++ = static_cast<unsigned char>(group >> 8);
      *out++ = static_cast<unsigned char>(group);
      group = 0;
      filled = 0;
    }
  }
  // An incomplete last group gives the bytes it completes.
  if (filled == 2) {
    *out++ = static_cast<unsigned char>(group >> 4);
  } else if (filled == 3) {
    *out++ = static_cast<unsigned char>(group >> 10);
    *out++ = static_cast<unsigned char>(group >> 2);
  }
  // Text without anything to decode gives a block that is not null and a count of 0.
  if (outCount) *outCount = static_cast<uint32_t>(out - block.get());
  return block;
}

// Literals stay, a blank becomes "_" and every other byte becomes "=" with two hex digits: "a b?"
// gives "a_b=3F".
CharBlock ContentCoding::encodeQ(const void* bytes, uint32_t count, uint32_t* outLength) const {
  if (outLength) *outLength = 0;
  if (count == 0 || !bytes) return nullptr;
  static const char kHex[] = "0123456789ABCDEF";
  // At worst every byte turns into three characters, and the length is reported in 32 bits.
  if (size_t(count) * 3 >= std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  CharBlock block(static_cast<char*>(std::malloc(size_t(count) * 3 + 1)));
  if (!block) throw std::bad_alloc();
  const auto* in = static_cast<const unsigned char*>(bytes);
  char* o = block.get();
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char c = in[i];
    if (isQLiteral(c) && c != '?' && c != '_' && c != '=') {
      *o++ = static_cast<char>(c);
    } else if (c == ' ') {
      *o++ = '_';
    } else {
      *o++ = '=';
      *o++ = kHex[c >> 4];
      *o++ = kHex[c & 15];
    }
  }
  *o = 0;
  if (outLength) *outLength = static_cast<uint32_t>(o - block.get());
  return block;
}

ByteBlock ContentCoding::decodeQ(const char* text, int32_t count, uint32_t* outCount) const {
  if (outCount) *outCount = 0;
  if (!text) return nullptr;
  const size_t n = count > 0 ? size_t(count) : std::strlen(text);
  if (n == 0) return nullptr;
  // Decoding never lengthens the text, since an escape shrinks from three characters to one, so n
  // bytes and the NUL are enough.
  ByteBlock block(static_cast<unsigned char*>(std::malloc(n + 1)));
  if (!block) throw std::bad_alloc();
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  unsigned char* o = block.get();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = in[i];
    if (c == '=') {
      // Both digits must lie inside the text. In "=41" i + 2 is 2 and n is 3, which gives the byte
      // 0x41; "=4" is too short and stays as it is. An escape may produce any byte value,
      // including those that are dropped when they stand unescaped.
      const int hi = i + 2 < n ? upperHexValue(in[i + 1]) : -1;
      const int lo = hi >= 0 ? upperHexValue(in[i + 2]) : -1;
      if (lo >= 0) {
        *o++ = static_cast<unsigned char>(hi * 16 + lo);
        i += 2;
      } else {
        *o++ = '=';
      }
    } else if (c == '_') {
      *o++ = ' ';
    } else if ((isQLiteral(c) && c != '?') || c >= 0xA0) {
      *o++ = c;
    }
    // Everything else (controls, blank, "?", 0x7F, 0x80-0x9F) is dropped.
  }
  *o = 0;
  if (outCount) *outCount = static_cast<uint32_t>(o - block.get());
  return block;
}

void ContentCoding::encodeBWord(const void* bytes, uint32_t count, const char* charset,
                                StringBuffer& out) const {
  // With nothing to encode or no charset, not even an empty word is written.
  if (count == 0 || !bytes || !charset) return;
  out.append("=?");
  out.append(charset);
  out.append("?B?");
  encodeBase64Line(bytes, count, out);
  out.append("?=");
}

void ContentCoding::encodeQWord(const void* bytes, uint32_t count, const char* charset,
                                StringBuffer& out) const {
  if (count == 0 || !bytes || !charset) return;
  uint32_t n = 0;
  // Encoded before the first append, so a result that is too long leaves out unchanged.
  CharBlock q = encodeQ(bytes, count, &n);
  if (n >= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) throw std::bad_alloc();
  out.append("=?");
  out.append(charset);
  out.append("?Q?");
  out.appendBytes(q.get(), static_cast<int32_t>(n));
  out.append("?=");
}

void ContentCoding::decodeBWords(const StringBuffer& text, DataBuffer& out) const {
  decodeWords(text, out, 'B');
}

void ContentCoding::decodeQWords(const StringBuffer& text, DataBuffer& out) const {
  decodeWords(text, out, 'Q');
}

// One pass over the text. The charset scan stops at its first "?", and a word without a
// closing "?=" ends the scan, so no part of the text is searched twice.
void ContentCoding::decodeWords(const StringBuffer& text, DataBuffer& out, char marker) const {
  const char* const begin = text.getString();
  const char* const end = begin + text.getSize();
  // The encoding letter is matched in either case, so "?q?" counts like "?Q?".
  const char lower = static_cast<char>(marker + ('a' - 'A'));
  // Tests for the three characters between charset and body, such as "?Q?". The length is checked
  // first, so nothing at or past end is read.
  auto isMarker = [&](const char* p) {
    return p + 3 <= end && p[0] == '?' && (p[1] == marker || p[1] == lower) && p[2] == '?';
  };
  const char* pos = begin;
  for (;;) {
    const char* open = findPair(pos, end, '=', '?');
    if (!open) {
      out.append(pos, static_cast<uint32_t>(end - pos));
      return;
    }
    // Text in front of the "=?" is copied as it stands, including blanks between two words.
    out.append(pos, static_cast<uint32_t>(open - pos));
    const char* encoded = nullptr;
    if (isMarker(open + 1)) {
      encoded = open + 4; // an empty charset sharing the "?": "=?Q?"
    } else {
      // The charset, empty as the word encoders write it for an empty or null name: "=??Q?".
      const char* p = open + 2;
      while (p < end && isTokenChar(static_cast<unsigned char>(*p)))
        ++p;
      if (isMarker(p)) encoded = p + 3;
    }
    // A word in the other encoding fails the test as well, so decodeQWords treats the "=?" of a
    // "?B?" word as text.
    if (!encoded) {
      // Not an encoded word: the "=?" is ordinary text.
      out.append(open, 2);
      // Only the "=?" is passed over, so a word that starts right behind it is still found.
      pos = open + 2;
      continue;
    }
    const char* close = findPair(encoded, end, '?', '=');
    if (!close) {
      // No word can be closed from here on: the rest is text.
      out.append(open, static_cast<uint32_t>(end - open));
      return;
    }
    // For "=?x?Q?a_b?=" the body is the 3 characters "a_b", which decode to "a b".
    const auto partLength = static_cast<uint32_t>(close - encoded);
    // An empty body must not reach decodeQ: there a count of 0 means the text's own length, and
    // decoding would run on past the closing "?=".
    if (partLength > 0) {
      uint32_t n = 0;
      ByteBlock decoded = marker == 'B' ? decodeBase64(encoded, partLength, &n)
                                        : decodeQ(encoded, static_cast<int32_t>(partLength), &n);
      out.append(decoded.get(), n);
    }
    pos = close + 2;
  }
}

} // namespace tessaryxml
