// Converts 10 MB of windows-1252 text to UTF-8 and back, and 10 MB of UTF-8 to UTF-16, through
// the component's CharsetConvert and through glibc iconv in the same run, checks that both give
// the same bytes, and prints the median time of each. Then, for pages the platform's converter
// (platform/charset) serves through ICU (x-mac-cyrillic, x-mac-greek) and one it serves through
// glibc (shift_jis), each way to and from UTF-8: that layer against iconv and ICU called
// directly. Every side runs in interleaved rounds; each row ends with a ratio line, ours ÷ the
// throughput of the library the work is measured against (above 1: ours is faster).

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iconv.h>
#include <string>
#include <unicode/ucnv.h>
#include <vector>

#include "bench/bench_timer.h"
#include "platform/charset/converter.h"
#include "platform/charset/utf.h"
#include "tessaryxml/charset/charset_convert.h"

namespace {

using tessaryxml::CharsetConvert;
using tessaryxml::DataBuffer;

constexpr size_t kSize = 10 * 1024 * 1024;
constexpr int kRounds = 9;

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

// The platform's converter between two code pages, made once for the job as the component's
// multi-language object makes it.
std::string_view viaLayer(uint32_t from, uint32_t to, const std::string& in) {
  static std::string out;
  out.clear();
  const auto converter = charset::Converter::create(from, to);
  if (!converter || !converter->convert(in.data(), in.size(), out)) {
    std::fprintf(stderr, "conversion %u -> %u failed\n", from, to);
    std::exit(1);
  }
  return out;
}

std::string utf8Of(char16_t unit) {
  const char bytes[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  std::string out;
  charset::appendUtf16leAsUtf8(bytes, 2, out);
  return out;
}

std::string_view utf8ToUtf16(const std::string& in) {
  CharsetConvert converter;
  DataBuffer& out = reusedOutput();
  converter.utf8ToUtf16(reinterpret_cast<const uint8_t*>(in.data()),
                        static_cast<uint32_t>(in.size()), out);
  return std::string_view(reinterpret_cast<const char*>(out.data()), out.getSize());
}

using Side = std::function<std::string_view()>;

// The CPU seconds of each side in every one of the interleaved rounds. Each side's output
// lives in a buffer of its own that its next run reuses, so the views of the last round are
// still good when outputs receives them.
std::vector<std::vector<double>> rounds(const std::vector<Side>& sides,
                                        std::vector<std::string_view>& outputs) {
  outputs.assign(sides.size(), {});
  std::vector<std::function<void()>> runs;
  for (size_t i = 0; i < sides.size(); ++i)
    runs.push_back([&, i] { outputs[i] = sides[i](); });
  return bench::interleaved(kRounds, runs);
}

// The median of a side's rounds in milliseconds.
double medianMs(const std::vector<double>& seconds) {
  return bench::median(seconds) * 1000;
}

// Work names for the summary: "windows-1252 -> UTF-8" becomes "charset-windows-1252-to-utf-8".
std::string workName(const char* row) {
  std::string name = "charset-";
  for (const char* c = row; *c; ++c) {
    if (*c == ' ') continue;
    if (c[0] == '-' && c[1] == '>') {
      name += "-to-";
      ++c;
    } else {
      name += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c);
    }
  }
  return name;
}

bool compare(const char* name, const Side& ours, const Side& theirs) {
  std::vector<std::string_view> out;
  const std::vector<std::vector<double>> s = rounds({ours, theirs}, out);
  const bool same = out[0] == out[1];
  std::printf("%-28s ours %8.2f ms   iconv %8.2f ms   %s\n", name, medianMs(s[0]), medianMs(s[1]),
              same ? "same output" : "OUTPUT DIFFERS");
  bench::printRatio(workName(name), "iconv", s[0], s[1]);
  return same;
}

// ICU converting in one step between two of its converters, as a caller of ICU would.
std::string_view viaIcu(const char* to, const char* from, const std::string& in) {
  static std::string out;
  UErrorCode error = U_ZERO_ERROR;
  UConverter* target = ucnv_open(to, &error);
  UConverter* source = ucnv_open(from, &error);
  if (U_FAILURE(error)) {
    std::fprintf(stderr, "ucnv_open %s / %s: %s\n", to, from, u_errorName(error));
    std::exit(1);
  }
  if (out.size() < in.size() * 3 + 16) out.resize(in.size() * 3 + 16);
  char* dst = out.data();
  const char* src = in.data();
  UChar pivot[1024];
  UChar* pivotSource = pivot;
  UChar* pivotTarget = pivot;
  ucnv_convertEx(target, source, &dst, out.data() + out.size(), &src, in.data() + in.size(), pivot,
                 &pivotSource, &pivotTarget, pivot + 1024, true, true, &error);
  ucnv_close(target);
  ucnv_close(source);
  if (U_FAILURE(error)) {
    std::fprintf(stderr, "ucnv_convertEx: %s\n", u_errorName(error));
    std::exit(1);
  }
  return std::string_view(out.data(), static_cast<size_t>(dst - out.data()));
}

// Running prose of the letters, in UTF-8.
std::string utf8OfText(const std::u16string& letters) {
  std::string text;
  unsigned seed = 2468;
  while (text.size() < kSize) {
    seed = seed * 1103515245 + 12345;
    text += utf8Of(letters[(seed >> 16) % letters.size()]);
    if ((seed >> 8) % 7 == 0) text += (seed >> 4) % 11 == 0 ? "\r\n" : " ";
  }
  return text;
}

// Running prose of the letters, in the page glibc names.
std::string makeText(const char* iconvName, const std::u16string& letters) {
  return std::string(viaIconv(iconvName, "UTF-8", utf8OfText(letters)));
}

// Our layer, iconv (when glibc carries the page) and ICU on one job, each checked against the
// others' output; the ratio is taken against the library the layer calls for the page.
bool compareThree(const char* name, const char* library, const Side& ours, const Side& iconvDirect,
                  const Side& icuDirect) {
  std::vector<Side> sides = {ours, icuDirect};
  if (iconvDirect) sides.push_back(iconvDirect);
  std::vector<std::string_view> out;
  const std::vector<std::vector<double>> s = rounds(sides, out);
  const double oursMs = medianMs(s[0]), icuMs = medianMs(s[1]);
  const double iconvMs = iconvDirect ? medianMs(s[2]) : 0;
  const bool same = out[0] == out[1] && (!iconvDirect || out[0] == out[2]);
  char iconvText[32] = "       -   ";
  if (iconvDirect) std::snprintf(iconvText, sizeof iconvText, "%8.2f ms", iconvMs);
  std::printf("%-28s ours %8.2f ms   iconv %s   ICU %8.2f ms   %s\n", name, oursMs, iconvText,
              icuMs, same ? "same output" : "OUTPUT DIFFERS");
  const bool icu = std::string(library) == "ICU";
  bench::printRatio(workName(name), library, s[0], icu ? s[1] : s[2]);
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

  // Cyrillic letters, without the three cells where the page's first form differs from the
  // later form that iconv and ICU carry.
  std::u16string cyrillic = u"abcdefghijklmnopqrstuvwxyz0123456789.,";
  for (char16_t unit = 0x0410; unit <= 0x044F; ++unit)
    cyrillic += std::u16string(3, unit);
  const std::string macCyrillic = makeText("MAC-CYRILLIC", cyrillic);
  const std::string macCyrillicUtf8(viaIconv("UTF-8", "MAC-CYRILLIC", macCyrillic));
  ok &= compareThree(
      "x-mac-cyrillic -> UTF-8", "ICU",
      [&] { return viaLayer(10007, charset::kUtf8, macCyrillic); },
      [&] { return viaIconv("UTF-8", "MAC-CYRILLIC", macCyrillic); },
      [&] { return viaIcu("UTF-8", "macos-7_3-10.2", macCyrillic); });
  ok &= compareThree(
      "UTF-8 -> x-mac-cyrillic", "ICU",
      [&] { return viaLayer(charset::kUtf8, 10007, macCyrillicUtf8); },
      [&] { return viaIconv("MAC-CYRILLIC", "UTF-8", macCyrillicUtf8); },
      [&] { return viaIcu("macos-7_3-10.2", "UTF-8", macCyrillicUtf8); });

  // x-mac-cyrillic's first-form cells make it a byte map built once from ICU's table; Mac
  // Greek, which glibc lacks, is converted by ICU itself on every call, through our layer.
  std::u16string greek = u"abcdefghijklmnopqrstuvwxyz0123456789.,";
  for (char16_t unit = 0x0391; unit <= 0x03C9; ++unit)
    if (unit != 0x03A2) greek += std::u16string(3, unit);
  const std::string macGreekUtf8 =
      std::string(viaIcu("UTF-8", "macos-6_2-10.4",
                         std::string(viaIcu("macos-6_2-10.4", "UTF-8", utf8OfText(greek)))));
  const std::string macGreek(viaIcu("macos-6_2-10.4", "UTF-8", macGreekUtf8));
  ok &= compareThree(
      "x-mac-greek -> UTF-8", "ICU", [&] { return viaLayer(10006, charset::kUtf8, macGreek); },
      nullptr, [&] { return viaIcu("UTF-8", "macos-6_2-10.4", macGreek); });
  ok &= compareThree(
      "UTF-8 -> x-mac-greek", "ICU", [&] { return viaLayer(charset::kUtf8, 10006, macGreekUtf8); },
      nullptr, [&] { return viaIcu("macos-6_2-10.4", "UTF-8", macGreekUtf8); });

  // Japanese: hiragana, katakana, level-1 kanji and ASCII, straight as Shift-JIS bytes.
  std::vector<std::string> japanese;
  for (char c = 'a'; c <= 'z'; ++c)
    japanese.push_back(std::string(1, c));
  for (int trail = 0x9F; trail <= 0xF1; ++trail)
    japanese.push_back({'\x82', static_cast<char>(trail)});
  for (int trail = 0x40; trail <= 0x96; ++trail)
    if (trail != 0x7F) japanese.push_back({'\x83', static_cast<char>(trail)});
  for (int lead = 0x89; lead <= 0x97; ++lead)
    for (int trail = 0x40; trail <= 0xFC; trail += 5)
      if (trail != 0x7F) japanese.push_back({static_cast<char>(lead), static_cast<char>(trail)});
  std::string shiftJis;
  unsigned seed = 99;
  while (shiftJis.size() < kSize) {
    seed = seed * 1103515245 + 12345;
    shiftJis += japanese[(seed >> 16) % japanese.size()];
    if ((seed >> 8) % 9 == 0) shiftJis += "\r\n";
  }
  const std::string shiftJisUtf8(viaIconv("UTF-8", "CP932", shiftJis));
  ok &= compareThree(
      "shift_jis -> UTF-8", "iconv", [&] { return viaLayer(932, charset::kUtf8, shiftJis); },
      [&] { return viaIconv("UTF-8", "CP932", shiftJis); },
      [&] { return viaIcu("UTF-8", "windows-932", shiftJis); });
  ok &= compareThree(
      "UTF-8 -> shift_jis", "iconv", [&] { return viaLayer(charset::kUtf8, 932, shiftJisUtf8); },
      [&] { return viaIconv("CP932", "UTF-8", shiftJisUtf8); },
      [&] { return viaIcu("windows-932", "UTF-8", shiftJisUtf8); });
  return ok ? 0 : 1;
}
