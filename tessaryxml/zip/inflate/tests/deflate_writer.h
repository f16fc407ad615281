#pragma once

// Test helpers that write deflate streams bit by bit, so that a test can build exactly the
// stream whose fault it shows, and raw deflate through zlib for the corpus tests.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tessaryxml/zip/pipeline/data_roles.h"

namespace tessaryxml::testing_deflate {

class BitWriter {
public:
  // Bits least significant first, as deflate packs its header fields and extra bits.
  void put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
      putBit((value >> i) & 1);
  }
  // Huffman codes go most significant bit first.
  void putCode(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i)
      putBit((code >> i) & 1);
  }
  void alignToByte() {
    while (bit_ != 0)
      putBit(0);
  }
  void putByte(uint8_t b) { put(b, 8); }
  std::vector<unsigned char> bytes() const { return out_; }

private:
  void putBit(uint32_t b) {
    if (bit_ == 0) out_.push_back(0);
    out_.back() |= static_cast<unsigned char>(b << bit_);
    bit_ = (bit_ + 1) & 7;
  }
  std::vector<unsigned char> out_;
  int bit_ = 0;
};

// Canonical codes of RFC 1951 for the given lengths.
inline std::vector<uint32_t> canonicalCodes(const std::vector<int>& lengths) {
  int count[16] = {};
  for (int l : lengths)
    ++count[l];
  count[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<uint32_t> codes(lengths.size());
  for (size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i] != 0) codes[i] = next[lengths[i]]++;
  return codes;
}

struct Code {
  std::vector<int> lengths;
  std::vector<uint32_t> codes;
  explicit Code(std::vector<int> l) : lengths(std::move(l)), codes(canonicalCodes(lengths)) {}
  void write(BitWriter& w, int symbol) const { w.putCode(codes.at(symbol), lengths.at(symbol)); }
};

inline const Code& fixedLiteralCode() {
  static const Code code([] {
    std::vector<int> l(288);
    for (int i = 0; i < 288; ++i)
      l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    return l;
  }());
  return code;
}

inline const Code& fixedDistanceCode() {
  static const Code code(std::vector<int>(32, 5));
  return code;
}

// The length symbol and extra bits for a match length of 3..258.
inline void writeLength(BitWriter& w, const Code& lit, int length) {
  static const int base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  int i = 28;
  while (base[i] > length)
    --i;
  lit.write(w, 257 + i);
  w.put(static_cast<uint32_t>(length - base[i]), extra[i]);
}

inline void writeDistance(BitWriter& w, const Code& dist, int distance) {
  static const int base[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  int i = 29;
  while (base[i] > distance)
    --i;
  dist.write(w, i);
  w.put(static_cast<uint32_t>(distance - base[i]), i < 4 ? 0 : i / 2 - 1);
}

// A dynamic block header whose code-length code gives each of the symbols 0..15 four bits
// (a complete code), followed by the literal/length and distance code lengths as plain
// symbols.
inline void writeDynamicHeader(BitWriter& w, bool last, const std::vector<int>& litLengths,
                               const std::vector<int>& distLengths) {
  w.put(last ? 1 : 0, 1);
  w.put(2, 2);
  w.put(static_cast<uint32_t>(litLengths.size() - 257), 5);
  w.put(static_cast<uint32_t>(distLengths.size() - 1), 5);
  w.put(19 - 4, 4);
  static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  std::vector<int> clLengths(19, 0);
  for (int s = 0; s < 16; ++s)
    clLengths[s] = 4;
  for (int i = 0; i < 19; ++i)
    w.put(static_cast<uint32_t>(clLengths[order[i]]), 3);
  const Code cl(clLengths);
  for (int l : litLengths)
    cl.write(w, l);
  for (int l : distLengths)
    cl.write(w, l);
}

// Raw deflate through zlib, as the component's own deflate stage makes it.
inline std::vector<unsigned char> zlibDeflate(const std::vector<unsigned char>& in, int level,
                                              int strategy = Z_DEFAULT_STRATEGY, int memLevel = 8) {
  z_stream s{};
  if (deflateInit2(&s, level, Z_DEFLATED, -15, memLevel, strategy) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::vector<unsigned char> out(deflateBound(&s, static_cast<uLong>(in.size())) + 16);
  s.next_in = const_cast<unsigned char*>(in.data());
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  if (r != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// Raw deflate of count zero bytes, however many: one mebibyte deflated on its own (flushed
// so that it ends on a byte and refers to nothing before it), repeated, then the rest in a
// final block. A gigabyte takes about a megabyte.
inline std::vector<unsigned char> zlibDeflateZeros(uint64_t count) {
  constexpr uint64_t kPiece = 1 << 20;
  std::vector<unsigned char> piece;
  if (count >= kPiece) {
    const std::vector<unsigned char> zeros(kPiece, 0);
    z_stream s{};
    if (deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("deflateInit2");
    piece.resize(deflateBound(&s, kPiece) + 16);
    s.next_in = const_cast<unsigned char*>(zeros.data());
    s.avail_in = kPiece;
    s.next_out = piece.data();
    s.avail_out = static_cast<uInt>(piece.size());
    const int r = deflate(&s, Z_FULL_FLUSH);
    piece.resize(s.total_out);
    deflateEnd(&s);
    if (r != Z_OK || s.avail_in != 0) throw std::runtime_error("deflate");
  }
  std::vector<unsigned char> out;
  out.reserve(piece.size() * (count / kPiece) + 64);
  for (uint64_t i = 0; i < count / kPiece; ++i)
    out.insert(out.end(), piece.begin(), piece.end());
  const std::vector<unsigned char> rest =
      zlibDeflate(std::vector<unsigned char>(count % kPiece, 0), 9);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Raw inflate through zlib; false for data zlib refuses.
inline bool zlibInflate(const unsigned char* data, size_t n, std::vector<unsigned char>& out) {
  z_stream s{};
  if (inflateInit2(&s, -15) != Z_OK) return false;
  s.next_in = const_cast<unsigned char*>(data);
  s.avail_in = static_cast<uInt>(n);
  unsigned char buf[65536];
  int r;
  do {
    s.next_out = buf;
    s.avail_out = sizeof buf;
    r = inflate(&s, Z_NO_FLUSH);
    out.insert(out.end(), buf, buf + (sizeof buf - s.avail_out));
  } while (r == Z_OK && (s.avail_in > 0 || s.avail_out == 0));
  inflateEnd(&s);
  return r == Z_STREAM_END;
}

// The zip CRC-32 of the bytes, by zlib.
inline uint32_t crcOf(const std::vector<unsigned char>& bytes) {
  return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// A sink that keeps every byte and the size of every write.
struct RecordingSink : DataSink {
  bool write(const unsigned char* bytes, uint32_t n) override {
    if (room != UINT32_MAX && n > room) return false;
    if (limit != UINT64_MAX && data.size() + n > limit) return false;
    data.insert(data.end(), bytes, bytes + n);
    writes.push_back(n);
    total += n;
    return true;
  }
  uint64_t pendingBytes() override { return 0; }
  bool freeSpace(uint32_t& free) override {
    free = room;
    return free > 0;
  }
  std::vector<unsigned char> data;
  std::vector<uint32_t> writes;
  uint32_t room = UINT32_MAX;
  uint64_t limit = UINT64_MAX; // writes beyond this many bytes in all fail
};

// A sink that lends rooms of a set size, each in a block of its own exactly as large as the
// history it keeps in front plus the room, so that a write past the room or a read before
// the history is caught. It keeps every byte committed and never takes a write. It may start
// out holding bytes of its own, keep less history than asked, have no room for the first
// few lends, or stop lending.
struct LendingSink : DataSink {
  bool write(const unsigned char*, uint32_t) override {
    ++writesTried;
    return false;
  }
  uint64_t pendingBytes() override { return 0; }
  bool freeSpace(uint32_t& free) override {
    free = UINT32_MAX;
    return true;
  }
  unsigned char* lend(uint32_t, uint32_t& room, uint64_t& history) override {
    room = 0;
    history = 0;
    if (lendsLeft == 0) return nullptr;
    --lendsLeft;
    room = emptyLends > 0 ? (--emptyLends, 0u) : roomSize;
    history = std::min<uint64_t>(data.size(), keep);
    blockSize = static_cast<size_t>(history) + room;
    exact.reset(new unsigned char[std::max<size_t>(blockSize, 1)]);
    std::copy(data.end() - static_cast<std::ptrdiff_t>(history), data.end(), exact.get());
    lent = room;
    return exact.get() + history;
  }
  bool commit(uint32_t n) override {
    if (n > lent) return false;
    const unsigned char* at = exact.get() + (blockSize - lent);
    data.insert(data.end(), at, at + n);
    commits.push_back(n);
    lent = 0;
    return true;
  }
  std::vector<unsigned char> data;
  std::vector<uint32_t> commits;
  uint32_t roomSize = 1u << 20;
  uint64_t keep = UINT64_MAX; // history kept in front of a room
  int emptyLends = 0;         // the first lends have no room
  int64_t lendsLeft = -1;     // lends before the sink stops lending; -1: never stops
  int writesTried = 0;

private:
  size_t blockSize = 0;
  std::unique_ptr<unsigned char[]> exact;
  uint32_t lent = 0;
};

} // namespace tessaryxml::testing_deflate
