#pragma once
// Numbers and flags as text, the form runtime's way. Numbers are always
// written and read with "." as the decimal point, whatever the locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vbrt {

// Val: reads the longest number at the start of the text. Blanks, tabs and
// line feeds are skipped anywhere ("1 2" is 12); "&H" and "&O" introduce
// hexadecimal and octal whole numbers (16-bit when they fit in four hex
// digits, so "&HFFFF" is -1); otherwise an optional sign, digits, a fraction
// and an exponent (E or D). Text that starts with no number gives 0.
double Val(std::string_view text);

// The runtime's coercion of a whole text to a number, as CInt("...") does:
// blanks around it are allowed, anything else that is not part of the number
// is not. nullopt for text that is not a number.
std::optional<double> parseNumber(std::string_view text);

// CInt/CLng of a text: Type mismatch (13) when it is not a number, Overflow
// (6) when it does not fit. The try forms answer nullopt for either.
int16_t CInt(std::string_view text);
int32_t CLng(std::string_view text);
std::optional<int16_t> tryCInt(std::string_view text);
std::optional<int32_t> tryCLng(std::string_view text);

// CStr of numbers: no leading blank, up to 15 significant digits for doubles
// and 7 for singles, exponent form "1E+15" / "1E-05" outside that range.
std::string CStr(int32_t value);
std::string CStr(double value);
std::string CStr(float value);
std::string CStr(bool value); // "True" / "False"

// Hex$: upper-case digits, no padding; negative values in two's complement of
// the argument's width (Hex(int16_t(-1)) is "FFFF", Hex(-1) is "FFFFFFFF").
std::string Hex(int32_t value);
std::string Hex(int16_t value);

// Format$ with a number mask made of "0" (a digit, leading zeros kept), "#"
// (a digit only where needed) and "." (the decimal point): "0.0000",
// "000.000", "###0". Halves round away from zero, as the runtime's Format$
// does. Characters before and after the placeholders are copied.
std::string Format(double value, std::string_view mask);

// Flags are written "True"/"False" and read from "True", "False" (any case)
// or a number, non-zero being true. CBool raises Type mismatch (13) for other
// text; tryCBool answers nullopt.
const char* boolText(bool value);
bool CBool(std::string_view text);
std::optional<bool> tryCBool(std::string_view text);

} // namespace vbrt
