/*
 * Converts text between single-byte code pages and Unicode by table look-up. Two functions find
 * the table for a code page number, or answer null; the decoders and the encoder work on table
 * data passed in, write to the caller's buffer without checking its size, and answer the bytes
 * written. The UTF-16 conversions drop what has no counterpart.
 */
#include "tessaryxml/xml/charset_tables.h"

#include <algorithm>
#include <cstring>

namespace tessaryxml {

const SingleByteDecodeTable* decodeTableFor(uint32_t codePage) {
  for (const SingleByteDecodeTable& table : kDecodeTables)
    if (table.codePage == codePage) return &table;
  return nullptr;
}

const SingleByteEncodeTable* encodeTableFor(uint32_t codePage) {
  for (const SingleByteEncodeTable& table : kEncodeTables)
    if (table.codePage == codePage) return &table;
  return nullptr;
}

// out needs room for three bytes per input byte, as a shorter cell is still copied with all three.
size_t decodeSingleByteToUtf8(const SingleByteDecodeTable& table, const uint8_t* in, size_t n,
                              uint8_t* out) {
  uint8_t* const start = out;
  for (size_t i = 0; i < n; ++i) {
    // Runs of ASCII, the common case, go eight bytes at a time.
    while (n - i >= 8) {
      uint64_t word;
      std::memcpy(&word, in + i, 8);
      if (word & 0x8080808080808080ull) break;
      std::memcpy(out, &word, 8);
      out += 8;
      i += 8;
    }
    // The fast loop may have used up the input: with eight ASCII bytes i is now 8, and in[8] must
    // not be read.
    if (i == n) break;
    const uint8_t byte = in[i];
    if (byte < 0x80) {
      *out++ = byte;
    } else {
      // Every cell is four bytes; copying all three payload bytes keeps the loop branch-free.
      const Utf8Cell& cell = table.utf8[byte - 0x80];
      std::memcpy(out, cell.bytes, 3);
      out += cell.length;
    }
  }
  return static_cast<size_t>(out - start);
}

size_t decodeSingleByteToUtf16(const char16_t* upperHalf, const uint8_t* in, size_t n,
                               uint8_t* out) {
  uint8_t* const start = out;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t byte = in[i];
    const char16_t unit = byte < 0x80 ? byte : upperHalf[byte - 0x80];
    // Byte 0 itself is kept, as U+0000.
    if (byte >= 0x80 && unit == 0) continue; // a byte that stands for no character
    out[0] = static_cast<uint8_t>(unit & 0xFF);
    out[1] = static_cast<uint8_t>(unit >> 8);
    out += 2;
  }
  return static_cast<size_t>(out - start);
}

// The binary search needs byUnit in ascending order of unit. notFound tells a missing unit from
// U+0000, whose byte is also 0.
uint8_t QuickConvert::unicodeToByte(char16_t unit, const SingleByteEncodeTable& table,
                                    bool& notFound) {
  notFound = false;
  if (unit < 0x80) return static_cast<uint8_t>(unit);
  const ByteForUnit* const end = table.byUnit + table.byUnitCount;
  const ByteForUnit* it = std::lower_bound(
      table.byUnit, end, unit, [](const ByteForUnit& entry, char16_t u) { return entry.unit < u; });
  if (it == end || it->unit != unit) {
    notFound = true;
    return 0;
  }
  return it->byte;
}

size_t encodeUtf16ToSingleByte(const SingleByteEncodeTable& table, const uint8_t* utf16, size_t n,
                               uint8_t* out) {
  uint8_t* const start = out;
  // An odd last byte is ignored. The bytes AC 20 make the unit 0x20AC; surrogate halves are looked
  // up singly.
  for (size_t i = 0; i + 1 < n; i += 2) {
    const char16_t unit = static_cast<char16_t>(utf16[i] | (utf16[i + 1] << 8));
    bool notFound;
    const uint8_t byte = QuickConvert::unicodeToByte(unit, table, notFound);
    if (!notFound) *out++ = byte;
  }
  return static_cast<size_t>(out - start);
}

} // namespace tessaryxml
