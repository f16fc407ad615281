/*
 * Reads numbers and flags from text and writes them back. Reading goes through scanNumber, which
 * reports a value and where it stopped: Val takes whatever leading number there is, while
 * parseNumber demands that the scan reach the end of the trimmed text. CInt, CLng and CBool of
 * text build on parseNumber and raise Type mismatch where the try forms return nullopt. Writing
 * uses to_chars, so the process's locale has no say in the decimal point.
 */
#include "platform/vbrt/text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/vbrt/conversions.h"
#include "platform/vbrt/runtime_error.h"

namespace vbrt {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Scans a number starting at text[pos]. On success stores the value and the
// position after the number. "strict" refuses "&H" with no digits and a
// mantissa with no digits; Val's lenient reading gives 0 for them instead.
struct Scan {
  bool ok = false;
  double value = 0.0;
  size_t end = 0;
};

// Reads "&H" or "&O" and the digits after it. The result is not ok when another letter follows or
// no digit does.
Scan scanRadix(std::string_view text, size_t pos) {
  // text[pos] == '&'
  Scan scan;
  if (pos + 1 >= text.size()) return scan;
  const char kind = text[pos + 1];
  int radix = 0;
  if (kind == 'H' || kind == 'h') radix = 16;
  if (kind == 'O' || kind == 'o') radix = 8;
  if (radix == 0) return scan;
  size_t i = pos + 2;
  uint64_t acc = 0;
  int digits = 0;
  while (i < text.size()) {
    const int v = hexValue(text[i]);
    // A digit too large for the radix ends the number like any other character: "&O18" reads as 1
    // and stops at the 8.
    if (v < 0 || v >= radix) break;
    acc = acc * static_cast<uint64_t>(radix) + static_cast<uint64_t>(v);
    // Tested after each digit, so the 64-bit accumulator can never wrap, however long the text.
    if (acc > 0xFFFFFFFFull) raiseError(kOverflow);
    ++digits;
    ++i;
  }
  if (digits == 0) return scan;
  scan.ok = true;
  scan.end = i;
  // The runtime types a radix literal by its value: up to &HFFFF it is a
  // 16-bit Integer, above that a 32-bit Long.
  if (acc <= 0xFFFF) {
    // The narrowing sets the sign: 0xFFFF becomes -1, 0x7FFF stays 32767.
    scan.value = static_cast<int16_t>(static_cast<uint16_t>(acc));
  } else {
    scan.value = static_cast<int32_t>(static_cast<uint32_t>(acc));
  }
  return scan;
}

// Copies the number into a buffer in the form from_chars accepts, then converts that. The buffer
// differs from the text: a plus sign is dropped, and D or E becomes "e".
Scan scanDecimal(std::string_view text, size_t pos) {
  Scan scan;
  std::string buf;
  size_t i = pos;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') buf.push_back('-');
    ++i;
  }
  size_t mantissaDigits = 0;
  while (i < text.size() && isDigit(text[i])) {
    buf.push_back(text[i++]);
    ++mantissaDigits;
  }
  if (i < text.size() && text[i] == '.') {
    buf.push_back('.');
    ++i;
    while (i < text.size() && isDigit(text[i])) {
      buf.push_back(text[i++]);
      ++mantissaDigits;
    }
  }
  // A sign or a point alone is no number.
  if (mantissaDigits == 0) return scan;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    // Looks ahead with j and moves i only once a digit is found. For "1e+" the scan thus ends
    // after the 1: Val gives 1, and parseNumber refuses the text because of the rest.
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent.push_back(text[j++]);
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j]))
        exponent.push_back(text[j++]);
      buf += exponent;
      i = j;
    }
  }
  double value = 0.0;
  const char* first = buf.data();
  if (!buf.empty() && buf[0] == '.') {
    // ".5" becomes "0.5", and below "-.25" becomes "-0.25". Inserting may move the buffer, so the
    // start pointer is taken again.
    buf.insert(buf.begin(), '0');
    first = buf.data();
  }
  if (buf.size() >= 2 && buf[0] == '-' && buf[1] == '.') {
    buf.insert(buf.begin() + 1, '0');
    first = buf.data();
  }
  const auto result = std::from_chars(first, buf.data() + buf.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is the runtime's Overflow error.
    if (std::fabs(value) > 1.0 || buf.find("e-") == std::string::npos) raiseError(kOverflow);
    value = 0.0;
  }
  scan.ok = true;
  scan.value = value;
  scan.end = i;
  return scan;
}

Scan scanNumber(std::string_view text, size_t pos) {
  if (pos < text.size() && text[pos] == '&') return scanRadix(text, pos);
  return scanDecimal(text, pos);
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// Folds ASCII letters only; other bytes must be equal.
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Writes like printf's %g: no trailing zeros, and the exponent form when the exponent is below -4
// or reaches the precision.
std::string toCharsGeneral(double value, int precision) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Also catches negative zero, which would otherwise be written "-0".
  if (value == 0.0) return "0";
  char buf[64];
  const auto result =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
  std::string s(buf, result.ptr);
  // The runtime writes the exponent with a capital E: 1E+15, 1.5E-05.
  const auto e = s.find('e');
  if (e != std::string::npos) s[e] = 'E';
  return s;
}

} // namespace

double Val(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  // Dropping the blanks first lets "- 5" and "1 2" read as -5 and 12. A carriage return is kept
  // and so ends the number.
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') compact.push_back(c);
  }
  const Scan scan = scanNumber(compact, 0);
  return scan.ok ? scan.value : 0.0;
}

// An overflow while scanning counts as no number here. CInt("1e400") therefore raises Type
// mismatch, while CInt("40000") scans well and raises Overflow in the numeric CInt.
std::optional<double> parseNumber(std::string_view text) {
  const std::string_view t = trimBlanks(text);
  if (t.empty()) return std::nullopt;
  const Scan scan = [&] {
    try {
      return scanNumber(t, 0);
    } catch (const RuntimeError&) {
      return Scan{};
    }
  }();
  if (!scan.ok || scan.end != t.size()) return std::nullopt;
  return scan.value;
}

int16_t CInt(std::string_view text) {
  const auto v = parseNumber(text);
  if (!v) raiseError(kTypeMismatch);
  return CInt(*v);
}

int32_t CLng(std::string_view text) {
  const auto v = parseNumber(text);
  if (!v) raiseError(kTypeMismatch);
  return CLng(*v);
}

std::optional<int16_t> tryCInt(std::string_view text) {
  const auto v = parseNumber(text);
  if (!v) return std::nullopt;
  // The same rounding and limits as the numeric CInt, with nullopt in place of the error.
  const double r = roundHalfEven(*v);
  if (!(r >= -32768.0 && r <= 32767.0)) return std::nullopt;
  return static_cast<int16_t>(r);
}

std::optional<int32_t> tryCLng(std::string_view text) {
  const auto v = parseNumber(text);
  if (!v) return std::nullopt;
  const double r = roundHalfEven(*v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::nullopt;
  return static_cast<int32_t>(r);
}

std::string CStr(int32_t value) {
  return std::to_string(value);
}

std::string CStr(double value) {
  return toCharsGeneral(value, 15);
}

std::string CStr(float value) {
  // Seven significant digits of the single itself, so 0.1f is "0.1".
  if (std::isnan(value) || std::isinf(value) || value == 0.0f) {
    return toCharsGeneral(static_cast<double>(value), 7);
  }
  char buf[64];
  // At 15 digits 0.3f would show as 0.300000011920929.
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
  std::string s(buf, result.ptr);
  const auto e = s.find('e');
  if (e != std::string::npos) s[e] = 'E';
  return s;
}

std::string CStr(bool value) {
  return boolText(value);
}

std::string Hex(int32_t value) {
  char buf[16];
  // Unsigned, because to_chars would write a negative number with a minus sign instead of its
  // two's complement.
  const auto result = std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(value), 16);
  std::string s(buf, result.ptr);
  for (char& c : s) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string Hex(int16_t value) {
  // Through uint16_t, so that the sign is not spread over 32 bits: -1 gives "FFFF".
  return Hex(static_cast<int32_t>(static_cast<uint16_t>(value)));
}

// Splits the mask into prefix, placeholders and suffix, rounds the value to as many decimals as
// the mask has, and lays the digits out. For 12.345 and "000.00" the digits are 12345 and zeros
// with exponent 1, so 4 are kept; the next is 5, which makes 1234 into 1235, and the result is
// "012.35".
std::string Format(double value, std::string_view mask) {
  const size_t firstPlaceholder = mask.find_first_of("0#.");
  // Without a placeholder the mask is returned as it stands and the value does not appear.
  if (firstPlaceholder == std::string_view::npos) return std::string(mask);
  const size_t lastPlaceholder = mask.find_last_of("0#.");
  const std::string_view prefix = mask.substr(0, firstPlaceholder);
  const std::string_view body =
      mask.substr(firstPlaceholder, lastPlaceholder - firstPlaceholder + 1);
  const std::string_view suffix = mask.substr(lastPlaceholder + 1);

  const size_t point = body.find('.');
  const std::string_view intMask = body.substr(0, point);
  const std::string_view fracMask =
      point == std::string_view::npos ? std::string_view{} : body.substr(point + 1);
  size_t minIntDigits = 0;
  for (char c : intMask)
    minIntDigits += (c == '0');
  const size_t fracDigits = fracMask.size();
  size_t minFracDigits = 0;
  for (size_t i = 0; i < fracMask.size(); ++i) {
    // The last 0 sets the minimum, so a # before it counts as well: ".#0" always shows two
    // decimals.
    if (fracMask[i] == '0') minFracDigits = i + 1;
  }

  // Round the value's 15-digit decimal form, a half away from zero.
  const bool negative = value < 0;
  char buf[64];
  // One digit and 14 decimals make 15 significant digits, which hides the binary error: 1.0005,
  // stored a little low, comes out as 1.00050000000000.
  const auto sci =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
  std::string digits; // significant digits
  int exponent = 0;
  {
    std::string_view s(buf, static_cast<size_t>(sci.ptr - buf));
    const size_t e = s.find('e');
    for (char c : s.substr(0, e)) {
      if (isDigit(c)) digits.push_back(c);
    }
    // Steps over a plus sign, which from_chars does not accept; a minus is left for it to read.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exponent);
  }
  // digits[0] has weight 10^exponent. Keep the digits down to 10^-fracDigits.
  const long keep = static_cast<long>(exponent) + 1 + static_cast<long>(fracDigits);
  std::string kept; // an integer: the value times 10^fracDigits
  if (keep <= 0) {
    // With keep at 0 the first digit lies just below the last place shown and alone decides: 0.5
    // with "0" gives 1. Below that the value is too small to round up.
    kept = (keep == 0 && digits[0] >= '5') ? "1" : "0";
  } else {
    kept = digits.substr(0, std::min<size_t>(static_cast<size_t>(keep), digits.size()));
    // Large values run out of digits before the point; zeros fill the rest.
    while (kept.size() < static_cast<size_t>(keep))
      kept.push_back('0');
    if (static_cast<size_t>(keep) < digits.size() && digits[static_cast<size_t>(keep)] >= '5') {
      int i = static_cast<int>(kept.size()) - 1;
      // Carries through nines: 0.9996 with three decimals keeps 999, turns it into 000 and puts a
      // 1 in front, giving 1.000.
      while (i >= 0 && kept[static_cast<size_t>(i)] == '9')
        kept[static_cast<size_t>(i--)] = '0';
      if (i < 0) {
        kept.insert(kept.begin(), '1');
      } else {
        ++kept[static_cast<size_t>(i)];
      }
    }
  }
  // Makes sure the split below has a full fraction and an integer digit: 0.05 with "0.00" keeps
  // "5", which becomes "005".
  while (kept.size() < fracDigits + 1)
    kept.insert(kept.begin(), '0');
  std::string intPart = kept.substr(0, kept.size() - fracDigits);
  std::string fracPart = kept.substr(kept.size() - fracDigits);
  // All leading zeros go, then the mask's own zeros are put back. With "#.00" none are, so 0.5
  // becomes ".50". For all zeros the search finds nothing, and min limits the erase to the length.
  intPart.erase(0, std::min(intPart.find_first_not_of('0'), intPart.size()));
  while (intPart.size() < minIntDigits)
    intPart.insert(intPart.begin(), '0');
  while (fracPart.size() > minFracDigits && fracPart.back() == '0')
    fracPart.pop_back();

  // Judged on the rounded digits, so -0.0001 with "0.00" is written without a minus.
  const bool isZero = kept.find_first_not_of('0') == std::string::npos;
  std::string out(prefix);
  if (negative && !isZero) out.push_back('-');
  out += intPart;
  if (point != std::string_view::npos) {
    out.push_back('.');
    out += fracPart;
  }
  out += suffix;
  return out;
}

const char* boolText(bool value) {
  return value ? "True" : "False";
}

// The two words are tried first, then any text parseNumber accepts, so "&H10" is true and "0.0"
// false.
std::optional<bool> tryCBool(std::string_view text) {
  const std::string_view t = trimBlanks(text);
  if (equalsNoCase(t, "True")) return true;
  if (equalsNoCase(t, "False")) return false;
  const auto v = parseNumber(t);
  if (!v) return std::nullopt;
  return *v != 0.0;
}

bool CBool(std::string_view text) {
  const auto v = tryCBool(text);
  if (!v) raiseError(kTypeMismatch);
  return *v;
}

} // namespace vbrt
