/*
 * Overwrites, in place, the bytes that have no character in a named single-byte code page, so that
 * a later decoder does not meet them. The name selects a 256-entry table of flags, and one pass
 * over the buffer replaces each flagged byte and counts it. Tables exist for "iso-8859-1" to
 * "iso-8859-9" and "windows-1250" to "windows-1258"; with another name the data stays as it is.
 * The tables are built on first use and then shared by later calls, which only read them.
 */
#include "tessaryxml/charset/charset_sanitize.h"

#include <array>
#include <initializer_list>
#include <strings.h>

namespace tessaryxml {
namespace {

// Both ends are inclusive, so a single byte is written with first equal to last.
struct ByteRange {
  uint8_t first;
  uint8_t last;
};

using ByteSet = std::array<bool, 256>;

// The counter is an int because several ranges end at 0xFF: a uint8_t would wrap from 255 to 0 and
// the loop would never end.
ByteSet makeSet(std::initializer_list<ByteRange> ranges) {
  ByteSet set{};
  for (const ByteRange& range : ranges)
    for (int byte = range.first; byte <= range.last; ++byte)
      set[byte] = true;
  return set;
}

// Indexed by the character after "iso-8859-" ('1'..'9').
const ByteSet& isoSet(char which) {
  // Bytes 0x80 to 0x9F are control codes in the ISO 8859 family, and every set here flags them. So
  // 0x93 is replaced under "iso-8859-1" but kept under "windows-1252", where it is a quotation
  // mark.
  static const ByteSet kC1 = makeSet({{0x80, 0x9F}});
  static const ByteSet k3 = makeSet({{0x80, 0x9F},
                                     {0xA5, 0xA5},
                                     {0xAE, 0xAE},
                                     {0xBE, 0xBE},
                                     {0xC3, 0xC3},
                                     {0xD0, 0xD0},
                                     {0xE3, 0xE3},
                                     {0xF0, 0xF0}});
  // The gaps between these ranges are the assigned characters: 0xAC, 0xBB and 0xBF, for instance,
  // are Arabic punctuation and must stay out of the set.
  static const ByteSet k6 = makeSet({{0x80, 0x9F},
                                     {0xA1, 0xA3},
                                     {0xA5, 0xAB},
                                     {0xAE, 0xBA},
                                     {0xBC, 0xBE},
                                     {0xC0, 0xC0},
                                     {0xDB, 0xDF},
                                     {0xF3, 0xFF}});
  static const ByteSet k7 =
      makeSet({{0x80, 0x9F}, {0xA4, 0xA5}, {0xAA, 0xAA}, {0xAE, 0xAE}, {0xD2, 0xD2}, {0xFF, 0xFF}});
  static const ByteSet k8 = makeSet({{0x80, 0x9F}, {0xBF, 0xDE}, {0xFB, 0xFF}});
  switch (which) {
  case '3':
    return k3;
  case '6':
    return k6;
  case '7':
    return k7;
  case '8':
    return k8;
  // Reached for parts 1, 2, 4, 5 and 9, which flag only the control range; setForName lets no
  // other character through.
  default:
    return kC1;
  }
}

// Indexed by the last digit of "windows-125N".
const ByteSet& windowsSet(char which) {
  static const ByteSet k1250 =
      makeSet({{0x81, 0x81}, {0x83, 0x83}, {0x88, 0x88}, {0x90, 0x90}, {0x98, 0x98}});
  static const ByteSet k1251 = makeSet({{0x98, 0x98}});
  // 0x8E is Z with caron and decodes as such; 0x8F is the undefined byte.
  static const ByteSet k1252 = makeSet({{0x81, 0x81}, {0x8D, 0x8D}, {0x8F, 0x90}, {0x9D, 0x9D}});
  static const ByteSet k1253 = makeSet({{0x81, 0x81},
                                        {0x88, 0x88},
                                        {0x8A, 0x8A},
                                        {0x8C, 0x90},
                                        {0x98, 0x98},
                                        {0x9A, 0x9A},
                                        {0x9C, 0x9F},
                                        {0xAA, 0xAA},
                                        {0xD2, 0xD2},
                                        {0xFF, 0xFF}});
  // 0x9F is Y with diaeresis and decodes as such; 0x9E is the undefined byte.
  static const ByteSet k1254 = makeSet({{0x81, 0x81}, {0x8D, 0x90}, {0x9D, 0x9E}});
  static const ByteSet k1255 = makeSet({{0x81, 0x81},
                                        {0x8A, 0x8A},
                                        {0x8C, 0x90},
                                        {0x9A, 0x9A},
                                        {0x9C, 0x9F},
                                        {0xCA, 0xCA},
                                        {0xD9, 0xDE},
                                        {0xFB, 0xFC},
                                        {0xFF, 0xFF}});
  // Windows-1256 assigns a character to all 256 bytes, so its set is empty: the buffer is scanned
  // and nothing changes.
  static const ByteSet k1256{};
  static const ByteSet k1257 = makeSet({{0x81, 0x81},
                                        {0x83, 0x83},
                                        {0x88, 0x88},
                                        {0x8A, 0x8A},
                                        {0x8C, 0x8C},
                                        {0x90, 0x90},
                                        {0x98, 0x98},
                                        {0x9A, 0x9A},
                                        {0x9C, 0x9C},
                                        {0x9F, 0x9F},
                                        {0xA1, 0xA1},
                                        {0xA5, 0xA5}});
  static const ByteSet k1258 =
      makeSet({{0x81, 0x81}, {0x8A, 0x8A}, {0x8D, 0x90}, {0x9A, 0x9A}, {0x9D, 0x9E}});
  switch (which) {
  case '0':
    return k1250;
  case '1':
    return k1251;
  case '2':
    return k1252;
  case '3':
    return k1253;
  case '4':
    return k1254;
  case '5':
    return k1255;
  case '6':
    return k1256;
  case '7':
    return k1257;
  // Stands for '8' alone, since setForName admits only '0' to '8'. A new digit needs its own case
  // and a wider check there.
  default:
    return k1258;
  }
}

// The set for a name, or null when the name is no code page with a set.
const ByteSet* setForName(const char* name) {
  // The returned pointer refers to a function-local static, so it stays valid after the call and
  // must not be freed.
  if (!name) return nullptr;
  // Requires exactly one character after the prefix. Without the test on name[10], "iso-8859-15"
  // would be taken for "iso-8859-1". Case is ignored, but the hyphens must be there: "iso_8859-1"
  // finds no set.
  if (strncasecmp(name, "iso-8859-", 9) == 0 && name[9] != '\0' && name[10] == '\0')
    return name[9] >= '1' && name[9] <= '9' ? &isoSet(name[9]) : nullptr;
  if (strncasecmp(name, "windows-125", 11) == 0 && name[11] != '\0' && name[12] == '\0')
    return name[11] >= '0' && name[11] <= '8' ? &windowsSet(name[11]) : nullptr;
  return nullptr;
}

} // namespace

// The length never changes, so offsets into the buffer stay valid. With "windows-1252" and '?' as
// replacement, the bytes 41 81 42 become 41 3F 42 and the result is 1. A result of 0 means either
// that no byte was flagged or that the name has no set. The replacement is not itself checked
// against the set.
size_t sanitizeBytesForCodePage(uint8_t* data, size_t n, const char* charsetName,
                                uint8_t replacement) {
  const ByteSet* set = setForName(charsetName);
  if (!set) return 0;
  size_t replaced = 0;
  for (size_t i = 0; i < n; ++i) {
    // The data must be unsigned here: a byte from 0x80 up, read as a signed char, would be a
    // negative index.
    if ((*set)[data[i]]) {
      data[i] = replacement;
      ++replaced;
    }
  }
  return replaced;
}

} // namespace tessaryxml
