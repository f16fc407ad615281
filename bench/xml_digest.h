#pragma once
// What an XML document holds, as a digest the benchmarks compare across libraries: element
// names, attributes and texts in document order, read from pugixml's tree of it. Text is an
// element's character data (pugixml's pieces joined by a blank, as our reader joins them) with
// runs of white space as one blank and none at either end, since our writer breaks long
// texts into lines.

#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace bench {

struct Digest {
  uint64_t hash = 1469598103934665603ull;
  size_t elements = 0;
  void add(std::string_view bytes) {
    for (unsigned char c : bytes)
      hash = (hash ^ c) * 1099511628211ull;
    hash = (hash ^ 0xFF) * 1099511628211ull; // ends a field
  }
  void addText(std::string_view text) {
    std::string norm;
    bool blank = false;
    for (char c : text) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        blank = !norm.empty();
        continue;
      }
      if (blank) norm += ' ';
      blank = false;
      norm += c;
    }
    add(norm);
  }
  bool operator==(const Digest& o) const { return hash == o.hash && elements == o.elements; }
};

inline void digestPugi(const pugi::xml_node& n, Digest& d) {
  ++d.elements;
  d.add(n.name());
  for (const pugi::xml_attribute& a : n.attributes()) {
    d.add(a.name());
    d.add(a.value());
  }
  std::string text;
  for (const pugi::xml_node& c : n.children())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      if (!text.empty()) text += ' ';
      text += c.value();
    }
  d.addText(text);
  for (const pugi::xml_node& c : n.children())
    if (c.type() == pugi::node_element) digestPugi(c, d);
  d.add("/");
}

} // namespace bench
