// The component as its clients meet it: libtessaryxml.so registered by the regsvr tool into a
// temporary registry store, the XML object created by class identifier and called through
// its published interface only, against pugixml doing the same work in the same process:
//
//   loadxml-bstr              LoadXml of a BSTR         pugixml parsing the same UTF-16 text
//   loadxmlfile-utf-8         LoadXmlFile               pugixml's load_file
//   loadxmlfile-windows-1250  LoadXmlFile               the file read, iconv to UTF-8, pugixml
//   getxml                    GetXml, to a BSTR         pugixml saving UTF-16 to a string
//   savexml-utf-8             SaveXml                   pugixml saving to a file
//   savexml-windows-1250      SaveXml                   pugixml saving to a string, iconv to
//                                                        windows-1250, the file written
//
// Both sides of a save replace the file as SaveXml does: a temporary file written, flushed to
// the disk and renamed over the target.
//
// on documents of records (mostly ASCII markup, names and notes in Czech and Polish) of 1, 10,
// 100 and 1000 MiB made here at run time, in UTF-8 and in windows-1250. Each side's call is
// timed alone in CPU seconds (creating the object or document before it and releasing it
// after it are not counted), each call starting on memory warmed a moment before (see
// warmMemory), the two sides in interleaved rounds; a ratio is the median of the rounds'
// ratios, with the lowest and highest round beside it. Every result is checked to hold the
// same text: each tree, written out, and each file saved, read back by pugixml, gives the same
// elements, attributes and texts as the document did.
//
// At 1000 MiB each round also times our side on the 100 MiB document, and a line says how
// the cost grows: our MB/s at 1000 MiB over our MB/s at 100 MiB (1 for a cost linear in the
// size; 0.91 for 1000 MiB taking 11 times as long as 100 MiB). The peak memory of LoadXmlFile
// and of pugixml's load_file on the UTF-8 document is measured in a fresh process each.
//
//   bench_client [--sizes 1,10,100,1000] [--rounds N] [--only WORK]...
//   bench_client --profile WORK MIB COUNT     our side of one work alone, for a profiler
//   bench_client --peak ours|pugixml FILE     (the child that measures a peak)

#include <fcntl.h>
#include <iconv.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_timer.h"
#include "bench/self_child.h"
#include "bench/xml_digest.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "tessaryxml/com/interfaces.h"

namespace {

using bench::Digest;
using com::Bstr;
using com::ComPtr;
using tessaryxml::CLSID_TessaryXml;
using tessaryxml::IID_ITessaryXml;
using tessaryxml::ITessaryXml;

constexpr size_t kMiB = size_t(1) << 20;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_client: %s\n", what.c_str());
  std::exit(1);
}

// Documents.

// Names, places and notes in the letters windows-1250 holds, so that the same document can
// be written in it.
const char* const kNames[] = {"Jiří Dvořák",  "Zofia Łukasiewicz", "Štěpán Říha",
                              "Ágnes Kovács", "Małgorzata Żak",    "Ondřej Novák"};
const char* const kCities[] = {"Příbram", "Łódź", "Košice", "Győr", "Brno", "Kraków"};
const char* const kNotes[] = {
    "Příliš žluťoučký kůň úpěl ďábelské ódy.",
    "Zażółć gęślą jaźń, and a plain sentence after it.",
    "The quick brown fox jumps over the lazy dog; 3 &lt; 4 &amp; 5 &gt; 2.",
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit.",
};

// A document of records of about the given size, declaring the encoding named. The records
// alone are counted against the size, so that the same records follow every declaration.
std::string makeDocument(size_t bytes, const char* encoding) {
  std::string s;
  s.reserve(bytes + 4096);
  s += "<?xml version=\"1.0\" encoding=\"";
  s += encoding;
  s += "\"?>\n<records>\n";
  const size_t head = s.size();
  char line[512];
  for (size_t i = 0; s.size() - head < bytes; ++i) {
    const int n = std::snprintf(
        line, sizeof line,
        "  <record id=\"%zu\" kind=\"%s\">\n    <name>%s%s</name>\n    <city>%s</city>\n"
        "    <email>person%zu@example.org</email>\n"
        "    <balance currency=\"CZK\">%zu.25</balance>\n    <note>%s</note>\n  </record>\n",
        i, i % 3 ? "person" : "firm &amp; co", kNames[i % 6], i % 7 ? "" : " &amp; spol.",
        kCities[i % 6], i, i * 37 % 100000, kNotes[i % 4]);
    s.append(line, static_cast<size_t>(n));
  }
  s += "</records>\n";
  return s;
}

// Text converted by iconv, from and to the charsets it names.
std::string viaIconv(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) fail(std::string("iconv_open ") + to);
  std::string out(in.size() * 2 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) fail("iconv");
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

// A BSTR of UTF-8 text, made by iconv straight into the string.
Bstr bstrOf(std::string_view utf8) {
  size_t units = 0;
  for (unsigned char c : utf8)
    units += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;
  Bstr b = Bstr::attach(SysAllocStringLen(nullptr, static_cast<UINT>(units)));
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  char* src = const_cast<char*>(utf8.data());
  size_t srcLeft = utf8.size();
  char* dst = reinterpret_cast<char*>(b.get());
  size_t dstLeft = units * 2;
  if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || dstLeft != 0)
    fail("iconv to UTF-16");
  iconv_close(cd);
  return b;
}

Bstr bstrOfPath(const std::string& path) {
  return Bstr(com::toUtf16(path));
}

std::string readWhole(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  struct stat info {};
  fstat(fileno(f), &info);
  bytes.resize(static_cast<size_t>(info.st_size));
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  return bytes;
}

void writeWhole(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
    fail("cannot write " + path);
}

// A file replaced as SaveXml replaces one: written under a temporary name by `write`, flushed
// to the disk, renamed over the target, and the rename itself made durable.
void replaceDurably(const std::string& path, const std::function<bool(FILE*)>& write) {
  const std::string temp = path + ".partial";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) fail("cannot create " + temp);
  const bool written = write(f) && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  if (std::fclose(f) != 0 || !written) fail("cannot write " + temp);
  if (std::rename(temp.c_str(), path.c_str()) != 0) fail("cannot rename " + temp);
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

Digest digestOf(const pugi::xml_document& doc) {
  Digest d;
  if (doc.document_element()) bench::digestPugi(doc.document_element(), d);
  return d;
}

Digest digestOfText(const void* bytes, size_t size, pugi::xml_encoding encoding) {
  pugi::xml_document doc;
  if (!doc.load_buffer(bytes, size, pugi::parse_default, encoding)) return {};
  return digestOf(doc);
}

// The component, registered as `make install` registers it, in a store of our own.

class Component {
public:
  Component() {
    char pattern[] = "/tmp/bench-client-XXXXXX";
    if (!mkdtemp(pattern)) fail("mkdtemp");
    dir_ = pattern;
    setenv("TESSARY_REGISTRY", (dir_ + "/user.txt").c_str(), 1);
    setenv("TESSARY_REGISTRY_SYSTEM", (dir_ + "/system.txt").c_str(), 1);
    const std::string command = std::string(REGSVR_PATH) + " " + TESSARYXML_PATH + " >/dev/null";
    if (std::system(command.c_str()) != 0) fail("regsvr failed");
    if (FAILED(CoInitialize(nullptr))) fail("CoInitialize");
  }
  ~Component() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ComPtr<ITessaryXml> create() const {
    ComPtr<ITessaryXml> xml;
    if (FAILED(CoCreateInstance(CLSID_TessaryXml, nullptr, CLSCTX_INPROC_SERVER, IID_ITessaryXml,
                                xml.putVoid())))
      fail("the XML object cannot be created by its class identifier");
    return xml;
  }
  const std::string& dir() const { return dir_; }

private:
  std::string dir_;
};

ComPtr<ITessaryXml> loadedFrom(const Component& c, const std::string& path) {
  ComPtr<ITessaryXml> xml = c.create();
  LONG ok = 0;
  if (FAILED(xml->LoadXmlFile(bstrOfPath(path).get(), &ok)) || !ok) fail("LoadXmlFile " + path);
  return xml;
}

Digest digestOfOurs(ITessaryXml* xml) {
  Bstr text;
  if (FAILED(xml->GetXml(text.out()))) fail("GetXml");
  return digestOfText(text.get(), size_t(text.length()) * 2, pugi::encoding_utf16_le);
}

// pugixml's UTF-8 text converted to windows-1250 and written, as a client without a
// converter of its own would write it.
struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
};

// Timing.

// One side of a row: prepare (not timed), the call (timed), and let go (not timed).
struct Side {
  std::function<void()> prepare;
  std::function<void()> call;
  std::function<void()> release;
};

// Touches the given amount of fresh memory and gives it back. On a virtual machine whose host
// takes freed memory back a few seconds after the guest frees it, memory taken afresh costs ten
// times more than memory given back a moment ago. Which of the two a call found depended on
// what ran before it (a peer letting go of 4 GB, or nothing for seconds), so that the growth
// line measured the order of the calls: every timed call now starts right after this.
void warmMemory(size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) fail("cannot map memory to warm");
  madvise(block, bytes, MADV_HUGEPAGE);
  auto* bytesAt = static_cast<volatile char*>(block);
  for (size_t at = 0; at < bytes; at += 4096)
    bytesAt[at] = 1;
  munmap(block, bytes);
}

// CPU seconds of `repeats` calls of the side, each after `warm` bytes of memory were touched
// and given back.
double timeSide(const Side& side, int repeats, size_t warm) {
  double seconds = 0;
  for (int i = 0; i < repeats; ++i) {
    if (side.prepare) side.prepare();
    warmMemory(warm);
    seconds += bench::cpuSecondsOf(side.call);
    if (side.release) side.release();
  }
  return seconds;
}

struct Options {
  std::vector<size_t> sizes = {1, 10, 100, 1000};
  int rounds = 0; // 0: by size
  std::vector<std::string> only;
  bool wanted(const std::string& work) const {
    return only.empty() || std::find(only.begin(), only.end(), work) != only.end();
  }
};

struct Timings {
  std::vector<double> ours, peer, oursSmaller; // seconds per round
};

// Runs ours, the peer and (when given) ours on the document a tenth the size, in interleaved
// rounds. Before each call, memory of four times the document's size is warmed: more than any
// side takes for a load (pugixml's load_file, the most, takes 3.9 times).
Timings runRounds(int rounds, int repeats, size_t documentBytes, const Side& ours, const Side& peer,
                  const Side* oursSmaller) {
  const size_t warm = 4 * documentBytes;
  Timings t;
  for (int r = 0; r < rounds; ++r) {
    t.ours.push_back(timeSide(ours, repeats, warm));
    t.peer.push_back(timeSide(peer, repeats, warm));
    if (oursSmaller) t.oursSmaller.push_back(timeSide(*oursSmaller, repeats, warm / 10));
  }
  return t;
}

void report(const std::string& work, const char* peer, size_t mib, double mb, const Timings& t,
            int repeats) {
  const double ours = bench::median(t.ours) / repeats, theirs = bench::median(t.peer) / repeats;
  std::printf("%-26s %5zu MiB  ours %8.1f MB/s  %-26s %8.1f MB/s\n", work.c_str(), mib, mb / ours,
              peer, mb / theirs);
  bench::printRatio(work + "-" + std::to_string(mib) + "mib", peer, t.ours, t.peer);
  if (!t.oursSmaller.empty()) {
    // Per MB at this size over per MB at a tenth of it, round by round.
    std::vector<double> tenfold;
    for (double s : t.oursSmaller)
      tenfold.push_back(s * 10);
    std::printf("%-26s linear growth: MB/s at %zu MiB over MB/s at %zu MiB (at least 0.91: "
                "%zu MiB takes at most 11 times as long)\n",
                work.c_str(), mib, mib / 10, mib);
    bench::printRatio(work + "-per-mb-" + std::to_string(mib) + "mib",
                      "per-mb-" + std::to_string(mib / 10) + "mib", t.ours, tenfold);
  }
}

struct Document {
  size_t mib = 0;
  std::string utf8Path, cp1250Path;
  size_t utf8Bytes = 0;
  Digest digest;
};

// Writes the two files of a document of the size and answers what they hold.
Document makeFiles(const std::string& dir, size_t mib) {
  Document d;
  d.mib = mib;
  d.utf8Path = dir + "/doc-" + std::to_string(mib) + "mib-utf-8.xml";
  d.cp1250Path = dir + "/doc-" + std::to_string(mib) + "mib-windows-1250.xml";
  {
    const std::string text = makeDocument(mib * kMiB, "utf-8");
    d.utf8Bytes = text.size();
    d.digest = digestOfText(text.data(), text.size(), pugi::encoding_utf8);
    writeWhole(d.utf8Path, text);
  }
  {
    const std::string text = makeDocument(mib * kMiB, "windows-1250");
    writeWhole(d.cp1250Path, viaIconv("WINDOWS-1250", "UTF-8", text));
  }
  return d;
}

// The peer's read of a windows-1250 file: the whole file, iconv to UTF-8, pugixml parsing
// the result where it lies.
bool peerLoad1250(pugi::xml_document& doc, const std::string& path) {
  const std::string bytes = readWhole(path);
  iconv_t cd = iconv_open("UTF-8", "WINDOWS-1250");
  // At most three bytes of UTF-8 for a byte of the page; pugixml owns the buffer after.
  const size_t room = bytes.size() * 3;
  auto* utf8 = static_cast<char*>(pugi::get_memory_allocation_function()(room ? room : 1));
  char* src = const_cast<char*>(bytes.data());
  size_t srcLeft = bytes.size();
  char* dst = utf8;
  size_t dstLeft = room;
  const bool converted = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!converted) {
    pugi::get_memory_deallocation_function()(utf8);
    return false;
  }
  return static_cast<bool>(
      doc.load_buffer_inplace_own(utf8, room - dstLeft, pugi::parse_default, pugi::encoding_utf8));
}

void peerSave1250(const pugi::xml_document& doc, const std::string& path) {
  StringWriter out;
  doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  const std::string bytes = viaIconv("WINDOWS-1250", "UTF-8", out.text);
  replaceDurably(
      path, [&](FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); });
}

// pugixml's save_file, writing as SaveXml writes.
void peerSaveUtf8(const pugi::xml_document& doc, const std::string& path) {
  replaceDurably(path, [&](FILE* f) {
    pugi::xml_writer_file writer(f);
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return std::ferror(f) == 0;
  });
}

// All rows at one size. At 1000 MiB, smaller holds the 100 MiB document for the growth line.
void benchSize(const Component& c, const Options& o, const Document& d, const Document* smaller) {
  const size_t mib = d.mib;
  const double mb = static_cast<double>(d.utf8Bytes) / 1e6;
  const int rounds = o.rounds ? o.rounds : mib <= 1 ? 15 : mib <= 10 ? 11 : mib <= 100 ? 7 : 5;
  // Small documents are loaded many times over in a round, so that a round takes tens of
  // milliseconds.
  const int repeats = mib <= 1 ? 16 : mib <= 10 ? 2 : 1;
  const std::string& dir = c.dir();

  ComPtr<ITessaryXml> ours;
  pugi::xml_document peer;
  // An object loaded by the side's call and released after it.
  const auto oursLoading = [&](const std::function<void(ITessaryXml*)>& call) {
    return Side{[&] { ours = c.create(); }, [&, call] { call(ours.get()); }, [&] { ours.reset(); }};
  };
  const auto peerLoading = [&](const std::function<void(pugi::xml_document&)>& call) {
    return Side{nullptr, [&, call] { call(peer); }, [&] { peer.reset(); }};
  };
  const auto checkOurs = [&](const Document& doc, const char* what) {
    if (!(digestOfOurs(ours.get()) == doc.digest)) fail(std::string(what) + ": ours differs");
  };
  const auto checkPeer = [&](const Document& doc, const char* what) {
    if (!(digestOf(peer) == doc.digest)) fail(std::string(what) + ": pugixml's differs");
  };

  if (o.wanted("loadxml-bstr")) {
    Bstr text = bstrOf(readWhole(d.utf8Path));
    Bstr smallText = smaller ? bstrOf(readWhole(smaller->utf8Path)) : Bstr();
    const auto load = [](BSTR t) {
      return [t](ITessaryXml* xml) {
        LONG ok = 0;
        if (FAILED(xml->LoadXml(t, &ok)) || !ok) fail("LoadXml");
      };
    };
    const Side small = oursLoading(load(smallText.get()));
    const Timings t =
        runRounds(rounds, repeats, d.utf8Bytes, oursLoading(load(text.get())),
                  peerLoading([&](pugi::xml_document& doc) {
                    if (!doc.load_buffer(text.get(), size_t(text.length()) * 2, pugi::parse_default,
                                         pugi::encoding_utf16_le))
                      fail("pugixml cannot read the UTF-16 text");
                  }),
                  smaller ? &small : nullptr);
    ours = c.create();
    LONG ok = 0;
    ours->LoadXml(text.get(), &ok);
    checkOurs(d, "loadxml-bstr");
    ours.reset();
    peer.load_buffer(text.get(), size_t(text.length()) * 2, pugi::parse_default,
                     pugi::encoding_utf16_le);
    checkPeer(d, "loadxml-bstr");
    peer.reset();
    report("loadxml-bstr", "pugixml-utf-16", mib, mb, t, repeats);
  }

  const Bstr utf8Path = bstrOfPath(d.utf8Path), cp1250Path = bstrOfPath(d.cp1250Path);
  const Bstr smallUtf8Path = smaller ? bstrOfPath(smaller->utf8Path) : Bstr();
  const Bstr smallCp1250Path = smaller ? bstrOfPath(smaller->cp1250Path) : Bstr();
  const auto loadFile = [](BSTR path) {
    return [path](ITessaryXml* xml) {
      LONG ok = 0;
      if (FAILED(xml->LoadXmlFile(path, &ok)) || !ok) fail("LoadXmlFile");
    };
  };
  if (o.wanted("loadxmlfile-utf-8")) {
    const Side small = oursLoading(loadFile(smallUtf8Path.get()));
    const Timings t = runRounds(rounds, repeats, d.utf8Bytes, oursLoading(loadFile(utf8Path.get())),
                                peerLoading([&](pugi::xml_document& doc) {
                                  if (!doc.load_file(d.utf8Path.c_str())) fail("load_file");
                                }),
                                smaller ? &small : nullptr);
    ours = loadedFrom(c, d.utf8Path);
    checkOurs(d, "loadxmlfile-utf-8");
    ours.reset();
    peer.load_file(d.utf8Path.c_str());
    checkPeer(d, "loadxmlfile-utf-8");
    peer.reset();
    report("loadxmlfile-utf-8", "pugixml-load-file", mib, mb, t, repeats);
  }
  if (o.wanted("loadxmlfile-windows-1250")) {
    const Side small = oursLoading(loadFile(smallCp1250Path.get()));
    const Timings t =
        runRounds(rounds, repeats, d.utf8Bytes, oursLoading(loadFile(cp1250Path.get())),
                  peerLoading([&](pugi::xml_document& doc) {
                    if (!peerLoad1250(doc, d.cp1250Path)) fail("iconv and pugixml");
                  }),
                  smaller ? &small : nullptr);
    ours = loadedFrom(c, d.cp1250Path);
    checkOurs(d, "loadxmlfile-windows-1250");
    ours.reset();
    peerLoad1250(peer, d.cp1250Path);
    checkPeer(d, "loadxmlfile-windows-1250");
    peer.reset();
    report("loadxmlfile-windows-1250", "iconv-pugixml", mib, mb, t, repeats);
  }

  // The writing rows work on trees loaded once, ours and the peer's.
  const auto writing = [&](const char* work, const char* peerName, const std::string& source,
                           const Side& oursSide, const Side& peerSide, const Side* smallSide,
                           const std::function<void()>& check) {
    ours = loadedFrom(c, source);
    if (source == d.utf8Path ? !peer.load_file(source.c_str()) : !peerLoad1250(peer, source))
      fail("pugixml cannot read " + source);
    const Timings t = runRounds(rounds, repeats, d.utf8Bytes, oursSide, peerSide, smallSide);
    check();
    ours.reset();
    peer.reset();
    report(work, peerName, mib, mb, t, repeats);
  };
  ComPtr<ITessaryXml> oursSmall;
  const auto smallLoaded = [&](const std::string& path) {
    if (smaller) oursSmall = loadedFrom(c, path);
  };
  if (o.wanted("getxml")) {
    Bstr ourText, smallText;
    StringWriter peerText;
    smallLoaded(smaller ? smaller->utf8Path : "");
    const Side small{nullptr, [&] { oursSmall->GetXml(smallText.out()); },
                     [&] { smallText = Bstr(); }};
    writing("getxml", "pugixml-save-utf-16-string", d.utf8Path,
            Side{nullptr,
                 [&] {
                   if (FAILED(ours->GetXml(ourText.out()))) fail("GetXml");
                 },
                 [&] { ourText = Bstr(); }},
            // GetXml hands back a new string every time, so the peer writes into a new one
            // too: moving an empty string into it would keep last round's memory, already
            // mapped, and spare the peer the cost of fresh memory that ours pays.
            Side{[&] { std::string().swap(peerText.text); },
                 [&] { peer.save(peerText, "", pugi::format_raw, pugi::encoding_utf16_le); },
                 nullptr},
            smaller ? &small : nullptr, [&] {
              checkOurs(d, "getxml");
              if (!(digestOfText(peerText.text.data(), peerText.text.size(),
                                 pugi::encoding_utf16_le) == d.digest))
                fail("getxml: pugixml's text differs");
            });
    oursSmall.reset();
  }
  const std::string ourFile = dir + "/ours.xml", peerFile = dir + "/peer.xml";
  const Bstr ourFileName = bstrOfPath(ourFile);
  const std::string smallFile = dir + "/ours-smaller.xml";
  const Bstr smallFileName = bstrOfPath(smallFile);
  const auto save = [](const ComPtr<ITessaryXml>& xml, BSTR name) {
    return Side{nullptr,
                [&xml, name] {
                  if (FAILED(xml->SaveXml(name))) fail("SaveXml");
                },
                nullptr};
  };
  const Side smallSave = save(oursSmall, smallFileName.get());
  if (o.wanted("savexml-utf-8")) {
    smallLoaded(smaller ? smaller->utf8Path : "");
    writing("savexml-utf-8", "pugixml-save-file-durably", d.utf8Path, save(ours, ourFileName.get()),
            Side{nullptr, [&] { peerSaveUtf8(peer, peerFile); }, nullptr},
            smaller ? &smallSave : nullptr, [&] {
              for (const std::string& file : {ourFile, peerFile}) {
                const std::string utf8 = readWhole(file);
                if (!(digestOfText(utf8.data(), utf8.size(), pugi::encoding_utf8) == d.digest))
                  fail("savexml-utf-8: " + file + " differs");
              }
            });
    oursSmall.reset();
  }
  if (o.wanted("savexml-windows-1250")) {
    smallLoaded(smaller ? smaller->cp1250Path : "");
    writing("savexml-windows-1250", "pugixml-iconv-write-durably", d.cp1250Path,
            save(ours, ourFileName.get()),
            Side{nullptr, [&] { peerSave1250(peer, peerFile); }, nullptr},
            smaller ? &smallSave : nullptr, [&] {
              for (const std::string& file : {ourFile, peerFile}) {
                const std::string utf8 = viaIconv("UTF-8", "WINDOWS-1250", readWhole(file));
                if (!(digestOfText(utf8.data(), utf8.size(), pugi::encoding_utf8) == d.digest))
                  fail("savexml-windows-1250: " + file + " differs");
              }
            });
    oursSmall.reset();
  }
  std::remove(ourFile.c_str());
  std::remove(peerFile.c_str());
  std::remove(smallFile.c_str());
}

// The child of a peak measurement: the most the resident memory grew above where it stood
// before the load, in MB.
long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return -1;
}

int measurePeak(const std::string& who, const std::string& path) {
  Component* c = who == "ours" ? new Component : nullptr;
  ComPtr<ITessaryXml> xml;
  const Bstr name = bstrOfPath(path);
  if (c) xml = c->create();
  // The peak so far is forgotten: from here on it is the load's.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = statusKb("VmRSS:");
  pugi::xml_document doc;
  bool ok;
  if (c) {
    LONG loaded = 0;
    ok = SUCCEEDED(xml->LoadXmlFile(name.get(), &loaded)) && loaded;
  } else {
    ok = static_cast<bool>(doc.load_file(path.c_str()));
  }
  const long peak = statusKb("VmHWM:");
  std::printf("%f\n", ok ? static_cast<double>(peak - before) * 1024 / 1e6 : -1.0);
  std::fflush(stdout);
  // The measurement is taken: only the registry store is tidied, as nothing else is left.
  if (c) {
    std::error_code ec;
    std::filesystem::remove_all(c->dir(), ec);
  }
  std::_Exit(0);
}

double peakMegabytes(const char* who, const std::string& path) {
  return bench::numberFromSelf(std::string("--peak ") + who + " '" + path + "'");
}

void reportPeak(const Document& d) {
  const double ours = peakMegabytes("ours", d.utf8Path);
  const double peer = peakMegabytes("pugixml", d.utf8Path);
  std::printf("peak memory of a load, %zu MiB: LoadXmlFile %.1f MB, pugixml's load_file %.1f MB\n",
              d.mib, ours, peer);
  // Above 1: ours needs less.
  bench::printRatio("loadxmlfile-peak-memory-" + std::to_string(d.mib) + "mib", "pugixml-load-file",
                    bench::Spread{peer / ours, peer / ours, peer / ours});
}

// Our side of one work, count times over, and nothing else: for a profiler.
int profile(const Component& c, const std::string& work, size_t mib, int count) {
  const Document d = makeFiles(c.dir(), mib);
  const Bstr text = bstrOf(readWhole(d.utf8Path));
  const Bstr utf8Path = bstrOfPath(d.utf8Path), cp1250Path = bstrOfPath(d.cp1250Path);
  const Bstr out = bstrOfPath(c.dir() + "/ours.xml");
  ComPtr<ITessaryXml> loaded =
      loadedFrom(c, work == "savexml-windows-1250" ? d.cp1250Path : d.utf8Path);
  for (int i = 0; i < count; ++i) {
    LONG ok = 0;
    if (work == "loadxml-bstr") {
      c.create()->LoadXml(text.get(), &ok);
    } else if (work == "loadxmlfile-utf-8") {
      c.create()->LoadXmlFile(utf8Path.get(), &ok);
    } else if (work == "loadxmlfile-windows-1250") {
      c.create()->LoadXmlFile(cp1250Path.get(), &ok);
    } else if (work == "getxml") {
      Bstr xml;
      loaded->GetXml(xml.out());
    } else if (work == "savexml-utf-8" || work == "savexml-windows-1250") {
      loaded->SaveXml(out.get());
    } else {
      fail("no such work: " + work);
    }
  }
  return 0;
}

std::vector<size_t> parseSizes(const std::string& list) {
  std::vector<size_t> sizes;
  for (size_t at = 0; at < list.size();) {
    const size_t comma = std::min(list.find(',', at), list.size());
    sizes.push_back(std::stoul(list.substr(at, comma - at)));
    at = comma + 1;
  }
  return sizes;
}

} // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--peak" && i + 2 < argc) return measurePeak(argv[i + 1], argv[i + 2]);
    if (arg == "--profile" && i + 3 < argc) {
      const Component c;
      return profile(c, argv[i + 1], std::stoul(argv[i + 2]), std::atoi(argv[i + 3]));
    }
    if (arg == "--sizes" && i + 1 < argc) {
      o.sizes = parseSizes(argv[++i]);
    } else if (arg == "--rounds" && i + 1 < argc) {
      o.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--only" && i + 1 < argc) {
      o.only.push_back(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: bench_client [--sizes 1,10,100,1000] [--rounds N] "
                           "[--only WORK]...\n");
      return 2;
    }
  }
  const Component c;
  std::printf("ratio: ours as a multiple of the peer's speed, median of the rounds (lowest-"
              "highest round); above 1: ours is faster\n");
  Document previous;
  for (size_t mib : o.sizes) {
    const Document d = makeFiles(c.dir(), mib);
    // The growth line needs the document a tenth the size.
    const bool tenth = mib >= 1000 && previous.mib * 10 == mib;
    benchSize(c, o, d, tenth ? &previous : nullptr);
    if (o.only.empty() || o.wanted("peak-memory")) reportPeak(d);
    if (previous.mib) {
      std::remove(previous.utf8Path.c_str());
      std::remove(previous.cp1250Path.c_str());
    }
    previous = d;
  }
  std::remove(previous.utf8Path.c_str());
  std::remove(previous.cp1250Path.c_str());
  return 0;
}
