// The forgiving reader. One pass over the engine's copy of the text with a byte pointer; the
// text ends at a 0 byte, and 64 zero bytes of padding after it let the scanners load 16
// bytes at a time without a bounds check. Character classes come from one 256-entry table.
//
// Texts stay in place: a content piece is decoded where it stands (the four entities, the
// written bytes trailing the read pointer) and the node points at it; only mixed content,
// which joins pieces with a blank, gets a buffer of its own. Attribute names and values are
// decoded the same way and copied once into the element's attribute block. Each piece is
// decoded exactly once, so "&amp;lt;" reads as "&lt;".

#include "tessaryxml/xml/parse_engine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tessaryxml/base/text_match.h"
#include "tessaryxml/xml/node_pool.h"

namespace tessaryxml {
namespace {

enum : uint16_t {
  kBlank = 1,         // blank, tab, CR, LF
  kTagEnd = 2,        // ends a tag or a processing instruction's name: blanks / > and 0
  kAttrNameEnd = 4,   // ends an attribute name: blanks = / > and 0
  kDeclNameEnd = 8,   // ends a declaration attribute name: blanks = ? > and 0
  kNameOdd = 16,      // dropped from attribute names: " ' <
  kQuoteStop = 32,    // ends an unquoted attribute value: " ' & and 0
  kDoubleStop = 64,   // ends a piece of a value in double quotes: " & and 0
  kSingleStop = 128,  // ends a piece of a value in single quotes: ' & and 0
  kEndTagStop = 256,  // ends an end tag: > < and 0
  kOtherMarkup = 512, // after '<', other than a start tag's name: blanks ! ? / and 0
};

constexpr auto kClass = [] {
  struct Table {
    uint16_t v[256] = {};
  } t;
  auto set = [&](const char* chars, uint16_t bits, bool withZero) {
    for (const char* c = chars; *c; ++c)
      t.v[static_cast<uint8_t>(*c)] |= bits;
    if (withZero) t.v[0] |= bits;
  };
  set(" \t\r\n", kBlank, false);
  set(" \t\r\n/>", kTagEnd, true);
  set(" \t\r\n=/>", kAttrNameEnd, true);
  set(" \t\r\n=?>", kDeclNameEnd, true);
  set("\"'<", kNameOdd, false);
  set("\"'&", kQuoteStop, true);
  set("\"&", kDoubleStop, true);
  set("'&", kSingleStop, true);
  set("><", kEndTagStop, true);
  set(" \t\r\n!?/", kOtherMarkup, true);
  return t;
}();

inline uint16_t classOf(char c) {
  return kClass.v[static_cast<uint8_t>(c)];
}

inline char* skipBlanks(char* p) {
  while (classOf(*p) & kBlank)
    ++p;
  return p;
}

template <uint16_t Mask> inline char* scanUntil(char* p) {
  while (!(classOf(*p) & Mask))
    ++p;
  return p;
}

// The same four bytes a step, for the short runs of names and values: each byte's test is
// a predicted branch, where a 16-byte scan makes every step wait for the one before.
template <uint16_t Mask> inline char* scanShort(char* p) {
  for (;;) {
    if (classOf(p[0]) & Mask) return p;
    if (classOf(p[1]) & Mask) return p + 1;
    if (classOf(p[2]) & Mask) return p + 2;
    if (classOf(p[3]) & Mask) return p + 3;
    p += 4;
  }
}

// Past the blanks between two pieces of markup, usually a line end and an indentation: the
// first nine bytes one by one (a 16-byte step waits for the one before it), then 16 at a
// time.
inline char* skipLayout(char* p) {
  if (!(classOf(*p) & kBlank)) return p;
  for (int i = 0; i < 2; ++i, p += 4) {
    if (!(classOf(p[1]) & kBlank)) return p + 1;
    if (!(classOf(p[2]) & kBlank)) return p + 2;
    if (!(classOf(p[3]) & kBlank)) return p + 3;
    if (!(classOf(p[4]) & kBlank)) return p + 4;
  }
#if defined(__SSE2__)
  for (;;) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i blank = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFF;
    if (other) return p + __builtin_ctz(other);
    p += 16;
  }
#else
  return skipBlanks(p);
#endif
}

// The first a, b or 0 at or after p, 16 bytes at a time.
inline char* scanFor(char* p, char a, char b) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  const __m128i zero = _mm_setzero_si128();
  for (;;) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                     _mm_cmpeq_epi8(v, zero));
    const int mask = _mm_movemask_epi8(hit);
    if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#else
  while (*p != a && *p != b && *p != 0)
    ++p;
  return p;
#endif
}

// The first a directly followed by b, or 0, at or after p, 16 bytes at a time (the second
// byte of each pair is read from one byte further on, within the padding at the end).
inline char* scanForPair(char* p, char a, char b) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  const __m128i zero = _mm_setzero_si128();
  for (;;) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i hit = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(next, vb)),
                                     _mm_cmpeq_epi8(v, zero));
    const int mask = _mm_movemask_epi8(hit);
    if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#else
  while (*p != 0 && (*p != a || p[1] != b))
    ++p;
  return p;
#endif
}

// The first byte of class Mask (a, b or 0) at or after p: the first eight bytes one by one,
// as most values and texts are short, and sixteen at a time after them.
template <uint16_t Mask> inline char* scanMixed(char* p, char a, char b) {
  for (int i = 0; i < 2; ++i, p += 4) {
    if (classOf(p[0]) & Mask) return p;
    if (classOf(p[1]) & Mask) return p + 1;
    if (classOf(p[2]) & Mask) return p + 2;
    if (classOf(p[3]) & Mask) return p + 3;
  }
  return scanFor(p, a, b);
}

// The first '<', '&' or 0 at or after p.
inline char* scanText(char* p) {
  return scanFor(p, '<', '&');
}

// Entities decoded in place leave a gap between the bytes kept and the bytes still to read;
// the kept run is moved down once per entity.
struct Gap {
  char* end = nullptr;
  size_t size = 0;
  // s points just past a decoded character; count bytes of the entity are dropped there.
  void push(char*& s, size_t count) {
    if (end) std::memmove(end - size, end, static_cast<size_t>(s - end));
    s += count;
    end = s;
    size += count;
  }
  char* flush(char* s) {
    if (!end) return s;
    std::memmove(end - size, end, static_cast<size_t>(s - end));
    return s - size;
  }
};

// At an '&': decodes one of the four entities at s, or keeps the '&'. Answers the position
// after it.
inline char* decodeEntity(char* s, Gap& gap) {
  if (s[1] == 'l' && s[2] == 't' && s[3] == ';') {
    *s++ = '<';
    gap.push(s, 3);
  } else if (s[1] == 'g' && s[2] == 't' && s[3] == ';') {
    *s++ = '>';
    gap.push(s, 3);
  } else if (s[1] == 'a' && s[2] == 'm' && s[3] == 'p' && s[4] == ';') {
    *s++ = '&';
    gap.push(s, 4);
  } else if (s[1] == 'q' && s[2] == 'u' && s[3] == 'o' && s[4] == 't' && s[5] == ';') {
    *s++ = '"';
    gap.push(s, 5);
  } else {
    ++s;
  }
  return s;
}

// A text run from p to the next '<' or the end, decoded in place. Answers the stop; *end is
// the end of the decoded bytes.
inline char* readText(char* p, char** end) {
  Gap gap;
  for (;;) {
    p = scanText(p);
    if (*p != '&') break;
    p = decodeEntity(p, gap);
  }
  *end = gap.flush(p);
  return p;
}

// A value up to the first byte of class Mask (which includes '&'), decoded in place.
template <uint16_t Mask> inline char* readValue(char* p, char** end) {
  Gap gap;
  for (;;) {
    p = scanUntil<Mask>(p);
    if (*p != '&') break;
    p = decodeEntity(p, gap);
  }
  *end = gap.flush(p);
  return p;
}

// A quoted value up to its closing quote (or the end), decoded in place.
inline char* readQuoted(char* p, char quote, char** end) {
  Gap gap;
  for (;;) {
    p = quote == '"' ? scanMixed<kDoubleStop>(p, '"', '&') : scanMixed<kSingleStop>(p, '\'', '&');
    if (*p != '&') break;
    p = decodeEntity(p, gap);
  }
  *end = gap.flush(p);
  return p;
}

// Drops the bytes of class kNameOdd (or just '"' when onlyDoubleQuotes) from [begin, end).
char* dropBytes(char* begin, char* end, bool onlyDoubleQuotes) {
  char* w = begin;
  for (char* r = begin; r < end; ++r) {
    const bool drop = onlyDoubleQuotes ? *r == '"' : (classOf(*r) & kNameOdd) != 0;
    if (!drop) *w++ = *r;
  }
  return w;
}

// The low n bytes of a word, for n from 0 to 8: a short tag compared as one word.
constexpr uint64_t kLowBytes[9] = {0,           0xFF,         0xFFFF,         0xFFFFFF,
                                   0xFFFFFFFF,  0xFFFFFFFFFF, 0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF,
                                   ~uint64_t{0}};

// How far past a position the reader loads without a bounds check: a scanner 16 bytes at a
// time (a pair scan one byte further on), a tag's first word 8. The text's zero padding
// covers the furthest such load made at the text's final 0 byte.
constexpr size_t kScanBlock = 16;
constexpr size_t kTagWord = 8;
static_assert(TreeRegion::kTextPadding >= kScanBlock + 1, "a pair scan from the final 0");
static_assert(TreeRegion::kTextPadding >= kTagWord + 1, "a tag's word from just past '<'");

// A start tag's attributes are found by offsets from its tag, in 32 bits.
constexpr size_t kMaxTagSpan = 0x7FFFFFF0u;

// Moves n bytes down to an overlapping place: a short value in one or two wide copies that
// read before they write. The bytes from to up to end are read already and free to spill
// over, so a value that fits a word with them moves as that one word.
inline void moveDown(char* to, const char* from, uint32_t n, const char* end) {
  if (n <= 4 && to + 4 <= end) {
    uint32_t word;
    std::memcpy(&word, from, 4);
    std::memcpy(to, &word, 4);
  } else if (n <= 8 && to + 8 <= end) {
    uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
  } else if (n <= 16)
    attribute_detail::copyBytes(to, from, n);
  else
    std::memmove(to, from, n);
}

bool startsWithNoCase(const char* p, const char* prefix) {
  return strncasecmp(p, prefix, std::strlen(prefix)) == 0;
}

} // namespace

// The reader's state for one run of parseXmlText; it may reach into the nodes it builds.
// The common steps (start tags, end tags, text) run inline in one loop over a local byte
// pointer; the rare ones (comments, DOCTYPE, processing instructions, CDATA) are calls.
class XmlReader {
public:
  XmlReader(ParseEngine& engine, LogBase* log, ProgressMonitor* progress)
      : engine_(engine), region_(engine.region_), log_(log), progress_(progress), prolog_(2000),
        attrStore_(16), attrs_(attrStore_.data()), attrRoom_(16),
        planAt_(TreeRegion::planningPoint(engine.length())) {
    region_->reserveTags(kCachedTags);
    setNextCheck();
  }
  ~XmlReader() {
    // Whatever the run did not hand out is freed: an unfinished root next to a finished one,
    // a declaration that no root took, and on failure everything.
    addTagUses();
    if (current_) TreeNode::destroy(current_->root());
    if (pending_) TreeNode::destroy(pending_);
    if (finished_) TreeNode::destroy(finished_);
    // The region learns how many of its nodes carry each cached tag (room for every entry
    // is always reserved); the cache's own uses go.
    for (const CachedTag& c : tagCache_) {
      if (!c.name) continue;
      region_->countTag(c.name, c.nodes);
      TagTable::release(c.name);
    }
  }

  TreeNode* run();

private:
  // Each answers the position after the markup, or null when the parse stops there. The
  // position goes in and out by value, so that the reader's loop keeps it in a register.
  char* startTag(char* p);
  char* endTag(char* p);
  char* declaration(char* p);
  char* processingInstruction(char* p);
  char* bang(char* p);
  char* cdata(char* p);
  // An attribute of any shape from its name's end on (the name starting at name): its name's
  // end (bytes dropped from it), its decoded value, and the position after it. Out of line:
  // the usual shape is read in the start tag's loop, which keeps its registers for it.
  [[gnu::noinline]] static char* readAttribute(char* name, char** nameEnd, char** value,
                                               char** valueEnd);
  void addText(TreeNode* node, char* begin, char* end);
  void close(TreeNode* e) {
    if (!e->parent_) closeRoot(e);
    current_ = e->parent_;
  }
  void closeRoot(TreeNode* e);
  void handProlog(TreeNode* root);
  void closingTagError();
  struct CachedTag;
  // span: the bytes of the start tag read, from its tag; known: the cache entry already found
  // to hold the tag, or null.
  TreeNode* newElement(const char* tag, size_t length, uint32_t attributes, size_t span,
                       CachedTag* known);
  CachedTag& regionTag(const char* tag, size_t length);
  CachedTag& replaceCachedTag(size_t pair, const char* tag, size_t length, uint64_t word);
  // Every cached name learns of its nodes' uses so far.
  void addTagUses() {
    for (CachedTag& c : tagCache_)
      if (c.name) c.addUses();
  }
  void reportPosition(char* p);
  // What an end tag at checkAt_ or later does besides closing: the monitor's report and the
  // plan of the nodes' memory.
  void checkpoint(char* p);
  void setNextCheck();

  ParseEngine& engine_;
  TreeRegion* region_;
  LogBase* log_;
  ProgressMonitor* progress_;
  StringBuffer prolog_;
  TreeNode* current_ = nullptr;
  TreeNode* pending_ = nullptr;
  TreeNode* finished_ = nullptr;
  // The attributes of the start tag being read, from its tag; grown, never shrunk. The
  // entries and their room are kept apart from the vector so that a start tag reads no size
  // out of it.
  std::vector<AttributeSet::Entry> attrStore_;
  AttributeSet::Entry* attrs_;
  uint32_t attrRoom_;
  // The tags met most recently, each holding a use of its own so that it stays valid while
  // trees are dropped: most elements repeat a tag, and a hit costs no hashing. A tag may sit
  // in either slot of its pair; a new one takes the first and the second is pushed out.
  // word is the tag's first 8 bytes (zero past its end), so short tags compare in one step.
  // nodes counts the region's nodes given the tag through the entry; the region learns it
  // when the entry is pushed out, and at the end. The name is told of its nodes' uses in
  // one step (counted of them so far) before any node could give one back, as an
  // increment in the shared name for every element showed in the profile.
  static constexpr size_t kCachedTags = 64;
  struct CachedTag {
    uint64_t word = 0;
    size_t length = 0;
    TagName* name = nullptr;
    size_t nodes = 0;
    size_t counted = 0;
    void addUses() {
      TagTable::addUses(name, nodes - counted);
      counted = nodes;
    }
    bool holds(uint64_t w, const char* tag, size_t n) const {
      return name && word == w && length == n &&
             (n <= 8 || std::memcmp(name->text() + 8, tag + 8, n - 8) == 0);
    }
    // The entry's tag, of up to 8 bytes, starts at p and ends where a tag ends. An empty
    // entry (length 0) never matches. The text's padding makes the load safe.
    bool startsAt(const char* p) const {
      const size_t n = length;
      if (n - 1 >= 8) return false;
      uint64_t w;
      std::memcpy(&w, p, 8);
      return ((w ^ word) & kLowBytes[n]) == 0 && (kClass.v[static_cast<uint8_t>(p[n])] & kTagEnd);
    }
  };
  CachedTag tagCache_[kCachedTags];
  // The entry of the last start tag's tag: elements mostly repeat it (a chain of nested
  // elements, a list of like ones), and a start tag that does is read without scanning its
  // name or hashing it.
  CachedTag* lastTag_ = &tagCache_[0];
  // The reader's count of nodes in its region, in the record of the tree being read.
  size_t* regionNodes_ = nullptr;
  // The first position at which the monitor's percentage would rise.
  size_t nextReport_ = 0;
  // Where the rest of the nodes' memory is planned (TreeRegion::planNodes); SIZE_MAX once
  // done or for a small text.
  size_t planAt_;
  // The first of those positions still ahead; past the text's end when none is.
  char* checkAt_ = nullptr;
  // The prolog's length when the finished root closed. The root takes that much of it at
  // the end: copied at every close, a prolog that keeps growing between many roots would
  // make the run quadratic.
  int32_t finishedProlog_ = 0;
  // Set once a search for "?>" read to the end. The text ahead of the reader never changes,
  // so no later instruction is closed either, and searching again would rescan the rest.
  bool instructionEndMissing_ = false;
};

// The first 8 bytes of a tag, zero past its end. The text's padding makes the load safe.
inline uint64_t tagWord(const char* tag, size_t length) {
  uint64_t word;
  std::memcpy(&word, tag, 8);
  return length >= 8 ? word : word & kLowBytes[length];
}

inline size_t tagSlot(uint64_t word, size_t length) {
  return static_cast<size_t>(((word ^ length) * 0x9E3779B97F4A7C15ull) >> 58);
}

// The cache entry holding the tag.
inline XmlReader::CachedTag& XmlReader::regionTag(const char* tag, size_t length) {
  const uint64_t word = tagWord(tag, length);
  const size_t pair = tagSlot(word, length) & ~size_t{1};
  CachedTag* c = &tagCache_[pair];
  if (!c->holds(word, tag, length)) {
    c = &tagCache_[pair + 1];
    if (!c->holds(word, tag, length)) c = &replaceCachedTag(pair, tag, length, word);
  }
  return *c;
}

XmlReader::CachedTag& XmlReader::replaceCachedTag(size_t pair, const char* tag, size_t length,
                                                  uint64_t word) {
  // Room for the entry pushed out and, still, for every entry at the end.
  region_->reserveTags(kCachedTags + 1);
  TagName* name = TagTable::acquire(tag, length);
  // The pair's second entry goes, the first moves over, the new tag comes first.
  CachedTag& second = tagCache_[pair + 1];
  if (second.name) {
    second.addUses();
    region_->countTag(second.name, second.nodes);
    TagTable::release(second.name);
  }
  second = tagCache_[pair];
  tagCache_[pair] = CachedTag{word, length, name, 0, 0};
  return tagCache_[pair];
}

// Elements live in the region with their attributes right after them. A new root starts a
// tree that holds the region. Inlined into the start tag: as a call it cost a few percent
// of the instructions per element.
[[gnu::always_inline]] inline TreeNode* XmlReader::newElement(const char* tag, size_t length,
                                                              uint32_t attributes, size_t span,
                                                              CachedTag* known) {
  // Checked once the tag is read: an offset taken in 32 bits before is not used.
  if (span > kMaxTagSpan || attributes > kMaxTagSpan / 16) throw std::bad_alloc();
  const size_t extra = attributes ? AttributeSet::embeddedSize(attributes, 0) : 0;
  TreeNode* node = TreeNode::allocateIn(region_, extra);
  if (attributes)
    node->attributes_.assignInPlace(node->extraBytes(), const_cast<char*>(tag), attrs_, attributes);
  // An empty tag read from the text leaves the node without one. The node is counted as a
  // use of the tag once it exists.
  if (length) {
    CachedTag& c = known ? *known : regionTag(tag, length);
    ++c.nodes;
    node->tag_ = c.name;
    lastTag_ = &c;
  }
  if (current_) {
    node->tree_ = current_->tree_;
    current_->appendChildLink(node);
    ++*regionNodes_;
  } else {
    auto* info = new TreeInfo;
    node->tree_ = info;
    info->root = node;
    NodeCensus census;
    census.addRegionNode(region_);
    try {
      info->addNodes(census);
    } catch (...) {
      node->tree_ = nullptr;
      delete info;
      throw;
    }
    regionNodes_ = info->regionNodes(region_);
  }
  current_ = node;
  return node;
}

void XmlReader::addText(TreeNode* node, char* begin, char* end) {
  const size_t n = static_cast<size_t>(end - begin);
  if (node->contentLength_ == 0) {
    // The first piece stays where it is in the text.
    *end = 0;
    if (node->content_) node->freeContent();
    node->content_ = begin;
    node->contentLength_ = static_cast<uint32_t>(n);
    return;
  }
  node->reserveContent(size_t{node->contentLength_} + 1 + n);
  node->appendContent(" ");
  node->appendContent(std::string_view(begin, n));
}

void XmlReader::closeRoot(TreeNode* e) {
  e->tree_->declaration = pending_;
  pending_ = nullptr;
  finishedProlog_ = prolog_.getSize();
  // Last root wins.
  if (finished_) {
    addTagUses();
    TreeNode::destroy(finished_);
  }
  finished_ = e;
}

void XmlReader::handProlog(TreeNode* root) {
  engine_.extraWork_ += static_cast<size_t>(prolog_.getSize());
  // The tree takes the buffer itself: a long prolog is not copied once more.
  TreeInfo* tree = root->tree_;
  delete tree->prolog;
  tree->prolog = nullptr;
  if (prolog_.isEmpty()) return;
  tree->prolog = new StringBuffer(0);
  tree->prolog->takeData(prolog_);
}

void XmlReader::closingTagError() {
  if (!log_) return;
  log_->logError("Error in closing tag");
  if (current_) log_->logData("error_tag", current_->tag() ? current_->tag() : "");
}

void XmlReader::checkpoint(char* p) {
  if (progress_) reportPosition(p);
  const size_t at = static_cast<size_t>(p - engine_.text_);
  if (at >= planAt_) {
    region_->planNodes(at, engine_.length() - at);
    planAt_ = SIZE_MAX;
  }
  setNextCheck();
}

void XmlReader::setNextCheck() {
  const size_t report = progress_ ? nextReport_ : SIZE_MAX;
  checkAt_ = engine_.text_ + std::min({report, planAt_, engine_.length() + 1});
}

void XmlReader::reportPosition(char* p) {
  const size_t at = static_cast<size_t>(p - engine_.text_);
  if (at < nextReport_) return;
  progress_->setPosition(static_cast<uint32_t>(at), nullptr);
  // The monitor reports only when the whole percentage rises, so the end tags before the
  // next rise need not call it: the first position with a higher percentage is found once.
  const uint32_t total = progress_->total();
  const uint32_t now = ProgressMonitor::percentage(progress_->done(), total);
  if (now >= 100 || ProgressMonitor::percentage(total, total) <= now) {
    nextReport_ = SIZE_MAX;
    return;
  }
  uint32_t low = progress_->done() + 1, high = total;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    if (ProgressMonitor::percentage(mid, total) > now)
      high = mid;
    else
      low = mid + 1;
  }
  nextReport_ = low;
}

char* XmlReader::cdata(char* p) {
  char* begin = p;
  char* close = std::strstr(p, "]]>");
  char* end = close ? close : p + std::strlen(p);
  TreeNode* node = current_;
  if (node->contentLength_ == 0) {
    *end = 0;
    if (node->content_) node->freeContent();
    node->content_ = begin;
    node->contentLength_ = static_cast<uint32_t>(end - begin);
  } else {
    node->appendContent(std::string_view(begin, static_cast<size_t>(end - begin)));
  }
  node->cdata_ = 1;
  p = close ? close + 3 : end;
  // Text between "]]>" and the next tag is dropped.
  char* lt = std::strchr(p, '<');
  p = lt ? lt + 1 : p + std::strlen(p);
  engine_.countSearch(begin, p);
  return p;
}

char* XmlReader::bang(char* p) {
  if (p[1] == '-' && p[2] == '-') {
    char* close = std::strstr(p, "-->");
    engine_.countSearch(p, close ? close + 3 : nullptr);
    if (!close) {
      if (log_) log_->logError("Unclosed comment");
      return nullptr;
    }
    return close + 3;
  }
  if (startsWithNoCase(p, "!DOCTYPE")) {
    prolog_.appendChar('<');
    engine_.pos_ = p;
    if (!engine_.copyBalanced('<', '>', 1, prolog_) && log_) log_->logError("Failed to parse DTD");
    prolog_.appendChar('\n');
    return engine_.pos_;
  }
  char* gt = std::strchr(p, '>');
  char* end = gt ? gt + 1 : p + std::strlen(p);
  engine_.countSearch(p, end);
  return end;
}

char* XmlReader::processingInstruction(char* p) {
  // The whole instruction, through its "?>", goes to the prolog; without one nothing does.
  // "?>" holds no letter, so finding it needs no case folding; the bytes go straight from
  // the text to the prolog.
  if (instructionEndMissing_) return p;
  char* close = p;
  // Most instructions are short: their first bytes one by one, the rest 16 at a time.
  for (int i = 0; i < 8 && *close && !(close[0] == '?' && close[1] == '>'); ++i)
    ++close;
  if (*close && !(close[0] == '?' && close[1] == '>')) close = scanForPair(close, '?', '>');
  if (*close == 0) close = nullptr;
  engine_.countSearch(p, close ? close + 2 : nullptr);
  if (!close) {
    instructionEndMissing_ = true;
    return p;
  }
  close += 2;
  // The '<' before p may already be the 0 that ended a text piece before the instruction.
  const auto n = static_cast<int32_t>(close - p);
  char* w = prolog_.extend(n + 2);
  w[0] = '<';
  if (n <= 16)
    attribute_detail::copyBytes(w + 1, p, static_cast<uint32_t>(n));
  else
    std::memcpy(w + 1, p, static_cast<size_t>(n));
  w[n + 1] = '\n';
  return close;
}

char* XmlReader::declaration(char* p) {
  char* const start = p;
  char* name = p + 1;
  char* nameEnd = scanUntil<kTagEnd>(name);
  p = skipBlanks(nameEnd);
  if (*p == '/') ++p;
  if (pending_) TreeNode::destroy(pending_);
  pending_ = nullptr;
  pending_ = TreeNode::create(nullptr, nullptr);
  pending_->setTag(std::string_view(name, static_cast<size_t>(nameEnd - name)));
  p = skipBlanks(p);
  while (*p && *p != '>') {
    char* attr = p;
    char* attrEnd = scanUntil<kDeclNameEnd>(p);
    p = skipBlanks(attrEnd);
    attrEnd = dropBytes(attr, attrEnd, true);
    char* value = p;
    char* valueEnd = p;
    if (*p == '=') {
      p = skipBlanks(p + 1);
      if (*p == '"' || *p == '\'') {
        // Either quote kind, up to the matching one (a line end also ends the value).
        const char quote = *p++;
        value = p;
        Gap gap;
        for (;;) {
          while (*p != quote && *p != '&' && *p != '\r' && *p != '\n' && *p != 0)
            ++p;
          if (*p != '&') break;
          p = decodeEntity(p, gap);
        }
        valueEnd = gap.flush(p);
        if (*p == quote) ++p;
      } else {
        // An unquoted value ends at white space or the end of the declaration, so that it
        // cannot swallow the document that follows.
        value = p;
        while (*p && !(classOf(*p) & kBlank) && *p != '"' && *p != '\'' && *p != '?' && *p != '>')
          ++p;
        valueEnd = p;
      }
    }
    pending_->attributes_.add(std::string_view(attr, static_cast<size_t>(attrEnd - attr)),
                              std::string_view(value, static_cast<size_t>(valueEnd - value)));
    p = skipBlanks(p);
    if (*p == '?') p = skipBlanks(p + 1);
  }
  if (*p == '>') ++p;
  engine_.countSearch(start, p);
  return p;
}

char* XmlReader::readAttribute(char* name, char** nameEnd, char** value, char** valueEnd) {
  char* p;
  if (!(classOf(**nameEnd) & kAttrNameEnd)) {
    // Quotes and '<' inside a name are dropped from it.
    char* end = scanUntil<kAttrNameEnd>(*nameEnd);
    p = skipBlanks(end);
    *nameEnd = dropBytes(name, end, false);
  } else {
    p = skipBlanks(*nameEnd);
  }
  *value = p;
  *valueEnd = p;
  if (*p == '=') {
    p = skipBlanks(p + 1);
    if (*p == '"' || *p == '\'') {
      const char quote = *p++;
      *value = p;
      p = readQuoted(p, quote, valueEnd);
    } else {
      *value = p;
      p = readValue<kQuoteStop>(p, valueEnd);
    }
    if (*p == '"' || *p == '\'') ++p;
  }
  return p;
}

inline char* XmlReader::endTag(char* p) {
  if (p >= checkAt_) checkpoint(p);
  // Mostly the name is the open element's tag of up to 8 bytes, followed by '>': a tag holds
  // no '<', '>' or 0, so the scan would stop at that '>'. The tag's text is readable and zero
  // for 8 bytes (TagTable), the text's padding makes the load safe.
  if (current_ && current_->tag_) {
    const TagName* name = current_->tag_;
    const size_t n = name->length;
    uint64_t have, want;
    std::memcpy(&have, p + 1, 8);
    std::memcpy(&want, name->text(), 8);
    if (n - 1 < 8 && ((have ^ want) & kLowBytes[n]) == 0 && p[1 + n] == '>') {
      close(current_);
      return p + n + 2;
    }
  }
  p = scanShort<kEndTagStop>(p + 1);
  if (*p == '>')
    ++p;
  else if (*p == '<')
    closingTagError();
  // The name in an end tag is not compared with the open element's.
  if (current_) close(current_);
  return p;
}

// Inlined into the reader's loop, which already holds the registers it needs: as a call it
// saved and restored six of them for every element, some 3 percent of the instructions.
[[gnu::always_inline]] inline char* XmlReader::startTag(char* p) {
  char* tag = p;
  CachedTag* known = lastTag_->startsAt(p) ? lastTag_ : nullptr;
  // Quotes stop the scan too, so that a '<' inside the tag is seen on the way. A known tag
  // holds no '<' and ends where the scan would.
  char* scanned = known ? p + known->length : scanShort<kTagEnd | kNameOdd>(p);
  char* tagEnd = scanned;
  if (!(classOf(*scanned) & kTagEnd)) {
    bool hasLt = false;
    do {
      hasLt |= *scanned == '<';
      scanned = scanUntil<kTagEnd | kNameOdd>(scanned + 1);
    } while (!(classOf(*scanned) & kTagEnd));
    tagEnd = scanned;
    if (hasLt) {
      char* w = tag;
      for (char* r = tag; r < scanned; ++r)
        if (*r != '<') *w++ = *r;
      tagEnd = w;
    }
  }
  if (*scanned == 0) return nullptr;
  p = skipBlanks(scanned);
  bool selfClosing = false;
  if (*p == '/') {
    selfClosing = true;
    p = skipBlanks(p + 1);
  }
  uint32_t count = 0;
  while (*p && *p != '>') {
    char* name = p;
    char* nameEnd = scanShort<kAttrNameEnd | kNameOdd>(p);
    char* value = nameEnd + 2;
    char* valueEnd;
    // The usual shape, name="value" with no entity in the value, is read in one step; any
    // other is read by readAttribute from the name's end.
    if (nameEnd[0] == '=' && nameEnd[1] == '"' &&
        *(valueEnd = scanMixed<kDoubleStop>(value, '"', '&')) == '"') {
      p = valueEnd + 1;
    } else {
      p = readAttribute(name, &nameEnd, &value, &valueEnd);
    }
    if (nameEnd > name) {
      // The value moves down to follow its name, and both stay in the text; the bytes up to
      // p are read.
      const auto nameLength = static_cast<uint32_t>(nameEnd - name);
      const auto valueLength = static_cast<uint32_t>(valueEnd - value);
      if (value != nameEnd) moveDown(nameEnd, value, valueLength, p);
      if (count == attrRoom_) {
        attrStore_.resize(size_t{attrRoom_} * 2);
        attrs_ = attrStore_.data();
        attrRoom_ *= 2;
      }
      attrs_[count++] = {static_cast<uint32_t>(name - tag), nameLength, valueLength};
    }
    p = skipBlanks(p);
    if (*p == '/') {
      p = skipBlanks(p + 1);
      selfClosing = true;
    }
  }
  TreeNode* node = newElement(tag, static_cast<size_t>(tagEnd - tag), count,
                              static_cast<size_t>(p - tag), known);
  if (*p == '>') ++p;
  if (selfClosing) close(node);
  return p;
}

TreeNode* XmlReader::run() {
  char* p = engine_.pos_;
  // Each way through ends the loop at the text's 0 byte by itself.
  for (;;) {
    if (!current_) {
      // Outside the root: text is ignored up to the next tag.
      p = skipBlanks(p);
      if (*p == 0) break;
      char* lt = std::strchr(p, '<');
      if (!lt) {
        p += std::strlen(p);
        break;
      }
      p = lt + 1;
    } else {
      p = skipLayout(p);
      if (*p == '<') {
        // No text before the tag (the common case between end tags).
        if (p[1] == '!' && std::strncmp(p, "<![CDATA[", 9) == 0) {
          p = cdata(p + 9);
        } else {
          ++p;
        }
      } else {
        char* end;
        char* begin = p;
        p = readText(p, &end);
        // Read before the piece is terminated: its end may be this '<'.
        const bool more = *p != 0;
        if (end > begin) addText(current_, begin, end);
        if (!more) break;
        ++p;
      }
    }
    // Markup: the byte after '<' says which kind. Blanks before a start tag's name are
    // passed over.
    const char kind = *p;
    if (kind == '/') {
      p = endTag(p);
      continue;
    }
    // A start tag's name comes right after the '<' mostly: one test for all the others.
    if (classOf(kind) & kOtherMarkup) {
      if (classOf(kind) & kBlank) p = skipBlanks(p);
      if (*p == 0) break;
      if (kind == '!') {
        char* next = bang(p);
        if (!next) break;
        p = next;
        continue;
      }
      if (kind == '?') {
        // "xml" in any case: setting bit 5 lowers exactly the letters X, M and L to x, m, l.
        if ((p[1] | 0x20) == 'x' && (p[2] | 0x20) == 'm' && (p[3] | 0x20) == 'l' &&
            (classOf(p[4]) & kBlank))
          p = declaration(p);
        else
          p = processingInstruction(p);
        continue;
      }
    }
    char* next = startTag(p);
    if (!next) break;
    p = next;
  }
  engine_.pos_ = p;
  region_->giveBackUnused();

  TreeNode* result = finished_;
  finished_ = nullptr;
  if (result) {
    // The prolog as it stood when the root closed.
    prolog_.chopEnd(prolog_.getSize() - finishedProlog_);
    handProlog(result);
  } else if (current_) {
    // Unclosed elements are accepted: the open element's root is the document.
    result = current_->root();
    current_ = nullptr;
    result->tree_->declaration = pending_;
    pending_ = nullptr;
    handProlog(result);
  }
  if (progress_) progress_->finish();
  return result;
}

// ParseEngine.

ParseEngine::ParseEngine(const void* bytes, size_t count) {
  // The whole input is kept; the reader stops at its first 0 byte by itself.
  length_ = bytes ? count : 0;
  region_ = TreeRegion::create(static_cast<const char*>(bytes), length_);
  TreeRegion::addUser(region_);
  text_ = region_->text();
  pos_ = text_;
}

ParseEngine::ParseEngine(TreeRegion* region, size_t start) : region_(region) {
  TreeRegion::addUser(region_);
  start = std::min(start, region_->size());
  text_ = region_->text() + start;
  length_ = region_->size() - start;
  pos_ = text_;
}

ParseEngine::ParseEngine(const StringBuffer& text)
    : ParseEngine(text.getString(), static_cast<size_t>(text.getSize())) {}

ParseEngine::~ParseEngine() {
  TreeRegion::release(region_);
}

void ParseEngine::skipTo(char byte) {
  while (*pos_ && *pos_ != byte)
    ++pos_;
}

bool ParseEngine::skipToBefore(char target, char stop) {
  while (*pos_ && *pos_ != target && *pos_ != stop)
    ++pos_;
  return *pos_ != stop || *pos_ == target;
}

void ParseEngine::copyUntil(char byte, StringBuffer& out) {
  const char* start = pos_;
  skipTo(byte);
  out.appendBytes(start, static_cast<int32_t>(pos_ - start));
}

void ParseEngine::copyUntilSet(const char* set, size_t setLength, StringBuffer& out) {
  if (!set || setLength == 0) return;
  const char* start = pos_;
  while (*pos_ && !std::memchr(set, *pos_, setLength))
    ++pos_;
  out.appendBytes(start, static_cast<int32_t>(pos_ - start));
}

void ParseEngine::copyUntilAny(const char* set, StringBuffer& out) {
  copyUntilSet(set, set ? std::strlen(set) : 0, out);
}

void ParseEngine::copyUntilAny7(const char* set, StringBuffer& out) {
  copyUntilSet(set, 7, out);
}

void ParseEngine::copyUntilAny5(const char* set, StringBuffer& out) {
  copyUntilSet(set, 5, out);
}

void ParseEngine::copyUntilAny2(const char* set, StringBuffer& out) {
  copyUntilSet(set, 2, out);
}

bool ParseEngine::copyBalanced(char open, char close, int depth, StringBuffer& out) {
  const char* start = pos_;
  while (depth != 0 && *pos_) {
    if (*pos_ == close)
      --depth;
    else if (*pos_ == open)
      ++depth;
    ++pos_;
  }
  countSearch(start, pos_);
  out.appendBytes(start, static_cast<int32_t>(pos_ - start));
  return depth == 0;
}

bool ParseEngine::copyThrough(const char* text, StringBuffer& out) {
  const char* found = findNoCase(pos_, text);
  const char* end = found ? found + std::strlen(text) : nullptr;
  countSearch(pos_, end);
  if (!found) return false;
  out.appendBytes(pos_, static_cast<int32_t>(end - pos_));
  pos_ = const_cast<char*>(end);
  return true;
}

bool ParseEngine::skipPast(const char* text) {
  if (!text || !*text) return false;
  char* found = std::strstr(pos_, text);
  char* end = found ? found + std::strlen(text) : nullptr;
  countSearch(pos_, end);
  if (!found) return false;
  pos_ = end;
  return true;
}

void ParseEngine::skipBlanks() {
  pos_ = tessaryxml::skipBlanks(pos_);
}

bool parseXmlText(ParseEngine& engine, LogBase* log, ProgressMonitor* progress, TreeNode** out) {
  if (!out) return false;
  *out = nullptr;
  if (progress && engine.length() >= 1)
    progress->reset(static_cast<uint32_t>(engine.length()));
  else
    progress = nullptr;
  XmlReader reader(engine, log, progress);
  *out = reader.run();
  return true;
}

} // namespace tessaryxml
