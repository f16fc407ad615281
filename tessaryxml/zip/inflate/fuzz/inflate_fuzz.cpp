// The component's raw deflate decoder on any bytes, once whole and once in small chunks fed
// the way callers must feed it, and once into small lent rooms; all must agree whenever the
// stream ends. zlib decodes the same bytes: the stream must end for both or for neither, with
// the same bytes. Then the one-call inflate under a limit: it never hands on more than the
// limit, succeeds exactly when the whole stream ends within it, and blames the limit only
// when the stream gives more.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tessaryxml/zip/inflate/fast_loop.h"
#include "tessaryxml/zip/inflate/inflate_state.h"
#include "tessaryxml/zip/inflate/tests/deflate_writer.h"
#include "tessaryxml/zip/readymade/pipeline_help.h"

using namespace tessaryxml;

namespace {

constexpr size_t kMostOutput = 64u << 20; // bounds the work of one input

struct CollectingSink : DataSink {
  bool write(const unsigned char* bytes, uint32_t n) override {
    if (data.size() + n > kMostOutput) return false;
    data.insert(data.end(), bytes, bytes + n);
    return true;
  }
  uint64_t pendingBytes() override { return 0; }
  bool freeSpace(uint32_t& free) override {
    free = 1u << 20;
    return true;
  }
  std::vector<unsigned char> data;
};

// Lends rooms of a set size, each in a block exactly as large as the history in front of it
// (at most what a match may reach) and the room, so that a write past the room or a read
// before the history is caught.
struct LendingSink : DataSink {
  explicit LendingSink(uint32_t roomSize) : room_(roomSize) {}
  bool write(const unsigned char*, uint32_t) override { return false; }
  uint64_t pendingBytes() override { return 0; }
  bool freeSpace(uint32_t& free) override {
    free = 1u << 20;
    return true;
  }
  unsigned char* lend(uint32_t, uint32_t& room, uint64_t& history) override {
    history = std::min<uint64_t>(data.size(), 32768);
    room = room_;
    block_.reset(new unsigned char[history + room]);
    if (history > 0) std::memcpy(block_.get(), data.data() + data.size() - history, history);
    front_ = block_.get() + history;
    return front_;
  }
  bool commit(uint32_t n) override {
    if (n > room_ || data.size() + n > kMostOutput) return false;
    data.insert(data.end(), front_, front_ + n);
    return true;
  }
  std::vector<unsigned char> data;

private:
  uint32_t room_;
  std::unique_ptr<unsigned char[]> block_;
  unsigned char* front_ = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t chunk = 1 + data[0] % 40;
  // The first byte's top bit picks the build of the fast loop (portable where BMI2 is missing).
  if (!chooseFastLoopBuild(data[0] & 0x80 ? FastLoopBuild::Bmi2 : FastLoopBuild::Portable))
    chooseFastLoopBuild(FastLoopBuild::Portable);
  data += 1;
  size -= 1;

  CollectingSink whole;
  auto a = std::make_unique<InflateState2>();
  a->setSink(&whole);
  int64_t consumed = 0;
  a->inflateChunk(data, static_cast<int64_t>(size), true, consumed);
  if (consumed > static_cast<int64_t>(size)) std::abort();
  // An output larger than our sink takes cannot be compared; no input of a fuzz run comes near.
  std::vector<unsigned char> viaZlib;
  const bool zlibEnded = testing_deflate::zlibInflate(data, size, viaZlib);
  if (viaZlib.size() <= kMostOutput) {
    if (a->streamEnded() != zlibEnded) std::abort();
    if (a->streamEnded() && viaZlib != whole.data) std::abort();
  }

  CollectingSink pieces;
  auto b = std::make_unique<InflateState2>();
  b->setSink(&pieces);
  std::vector<unsigned char> held;
  size_t fed = 0;
  bool failed = false;
  while (true) {
    const size_t take = std::min(chunk, size - fed);
    held.insert(held.end(), data + fed, data + fed + take);
    fed += take;
    const bool last = fed == size;
    // An exact-size copy, so that any read past the chunk is caught.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[held.size() + 1]);
    if (!held.empty()) std::memcpy(exact.get(), held.data(), held.size());
    int64_t used = 0;
    b->inflateChunk(exact.get(), static_cast<int64_t>(held.size()), last, used);
    if (used < 0) {
      failed = true;
      break;
    }
    if (used > static_cast<int64_t>(held.size())) std::abort();
    held.erase(held.begin(), held.begin() + used);
    if (last) break;
  }
  if (a->streamEnded() && b->streamEnded() && whole.data != pieces.data) std::abort();
  if (a->streamEnded() && !failed && !b->streamEnded() && b->error() == InflateError::None)
    std::abort();

  // Straight into lent rooms of a size the first byte picks, when the output is small
  // enough that copying history into every room stays cheap.
  if (whole.data.size() <= (1u << 20)) {
    LendingSink lent(1 + (chunk * 97) % 3000);
    auto c = std::make_unique<InflateState2>();
    c->setSink(&lent);
    c->inflateChunk(data, static_cast<int64_t>(size), true, consumed);
    if (c->streamEnded() != a->streamEnded()) std::abort();
    if (c->streamEnded() && lent.data != whole.data) std::abort();
  }

  PipelineHelp help;
  help.inflateLimit = 1 + (size * 2654435761u) % (1u << 16);
  DataBuffer limited;
  const bool ended = help.inflateMemoryToBuffer(data, size, limited);
  const std::vector<unsigned char> got(limited.data(), limited.data() + limited.getSize());
  if (got.size() > help.inflateLimit) std::abort();
  if (a->streamEnded()) {
    const bool fits = whole.data.size() <= help.inflateLimit;
    if (ended != fits || help.limitPassed == fits) std::abort();
    if (fits && got != whole.data) std::abort();
  } else if (ended) {
    std::abort();
  }
  return 0;
}
