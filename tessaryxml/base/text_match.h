#pragma once

namespace tessaryxml {

// Matches a whole text against a pattern in which only "*" is special (any run of bytes,
// the empty run included); "?" is an ordinary character. Without caseSensitive, ASCII
// letters compare without regard to case. Null texts and patterns count as empty.
bool matchWildcard(const char* text, const char* pattern, bool caseSensitive);

// matchWildcard that answers false instead of letting any fault reach the caller.
bool matchWildcardSafe(const char* text, const char* pattern, bool caseSensitive);

// The first occurrence of pattern in text, ASCII letters compared without regard to case,
// every other byte exactly; null when absent, for a null or empty text, a null pattern, or
// an empty pattern.
const char* findNoCase(const char* text, const char* pattern);

} // namespace tessaryxml
