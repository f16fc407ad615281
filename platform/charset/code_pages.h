#pragma once
// Windows code-page numbers and the glibc iconv converters that stand for them.

#include <cstdint>
#include <span>

namespace charset {

inline constexpr uint32_t kUtf16LE = 1200;
inline constexpr uint32_t kUtf16BE = 1201;
inline constexpr uint32_t kUtf7 = 65000;
inline constexpr uint32_t kUtf8 = 65001;

struct CodePageName {
  uint32_t codePage;
  const char* iconvName;
};

// Every code page that converts through iconv, in ascending order. UTF-16 and UTF-8 are not
// here: they are our own codec.
std::span<const CodePageName> iconvCodePages();

// The iconv name for a code page; null when it has none (UTF-16 and UTF-8 included).
const char* iconvName(uint32_t codePage);

// True when conversions to and from the code page are possible on this system.
bool hasConverter(uint32_t codePage);

} // namespace charset
