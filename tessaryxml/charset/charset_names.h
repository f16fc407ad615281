#pragma once
// Charset names, as encoding declarations and callers give them, to Windows code-page numbers:
// the name is first rewritten into a canonical form, then looked up among the canonical names
// and "windows-" numbers, and only then in the alias table. 0 means not recognised.

#include <cstdint>
#include <span>
#include <string>

namespace tessaryxml {

class StringBuffer;

// Rewrites a charset name in place: trimmed, lower case, "_" as "-", and the known
// spellings of a name turned into one form. An empty or blank name becomes empty.
void normalizeCharsetName(std::string& name);
void normalizeCharsetName(StringBuffer& name);

// The code page of a normalised name: a canonical name, then "windows-" and a number, then the
// alias table; 0 when not recognised.
uint32_t canonicalCodePage(const char* name);

// The code page of the first alias equal to a normalised name; 0 when none is.
uint32_t charsetCodePage(const char* name);

struct CharsetAlias {
  const char* name;
  uint32_t codePage;
};

// The alias table in lookup order.
std::span<const CharsetAlias> charsetAliases();

} // namespace tessaryxml
