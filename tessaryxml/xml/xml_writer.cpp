// The writer: a tree as XML text, in the component's own layout. No indentation and no
// empty-element form; every element ends with LF; a long content is broken into lines at the
// first blank or LF after more than 80 bytes, dropping the blanks and LFs that follow the
// break. The walk follows the parent and sibling links, so depth costs no stack.

#include <climits>
#include <cstring>
#include <new>

#include "tessaryxml/xml/out_buffer.h"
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

void appendEntity(OutBuffer& out, char c) {
  switch (c) {
  case '"': out.appendLiteral("&quot;"); break;
  case '&': out.appendLiteral("&amp;"); break;
  case '<': out.appendLiteral("&lt;"); break;
  default: out.appendLiteral("&gt;"); break;
  }
}

// n, the bytes since the last break, is p - base: 0 at the start and at the last blank of a
// break's run.
void writeText(OutBuffer& out, const char* c, size_t length) {
  out.reserve(length + 16);
  size_t s = 0;
  size_t base = 0;
  for (size_t p = 0; p < length; ++p) {
    const uint8_t kind = kWriteClass.v[static_cast<uint8_t>(c[p])];
    if (kind == kPlain) continue;
    if (kind == kEntity) {
      out.append(c + s, p - s);
      appendEntity(out, c[p]);
      s = p + 1;
    } else if (p - base > 80) {
      if (s < p) out.append(c + s, p - s + 1);
      if (out.last() != '\n') out.appendChar('\n');
      while (p + 1 < length && (c[p + 1] == ' ' || c[p + 1] == '\n')) ++p;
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
  if (tag.empty()) out.appendLiteral("nothing");
  else out.append(tag.data(), tag.size());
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

void TreeNode::serialize(OutBuffer& out) const {
  if (tree_->root == this) {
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
