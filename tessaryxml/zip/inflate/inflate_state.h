#pragma once

// InflateState2: the component's own decoder of raw deflate data (RFC 1951), fed chunk by
// chunk and able to stop wherever it runs short of input or its sink runs short of room.
//
// Design. Decoded bytes go into a 32768-byte window that doubles as the history for
// matches; whenever it fills, and at the end of the stream, the bytes not yet handed over go
// to the sink in one write, and only when the sink has room for all of them. Bits are held
// in a 64-bit register kept in the state, so a call may stop between any two bits and the
// next call goes on from the byte it was told. Two decoding loops share that state: a fast
// loop, entered while at least 8 input bytes and 258 bytes of window room remain, refills
// the register eight bytes at a time and decodes a whole length/distance pair from one
// refill; a careful loop takes one byte at a time and handles every other case (headers,
// stored blocks, the last bytes of a chunk, a full window). Every check on the input is an
// explicit, named test; the decoder reads only the bytes it was given and never writes
// outside its window.

#include <cstdint>

#include "tessaryxml/zip/inflate/huffman_table.h"
#include "tessaryxml/zip/pipeline/data_roles.h"

namespace tessaryxml {

enum class InflateError {
  None,
  BadBlockType,
  StoredLengthMismatch,
  BadCodeLengthCode,
  CodeLengthRepeatTooLong,
  BadLiteralLengthCode,
  MissingEndOfBlock,
  BadDistanceCode,
  InvalidSymbol,
  DistanceTooFarBack,
  SinkRefused,
};

class InflateState2 {
public:
  static constexpr uint32_t kWindowSize = 32768;

  InflateState2();
  InflateState2(const InflateState2&) = delete;
  InflateState2& operator=(const InflateState2&) = delete;
  virtual ~InflateState2();

  // Attaches the sink (not owned) and starts a new stream.
  void setSink(DataSink* sink);
  // Decodes from the n bytes at data. consumed: where the next call must start its data; n
  // once the stream has ended and all its bytes are in the sink; -1 for data that is not
  // valid deflate data (or a sink that refused a write). Unless isLast, the last 16 bytes of
  // the chunk are left for the next call. Answers 1, or 0 when an exception ended the call.
  int inflateChunk(const unsigned char* data, int64_t n, bool isLast, int64_t& consumed);

  // The final block has been decoded and every byte handed to the sink.
  bool streamEnded() const { return mode_ == Mode::Done; }
  InflateError error() const { return error_; }

private:
  enum class Mode : uint8_t {
    Header, StoredLengths, StoredCopy, TableCounts, CodeLengthLengths, CodeLengths,
    CodeLengthRepeat, Code, LengthExtra, Distance, DistanceExtra, Copy, Literal, FinalFlush,
    Done, Bad,
  };
  enum class Step { Go, Wait, Stop };

  void reset();
  Step run();
  Step fail(InflateError e);
  // Tries to give the window's new bytes to the sink.
  Step flushWindow();
  bool pullByte();
  bool needBits(uint32_t n);
  uint32_t peekBits(uint32_t n) const { return static_cast<uint32_t>(hold_ & ((1ull << n) - 1)); }
  void dropBits(uint32_t n) {
    hold_ >>= n;
    bits_ -= n;
  }
  // Decodes one symbol with the careful loop; false when the input ran out first.
  bool decodeSymbol(const HuffEntry* table, int lookupBits, HuffEntry& out);
  Step decodeFast();
  Step readDynamicTables();
  void endBlock();
  void freeDynamicTables();
  uint32_t historyBytes() const { return windowFilled_ ? kWindowSize : wpos_; }
  void copyMatch(uint32_t length, uint32_t distance);

  Mode mode_ = Mode::Header;
  InflateError error_ = InflateError::None;
  bool lastBlock_ = false;
  bool dynamic_ = false;
  DataSink* sink_ = nullptr;

  // Input of the current call and the bit register that outlives it.
  const unsigned char* in_ = nullptr;
  const unsigned char* inEnd_ = nullptr;
  uint64_t hold_ = 0;
  uint32_t bits_ = 0;

  // Codes of the block being decoded (the shared fixed tables or this block's own).
  const HuffEntry* litTable_ = nullptr;
  const HuffEntry* distTable_ = nullptr;
  int litBits_ = 0;
  int distBits_ = 0;
  HuffEntry* dynLit_ = nullptr;
  HuffEntry* dynDist_ = nullptr;

  // Stored block and dynamic header in progress.
  uint32_t storedLeft_ = 0;
  uint32_t hlit_ = 0, hdist_ = 0, hclen_ = 0, index_ = 0;
  uint8_t lastLength_ = 0;
  uint8_t repeatSymbol_ = 0;
  HuffEntry* codeLengthTable_ = nullptr;
  int codeLengthBits_ = 0;
  uint8_t lengths_[320];

  // The code being decoded.
  HuffEntry entry_{};
  uint32_t copyLength_ = 0;
  uint32_t copyDistance_ = 0;
  uint8_t literal_ = 0;

  // Window: bytes [handed_, wpos_) are decoded and not yet in the sink.
  uint32_t wpos_ = 0;
  uint32_t handed_ = 0;
  bool windowFilled_ = false;
  unsigned char window_[kWindowSize];
};

} // namespace tessaryxml
