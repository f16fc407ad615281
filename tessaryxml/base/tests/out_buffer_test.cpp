#include "tessaryxml/base/out_buffer.h"

#include <string>

#include <gtest/gtest.h>

namespace tessaryxml {
namespace {

// Takes every byte, or all but the last one while more is to come (as a chunk that ends in
// an unfinished character does).
struct Collector final : OutBuffer::Sink {
  std::string taken;
  bool keepLast = false;
  size_t take(char* data, size_t size, bool last) override {
    const size_t n = keepLast && !last ? size - 1 : size;
    taken.append(data, n);
    return n;
  }
};

TEST(OutBuffer, ChunksGiveTheWholeTextAndLastSeesPastASend) {
  for (const bool keepLast : {false, true}) {
    SCOPED_TRACE(keepLast);
    Collector sink;
    sink.keepLast = keepLast;
    OutBuffer out;
    out.setSink(&sink);
    std::string written;
    // Runs that fill the buffer exactly, cross its end and exceed it whole.
    for (const size_t n : {size_t{4096}, size_t{1}, size_t{5000}, size_t{3}, size_t{9000}}) {
      const std::string run(n, static_cast<char>('a' + written.size() % 26));
      out.append(run.data(), run.size());
      written += run;
      EXPECT_EQ(out.last(), written.back());
    }
    out.appendChar('\n');
    written += '\n';
    out.flush();
    EXPECT_EQ(out.size(), 0u);
    // Everything has gone to the sink; the writer still asks what it wrote last.
    EXPECT_EQ(out.last(), '\n');
    EXPECT_EQ(sink.taken, written);
  }
}

} // namespace
} // namespace tessaryxml
