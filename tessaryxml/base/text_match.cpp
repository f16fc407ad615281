/*
 * Compares NUL-terminated byte strings in place, without allocating or keeping state.
 * matchWildcard cuts the pattern at its stars: the first part is pinned to the start of the text,
 * the last to its end, and the parts between are looked up from left to right. Both it and
 * findNoCase fold case through foldAscii, which leaves bytes outside A to Z alone.
 */
#include "tessaryxml/base/text_match.h"

#include <cstring>

namespace tessaryxml {
namespace {

inline unsigned char foldAscii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Zero bytes compare equal, which lets a pattern that starts with "*" pass the head check.
inline bool sameBytes(const char* a, const char* b, size_t n, bool caseSensitive) {
  if (caseSensitive) return std::memcmp(a, b, n) == 0;
  for (size_t i = 0; i < n; ++i)
    if (foldAscii(static_cast<unsigned char>(a[i])) != foldAscii(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// First position of a part of length n inside text[0..textLength), left to right.
const char* findPart(const char* text, size_t textLength, const char* part, size_t n,
                     bool caseSensitive) {
  if (n > textLength) return nullptr;
  for (size_t i = 0; i + n <= textLength; ++i)
    if (sameBytes(text + i, part, n, caseSensitive)) return text + i;
  return nullptr;
}

} // namespace

bool matchWildcard(const char* text, const char* pattern, bool caseSensitive) {
  // An empty text can match only an empty pattern or one made of stars. Past this block the text
  // holds at least one byte.
  if (!text || !*text) {
    if (!pattern) return true;
    for (const char* p = pattern; *p; ++p)
      if (*p != '*') return false;
    return true;
  }
  if (!pattern || !*pattern) return false;

  size_t textLength = std::strlen(text);
  const char* star = std::strchr(pattern, '*');
  if (!star)
    return std::strlen(pattern) == textLength &&
           sameBytes(text, pattern, textLength, caseSensitive);

  // The part before the first "*" anchors the start.
  const size_t head = static_cast<size_t>(star - pattern);
  // The length is tested first, so the comparison cannot read past the end of the text.
  if (head > textLength || !sameBytes(text, pattern, head, caseSensitive)) return false;
  text += head;
  textLength -= head;

  // Each middle part is matched at its leftmost occurrence.
  const char* p = star;
  // For "abcbd" and "a*b*d" the head "a" leaves "bcbd", the part "b" hits at once and leaves
  // "cbd", and the last part "d" matches the end. The leftmost hit leaves the most text for later
  // parts, so no backtracking is needed.
  for (;;) {
    while (*p == '*')
      ++p;
    if (!*p) return true; // the pattern ends with "*"
    const char* nextStar = std::strchr(p, '*');
    const size_t partLength = nextStar ? static_cast<size_t>(nextStar - p) : std::strlen(p);
    // Text already used cannot be matched again: for "ab" and "ab*b" nothing remains after the
    // head, so the last "b" does not fit.
    if (!nextStar) {
      // The last part anchors the end of what remains.
      return partLength <= textLength &&
             sameBytes(text + textLength - partLength, p, partLength, caseSensitive);
    }
    const char* hit = findPart(text, textLength, p, partLength, caseSensitive);
    if (!hit) return false;
    textLength -= static_cast<size_t>(hit - text) + partLength;
    text = hit + partLength;
    p = nextStar;
  }
}

bool matchWildcardSafe(const char* text, const char* pattern, bool caseSensitive) {
  try {
    return matchWildcard(text, pattern, caseSensitive);
  } catch (...) {
    return false;
  }
}

const char* findNoCase(const char* text, const char* pattern) {
  if (!text || !*text || !pattern || !*pattern) return nullptr;
  const size_t n = std::strlen(pattern);
  const unsigned char first = foldAscii(static_cast<unsigned char>(pattern[0]));
  for (const char* t = text; *t; ++t) {
    if (foldAscii(static_cast<unsigned char>(*t)) != first) continue;
    size_t i = 1;
    // The test of t[i] stops at the text's NUL, so a pattern longer than the rest is not compared
    // beyond it.
    while (i < n && t[i] &&
           foldAscii(static_cast<unsigned char>(t[i])) ==
               foldAscii(static_cast<unsigned char>(pattern[i])))
      ++i;
    if (i == n) return t;
    if (!t[i]) return nullptr; // the text ran out: no later start can match either
  }
  return nullptr;
}

} // namespace tessaryxml
