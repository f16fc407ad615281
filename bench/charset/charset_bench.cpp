// Converts 10 MB of windows-1252 text to UTF-8 and back, and 10 MB of UTF-8 to UTF-16, through
// the component's CharsetConvert and through glibc iconv in the same run, checks that both give
// the same bytes, and prints the best time of each and the ratio ours / iconv.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iconv.h>
#include <string>

#include "tessaryxml/xml/charset_convert.h"

namespace {

using tessaryxml::CharsetConvert;
using tessaryxml::DataBuffer;

constexpr size_t kSize = 10 * 1024 * 1024;
constexpr int kRounds = 5;

// Western European prose: mostly ASCII, about one letter in twelve accented, some typographic
// quotes and euro signs from the 0x80..0x9F range.
std::string makeWindows1252() {
  static const char* const kWords[] = {"caf\xE9",
                                       "na\xEFve",
                                       "\xC9t\xE9",
                                       "stra\xDF"
                                       "e",
                                       "gr\xFC\xDF",
                                       "\x93quote\x94",
                                       "\x80"
                                       "12",
                                       "the",
                                       "and",
                                       "colour",
                                       "\xE0",
                                       "fa\xE7"
                                       "ade",
                                       "M\xFCller",
                                       "r\xE9sum\xE9",
                                       "window"};
  std::string text;
  text.reserve(kSize + 16);
  unsigned seed = 12345;
  while (text.size() < kSize) {
    seed = seed * 1103515245 + 12345;
    text += kWords[(seed >> 16) % std::size(kWords)];
    text += (seed >> 8) % 9 == 0 ? ".\r\n" : " ";
  }
  text.resize(kSize);
  return text;
}

// Every conversion writes into an output buffer that lives across the rounds, so that the
// rounds time the conversions, not the first touch of fresh pages.
std::string_view viaIconv(const char* to, const char* from, const std::string& in) {
  static std::string out;
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open");
    std::exit(1);
  }
  if (out.size() < in.size() * 3 + 16) out.resize(in.size() * 3 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
    std::perror("iconv");
    std::exit(1);
  }
  iconv_close(cd);
  return std::string_view(out.data(), out.size() - dstLeft);
}

DataBuffer& reusedOutput() {
  static DataBuffer out;
  out.setLength(0);
  return out;
}

std::string_view viaConverter(const char* from, const char* to, const std::string& in) {
  CharsetConvert converter;
  converter.setFromCharset(from, nullptr);
  converter.setToCharset(to, nullptr);
  DataBuffer& out = reusedOutput();
  if (!converter.convert(reinterpret_cast<const uint8_t*>(in.data()),
                         static_cast<uint32_t>(in.size()), out, nullptr)) {
    std::fprintf(stderr, "conversion %s -> %s failed\n", from, to);
    std::exit(1);
  }
  return std::string_view(reinterpret_cast<const char*>(out.data()), out.getSize());
}

std::string_view utf8ToUtf16(const std::string& in) {
  CharsetConvert converter;
  DataBuffer& out = reusedOutput();
  converter.utf8ToUtf16(reinterpret_cast<const uint8_t*>(in.data()),
                        static_cast<uint32_t>(in.size()), out);
  return std::string_view(reinterpret_cast<const char*>(out.data()), out.getSize());
}

// The best of several runs, in milliseconds; result receives a copy of the last output, made
// outside the timed part.
double best(const std::function<std::string_view()>& run, std::string& result) {
  double bestMs = 1e300;
  for (int i = 0; i < kRounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::string_view out = run();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    bestMs = std::min(bestMs, took.count());
    result.assign(out);
  }
  return bestMs;
}

bool compare(const char* name, const std::function<std::string_view()>& ours,
             const std::function<std::string_view()>& theirs) {
  std::string a;
  std::string b;
  const double oursMs = best(ours, a);
  const double theirsMs = best(theirs, b);
  const bool same = a == b;
  std::printf("%-28s ours %8.2f ms   iconv %8.2f ms   ratio %5.2f   %s\n", name, oursMs, theirsMs,
              oursMs / theirsMs, same ? "same output" : "OUTPUT DIFFERS");
  return same;
}

} // namespace

int main() {
  const std::string windows1252 = makeWindows1252();
  const std::string utf8(viaIconv("UTF-8", "CP1252", windows1252));
  std::printf("input: %zu bytes of windows-1252, %zu bytes as UTF-8\n", windows1252.size(),
              utf8.size());
  bool ok = true;
  ok &= compare(
      "windows-1252 -> UTF-8", [&] { return viaConverter("windows-1252", "utf-8", windows1252); },
      [&] { return viaIconv("UTF-8", "CP1252", windows1252); });
  ok &= compare(
      "UTF-8 -> windows-1252", [&] { return viaConverter("utf-8", "windows-1252", utf8); },
      [&] { return viaIconv("CP1252", "UTF-8", utf8); });
  ok &= compare(
      "UTF-8 -> UTF-16", [&] { return utf8ToUtf16(utf8); },
      [&] { return viaIconv("UTF-16LE", "UTF-8", utf8); });
  return ok ? 0 : 1;
}
