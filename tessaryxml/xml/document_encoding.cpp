#include "tessaryxml/xml/document_encoding.h"

#include <cstdint>

namespace tessaryxml {
namespace {

bool startsWith(const unsigned char* bytes, size_t n, std::initializer_list<unsigned char> head) {
  if (n < head.size()) return false;
  size_t i = 0;
  for (unsigned char b : head)
    if (bytes[i++] != b) return false;
  return true;
}

// Where the byte of each weight (most significant first) lies in a UCS-4 character.
struct Ucs4Order {
  ByteForm form;
  uint8_t at[4];
};
constexpr Ucs4Order kUcs4Orders[] = {
    {ByteForm::Ucs4BE, {0, 1, 2, 3}},
    {ByteForm::Ucs4LE, {3, 2, 1, 0}},
    {ByteForm::Ucs4Odd2, {1, 0, 3, 2}},
    {ByteForm::Ucs4Odd3, {2, 3, 0, 1}},
};

} // namespace

FirstBytes recogniseByteForm(const unsigned char* bytes, size_t n) {
  // Four-byte marks first: FF FE 00 00 would otherwise read as UTF-16 starting with U+0000,
  // which no document holds.
  if (startsWith(bytes, n, {0x00, 0x00, 0xFE, 0xFF})) return {ByteForm::Ucs4BE, 4};
  if (startsWith(bytes, n, {0xFF, 0xFE, 0x00, 0x00})) return {ByteForm::Ucs4LE, 4};
  if (startsWith(bytes, n, {0x00, 0x00, 0xFF, 0xFE})) return {ByteForm::Ucs4Odd2, 4};
  if (startsWith(bytes, n, {0xFE, 0xFF, 0x00, 0x00})) return {ByteForm::Ucs4Odd3, 4};
  if (startsWith(bytes, n, {0xFF, 0xFE})) return {ByteForm::Utf16LE, 2};
  if (startsWith(bytes, n, {0xFE, 0xFF})) return {ByteForm::Utf16BE, 2};
  if (startsWith(bytes, n, {0xEF, 0xBB, 0xBF})) return {ByteForm::Ascii, 3};
  // Without a mark, the first character is ASCII markup or a blank: its zero bytes say
  // how wide a character is and where its value lies.
  if (n >= 4) {
    for (const Ucs4Order& order : kUcs4Orders) {
      bool fits = bytes[order.at[3]] != 0;
      for (int k = 0; k < 3; ++k)
        fits = fits && bytes[order.at[k]] == 0;
      if (fits) return {order.form, 0};
    }
  }
  if (n >= 2 && bytes[0] != 0 && bytes[1] == 0) return {ByteForm::Utf16LE, 0};
  if (n >= 2 && bytes[0] == 0 && bytes[1] != 0) return {ByteForm::Utf16BE, 0};
  // "<?xm" in EBCDIC; the Japanese pages put their small letters elsewhere.
  if (startsWith(bytes, n, {0x4C, 0x6F, 0xA7, 0x94}) ||
      startsWith(bytes, n, {0x4C, 0x6F, 0xB7, 0x75}))
    return {ByteForm::Ebcdic, 0};
  return {};
}

bool ucs4ToUtf16le(const unsigned char* bytes, size_t n, ByteForm form, std::string& out) {
  const Ucs4Order* order = nullptr;
  for (const Ucs4Order& o : kUcs4Orders)
    if (o.form == form) order = &o;
  if (!order || n % 4 != 0) return false;
  out.clear();
  out.reserve(n / 2);
  const auto unit = [&out](uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (size_t i = 0; i < n; i += 4) {
    const unsigned char* c = bytes + i;
    const uint32_t v = static_cast<uint32_t>(c[order->at[0]]) << 24 |
                       static_cast<uint32_t>(c[order->at[1]]) << 16 |
                       static_cast<uint32_t>(c[order->at[2]]) << 8 | c[order->at[3]];
    if (v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) return false;
    if (v < 0x10000) {
      unit(v);
    } else {
      unit(0xD7C0 + (v >> 10));
      unit(0xDC00 | (v & 0x3FF));
    }
  }
  return true;
}

} // namespace tessaryxml
