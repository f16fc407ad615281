// Conversion with substitutes: the whole text is tried in one call; a text that fails is cut
// into sixteen pieces of whole characters and each piece tried again, recursively, until the
// characters that cannot be converted stand alone and are dropped, escaped or replaced by the
// error mode. Every single character tried is remembered in the job's Utf8Cache, so a
// character that fails again costs no further conversion.

#include <algorithm>

#include "tessaryxml/charset/charset_convert.h"
#include "tessaryxml/charset/charset_mbstring.h"
#include "tessaryxml/charset/charset_utf8_cache.h"

namespace tessaryxml {
namespace {

constexpr int kDrop = 0;
constexpr int kEscape = 1;
constexpr int kSubstitute = 2;

void writeUnconvertible(const MbChar& character, int errorMode, uint8_t substitute,
                        DataBuffer& out) {
  if (errorMode == kEscape) character.appendEscape(out);
  if (errorMode == kSubstitute) out.appendByte(substitute);
}

} // namespace

void CharsetConvert::convertWithSubstitutes(const DataBuffer& source, DataBuffer& out,
                                            int errorMode, uint8_t substitute, Utf8Cache& cache) {
  const uint64_t reserve = uint64_t{source.getSize()} * (errorMode == kEscape ? 3 : 1);
  out.ensureCapacity(
      static_cast<uint32_t>(std::min<uint64_t>(out.getSize() + reserve, UINT32_MAX)));
  convertPiecesWithSubstitutes(source.data(), source.getSize(), out, errorMode, substitute, cache);
}

void CharsetConvert::convertPiecesWithSubstitutes(const uint8_t* bytes, uint32_t count,
                                                  DataBuffer& out, int errorMode,
                                                  uint8_t substitute, Utf8Cache& cache) {
  if (convertDirect(bytes, count, out, nullptr)) return;

  MbStringUtf8 text;
  text.load(bytes, count);
  const int32_t n = text.charCount();
  MbChar character;
  if (n == 1) {
    text.charAt(0, character);
    if (errorMode != kDrop) writeUnconvertible(character, errorMode, substitute, out);
    return;
  }

  const int32_t chunk = std::max(n / 16, 1);
  DataBuffer piece;
  for (int32_t first = 0; first < n; first += chunk) {
    const int32_t last = std::min(first + chunk, n) - 1;
    piece.clear();
    text.copyChars(first, last, piece);
    if (first != last) {
      convertPiecesWithSubstitutes(piece.data(), piece.getSize(), out, errorMode, substitute,
                                   cache);
      continue;
    }
    text.charAt(first, character);
    uint8_t cached[MbChar::kMaxBytes];
    int cachedLength = 0;
    const int found = cache.lookup(character.bytes(), character.count(), cached, cachedLength);
    if (found == 1) {
      if (cachedLength) out.append(cached, static_cast<uint32_t>(cachedLength));
      continue;
    }
    if (found == 0) {
      DataBuffer converted;
      if (convertDirect(piece.data(), piece.getSize(), converted, nullptr)) {
        cache.store(character.bytes(), character.count(), converted.data(),
                    static_cast<int>(converted.getSize()));
        if (converted.getSize()) out.append(converted.data(), converted.getSize());
        continue;
      }
      cache.markUnconvertible(character.bytes(), character.count());
    }
    writeUnconvertible(character, errorMode, substitute, out);
  }
}

} // namespace tessaryxml
