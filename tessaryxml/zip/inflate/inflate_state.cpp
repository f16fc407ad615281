#include "tessaryxml/zip/inflate/inflate_state.h"

#include "tessaryxml/zip/inflate/fast_loop.h"

#include <algorithm>
#include <cstring>

namespace tessaryxml {
namespace {

// Lengths of codes 257..287 and distances of codes 0..31; extra 99 marks the codes that
// RFC 1951 gives no value (286, 287; distances 30, 31).
constexpr uint16_t kLengthBase[31] = {3,  4,   5,   6,   7,   8,   9,   10, 11, 13, 15,
                                      17, 19,  23,  27,  31,  35,  43,  51, 59, 67, 83,
                                      99, 115, 131, 163, 195, 227, 258, 0,  0};
constexpr uint8_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,  2, 2,
                                      3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
constexpr uint16_t kDistanceBase[32] = {
    1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,   49,    65,    97,    129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,   0};
constexpr uint8_t kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                        7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 99, 99};
// The most extra bits of a table's valid codes (99 marks an invalid one).
template <size_t N> constexpr int mostExtraBits(const uint8_t (&extra)[N]) {
  int most = 0;
  for (uint8_t bits : extra)
    if (bits != 99 && bits > most) most = bits;
  return most;
}
// The fast loop's bit budget is reckoned with these.
static_assert(mostExtraBits(kLengthExtra) == kMostLengthExtraBits, "length extra bits");
static_assert(mostExtraBits(kDistanceExtra) == kMostDistanceExtraBits, "distance extra bits");

const uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

constexpr uint32_t kPiece = InflateState2::kWindowSize;
static_assert(InflateState2::kSlack >= kFastLoopSpill, "the fast loop's writes past a piece");
// What the decoder asks a lending sink for, and the most of a room it uses at once (offsets
// in the run of memory stay 32-bit).
constexpr uint32_t kLendWant = 4 * kPiece;
constexpr uint32_t kMostRoom = 1u << 30;

// The distance table of a block without distance codes: every lookup finds an invalid code.
struct NoCodes {
  HuffEntry entries[1u << kDistanceLookupBits];
  NoCodes() {
    for (HuffEntry& e : entries)
      e.word = HuffEntry::kExceptional;
  }
};
const HuffEntry* noDistanceCodes() {
  static const NoCodes table;
  return table.entries;
}

struct FixedTables {
  HuffEntry* lit = nullptr;
  HuffEntry* dist = nullptr;
  FixedTables() {
    int litBits = kLiteralLookupBits;
    int distBits = kDistanceLookupBits;
    uint8_t lengths[288];
    std::memset(lengths, 8, 144);
    std::memset(lengths + 144, 9, 112);
    std::memset(lengths + 256, 7, 24);
    std::memset(lengths + 280, 8, 8);
    buildHuffmanTable(lengths, 288, 257, kLengthBase, kLengthExtra, &lit, &litBits, true);
    std::memset(lengths, 5, 30);
    buildHuffmanTable(lengths, 30, 0, kDistanceBase, kDistanceExtra, &dist, &distBits, true);
  }
};

const FixedTables& fixedTables() {
  static const FixedTables tables;
  return tables;
}

// An incomplete code stands only as a single code of length 1 (its other one-bit code is
// invalid): what a compressor writes for a block with one distance, or with no symbol but
// the end of block. Any other gap in a code is bad data.
bool isSingleOneBitCode(const uint8_t* lengths, uint32_t n) {
  uint32_t used = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (lengths[i] > 1) return false;
    used += lengths[i];
  }
  return used == 1;
}

} // namespace

InflateState2::InflateState2() {
  (void)fixedTables();
  (void)noDistanceCodes();
  reset();
}

InflateState2::~InflateState2() = default;

void InflateState2::setSink(DataSink* sink) {
  sink_ = sink;
  reset();
}

void InflateState2::reset() {
  litTable_ = distTable_ = codeLengthTable_ = nullptr;
  mode_ = Mode::Header;
  error_ = InflateError::None;
  lastBlock_ = false;
  hold_ = 0;
  bits_ = 0;
  output_ = Output::Unknown;
  base_ = window_;
  wpos_ = limit_ = handed_ = roomStart_ = 0;
  roomOpen_ = false;
  produced_ = 0;
}

int InflateState2::inflateChunk(const unsigned char* data, int64_t n, bool isLast,
                                int64_t& consumed) {
  consumed = 0;
  try {
    if (mode_ == Mode::Done) {
      consumed = n;
      return 1;
    }
    if (n < 0 || (!data && n > 0)) n = 0;
    in_ = data;
    inEnd_ = data ? data + (isLast ? n : (n > 16 ? n - 16 : 0)) : data;
    run();
    // A lent room may move before the next call: what was written into it goes to the sink
    // now, bytes decoded before bad data included, as pieces already handed over stay.
    if (!commitRoom() && mode_ != Mode::Bad) fail(InflateError::SinkRefused);
    if (mode_ == Mode::Bad)
      consumed = -1;
    else if (mode_ == Mode::Done)
      consumed = n;
    else
      consumed = in_ - data;
    return 1;
  } catch (...) {
    mode_ = Mode::Bad;
    consumed = -1;
    return 0;
  }
}

InflateState2::Step InflateState2::fail(InflateError e) {
  error_ = e;
  mode_ = Mode::Bad;
  return Step::Stop;
}

bool InflateState2::pullByte() {
  if (in_ >= inEnd_) return false;
  hold_ |= static_cast<uint64_t>(*in_++) << bits_;
  bits_ += 8;
  return true;
}

bool InflateState2::needBits(uint32_t n) {
  while (bits_ < n)
    if (!pullByte()) return false;
  return true;
}

bool InflateState2::decodeSymbol(const HuffEntry* table, int lookupBits, HuffEntry& entry,
                                 uint32_t& value) {
  const uint64_t mask = (1ull << lookupBits) - 1;
  HuffEntry e;
  // An entry decides once the input holds all of its bits; missing high bits read as 0.
  for (;;) {
    e = table[hold_ & mask];
    if (e.consume() <= bits_) break;
    if (!pullByte()) return false;
  }
  if (e.isSubTable()) {
    const HuffEntry* sub = table + e.value();
    const uint64_t subMask = (1ull << e.codeBits()) - 1;
    HuffEntry s;
    for (;;) {
      s = sub[(hold_ >> e.consume()) & subMask];
      if (e.consume() + s.consume() <= bits_) break;
      if (!pullByte()) return false;
    }
    dropBits(e.consume());
    e = s;
  }
  value = e.valueWithExtra(hold_);
  dropBits(e.consume());
  entry = e;
  return true;
}

InflateState2::Step InflateState2::makeRoom() {
  if (!sink_) return fail(InflateError::SinkRefused);
  if (output_ == Output::Unknown) {
    // The stream's first byte: a sink that lends now is written into for the whole stream.
    uint32_t room = 0;
    uint64_t history = 0;
    unsigned char* at = sink_->lend(kLendWant, room, history);
    if (at) return startRoom(at, room);
    output_ = Output::Own;
    base_ = window_;
    limit_ = handed_ + kPiece;
    return Step::Go;
  }
  if (output_ == Output::Lent) return borrowRoom();
  while (wpos_ - handed_ >= kPiece) {
    uint32_t free = 0;
    sink_->freeSpace(free);
    if (free < kPiece) return Step::Wait;
    if (!sink_->write(window_ + handed_, kPiece)) return fail(InflateError::SinkRefused);
    handed_ += kPiece;
  }
  if (handed_ == kBufferSize) {
    // The last piece is the history every later match may reach; bytes decoded past it
    // (the fast loop's last match) come along.
    const uint32_t keepFrom = kBufferSize - kPiece;
    std::memmove(window_, window_ + keepFrom, wpos_ - keepFrom);
    wpos_ -= keepFrom;
    handed_ = kPiece;
  }
  limit_ = handed_ + kPiece;
  return Step::Go;
}

InflateState2::Step InflateState2::borrowRoom() {
  if (!commitRoom()) return fail(InflateError::SinkRefused);
  uint32_t room = 0;
  uint64_t history = 0;
  unsigned char* at = sink_->lend(kLendWant, room, history);
  // A sink that lent once keeps the stream: it may have no room now, but it may not stop
  // lending, nor keep less of the stream in front of its room than a match may reach.
  if (!at || history < std::min<uint64_t>(produced_, kPiece))
    return fail(InflateError::SinkRefused);
  return startRoom(at, room);
}

InflateState2::Step InflateState2::startRoom(unsigned char* at, uint32_t room) {
  // Only this stream's bytes are history: a match may not reach the bytes the sink held
  // before it.
  const auto reach = static_cast<uint32_t>(std::min<uint64_t>(produced_, kPiece));
  output_ = Output::Lent;
  base_ = at - reach;
  wpos_ = roomStart_ = reach;
  limit_ = reach + std::min(room, kMostRoom);
  roomOpen_ = true;
  return room > 0 ? Step::Go : Step::Wait;
}

bool InflateState2::commitRoom() {
  if (!roomOpen_) return true;
  const uint32_t n = wpos_ - roomStart_;
  roomOpen_ = false;
  roomStart_ = limit_ = wpos_;
  produced_ += n;
  return sink_->commit(n);
}

uint32_t InflateState2::fastStop() const {
  if (output_ == Output::Own) return limit_;
  // A lent room has no slack behind it.
  return limit_ - wpos_ > kFastLoopSpill ? limit_ - kFastLoopSpill : 0;
}

InflateState2::Step InflateState2::flushRest() {
  if (output_ == Output::Unknown) return Step::Go; // the stream gave no bytes
  if (output_ == Output::Lent) return commitRoom() ? Step::Go : fail(InflateError::SinkRefused);
  const Step s = makeRoom();
  if (s != Step::Go) return s;
  const uint32_t count = wpos_ - handed_;
  if (count > 0) {
    uint32_t free = 0;
    sink_->freeSpace(free);
    if (free < count) return Step::Wait;
    if (!sink_->write(window_ + handed_, count)) return fail(InflateError::SinkRefused);
  }
  handed_ = wpos_;
  return Step::Go;
}

void InflateState2::endBlock() {
  litTable_ = distTable_ = nullptr;
  mode_ = lastBlock_ ? Mode::FinalFlush : Mode::Header;
}

InflateState2::Step InflateState2::readDynamicTables() {
  codeLengthTable_ = nullptr;
  const HuffEntry* lit = nullptr;
  const HuffEntry* dist = nullptr;
  int bits = kLiteralLookupBits;
  const int litResult = litStore_.build(lengths_, static_cast<int>(hlit_), 257, kLengthBase,
                                        kLengthExtra, &lit, &bits, true);
  if (litResult == kCodeOverSubscribed) return fail(InflateError::BadLiteralLengthCode);
  if (litResult == kCodeIncomplete && !isSingleOneBitCode(lengths_, hlit_))
    return fail(InflateError::BadLiteralLengthCode);
  if (lengths_[256] == 0) return fail(InflateError::MissingEndOfBlock);
  bits = kDistanceLookupBits;
  const int distResult = distStore_.build(lengths_ + hlit_, static_cast<int>(hdist_), 0,
                                          kDistanceBase, kDistanceExtra, &dist, &bits, true);
  // The missing code of a single one-bit code decodes as invalid.
  if (distResult == kCodeOverSubscribed) return fail(InflateError::BadDistanceCode);
  if (distResult == kCodeIncomplete && !isSingleOneBitCode(lengths_ + hlit_, hdist_))
    return fail(InflateError::BadDistanceCode);
  litTable_ = lit;
  distTable_ = dist ? dist : noDistanceCodes();
  mode_ = Mode::Code;
  return Step::Go;
}

InflateState2::Step InflateState2::readCodeLengthsFast() {
  const uint32_t total = hlit_ + hdist_;
  const uint64_t mask = (1ull << codeLengthBits_) - 1;
  while (index_ < total && inEnd_ - in_ >= 8) {
    // The whole bytes that fit above the bits held, from one word: at least 56 bits then,
    // room for four symbols with their extra bits (7 + 7 each).
    uint64_t word;
    std::memcpy(&word, in_, 8);
    hold_ |= word << bits_;
    const uint32_t taken = (63 - bits_) >> 3;
    in_ += taken;
    bits_ += 8 * taken;
    for (int k = 0; k < 4 && index_ < total; ++k) {
      // The code-length code is complete and its table as wide as its longest code, so
      // every entry is a symbol.
      const HuffEntry e = codeLengthTable_[hold_ & mask];
      const uint32_t symbol = e.value();
      dropBits(e.consume());
      if (symbol < 16) {
        lengths_[index_++] = static_cast<uint8_t>(symbol);
        lastLength_ = static_cast<uint8_t>(symbol);
        continue;
      }
      if (symbol == 16 && index_ == 0) return fail(InflateError::RepeatWithoutLength);
      const uint32_t extra = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
      const uint32_t count = (symbol == 18 ? 11 : 3) + peekBits(extra);
      dropBits(extra);
      if (index_ + count > total) return fail(InflateError::CodeLengthRepeatTooLong);
      const uint8_t value = symbol == 16 ? lastLength_ : 0;
      lastLength_ = value;
      std::memset(lengths_ + index_, value, count);
      index_ += count;
    }
    // The careful steps read bits above those held as 0.
    hold_ &= (1ull << bits_) - 1;
  }
  return Step::Go;
}

InflateState2::Step InflateState2::decodeFast() {
  FastLoopState st{in_,       inEnd_,    hold_, bits_, base_, base_ + wpos_, base_ + fastStop(),
                   litTable_, distTable_};
  const FastLoopEnd end = runFastLoop(st);
  in_ = st.in;
  hold_ = st.hold;
  bits_ = st.bits;
  wpos_ = static_cast<uint32_t>(st.out - base_);
  switch (end) {
  case FastLoopEnd::NearLimit:
    return Step::Go;
  case FastLoopEnd::EndOfBlock:
    endBlock();
    return Step::Go;
  case FastLoopEnd::InvalidSymbol:
    return fail(InflateError::InvalidSymbol);
  case FastLoopEnd::DistanceTooFarBack:
    return fail(InflateError::DistanceTooFarBack);
  }
  return Step::Go;
}

InflateState2::Step InflateState2::run() {
  for (;;) {
    switch (mode_) {
    case Mode::Header: {
      if (!needBits(3)) return Step::Wait;
      lastBlock_ = (hold_ & 1) != 0;
      const uint32_t type = static_cast<uint32_t>(hold_ >> 1) & 3;
      dropBits(3);
      if (type == 0) {
        dropBits(bits_ & 7); // to the byte boundary
        mode_ = Mode::StoredLengths;
      } else if (type == 1) {
        const FixedTables& fixed = fixedTables();
        litTable_ = fixed.lit;
        distTable_ = fixed.dist;
        mode_ = Mode::Code;
      } else if (type == 2) {
        mode_ = Mode::TableCounts;
      } else {
        return fail(InflateError::BadBlockType);
      }
      break;
    }

    case Mode::StoredLengths: {
      if (!needBits(32)) return Step::Wait;
      const uint32_t len = peekBits(16);
      const uint32_t nlen = static_cast<uint32_t>(hold_ >> 16) & 0xFFFF;
      dropBits(32);
      if (len != (~nlen & 0xFFFF)) return fail(InflateError::StoredLengthMismatch);
      storedLeft_ = len;
      mode_ = Mode::StoredCopy;
      break;
    }

    case Mode::StoredCopy:
      while (storedLeft_ > 0) {
        if (wpos_ >= limit_) {
          const Step s = makeRoom();
          if (s != Step::Go) return s;
        }
        if (bits_ >= 8) { // whole bytes already in the register come first
          base_[wpos_++] = static_cast<unsigned char>(hold_);
          dropBits(8);
          --storedLeft_;
          continue;
        }
        const uint64_t available = static_cast<uint64_t>(inEnd_ - in_);
        if (available == 0) return Step::Wait;
        uint32_t k = storedLeft_;
        if (k > available) k = static_cast<uint32_t>(available);
        if (k > limit_ - wpos_) k = limit_ - wpos_;
        std::memcpy(base_ + wpos_, in_, k);
        in_ += k;
        wpos_ += k;
        storedLeft_ -= k;
      }
      endBlock();
      break;

    case Mode::TableCounts:
      if (!needBits(14)) return Step::Wait;
      hlit_ = peekBits(5) + 257;
      hdist_ = static_cast<uint32_t>(hold_ >> 5 & 31) + 1;
      hclen_ = static_cast<uint32_t>(hold_ >> 10 & 15) + 4;
      dropBits(14);
      // The 5-bit counts can say 288 and 32, but codes 286, 287, 30 and 31 have no value.
      if (hlit_ > 286 || hdist_ > 30) return fail(InflateError::TooManyCodes);
      index_ = 0;
      mode_ = Mode::CodeLengthLengths;
      break;

    case Mode::CodeLengthLengths: {
      while (index_ < hclen_) {
        if (!needBits(3)) return Step::Wait;
        lengths_[kCodeLengthOrder[index_++]] = static_cast<uint8_t>(peekBits(3));
        dropBits(3);
      }
      while (index_ < 19)
        lengths_[kCodeLengthOrder[index_++]] = 0;
      codeLengthBits_ = 7;
      const int r = codeLengthStore_.build(lengths_, 19, 19, nullptr, nullptr, &codeLengthTable_,
                                           &codeLengthBits_);
      if (r != kCodeComplete || !codeLengthTable_) return fail(InflateError::BadCodeLengthCode);
      index_ = 0;
      lastLength_ = 0;
      mode_ = Mode::CodeLengths;
      break;
    }

    case Mode::CodeLengths: {
      if (index_ < hlit_ + hdist_ && inEnd_ - in_ >= 8) {
        const Step s = readCodeLengthsFast();
        if (s != Step::Go) return s;
      }
      if (index_ == hlit_ + hdist_) {
        const Step s = readDynamicTables();
        if (s != Step::Go) return s;
        break;
      }
      HuffEntry e;
      uint32_t symbol = 0;
      if (!decodeSymbol(codeLengthTable_, codeLengthBits_, e, symbol)) return Step::Wait;
      if (symbol < 16) {
        lengths_[index_++] = static_cast<uint8_t>(symbol);
        lastLength_ = static_cast<uint8_t>(symbol);
        break;
      }
      if (symbol == 16 && index_ == 0) return fail(InflateError::RepeatWithoutLength);
      repeatSymbol_ = static_cast<uint8_t>(symbol);
      mode_ = Mode::CodeLengthRepeat;
      [[fallthrough]];
    }

    case Mode::CodeLengthRepeat: {
      const uint32_t extra = repeatSymbol_ == 16 ? 2 : repeatSymbol_ == 17 ? 3 : 7;
      if (!needBits(extra)) return Step::Wait;
      const uint32_t count = (repeatSymbol_ == 18 ? 11 : 3) + peekBits(extra);
      dropBits(extra);
      if (index_ + count > hlit_ + hdist_) return fail(InflateError::CodeLengthRepeatTooLong);
      const uint8_t value = repeatSymbol_ == 16 ? lastLength_ : 0;
      lastLength_ = value;
      std::memset(lengths_ + index_, value, count);
      index_ += count;
      mode_ = Mode::CodeLengths;
      break;
    }

    case Mode::Code: {
      // A full piece of the own buffer goes to the sink first. A lent room is asked for only
      // once a byte is to be written: a stream that fills a sink's last room exactly still
      // has its end-of-block code to read.
      if (wpos_ >= limit_ && output_ == Output::Own) {
        const Step s = makeRoom();
        if (s != Step::Go) return s;
      }
      if (inEnd_ - in_ >= kFastLoopInput && wpos_ < fastStop()) {
        const Step s = decodeFast();
        if (s != Step::Go) return s;
        break; // the piece may be full, the block ended or the input near its end
      }
      HuffEntry e;
      uint32_t value = 0;
      if (!decodeSymbol(litTable_, kLiteralLookupBits, e, value)) return Step::Wait;
      if (e.isLiteral()) {
        literal_ = static_cast<uint8_t>(value);
        mode_ = Mode::Literal;
        break;
      }
      if (e.isEndOfBlock()) {
        endBlock();
        break;
      }
      if (e.isExceptional()) return fail(InflateError::InvalidSymbol);
      copyLength_ = value;
      mode_ = Mode::Distance;
      [[fallthrough]];
    }

    case Mode::Distance: {
      HuffEntry e;
      uint32_t distance = 0;
      if (!decodeSymbol(distTable_, kDistanceLookupBits, e, distance)) return Step::Wait;
      if (e.isExceptional()) return fail(InflateError::InvalidSymbol);
      if (distance > wpos_) return fail(InflateError::DistanceTooFarBack);
      copyDistance_ = distance;
      mode_ = Mode::Copy;
      [[fallthrough]];
    }

    case Mode::Copy:
      while (copyLength_ > 0) {
        if (wpos_ >= limit_) {
          const Step s = makeRoom();
          if (s != Step::Go) return s;
        }
        uint32_t k = copyLength_;
        if (k > limit_ - wpos_) k = limit_ - wpos_;
        // Byte by byte, so that an overlapping match repeats its pattern.
        const unsigned char* src = base_ + wpos_ - copyDistance_;
        unsigned char* dst = base_ + wpos_;
        for (uint32_t i = 0; i < k; ++i)
          dst[i] = src[i];
        wpos_ += k;
        copyLength_ -= k;
      }
      mode_ = Mode::Code;
      break;

    case Mode::Literal:
      if (wpos_ >= limit_) {
        const Step s = makeRoom();
        if (s != Step::Go) return s;
      }
      base_[wpos_++] = literal_;
      mode_ = Mode::Code;
      break;

    case Mode::FinalFlush: {
      const Step s = flushRest();
      if (s != Step::Go) return s;
      mode_ = Mode::Done;
      return Step::Stop;
    }

    case Mode::Done:
    case Mode::Bad:
      return Step::Stop;
    }
  }
}

} // namespace tessaryxml
