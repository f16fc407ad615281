#include "tessaryxml/charset/charset_tables.h"

#include "platform/charset/utf.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the ASCII fast path reads UTF-16LE units as little-endian words");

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
    if (byte >= 0x80 && unit == 0) continue; // a byte that stands for no character
    out[0] = static_cast<uint8_t>(unit & 0xFF);
    out[1] = static_cast<uint8_t>(unit >> 8);
    out += 2;
  }
  return static_cast<size_t>(out - start);
}

namespace {

// The byte for a unit from 0x80 up, from the inverted table in two steps; -1 when none.
inline int upperByteFor(char16_t unit, const SingleByteEncodeTable& table) {
  const uint8_t byte = table.pages[table.pageOf[unit >> 8]][unit & 0xFF];
  return byte ? byte : -1;
}

} // namespace

uint8_t QuickConvert::unicodeToByte(char16_t unit, const SingleByteEncodeTable& table,
                                    bool& notFound) {
  notFound = false;
  if (unit < 0x80) return static_cast<uint8_t>(unit);
  const int byte = upperByteFor(unit, table);
  notFound = byte < 0;
  return notFound ? 0 : static_cast<uint8_t>(byte);
}

size_t encodeUtf16ToSingleByte(const SingleByteEncodeTable& table, const uint8_t* utf16, size_t n,
                               uint8_t* out) {
  uint8_t* const start = out;
  for (size_t i = 0; i + 1 < n; i += 2) {
    // Runs of ASCII, the common case, go four units at a time.
    while (n - i >= 8) {
      uint64_t word;
      std::memcpy(&word, utf16 + i, 8);
      if (word & 0xFF80FF80FF80FF80ull) break;
      out[0] = utf16[i];
      out[1] = utf16[i + 2];
      out[2] = utf16[i + 4];
      out[3] = utf16[i + 6];
      out += 4;
      i += 8;
    }
    if (i + 1 >= n) break;
    const char16_t unit = static_cast<char16_t>(utf16[i] | (utf16[i + 1] << 8));
    if (unit < 0x80) {
      *out++ = static_cast<uint8_t>(unit);
    } else if (const int byte = upperByteFor(unit, table); byte >= 0) {
      *out++ = static_cast<uint8_t>(byte);
    }
  }
  return static_cast<size_t>(out - start);
}

size_t encodeUtf8ToSingleByte(const SingleByteEncodeTable& table, const uint8_t* utf8, size_t n,
                              uint8_t* out, size_t* dropped) {
  const uint8_t* p = utf8;
  const uint8_t* const end = utf8 + n;
  uint8_t* const start = out;
  size_t left = 0;
  // Every byte is read before a byte is written at or before it, so out may be utf8.
  while (p < end) {
    // Runs of ASCII, the common case, go eight bytes at a time.
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      std::memcpy(out, &word, 8);
      out += 8;
      p += 8;
    }
    if (p == end) break;
    if (*p < 0x80) {
      *out++ = *p++;
      continue;
    }
    uint32_t cp;
    p += charset::decodeUtf8Sequence(p, end, cp);
    // Beyond U+FFFF a character is a surrogate pair in UTF-16, and no table holds surrogates.
    const int byte = cp > 0xFFFF ? -1 : upperByteFor(static_cast<char16_t>(cp), table);
    if (byte >= 0)
      *out++ = static_cast<uint8_t>(byte);
    else
      ++left;
  }
  if (dropped) *dropped = left;
  return static_cast<size_t>(out - start);
}

} // namespace tessaryxml
