#pragma once

// InflateState2: the component's own decoder of raw deflate data (RFC 1951), fed chunk by
// chunk and able to stop wherever it runs short of input or its sink runs short of room.
//
// Design. Decoded bytes go into a buffer of several 32768-byte pieces that doubles as the
// history for matches. The sink receives the stream in those pieces: each one as soon as it
// is full, and only when the sink has room for all of it; the last, shorter one at the end.
// When the buffer's last piece has gone to the sink, its bytes (the whole history a match
// may reach) move to the front and decoding goes on behind them, so every match source lies
// before its destination in one flat run of bytes. Bits are held in a 64-bit register kept
// in the state, so a call may stop between any two bits and the next call goes on from the
// byte it was told.
//
// Two decoding loops share that state. The fast loop (fast_loop.h) runs while at least 16
// input bytes remain and the piece being filled is not full: it refills the register eight
// bytes at a time without branches, takes up to three literals from one refill, decodes a
// length or distance with its extra bits from one table entry, and copies matches by words,
// letting the last words run past the match's end into bytes not yet decoded (slack bytes
// behind the last piece keep those writes inside the buffer). The careful loop takes one
// byte at a time and handles every other case: headers, stored blocks, the last bytes of a
// chunk, a full piece the sink cannot take yet. Every check on the input is an explicit,
// named test; the decoder reads only the bytes it was given and never writes outside its
// buffer.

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
  // The buffer holds this many window-sized pieces; the whole history moves to the front
  // once per kPieces - 1 pieces of output.
  static constexpr uint32_t kPieces = 4;
  static constexpr uint32_t kBufferSize = kPieces * kWindowSize;
  // Room behind the last piece for the fast loop's writes past its stop mark: one longest
  // match started just before the mark, with its last word.
  static constexpr uint32_t kSlack = 320;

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
    Header,
    StoredLengths,
    StoredCopy,
    TableCounts,
    CodeLengthLengths,
    CodeLengths,
    CodeLengthRepeat,
    Code,
    Distance,
    Copy,
    Literal,
    FinalFlush,
    Done,
    Bad,
  };
  enum class Step { Go, Wait, Stop };

  void reset();
  Step run();
  Step fail(InflateError e);
  // Hands every full piece to the sink and, once the buffer's last piece has gone, moves
  // the history to the front; Wait when the sink has no room for a full piece.
  Step makeRoom();
  // Hands the bytes of an unfinished piece to the sink at the end of the stream.
  Step flushRest();
  // The piece being filled ends here; the careful loop writes only before it.
  uint32_t pieceEnd() const { return handed_ + kWindowSize; }
  bool pullByte();
  bool needBits(uint32_t n);
  uint32_t peekBits(uint32_t n) const { return static_cast<uint32_t>(hold_ & ((1ull << n) - 1)); }
  void dropBits(uint32_t n) {
    hold_ >>= n;
    bits_ -= n;
  }
  // Decodes one symbol with the careful loop, extra bits included; false when the input ran
  // out first.
  bool decodeSymbol(const HuffEntry* table, int lookupBits, HuffEntry& entry, uint32_t& value);
  Step decodeFast();
  Step readDynamicTables();
  void endBlock();
  void freeDynamicTables();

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

  // Codes of the block being decoded (the shared fixed tables or this block's own), with
  // first levels of 11 and 8 bits.
  const HuffEntry* litTable_ = nullptr;
  const HuffEntry* distTable_ = nullptr;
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

  // The match being copied and the literal waiting for room.
  uint32_t copyLength_ = 0;
  uint32_t copyDistance_ = 0;
  uint8_t literal_ = 0;

  // Buffer: bytes [0, wpos_) are decoded (all of them history a match may reach), and bytes
  // [handed_, wpos_) are not yet in the sink; handed_ is a multiple of the window size.
  uint32_t wpos_ = 0;
  uint32_t handed_ = 0;
  unsigned char window_[kBufferSize + kSlack];
};

} // namespace tessaryxml
