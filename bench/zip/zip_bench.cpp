// Inflating the same raw deflate data (text and binary, 64 MB in all) with our inflater,
// zlib and libdeflate; deflating through our pipeline and through zlib directly; CRC-32 by
// ours, zlib's and libdeflate's from 64 bytes to 64 MB. Every side runs in interleaved rounds
// and its output is checked. Prints MB/s (medians of the rounds) and ratio lines, ours ÷ peer
// throughput with the spread of the rounds.
//
//   bench_zip [--runs N] [--only ours] [inflate] [deflate] [crc]
//
// Names pick the groups to run (all by default); --runs sets how many timed runs each side
// gets (rounds; the median counts; by default 15 for inflate, 7 for CRC-32, at most 3 for
// deflate);
// --only ours skips the peers, so that an instruction count under callgrind sees our code alone.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_timer.h"
#include "tessaryxml/zip/crc32/zip_crc.h"
#include "tessaryxml/zip/inflate/inflate_state.h"
#include "tessaryxml/zip/readymade/pipeline_help.h"

using namespace tessaryxml;
using Bytes = std::vector<unsigned char>;

namespace {

constexpr size_t kHalf = 32u << 20;

struct Options {
  int runs = 0; // 0: each group's own number of rounds
  bool peers = true;
};
Options options;

Bytes makeText() {
  static const char* words[] = {"colour ",     "hue ",     "saturation ",
                                "brightness ", "palette ", "the ",
                                "of ",         "and ",     "<node name=\"well\">",
                                "</node>\n",   "wheel ",   "scheme ",
                                "decorator ",  "facet ",   "room\n"};
  std::mt19937 gen(1);
  Bytes v;
  v.reserve(kHalf);
  while (v.size() < kHalf) {
    const char* w = words[gen() % 15];
    v.insert(v.end(), w, w + std::strlen(w));
  }
  v.resize(kHalf);
  return v;
}

// Records of small integers with slowly changing fields and some noise, like image or
// table data.
Bytes makeBinary() {
  std::mt19937 gen(2);
  Bytes v(kHalf);
  uint32_t a = 0, b = 0;
  for (size_t i = 0; i + 8 <= v.size(); i += 8) {
    a += gen() % 4;
    b = (gen() % 16 == 0) ? gen() : b;
    std::memcpy(&v[i], &a, 4);
    std::memcpy(&v[i + 4], &b, 4);
  }
  return v;
}

Bytes zlibDeflate(const Bytes& in, int level) {
  z_stream s{};
  deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&s, in.size()));
  s.next_in = const_cast<unsigned char*>(in.data());
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// A buffer sized in advance, as the peers' are, which it lends to our inflater to write
// into (what the component's buffer sink does too); copying is there for producers that
// do not borrow.
struct FlatSink : DataSink {
  explicit FlatSink(size_t n) : out(n) {}
  bool write(const unsigned char* bytes, uint32_t n) override {
    if (used + n > out.size()) return false;
    std::memcpy(out.data() + used, bytes, n);
    used += n;
    return true;
  }
  uint64_t pendingBytes() override { return 0; }
  bool freeSpace(uint32_t& free) override {
    free = 1u << 30;
    return true;
  }
  unsigned char* lend(uint32_t, uint32_t& room, uint64_t& history) override {
    room = static_cast<uint32_t>(std::min<size_t>(out.size() - used, 1u << 30));
    history = used;
    return out.data() + used;
  }
  bool commit(uint32_t n) override {
    if (n > out.size() - used) return false;
    used += n;
    return true;
  }
  Bytes out;
  size_t used = 0;
};

double mbps(size_t bytes, double seconds) {
  return bytes / seconds / 1e6;
}

std::string sizeLabel(size_t bytes) {
  return bytes >= (1u << 20)   ? std::to_string(bytes >> 20) + "mb"
         : bytes >= (1u << 10) ? std::to_string(bytes >> 10) + "kb"
                               : std::to_string(bytes) + "b";
}

// Our speed and the peer's (medians of their rounds), and the ratio line for the summary.
void report(const char* what, size_t bytes, const std::vector<double>& ours, const char* peer,
            const std::vector<double>& theirs) {
  if (!options.peers) {
    std::printf("%-34s ours %8.1f MB/s\n", what, mbps(bytes, bench::median(ours)));
    return;
  }
  std::printf("%-34s ours %8.1f MB/s   %-10s %8.1f MB/s\n", what, mbps(bytes, bench::median(ours)),
              peer, mbps(bytes, bench::median(theirs)));
  bench::printRatio(what, peer, ours, theirs);
}

// Rounds of a group: --runs when given, else the group's own number.
int rounds(int groupDefault) {
  return options.runs > 0 ? options.runs : groupDefault;
}

// Each side decodes straight into a buffer made before the timed runs: ours into the room
// its sink lends, the peers into the buffer they are given. Our inflater is made once and
// started anew for each run (setSink), as the peers' decoders are made once. A text run
// takes about 10 ms, so that 5 rounds on a shared machine still varied by a fifth from one
// run of the benchmark to the next, for both sides; 15 hold within a
// few percent.
void benchInflate(const char* name, const Bytes& plain) {
  const Bytes packed = zlibDeflate(plain, 6);
  FlatSink sink(plain.size());
  InflateState2 inflater;
  bool ended = false;
  Bytes zlibOut(plain.size()), ldOut(plain.size());
  size_t ldSize = 0;
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::vector<std::function<void()>> sides = {[&] {
    sink.used = 0;
    inflater.setSink(&sink);
    int64_t consumed = 0;
    inflater.inflateChunk(packed.data(), static_cast<int64_t>(packed.size()), true, consumed);
    ended = inflater.streamEnded();
    bench::keep(sink.used);
  }};
  if (options.peers) {
    sides.push_back([&] {
      z_stream s{};
      inflateInit2(&s, -15);
      s.next_in = const_cast<unsigned char*>(packed.data());
      s.avail_in = static_cast<uInt>(packed.size());
      s.next_out = zlibOut.data();
      s.avail_out = static_cast<uInt>(zlibOut.size());
      inflate(&s, Z_FINISH);
      inflateEnd(&s);
      bench::keep(zlibOut[0]);
    });
    sides.push_back([&] {
      libdeflate_deflate_decompress(d, packed.data(), packed.size(), ldOut.data(), ldOut.size(),
                                    &ldSize);
      bench::keep(ldSize);
    });
  }
  const std::vector<std::vector<double>> best = bench::interleaved(rounds(15), sides);
  libdeflate_free_decompressor(d);
  if (!ended || sink.used != plain.size() ||
      std::memcmp(sink.out.data(), plain.data(), plain.size()) != 0) {
    std::printf("our inflater gave wrong output (ended %d, %zu of %zu bytes)\n", ended, sink.used,
                plain.size());
    std::exit(1);
  }
  if (options.peers && (zlibOut != plain || ldSize != plain.size() || ldOut != plain)) {
    std::printf("a peer inflater gave wrong output\n");
    std::exit(1);
  }
  const std::string label = std::string("inflate-") + name;
  report(label.c_str(), plain.size(), best[0], "zlib", options.peers ? best[1] : best[0]);
  if (options.peers) report(label.c_str(), plain.size(), best[0], "libdeflate", best[2]);
}

// Ours through the pipeline (which also takes the data's CRC-32, as every zip entry needs)
// against zlib called directly with the same settings; both make their output buffer in the
// timed run, and both outputs must be the same bytes.
void benchDeflate(const char* name, const Bytes& plain) {
  const int runs = std::min(rounds(3), 3);
  DataBuffer ours;
  Bytes theirs;
  std::vector<std::function<void()>> sides = {[&] {
    PipelineHelp help;
    DataBuffer out;
    DeflateOutcome outcome;
    help.deflateMemoryToBuffer(plain.data(), plain.size(), out, outcome);
    bench::keep(outcome.crc);
    ours.takeFrom(out);
  }};
  if (options.peers) sides.push_back([&] { theirs = zlibDeflate(plain, 6); });
  const std::vector<std::vector<double>> best = bench::interleaved(runs, sides);
  if (options.peers && (ours.getSize() != theirs.size() ||
                        std::memcmp(ours.data(), theirs.data(), theirs.size()) != 0)) {
    std::printf("deflate %s: ours and zlib's output differ\n", name);
    std::exit(1);
  }
  const std::string label = std::string("deflate-level6-") + name;
  report(label.c_str(), plain.size(), best[0], "zlib", options.peers ? best[1] : best[0]);
}

// At every size from 64 bytes to 64 MB, against zlib's and libdeflate's, interleaved: the
// same bytes run many times over at the small sizes, so each round takes a similar time. Ours
// is called as the component calls it, a register begun, updated and read for each run.
void benchCrc(const Bytes& data) {
  for (const size_t size : {size_t(64), size_t(256), size_t(1) << 10, size_t(4) << 10,
                            size_t(64) << 10, size_t(1) << 20, data.size()}) {
    const size_t repeats = data.size() / size;
    uint32_t ours = 0, zlibCrc = 0, ldCrc = 0, tables = 0;
    const auto run = [&](auto once) {
      return [&, once] {
        for (size_t i = 0; i < repeats; ++i)
          once();
      };
    };
    const std::vector<std::vector<double>> s = bench::interleaved(
        rounds(7), {run([&] {
                      ZipCRC crc;
                      crc.begin();
                      crc.update(data.data(), size);
                      ours = crc.result();
                      bench::keep(ours);
                    }),
                    run([&] {
                      zlibCrc = crc32(0, data.data(), static_cast<uInt>(size));
                      bench::keep(zlibCrc);
                    }),
                    run([&] {
                      ldCrc = libdeflate_crc32(0, data.data(), size);
                      bench::keep(ldCrc);
                    }),
                    run([&] {
                      // The path of processors without carry-less multiplication.
                      tables = ~ZipCRC::updateByTables(0xFFFFFFFFu, data.data(), size);
                      bench::keep(tables);
                    })});
    if (ours != zlibCrc || ours != ldCrc || ours != tables) {
      std::printf("crc-32 of %zu bytes: ours and the peers differ\n", size);
      std::exit(1);
    }
    const size_t bytes = repeats * size;
    const std::string label = "crc-32-" + sizeLabel(size);
    report(label.c_str(), bytes, s[0], "zlib", s[1]);
    report(label.c_str(), bytes, s[0], "libdeflate", s[2]);
    report((label + "-by-tables").c_str(), bytes, s[3], "zlib", s[1]);
  }
}

} // namespace

int main(int argc, char** argv) {
  bool inflateWanted = false, deflateWanted = false, crcWanted = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      options.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--only" && i + 1 < argc && std::string(argv[i + 1]) == "ours") {
      options.peers = false;
      ++i;
    } else if (arg == "inflate") {
      inflateWanted = true;
    } else if (arg == "deflate") {
      deflateWanted = true;
    } else if (arg == "crc") {
      crcWanted = true;
    } else {
      std::fprintf(stderr, "usage: bench_zip [--runs N] [--only ours] [inflate] [deflate] [crc]\n");
      return 2;
    }
  }
  if (!inflateWanted && !deflateWanted && !crcWanted)
    inflateWanted = deflateWanted = crcWanted = true;

  const Bytes text = makeText();
  const Bytes binary = makeBinary();
  if (options.peers)
    std::printf("ratio: ours as a multiple of the peer's speed (above 1: ours is faster)\n");
  if (inflateWanted) {
    benchInflate("text", text);
    benchInflate("binary", binary);
  }
  if (deflateWanted) {
    benchDeflate("text", text);
    benchDeflate("binary", binary);
  }
  if (crcWanted) {
    Bytes all = text;
    all.insert(all.end(), binary.begin(), binary.end());
    benchCrc(all);
  }
  return 0;
}
