// Appending one byte at a time to StringBuffer and DataBuffer, against std::string and
// std::vector. The time per byte at 100 MB against 25 MB shows whether growth is linear
// (a ratio near 1); the ratio lines give our speed at 100 MB as a multiple of the peer's,
// medians of interleaved rounds.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_timer.h"
#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/string_buffer.h"

using namespace tessaryxml;

namespace {

constexpr size_t kMB = 1000 * 1000;
constexpr int kRounds = 5;

void stringBuffer(size_t n) {
  StringBuffer sb;
  for (size_t i = 0; i < n; ++i)
    sb.appendChar(static_cast<char>(i));
  bench::keep(sb.getSize());
}

void dataBuffer(size_t n) {
  DataBuffer db;
  for (size_t i = 0; i < n; ++i)
    db.appendByte(static_cast<unsigned char>(i));
  bench::keep(db.getSize());
}

void stdString(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i)
    s.push_back(static_cast<char>(i));
  bench::keep(s.size());
}

void stdVector(size_t n) {
  std::vector<unsigned char> v;
  for (size_t i = 0; i < n; ++i)
    v.push_back(static_cast<unsigned char>(i));
  bench::keep(v.size());
}

void report(const char* name, void (*ours)(size_t), const char* peerName, void (*peer)(size_t),
            const char* work, const char* peerWork) {
  const auto at = [](void (*fn)(size_t), size_t n) { return [fn, n] { fn(n); }; };
  const std::vector<std::vector<double>> s = bench::interleaved(
      kRounds, {at(ours, 25 * kMB), at(peer, 25 * kMB), at(ours, 100 * kMB), at(peer, 100 * kMB)});
  const double small = bench::median(s[0]), peerSmall = bench::median(s[1]);
  const double large = bench::median(s[2]), peerLarge = bench::median(s[3]);
  std::printf("%-13s 25 MB %7.3f s  100 MB %7.3f s  per-byte 100/25 MB %5.2f (%s %5.2f)\n", name,
              small, large, (large / 100) / (small / 25), peerName,
              (peerLarge / 100) / (peerSmall / 25));
  bench::printRatio(work, peerWork, s[2], s[3]);
}

} // namespace

int main() {
  std::printf("one-byte appends; a per-byte ratio near the peer's means linear growth\n");
  report("StringBuffer", stringBuffer, "std::string", stdString, "byte-appends-stringbuffer",
         "std-string");
  report("DataBuffer", dataBuffer, "std::vector", stdVector, "byte-appends-databuffer",
         "std-vector");
  return 0;
}
