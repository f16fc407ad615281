// The writer: a tree as XML text, in the component's own layout. No indentation and no
// empty-element form; every element ends with LF; a long content is broken into lines at the
// first blank or LF after more than 80 bytes, dropping the blanks and LFs that follow the
// break. The walk follows the parent and sibling links, so depth costs no stack.

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "tessaryxml/base/out_buffer.h"
#include "tessaryxml/xml/tree_node.h"

namespace tessaryxml {
namespace {

enum : uint8_t { kPlain = 0, kEntity = 1, kBreak = 2 };

constexpr auto kWriteClass = [] {
  struct Table {
    uint8_t v[256] = {};
  } t;
  t.v[static_cast<uint8_t>('"')] = kEntity;
  t.v[static_cast<uint8_t>('&')] = kEntity;
  t.v[static_cast<uint8_t>('<')] = kEntity;
  t.v[static_cast<uint8_t>('>')] = kEntity;
  t.v[static_cast<uint8_t>(' ')] = kBreak;
  t.v[static_cast<uint8_t>('\n')] = kBreak;
  return t;
}();

// The entity of each byte that needs one, padded to eight bytes so that it is written in
// one word whatever its length.
struct Entity {
  char text[8];
  uint8_t length;
};
constexpr Entity kQuot{{'&', 'q', 'u', 'o', 't', ';', 0, 0}, 6};
constexpr Entity kAmp{{'&', 'a', 'm', 'p', ';', 0, 0, 0}, 5};
constexpr Entity kLt{{'&', 'l', 't', ';', 0, 0, 0, 0}, 4};
constexpr Entity kGt{{'&', 'g', 't', ';', 0, 0, 0, 0}, 4};

void appendEntity(OutBuffer& out, char c) {
  const Entity& e = c == '"' ? kQuot : c == '&' ? kAmp : c == '<' ? kLt : kGt;
  // Room for all eight first: the bytes past the entity's length are written and not kept.
  out.reserve(8);
  std::memcpy(out.extend(e.length), e.text, 8);
}

// The first byte at or after p that needs work: one written as an entity, or a blank or LF
// at or after breakFrom, where a line may break. Sixteen bytes at a time where the
// processor has 128-bit vectors (every x86-64 one), so that plain runs cost little.
// Inlined into the writer's loop, which calls it for every entity and break: its vector
// constants then stay in registers.
[[gnu::always_inline]] inline size_t nextToWrite(const char* c, size_t p, size_t length,
                                                 size_t breakFrom) {
#ifdef __SSE2__
  const __m128i quote = _mm_set1_epi8('"'), amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'),
                gt = _mm_set1_epi8('>'), blank = _mm_set1_epi8(' '), lf = _mm_set1_epi8('\n');
  for (; p + 16 <= length; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + p));
    unsigned found = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, amp)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)))));
    if (p + 16 > breakFrom) {
      unsigned breaks = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, lf))));
      if (p < breakFrom) breaks &= ~0u << (breakFrom - p);
      found |= breaks;
    }
    if (found) return p + static_cast<size_t>(__builtin_ctz(found));
  }
#endif
  for (; p < length; ++p) {
    const uint8_t kind = kWriteClass.v[static_cast<uint8_t>(c[p])];
    if (kind == kEntity || (kind == kBreak && p >= breakFrom)) return p;
  }
  return length;
}

// n, the bytes since the last break, is p - base: 0 at the start and at the last blank of a
// break's run; a break falls at a blank or LF where n passes 80.
// A run between two entities or breaks, mostly a few bytes: two overlapping word copies in
// place of a call to memcpy.
inline void appendRun(OutBuffer& out, const char* bytes, size_t n) {
  if (n > 16) {
    out.append(bytes, n);
    return;
  }
  attribute_detail::copyBytes(out.extend(n), bytes, static_cast<uint32_t>(n));
}

void writeText(OutBuffer& out, const char* c, size_t length) {
  out.reserveHint(length + 16);
  size_t s = 0;
  size_t base = 0;
  for (size_t p = nextToWrite(c, 0, length, 81); p < length;
       p = nextToWrite(c, p + 1, length, base + 81)) {
    if (kWriteClass.v[static_cast<uint8_t>(c[p])] == kEntity) {
      appendRun(out, c + s, p - s);
      appendEntity(out, c[p]);
      s = p + 1;
    } else {
      if (s < p) appendRun(out, c + s, p - s + 1);
      if (out.last() != '\n') out.appendChar('\n');
      while (p + 1 < length && (c[p + 1] == ' ' || c[p + 1] == '\n'))
        ++p;
      base = p;
      s = p + 1;
    }
  }
  if (s < length) out.append(c + s, length - s);
}

bool holdsCdataEnd(std::string_view content) {
  return content.size() >= 3 && std::string_view(content).find("]]>") != std::string_view::npos;
}

void writeTag(OutBuffer& out, const TreeNode* n) {
  const std::string_view tag = n->tagView();
  if (tag.empty())
    out.appendLiteral("nothing");
  else
    out.append(tag.data(), tag.size());
}

void writeStart(OutBuffer& out, const TreeNode* n) {
  out.appendChar('<');
  writeTag(out, n);
  if (n->attributeCount() > 0) n->attributes().serialize(out);
  out.appendChar('>');
  const std::string_view content = n->content();
  if (content.empty()) return;
  // A content holding "]]>" cannot be one CDATA section; as text it reads back unchanged.
  if (n->cdata() && !holdsCdataEnd(content)) {
    out.appendLiteral("<![CDATA[");
    out.append(content.data(), content.size());
    out.appendLiteral("]]>");
  } else {
    writeText(out, content.data(), content.size());
  }
}

void writeEnd(OutBuffer& out, const TreeNode* n) {
  out.appendLiteral("</");
  writeTag(out, n);
  out.appendLiteral(">\n");
}

// version, encoding and standalone first, in that order, then anything else as it stands.
int declarationRank(std::string_view name) {
  if (name == "version") return 0;
  if (name == "encoding") return 1;
  if (name == "standalone") return 2;
  return 3;
}

void writeDeclaration(OutBuffer& out, const TreeNode* declaration) {
  out.appendLiteral("<?xml");
  const AttributeSet& set = declaration->attributes();
  for (int rank = 0; rank <= 3; ++rank)
    for (int i = 0; i < set.count(); ++i)
      if (declarationRank(set.name(i)) == rank)
        AttributeSet::appendAttribute(out, set.name(i), set.value(i));
  out.appendLiteral(" ?>\n");
}

} // namespace

// Started on a 64-byte line, like the attributes' writer, so that code elsewhere does not move
// its loop across cache lines.
__attribute__((aligned(64))) void TreeNode::serialize(OutBuffer& out) const {
  if (tree_->root == this) {
    // A parsed document written whole comes out about as long as its text went in: room for
    // that at once spares the buffer the copies of growing through every size below it.
    if (inRegion()) out.reserveHint(regionOf()->size());
    if (tree_->declaration) writeDeclaration(out, tree_->declaration);
    if (tree_->prolog && !tree_->prolog->isEmpty()) {
      out.append(tree_->prolog->getString(), static_cast<size_t>(tree_->prolog->getSize()));
      out.appendChar('\n');
    }
  }
  const TreeNode* n = this;
  for (;;) {
    writeStart(out, n);
    if (n->firstChild_) {
      n = n->firstChild_;
      continue;
    }
    for (;;) {
      writeEnd(out, n);
      if (n == this) return;
      if (n->next_) {
        n = n->next_;
        break;
      }
      n = n->parent_;
    }
  }
}

void TreeNode::serialize(StringBuffer& out) const {
  OutBuffer text;
  serialize(text);
  if (text.size() > static_cast<size_t>(INT_MAX - 1)) throw std::bad_alloc();
  out.appendBytes(text.data(), static_cast<int32_t>(text.size()));
}

} // namespace tessaryxml
