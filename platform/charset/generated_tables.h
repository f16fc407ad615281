#pragma once
// The code-page tables the build generates (tools/charset_tables/gen_code_page_tables.pl) for
// the pages that no library here converts.

#include <cstddef>
#include <cstdint>

namespace charset {

// One mapping between a sequence of one or two bytes and one or more UTF-16 units.
struct TableMapping {
  uint16_t bytes;      // big-endian: a two-byte sequence is lead * 256 + trail
  uint8_t byteCount;   // 1 or 2
  uint8_t unitCount;   // 1..
  uint32_t unitOffset; // into the table's units
  uint8_t directions;  // kDecodes | kEncodes
};

inline constexpr uint8_t kDecodes = 1;
inline constexpr uint8_t kEncodes = 2;

struct GeneratedTable {
  uint32_t codePage;
  const char* source; // the reference it was generated from
  const TableMapping* mappings;
  size_t count;
  const char16_t* units;
};

extern const GeneratedTable kGeneratedTables[];
extern const size_t kGeneratedTableCount;

} // namespace charset
