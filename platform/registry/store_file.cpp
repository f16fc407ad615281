/*
 * Turns a registry key tree into line-based text and reads that text back. Writing walks the tree
 * depth first, with one path buffer shared by the recursion, and ends with a line of counts.
 * Reading goes line by line: a section line picks the current key, later value lines fill it, and
 * the closing line's counts are compared with the tree just built. The two halves mirror each
 * other in escapes, number forms and header, so a change to one needs its match in the other.
 */
#include "platform/registry/store_file.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace registry {
namespace {

constexpr std::string_view kHeader = "#tessary-registry 1";
constexpr std::string_view kEndPrefix = "#end ";
constexpr char kHexDigits[] = "0123456789abcdef";

// Only a single NUL at the very end qualifies. The bytes "a\0b\0" have their first NUL at 1, not
// 3, so they go out as hex(1) and come back unchanged.
bool isTextString(const Value& v) {
  if (v.type != 1 || v.data.empty() || v.data.back() != '\0') return false;
  return v.data.find('\0') == v.data.size() - 1;
}

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  // Unsigned, so bytes from 0x80 up do not turn negative, pass the test for control characters and
  // index kHexDigits wrongly.
  for (unsigned char c : text) {
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '"':
      out += "\\\"";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      // Byte 0x01 becomes \x01. The reader takes exactly two digits after the x, so a hex digit
      // that follows in the text stays text.
      if (c < 0x20 || c == 0x7F) {
        out += "\\x";
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 15];
      } else {
        out += static_cast<char>(c);
      }
    }
  }
  out += '"';
}

void appendValue(std::string& out, const Value& v) {
  if (v.name.empty()) {
    out += '@';
  } else {
    appendQuoted(out, v.name);
  }
  out += '=';
  if (isTextString(v)) {
    appendQuoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
  } else if (v.type == 4 && v.data.size() == 4) {
    uint32_t n = 0;
    // The data is little-endian, so the loop starts at the top byte: 0a 00 00 00 gives n = 10,
    // written as 0000000a.
    for (int i = 3; i >= 0; --i)
      n = (n << 8) | static_cast<unsigned char>(v.data[i]);
    char buf[9];
    for (int i = 7; i >= 0; --i, n >>= 4)
      buf[i] = kHexDigits[n & 15];
    out += "dword:";
    out.append(buf, 8);
  } else {
    if (v.type == 3) {
      out += "hex:";
    } else {
      char buf[16];
      const auto r = std::to_chars(buf, buf + sizeof buf, v.type, 16);
      out += "hex(";
      out.append(buf, r.ptr);
      out += "):";
    }
    // Empty data leaves nothing after the colon, which readHexBytes accepts as zero bytes.
    for (size_t i = 0; i < v.data.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(v.data[i]);
      if (i) out += ',';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    }
  }
  out += '\n';
}

// Expects path to name this key and hands it back unchanged. Values come before children because a
// value line belongs to the last section above it.
void appendKey(std::string& out, const Key& key, std::string& path) {
  out += '[';
  out += path;
  out += "]\n";
  for (const auto& [folded, value] : key.values)
    appendValue(out, value);
  for (const auto& [folded, child] : key.children) {
    const size_t mark = path.size();
    path += '\\';
    // The map is keyed by the folded name; the child's own name keeps its spelling.
    path += child->name;
    appendKey(out, *child, path);
    path.resize(mark);
  }
}

// A cursor over one line of the file.
struct LineReader {
  // A view, so the line must outlive the reader. The cursor i never passes s.size(), which
  // substr(i) and the subtraction in readHexPair rely on.
  std::string_view s;
  size_t i = 0;
  bool atEnd() const { return i >= s.size(); }
  bool take(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool takePrefix(std::string_view p) {
    if (s.substr(i).substr(0, p.size()) != p) return false;
    i += p.size();
    return true;
  }
};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two hex digits at the cursor.
bool readHexPair(LineReader& r, std::string& out) {
  if (r.s.size() - r.i < 2) return false;
  const int hi = hexValue(r.s[r.i]);
  const int lo = hexValue(r.s[r.i + 1]);
  // Checked before anything is appended or the cursor moves, so a bad pair changes nothing.
  if (hi < 0 || lo < 0) return false;
  out += static_cast<char>(hi * 16 + lo);
  r.i += 2;
  return true;
}

// Appends to out and leaves the cursor just past the closing quote. On failure out may hold part
// of the text.
bool readQuoted(LineReader& r, std::string& out) {
  if (!r.take('"')) return false;
  while (!r.atEnd()) {
    const char c = r.s[r.i++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (r.atEnd()) return false;
    const char e = r.s[r.i++];
    switch (e) {
    case '\\':
      out += '\\';
      break;
    case '"':
      out += '"';
      break;
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    case 't':
      out += '\t';
      break;
    case 'x':
      if (!readHexPair(r, out)) return false;
      break;
    default:
      return false;
    }
  }
  return false; // no closing quote
}

// Needs out empty at the start, since that is how it knows the first pair has no comma before it.
// "01," fails because a pair must follow the comma.
bool readHexBytes(LineReader& r, std::string& out) {
  while (!r.atEnd()) {
    if (!out.empty() && !r.take(',')) return false;
    if (!readHexPair(r, out)) return false;
  }
  return true;
}

// Expects a fresh Value, because name and data are appended to.
bool readValueLine(std::string_view line, Value& v) {
  LineReader r{line};
  if (!r.take('@')) {
    if (!readQuoted(r, v.name) || v.name.empty() || !isValidValueName(v.name)) return false;
  }
  if (!r.take('=')) return false;
  if (r.take('"')) {
    // Steps back onto the quote, which readQuoted wants to consume itself.
    --r.i;
    if (!readQuoted(r, v.data)) return false;
    v.data += '\0';
    v.type = 1;
    return r.atEnd();
  }
  if (r.takePrefix("dword:")) {
    const std::string_view digits = line.substr(r.i);
    // Exactly eight digits, so n cannot overflow 32 bits.
    if (digits.size() != 8) return false;
    uint32_t n = 0;
    for (char c : digits) {
      const int h = hexValue(c);
      if (h < 0) return false;
      n = n * 16 + static_cast<uint32_t>(h);
    }
    v.type = 4;
    for (int k = 0; k < 4; ++k)
      v.data += static_cast<char>((n >> (8 * k)) & 0xFF);
    return true;
  }
  if (r.takePrefix("hex:")) {
    v.type = 3;
    return readHexBytes(r, v.data);
  }
  if (r.takePrefix("hex(")) {
    const size_t close = line.find(')', r.i);
    // At most eight digits keep the type within 32 bits. The npos test comes first, as the
    // subtraction needs a real position.
    if (close == std::string_view::npos || close == r.i || close - r.i > 8) return false;
    uint32_t type = 0;
    for (size_t k = r.i; k < close; ++k) {
      const int h = hexValue(line[k]);
      if (h < 0) return false;
      type = type * 16 + static_cast<uint32_t>(h);
    }
    r.i = close + 1;
    if (!r.take(':')) return false;
    v.type = type;
    return readHexBytes(r, v.data);
  }
  return false;
}

// "[ROOT\a\b]" -> the key, created with its intermediate keys.
Key* readSection(std::string_view line, std::string_view rootName, Key& root) {
  if (line.size() < 2 || line.back() != ']') return nullptr;
  std::string_view path = line.substr(1, line.size() - 2);
  if (foldName(path.substr(0, rootName.size())) != foldName(rootName)) return nullptr;
  path.remove_prefix(rootName.size());
  Key* key = &root;
  size_t depth = 0;
  while (!path.empty()) {
    // Also refuses a longer root name: after ROOT is removed from ROOTX, the X left over is not a
    // backslash.
    if (path[0] != '\\') return nullptr;
    path.remove_prefix(1);
    const size_t next = path.find('\\');
    const std::string_view name = path.substr(0, next);
    // A refusal here can leave earlier keys of the path in the tree; parseStoreFile clears them
    // when it fails.
    if (!isValidKeyName(name) || ++depth > kMaxDepth) return nullptr;
    key = key->ensureChild(name);
    path.remove_prefix(name.size());
  }
  return key;
}

bool readEndLine(std::string_view line, size_t& keys, size_t& values) {
  LineReader r{line};
  if (!r.takePrefix(kEndPrefix) || !r.takePrefix("keys=")) return false;
  auto res = std::from_chars(line.data() + r.i, line.data() + line.size(), keys);
  if (res.ec != std::errc()) return false;
  r.i = static_cast<size_t>(res.ptr - line.data());
  if (!r.takePrefix(" values=")) return false;
  res = std::from_chars(line.data() + r.i, line.data() + line.size(), values);
  // The number must reach the end of the line, so "values=3x" is refused.
  return res.ec == std::errc() && res.ptr == line.data() + line.size();
}

} // namespace

std::string formatStoreFile(const Key& root, std::string_view rootName) {
  std::string out;
  out.reserve(4096);
  out += kHeader;
  out += '\n';
  std::string path(rootName);
  appendKey(out, root, path);
  out += kEndPrefix;
  out += "keys=" + std::to_string(root.keyCount()) + " values=" + std::to_string(root.valueCount());
  out += '\n';
  return out;
}

bool parseStoreFile(std::string_view text, std::string_view rootName, Key& root,
                    std::string* error) {
  root.children.clear();
  root.values.clear();
  // Empties root again so that no half-read tree gets out. Line number 0 means the fault belongs
  // to no single line.
  auto fail = [&](const std::string& why, size_t lineNo) {
    root.children.clear();
    root.values.clear();
    if (error) *error = lineNo ? "line " + std::to_string(lineNo) + ": " + why : why;
    return false;
  };
  Key* current = nullptr;
  size_t lineNo = 0;
  bool ended = false;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t nl = text.find('\n', pos);
    // The writer ends each line with a newline, so a last line without one means missing text.
    if (nl == std::string_view::npos) return fail("the file is cut short", 0);
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lineNo == 1) {
      if (line != kHeader) return fail("not a registry store file", 1);
      continue;
    }
    if (ended) {
      if (!line.empty()) return fail("text after the closing line", lineNo);
      continue;
    }
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '#') {
      size_t keys = 0, values = 0;
      if (!readEndLine(line, keys, values)) return fail("unreadable closing line", lineNo);
      // These count the tree, not the lines: [ROOT\a\b] alone makes three keys, root included, and
      // a value name given twice counts once.
      if (keys != root.keyCount() || values != root.valueCount()) {
        return fail("the closing line's counts do not match the file", lineNo);
      }
      ended = true;
      continue;
    }
    if (line[0] == '[') {
      current = readSection(line, rootName, root);
      if (!current) return fail("bad key name", lineNo);
      continue;
    }
    Value v;
    if (!current || !readValueLine(line, v)) return fail("bad value line", lineNo);
    // Taken before the move below, which may leave v.name empty. With a repeated name the later
    // line wins.
    const std::string folded = foldName(v.name);
    current->values[folded] = std::move(v);
  }
  if (lineNo == 0) return fail("the file is empty", 0);
  // Catches a file cut exactly between two lines, which the newline test above cannot see.
  if (!ended) return fail("the file is cut short", 0);
  return true;
}

} // namespace registry
