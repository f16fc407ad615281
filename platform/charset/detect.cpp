/*
 * Tries its proofs in a fixed order, byte-order marks, plain ASCII, then a UTF-8 round trip, and
 * returns one entry of confidence 100 for the first that holds.
 */
#include "platform/charset/detect.h"

#include "platform/charset/code_pages.h"
#include "platform/charset/utf.h"

#include <string>

namespace charset {
namespace {

constexpr uint32_t kAscii = 20127;

bool startsWith(const char* in, size_t n, const char* mark, size_t markLength) {
  return n >= markLength && std::string_view(in, markLength) == std::string_view(mark, markLength);
}

// Well-formed UTF-8 decodes without a single U+FFFD that was not in the input already.
bool isWellFormedUtf8(const char* in, size_t n) {
  std::string units;
  // An ill-formed byte such as a lone E9 becomes U+FFFD, which is written back as EF BF BD, so the
  // comparison fails.
  appendUtf8AsUtf16le(in, n, units);
  std::string back;
  appendUtf16leAsUtf8(units.data(), units.size(), back);
  return back == std::string_view(in, n);
}

} // namespace

std::vector<DetectedEncoding> detectCodePages(const char* in, size_t n) {
  if (startsWith(in, n, "\xEF\xBB\xBF", 3)) return {{kUtf8, 100}};
  if (startsWith(in, n, "\xFF\xFE", 2)) return {{kUtf16LE, 100}};
  if (startsWith(in, n, "\xFE\xFF", 2)) return {{kUtf16BE, 100}};
  // Without this return the loop would leave ascii true for no bytes.
  if (n == 0) return {};
  bool ascii = true;
  for (size_t i = 0; i < n && ascii; ++i)
    ascii = static_cast<unsigned char>(in[i]) < 0x80;
  // Asked before UTF-8, because ASCII bytes pass that test too.
  if (ascii) return {{kAscii, 100}};
  if (isWellFormedUtf8(in, n)) return {{kUtf8, 100}};
  return {};
}

} // namespace charset
