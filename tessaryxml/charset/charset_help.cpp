#include "tessaryxml/charset/charset_help.h"

#include <algorithm>
#include <string>

#include "platform/charset/code_pages.h"
#include "platform/charset/compose.h"
#include "tessaryxml/charset/charset_sanitize.h"
#include "tessaryxml/charset/charset_tables.h"

namespace tessaryxml {

namespace {

// Table conversions reserve their worst case once and write straight into the out buffer,
// so that a large text is one pass; blocks through a stack buffer only when the reservation
// fails (a text near the 4 GiB limit). At most kOutPer bytes come out for every kInPer in.
// False when the buffer cannot take the whole text.
constexpr size_t kBlock = 4096;

template <size_t kOutPer, size_t kInPer, class Step>
bool convertInBlocks(const uint8_t* in, uint32_t count, DataBuffer& out, Step step) {
  static_assert(kBlock % kInPer == 0, "a block holds whole input units");
  const uint64_t worst = uint64_t{out.getSize()} + uint64_t{count} / kInPer * kOutPer;
  if (worst <= UINT32_MAX && out.ensureCapacity(static_cast<uint32_t>(worst)) &&
      out.mutableData()) {
    const uint32_t start = out.getSize();
    const size_t written = step(in, count, out.mutableData() + start);
    out.setLength(start + static_cast<uint32_t>(written));
    return true;
  }
  uint8_t buffer[kBlock / kInPer * kOutPer];
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kBlock, count - done));
    if (!out.appendAll(buffer, static_cast<uint32_t>(step(in + done, n, buffer)))) return false;
    done += n;
  }
  return true;
}

// The composing pages (windows-1255, windows-1258) compose what a conversion appended, as the
// system's decoder does: a Vietnamese or Hebrew text saved as base and marks reads back as it
// was written.
void composeAppended(uint32_t codePage, DataBuffer& out, uint32_t start, bool utf16) {
  if (!charset::composesOnDecode(codePage) || out.getSize() <= start) return;
  std::string appended(reinterpret_cast<const char*>(out.data()) + start, out.getSize() - start);
  if (!(utf16 ? charset::composeUtf16le(appended) : charset::composeUtf8(appended))) return;
  // Composing never lengthens a text: the composed form fits where the text stood.
  out.setLength(start);
  out.append(appended.data(), static_cast<uint32_t>(appended.size()));
}

} // namespace

bool CharsetHelp::singleByteToUtf8(uint32_t codePage, const uint8_t* bytes, uint32_t count,
                                   DataBuffer& out) {
  const SingleByteDecodeTable* table = decodeTableFor(codePage);
  if (!table || !bytes) return true;
  const uint32_t start = out.getSize();
  if (!convertInBlocks<3, 1>(bytes, count, out, [table](const uint8_t* in, size_t n, uint8_t* dst) {
        return decodeSingleByteToUtf8(*table, in, n, dst);
      }))
    return false;
  composeAppended(codePage, out, start, false);
  return true;
}

bool CharsetHelp::singleByteToUtf16(uint32_t codePage, const uint8_t* bytes, uint32_t count,
                                    DataBuffer& out) {
  const SingleByteDecodeTable* table = decodeTableFor(codePage);
  if (!table || !bytes) return true;
  const uint32_t start = out.getSize();
  if (!convertInBlocks<2, 1>(bytes, count, out, [table](const uint8_t* in, size_t n, uint8_t* dst) {
        return decodeSingleByteToUtf16(table->utf16, in, n, dst);
      }))
    return false;
  composeAppended(codePage, out, start, true);
  return true;
}

bool CharsetHelp::macArabicToUtf16(const uint8_t* bytes, uint32_t count, DataBuffer& out) {
  if (!bytes) return true;
  return convertInBlocks<2, 1>(bytes, count, out, [](const uint8_t* in, size_t n, uint8_t* dst) {
    return decodeSingleByteToUtf16(kMacArabicToUtf16, in, n, dst);
  });
}

bool encodeByTableInto(const SingleByteEncodeTable& table, const uint8_t* utf16, uint32_t count,
                       DataBuffer& out) {
  if (!utf16) return true;
  // One byte out at most for every unit in; an odd last byte is no unit.
  return convertInBlocks<1, 2>(utf16, count & ~1u, out,
                               [&table](const uint8_t* in, size_t n, uint8_t* dst) {
                                 return encodeUtf16ToSingleByte(table, in, n, dst);
                               });
}

bool encodeUtf8ByTableInto(const SingleByteEncodeTable& table, const uint8_t* utf8, uint32_t count,
                           DataBuffer& out) {
  if (!utf8) return true;
  return convertInBlocks<1, 1>(utf8, count, out,
                               [&table](const uint8_t* in, size_t n, uint8_t* dst) {
                                 return encodeUtf8ToSingleByte(table, in, n, dst);
                               });
}

bool sanitizeForCodePage(DataBuffer& data, const char* charsetName) {
  if (data.getSize() == 0) return false;
  if (data.isBorrowed()) {
    // Borrowed memory is never written: the buffer takes a copy of its own first.
    DataBuffer owned;
    owned.setData(data.data(), data.getSize());
    data.takeFrom(owned);
  }
  unsigned char* bytes = data.mutableData();
  return bytes && sanitizeBytesForCodePage(bytes, data.getSize(), charsetName, ' ') > 0;
}

} // namespace tessaryxml
