// Appending one byte at a time to StringBuffer and DataBuffer, against std::string and
// std::vector. The time per byte at 100 MB against 25 MB shows whether growth is linear
// (a ratio near 1); the ratio lines give our speed at 100 MB as a multiple of the peer's.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_timer.h"
#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/string_buffer.h"

using namespace tessaryxml;

namespace {

constexpr size_t kMB = 1000 * 1000;

double stringBuffer(size_t n) {
  return bench::bestSeconds(3, [n] {
    StringBuffer sb;
    for (size_t i = 0; i < n; ++i)
      sb.appendChar(static_cast<char>(i));
    bench::keep(sb.getSize());
  });
}

double dataBuffer(size_t n) {
  return bench::bestSeconds(3, [n] {
    DataBuffer db;
    for (size_t i = 0; i < n; ++i)
      db.appendByte(static_cast<unsigned char>(i));
    bench::keep(db.getSize());
  });
}

double stdString(size_t n) {
  return bench::bestSeconds(3, [n] {
    std::string s;
    for (size_t i = 0; i < n; ++i)
      s.push_back(static_cast<char>(i));
    bench::keep(s.size());
  });
}

double stdVector(size_t n) {
  return bench::bestSeconds(3, [n] {
    std::vector<unsigned char> v;
    for (size_t i = 0; i < n; ++i)
      v.push_back(static_cast<unsigned char>(i));
    bench::keep(v.size());
  });
}

void report(const char* name, double (*ours)(size_t), const char* peerName, double (*peer)(size_t),
            const char* work, const char* peerWork) {
  const double small = ours(25 * kMB);
  const double peerSmall = peer(25 * kMB);
  const double large = ours(100 * kMB);
  const double peerLarge = peer(100 * kMB);
  std::printf("%-13s 25 MB %7.3f s  100 MB %7.3f s  per-byte 100/25 MB %5.2f (%s %5.2f)\n", name,
              small, large, (large / 100) / (small / 25), peerName,
              (peerLarge / 100) / (peerSmall / 25));
  bench::printRatio(work, peerWork, 1 / large, 1 / peerLarge);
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
