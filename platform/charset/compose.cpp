/*
 * Normalizes the tail of a byte string in place with ICU's shared normalizers. The UTF-16LE
 * functions share one helper and differ only in the form they ask for, while UTF-8 goes through
 * ICU's byte-level calls. False means the text was not changed, whether already normalized, empty
 * past the offset, or failed in ICU.
 */
#include "platform/charset/compose.h"

#include <cstring>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace charset {
namespace {

// ICU owns the returned singleton, so callers must not delete it.
const icu::Normalizer2* nfc() {
  UErrorCode error = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(error);
  return U_SUCCESS(error) ? normalizer : nullptr;
}

const icu::Normalizer2* nfd() {
  UErrorCode error = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(error);
  return U_SUCCESS(error) ? normalizer : nullptr;
}

// Units are paired from `from`, so it must fall on a unit boundary.
bool normalizeUtf16le(const icu::Normalizer2* normalizer, std::string& text, size_t from) {
  if (!normalizer || from >= text.size()) return false;
  const size_t units = (text.size() - from) / 2;
  icu::UnicodeString source;
  char16_t* buffer = source.getBuffer(static_cast<int32_t>(units));
  std::memcpy(buffer, text.data() + from, units * 2); // little-endian host
  // Sets the length; until then ICU treats the string as open for writing and unusable.
  source.releaseBuffer(static_cast<int32_t>(units));
  UErrorCode error = U_ZERO_ERROR;
  if (normalizer->isNormalized(source, error) || U_FAILURE(error)) return false;
  error = U_ZERO_ERROR;
  const icu::UnicodeString composed = normalizer->normalize(source, error);
  if (U_FAILURE(error)) return false;
  // Cut only after success: with from 0, 65 00 01 03 becomes E9 00.
  text.resize(from);
  text.append(reinterpret_cast<const char*>(composed.getBuffer()),
              static_cast<size_t>(composed.length()) * 2);
  return true;
}

} // namespace

bool composeUtf16le(std::string& text, size_t from) {
  return normalizeUtf16le(nfc(), text, from);
}

bool decomposeUtf16le(std::string& text) {
  return normalizeUtf16le(nfd(), text, 0);
}

bool composeUtf8(std::string& text, size_t from) {
  const icu::Normalizer2* normalizer = nfc();
  if (!normalizer || from >= text.size()) return false;
  const icu::StringPiece source(text.data() + from, static_cast<int32_t>(text.size() - from));
  UErrorCode error = U_ZERO_ERROR;
  if (normalizer->isNormalizedUTF8(source, error) || U_FAILURE(error)) return false;
  // A separate string, because source still points into text.
  std::string composed;
  icu::StringByteSink<std::string> sink(&composed);
  error = U_ZERO_ERROR;
  normalizer->normalizeUTF8(0, source, sink, nullptr, error);
  if (U_FAILURE(error)) return false;
  text.resize(from);
  text += composed;
  return true;
}

} // namespace charset
