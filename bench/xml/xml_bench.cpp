// Parses and writes the same documents with our tree and, in the same run, with pugixml,
// rapidxml, tinyxml2 and libxml2, and parses them with expat's SAX reader. Every library's
// parse (building its tree and freeing it) and write (its tree into one growing buffer in
// memory) run in interleaved rounds, in MB of the document per second at the median round.
// Prints our speed as a ratio of each peer's, ratio lines against pugixml for the summary,
// and the peak heap of each parse (the DOM and whatever the parser needed on the way),
// measured in a fresh process per parser with the allocator's calls counted.
//
// Our tree is checked against pugixml's (elements, attributes and text, with runs of white
// space taken as one blank), and so is what our writer wrote, read back by pugixml.
//
// Inputs: the MIME database and the Vulkan registry that Debian ships, and documents made
// here: records (100 MB), deep nesting, long texts, many attributes, and processing
// instructions: 200,000 closed ones, and 200,000 openers of instructions that never close,
// which only a reader that never searches twice for the same missing end reads in linear
// time (the peers refuse that text). Usage:
//   bench_xml [--quick] [--only NAME]... [file ...]
// --only keeps the inputs of that name (mime-database, records, deep-nesting ...) and the
// ours-and-pugixml pair of libraries, without the peak heap, for a quick look at one
// comparison.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <expat.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pugixml.hpp>
#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>
#include <tinyxml2.h>

#include "bench/bench_timer.h"
#include "bench/self_child.h"
#include "bench/xml_digest.h"
#include "tessaryxml/base/out_buffer.h"
#include "tessaryxml/xml/xml_reader.h"

// The allocator's entry points, counted: every parser here (and the C++ runtime under
// them) allocates through these, so the child process sees each parse's peak heap.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

int64_t gHeapNow = 0;
int64_t gHeapPeak = 0;

void* counted(void* block) {
  if (block) {
    gHeapNow += static_cast<int64_t>(malloc_usable_size(block));
    if (gHeapNow > gHeapPeak) gHeapPeak = gHeapNow;
  }
  return block;
}

void uncount(void* block) {
  if (block) gHeapNow -= static_cast<int64_t>(malloc_usable_size(block));
}

} // namespace

extern "C" {
void* malloc(size_t size) {
  return counted(__libc_malloc(size));
}
void* calloc(size_t count, size_t size) {
  return counted(__libc_calloc(count, size));
}
void* realloc(void* block, size_t size) {
  uncount(block);
  void* moved = __libc_realloc(block, size);
  // A failed realloc keeps the old block.
  return counted(moved || size == 0 ? moved : block);
}
void free(void* block) {
  uncount(block);
  __libc_free(block);
}
void* aligned_alloc(size_t alignment, size_t size) {
  return counted(__libc_memalign(alignment, size));
}
void* memalign(size_t alignment, size_t size) {
  return counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* block = counted(__libc_memalign(alignment, size));
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}
}

namespace {

using namespace tessaryxml;
using bench::Digest;
using bench::digestPugi;

struct Input {
  std::string name;
  std::string text;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string escapedNumber(int i) {
  return std::to_string(i) + (i % 7 == 0 ? " &amp; more" : "");
}

std::string records(size_t bytes) {
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<records>\n";
  for (int i = 0; s.size() < bytes; ++i) {
    s += "  <record id=\"" + std::to_string(i) + "\" kind=\"person\">\n";
    s += "    <name>Person number " + escapedNumber(i) + "</name>\n";
    s += "    <email>person" + std::to_string(i) + "@example.org</email>\n";
    s += "    <balance currency=\"EUR\">" + std::to_string(i * 37 % 100000) + ".25</balance>\n";
    s += "    <note>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</note>\n";
    s += "  </record>\n";
  }
  return s + "</records>\n";
}

// Chains 90 deep, side by side: Debian's tinyxml2 refuses documents nested 100 deep.
std::string deep(size_t bytes) {
  std::string s = "<deep>";
  while (s.size() < bytes) {
    for (int d = 0; d < 90; ++d)
      s += "<level n=\"" + std::to_string(d) + "\">";
    s += "bottom";
    for (int d = 0; d < 90; ++d)
      s += "</level>";
  }
  return s + "</deep>";
}

std::string longText(size_t bytes) {
  std::string s = "<texts>";
  const std::string sentence =
      "The quick brown fox jumps over the lazy dog; 3 &lt; 4 &amp; 5 > 2. ";
  while (s.size() < bytes) {
    s += "<text>";
    for (int i = 0; i < 20000; ++i)
      s += sentence;
    s += "</text>";
  }
  return s + "</texts>";
}

std::string manyAttributes(size_t bytes) {
  std::string s = "<items>";
  for (int i = 0; s.size() < bytes; ++i) {
    s += "<item";
    for (int a = 0; a < 40; ++a)
      s += " attr" + std::to_string(a) + "=\"value " + std::to_string(i + a) + "\"";
    s += "/>";
  }
  return s + "</items>";
}

// 200,000 instructions in one element, closed or only opened.
std::string instructions(bool closed) {
  std::string s = "<r>";
  for (int i = 0; i < 200000; ++i)
    s += closed ? "<?a b?>" : "<?a ";
  return closed ? s + "</r>" : s;
}

// One parser: parse (building its tree), write the tree to memory, free it.
struct Library {
  const char* name;
  std::function<void*(const std::string&)> parse; // an opaque document, null on failure
  std::function<size_t(void*)> write;             // bytes written; 0 when unsupported
  std::function<void(void*)> destroy;
};

void digestOurs(const TreeNode* n, Digest& d) {
  ++d.elements;
  d.add(n->tagView());
  const AttributeSet& a = n->attributes();
  for (int i = 0; i < a.count(); ++i) {
    d.add(a.name(i));
    d.add(a.value(i));
  }
  d.addText(n->content());
  for (const TreeNode* c = n->firstChild(); c; c = c->nextSibling())
    digestOurs(c, d);
  d.add("/");
}

Digest digestOfPugiText(const char* text, size_t size) {
  pugi::xml_document doc;
  Digest d;
  if (doc.load_buffer(text, size, pugi::parse_default | pugi::parse_pi))
    digestPugi(doc.document_element(), d);
  return d;
}

std::vector<Library> libraries() {
  std::vector<Library> libs;
  libs.push_back({"tessaryxml",
                  [](const std::string& t) -> void* {
                    TreeNode* root = nullptr;
                    parseBytes(t.data(), t.size(), nullptr, &root);
                    return root;
                  },
                  [](void* d) {
                    OutBuffer out;
                    static_cast<TreeNode*>(d)->serialize(out);
                    return out.size();
                  },
                  [](void* d) { static_cast<TreeNode*>(d)->deleteTree(); }});
  libs.push_back(
      {"pugixml",
       [](const std::string& t) -> void* {
         // Processing instructions kept, as our reader keeps them.
         auto* doc = new pugi::xml_document;
         if (!doc->load_buffer(t.data(), t.size(), pugi::parse_default | pugi::parse_pi)) {
           delete doc;
           return nullptr;
         }
         return doc;
       },
       [](void* d) {
         // Into one growing string, as ours writes into one growing buffer.
         struct Out : pugi::xml_writer {
           std::string text;
           void write(const void* data, size_t size) override {
             text.append(static_cast<const char*>(data), size);
           }
         } out;
         static_cast<pugi::xml_document*>(d)->save(out, "", pugi::format_raw);
         return out.text.size();
       },
       [](void* d) { delete static_cast<pugi::xml_document*>(d); }});
  struct Rapid {
    std::vector<char> buffer;
    rapidxml::xml_document<> doc;
  };
  libs.push_back({"rapidxml",
                  [](const std::string& t) -> void* {
                    // rapidxml parses in place: the copy it needs is part of its cost.
                    auto* r = new Rapid;
                    r->buffer.assign(t.begin(), t.end());
                    r->buffer.push_back(0);
                    try {
                      r->doc.parse<0>(r->buffer.data());
                    } catch (...) {
                      delete r;
                      return nullptr;
                    }
                    return r;
                  },
                  [](void* d) {
                    std::string out;
                    rapidxml::print(std::back_inserter(out), static_cast<Rapid*>(d)->doc,
                                    rapidxml::print_no_indenting);
                    return out.size();
                  },
                  [](void* d) { delete static_cast<Rapid*>(d); }});
  libs.push_back({"tinyxml2",
                  [](const std::string& t) -> void* {
                    auto* doc = new tinyxml2::XMLDocument;
                    if (doc->Parse(t.data(), t.size()) != tinyxml2::XML_SUCCESS) {
                      delete doc;
                      return nullptr;
                    }
                    return doc;
                  },
                  [](void* d) {
                    tinyxml2::XMLPrinter printer(nullptr, true);
                    static_cast<tinyxml2::XMLDocument*>(d)->Print(&printer);
                    return static_cast<size_t>(printer.CStrSize());
                  },
                  [](void* d) { delete static_cast<tinyxml2::XMLDocument*>(d); }});
  libs.push_back({"libxml2",
                  [](const std::string& t) -> void* {
                    return xmlReadMemory(t.data(), static_cast<int>(t.size()), nullptr, nullptr,
                                         XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_NOERROR |
                                             XML_PARSE_NOWARNING);
                  },
                  [](void* d) {
                    xmlChar* out = nullptr;
                    int size = 0;
                    xmlDocDumpMemory(static_cast<xmlDocPtr>(d), &out, &size);
                    xmlFree(out);
                    return static_cast<size_t>(size);
                  },
                  [](void* d) { xmlFreeDoc(static_cast<xmlDocPtr>(d)); }});
  libs.push_back(
      {"expat (SAX)",
       [](const std::string& t) -> void* {
         XML_Parser p = XML_ParserCreate(nullptr);
         static size_t elements;
         XML_SetUserData(p, &elements);
         XML_SetElementHandler(
             p, [](void* u, const XML_Char*, const XML_Char**) { ++*static_cast<size_t*>(u); },
             nullptr);
         const bool ok = XML_Parse(p, t.data(), static_cast<int>(t.size()), 1) == XML_STATUS_OK;
         XML_ParserFree(p);
         return ok ? reinterpret_cast<void*>(1) : nullptr;
       },
       [](void*) { return size_t{0}; }, [](void*) {}});
  return libs;
}

// The peak heap of one parse, in MB, measured in a fresh process (this program run with
// --peak and the same inputs): the most the heap in use grew above where it stood before;
// -1 on failure.
double peakMegabytes(size_t library, size_t input, bool quick,
                     const std::vector<std::string>& files) {
  std::string arguments =
      "--peak " + std::to_string(library) + " " + std::to_string(input) + (quick ? " --quick" : "");
  for (const std::string& f : files)
    arguments += " '" + f + "'";
  return bench::numberFromSelf(arguments);
}

// The CPU seconds of each run in every interleaved round ([run][round]), and then as many
// rounds more of ours and pugixml's alone (libraries 0 and 1, the pair whose ratio the
// summary takes): a big input gets few rounds of the slow peers, and a loaded machine needs
// more than those for a steady ratio.
std::vector<std::vector<double>> roundsOf(int rounds,
                                          const std::vector<std::function<void()>>& runs,
                                          const std::vector<size_t>& library) {
  std::vector<std::vector<double>> seconds = bench::interleaved(rounds, runs);
  if (library.size() >= 2 && library[0] == 0 && library[1] == 1) {
    const std::vector<std::vector<double>> pair =
        bench::interleaved(std::max(rounds, 8), {runs[0], runs[1]});
    for (int k = 0; k < 2; ++k)
      seconds[k].insert(seconds[k].end(), pair[k].begin(), pair[k].end());
  }
  return seconds;
}

struct Result {
  double parseMBs = 0;
  double writeMBs = 0;
  double peakMB = -1;
  bool ok = false;
};

} // namespace

// The inputs; with names in only, just those (the others are not even made).
std::vector<Input> makeInputs(bool quick, const std::vector<std::string>& files,
                              const std::vector<std::string>& only) {
  std::vector<Input> inputs;
  const auto wanted = [&](const char* name) {
    return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
  };
  for (const std::string& f : files)
    if (wanted(f.c_str())) inputs.push_back({f, readFile(f)});
  if (files.empty()) {
    for (const char* path :
         {"/usr/share/mime/packages/freedesktop.org.xml", "/usr/share/vulkan/registry/vk.xml"}) {
      const char* name = std::strstr(path, "mime") ? "mime-database" : "vulkan-registry";
      if (!wanted(name)) continue;
      std::string text = readFile(path);
      if (text.empty())
        std::printf("missing input %s\n", path);
      else
        inputs.push_back({name, std::move(text)});
    }
    const size_t big = quick ? 10u << 20 : 100u << 20;
    if (wanted("records")) inputs.push_back({"records", records(big)});
    if (wanted("deep-nesting")) inputs.push_back({"deep-nesting", deep(big / 4)});
    if (wanted("long-text")) inputs.push_back({"long-text", longText(big / 4)});
    if (wanted("many-attributes")) inputs.push_back({"many-attributes", manyAttributes(big / 4)});
    if (wanted("instructions")) inputs.push_back({"instructions", instructions(true)});
    if (wanted("unclosed-instructions"))
      inputs.push_back({"unclosed-instructions", instructions(false)});
  }
  return inputs;
}

int main(int argc, char** argv) {
  bool quick = false;
  std::vector<std::string> only;
  long peakLibrary = -1, peakInput = -1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only.push_back(argv[++i]);
    } else if (std::strcmp(argv[i], "--peak") == 0 && i + 2 < argc) {
      peakLibrary = std::atol(argv[i + 1]);
      peakInput = std::atol(argv[i + 2]);
      i += 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  xmlInitParser();
  std::vector<Input> inputs = makeInputs(quick, files, only);
  std::vector<Library> libs = libraries();
  if (!only.empty()) libs.resize(2); // ours and pugixml
  if (peakLibrary >= 0) {
    const std::string& text = inputs.at(static_cast<size_t>(peakInput)).text;
    const int64_t before = gHeapNow;
    gHeapPeak = before;
    void* doc = libs.at(static_cast<size_t>(peakLibrary)).parse(text);
    std::printf("%f\n", doc ? static_cast<double>(gHeapPeak - before) / 1e6 : -1.0);
    return 0;
  }
  std::printf("%-24s %-12s %10s %8s %10s %8s %9s\n", "input", "library", "parse MB/s", "ours/x",
              "write MB/s", "ours/x", "peak MB");
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Input& in = inputs[i];
    const double mb = static_cast<double>(in.text.size()) / 1e6;
    const int rounds = mb > 50 ? 3 : quick ? 3 : 8;
    std::vector<Result> results(libs.size());
    std::vector<void*> docs(libs.size(), nullptr);
    std::vector<std::function<void()>> parses, writes;
    std::vector<size_t> parsing, writing; // which library each timed run belongs to
    for (size_t l = 0; l < libs.size(); ++l) {
      const Library& lib = libs[l];
      docs[l] = lib.parse(in.text);
      if (!docs[l]) continue;
      results[l].ok = true;
      parses.push_back([&lib, &in] {
        void* doc = lib.parse(in.text);
        bench::keep(doc);
        lib.destroy(doc);
      });
      parsing.push_back(l);
      if (lib.write(docs[l]) == 0) continue;
      writes.push_back([&lib, &docs, l] { bench::keep(lib.write(docs[l])); });
      writing.push_back(l);
    }
    // Parses first, each library's tree freed in its run; then the writes of the trees
    // made above.
    for (size_t l = 0; l < libs.size(); ++l)
      if (docs[l]) {
        libs[l].destroy(docs[l]);
        docs[l] = nullptr;
      }
    const std::vector<std::vector<double>> parseRounds = roundsOf(rounds, parses, parsing);
    for (size_t k = 0; k < parsing.size(); ++k)
      results[parsing[k]].parseMBs = mb / bench::median(parseRounds[k]);
    for (size_t k = 0; k < writing.size(); ++k)
      docs[writing[k]] = libs[writing[k]].parse(in.text);
    const std::vector<std::vector<double>> writeRounds = roundsOf(rounds, writes, writing);
    for (size_t k = 0; k < writing.size(); ++k)
      results[writing[k]].writeMBs = mb / bench::median(writeRounds[k]);

    // Our tree and what our writer made of it, against pugixml's tree.
    if (docs[0] && docs[1]) {
      Digest ours, peer, written;
      digestOurs(static_cast<TreeNode*>(docs[0]), ours);
      digestPugi(static_cast<pugi::xml_document*>(docs[1])->document_element(), peer);
      OutBuffer out;
      static_cast<TreeNode*>(docs[0])->serialize(out);
      written = digestOfPugiText(out.data(), out.size());
      if (!(ours == peer) || !(written == peer)) {
        std::printf("%s: our %s differs from pugixml's tree\n", in.name.c_str(),
                    ours == peer ? "written text" : "tree");
        return 1;
      }
    }
    for (size_t l = 0; l < libs.size(); ++l) {
      if (docs[l]) libs[l].destroy(docs[l]);
      if (results[l].ok && only.empty()) results[l].peakMB = peakMegabytes(l, i, quick, files);
    }
    const std::string label = in.name + " (" + std::to_string(std::lround(mb)) + " MB)";
    for (size_t l = 0; l < libs.size(); ++l) {
      const Result& r = results[l];
      if (!r.ok) {
        std::printf("%-24s %-12s %10s\n", label.c_str(), libs[l].name, "fails");
        continue;
      }
      char parseRatio[16] = "", writeRatio[16] = "", write[16] = "-", peak[16] = "-";
      if (l > 0)
        std::snprintf(parseRatio, sizeof parseRatio, "%.2f", results[0].parseMBs / r.parseMBs);
      if (r.writeMBs > 0) std::snprintf(write, sizeof write, "%.0f", r.writeMBs);
      if (l > 0 && r.writeMBs > 0)
        std::snprintf(writeRatio, sizeof writeRatio, "%.2f", results[0].writeMBs / r.writeMBs);
      if (r.peakMB >= 0 && l + 1 < libs.size()) std::snprintf(peak, sizeof peak, "%.1f", r.peakMB);
      std::printf("%-24s %-12s %10.0f %8s %10s %8s %9s\n", label.c_str(), libs[l].name, r.parseMBs,
                  parseRatio, write, writeRatio, peak);
    }
    if (results[0].ok && results[1].ok) {
      bench::printRatio("xml-parse-" + in.name, "pugixml", parseRounds[0], parseRounds[1]);
      // Our writer puts the instructions where our reader keeps them, in the prolog before
      // the root, and pugixml puts them inside it: the two write different documents, so
      // their speeds make no ratio.
      if (in.name == "instructions")
        std::printf("%s: the writes differ in what they write; no ratio\n", in.name.c_str());
      else if (writing.size() >= 2 && writing[0] == 0 && writing[1] == 1)
        bench::printRatio("xml-write-" + in.name, "pugixml", writeRounds[0], writeRounds[1]);
    }
  }
  xmlCleanupParser();
  return 0;
}
