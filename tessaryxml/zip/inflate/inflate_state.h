#pragma once

// InflateState2: the component's own decoder of raw deflate data (RFC 1951), fed chunk by
// chunk and able to stop wherever it runs short of input or its sink runs short of room.
//
// Design. Decoded bytes go into one flat run of memory that also holds the history for
// matches, so every match source lies before its destination. Where the sink lends room in
// its own memory (a buffer that keeps the whole stream), that room is the run: the decoder
// writes straight into it, with the sink's earlier bytes of the stream in front as the
// history, and says at the end of each call, and whenever the room is full, how much it
// wrote. Otherwise the run is the decoder's own buffer of several 32768-byte pieces, and
// the sink receives the stream in those pieces: each one as soon as it is full, and only
// when the sink has room for all of it; the last, shorter one at the end. When the buffer's
// last piece has gone to the sink, its bytes (the whole history a match may reach) move to
// the front and decoding goes on behind them. Bits are held in a 64-bit register kept in
// the state, so a call may stop between any two bits and the next call goes on from the
// byte it was told.
//
// Two decoding loops share that state. The fast loop (fast_loop.h) runs while at least 16
// input bytes remain and the piece being filled is not full: it refills the register eight
// bytes at a time without branches, takes up to three literals from one refill, decodes a
// length or distance with its extra bits from one table entry, and copies matches by words,
// letting the last words run past the match's end into bytes not yet decoded (slack bytes
// behind the last piece keep those writes inside the buffer). The careful loop takes one
// byte at a time and handles every other case: headers, stored blocks, the last bytes of a
// chunk, a full piece the sink cannot take yet, the last bytes of a lent room. Every check
// on the input is an explicit, named test; the decoder reads only the bytes it was given and
// never writes outside its buffer or the room it was lent, nor reads before the stream's
// first byte.

#include <cstdint>

#include "tessaryxml/zip/inflate/huffman_table.h"
#include "tessaryxml/zip/pipeline/data_roles.h"

namespace tessaryxml {

enum class InflateError {
  None,
  BadBlockType,
  StoredLengthMismatch,
  TooManyCodes, // more than 286 literal/length or 30 distance codes
  BadCodeLengthCode,
  RepeatWithoutLength, // code 16 as the first code length: nothing to repeat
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
  // valid deflate data (or a sink that refused a write or stopped lending). Unless isLast,
  // the last 16 bytes of the chunk are left for the next call. Answers 1, or 0 when an
  // exception ended the call.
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
  // Makes room behind the write position. Lending: tells the sink what was written into
  // its room and asks for more. Otherwise: hands every full piece to the sink and, once the
  // buffer's last piece has gone, moves the history to the front. Wait when the sink takes
  // nothing now.
  Step makeRoom();
  Step borrowRoom();
  Step startRoom(unsigned char* at, uint32_t room);
  // Hands the bytes not yet in the sink to it at the end of the stream.
  Step flushRest();
  // Tells a lending sink what was written into its room; the room is then closed.
  bool commitRoom();
  // The fast loop starts a turn only before this, so that its writes past it stay in room.
  uint32_t fastStop() const;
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
  // Code lengths of a dynamic header while eight input bytes remain.
  Step readCodeLengthsFast();
  Step readDynamicTables();
  void endBlock();

  Mode mode_ = Mode::Header;
  InflateError error_ = InflateError::None;
  bool lastBlock_ = false;
  DataSink* sink_ = nullptr;

  // Input of the current call and the bit register that outlives it.
  const unsigned char* in_ = nullptr;
  const unsigned char* inEnd_ = nullptr;
  uint64_t hold_ = 0;
  uint32_t bits_ = 0;

  // Codes of the block being decoded (the shared fixed tables or this block's own, built in
  // the stores), with first levels of 10 and 8 bits. The stores start with room for 1332
  // and 402 entries, enough for the codes streams carry; one that needs more makes its store
  // grow.
  const HuffEntry* litTable_ = nullptr;
  const HuffEntry* distTable_ = nullptr;
  HuffmanTableStore litStore_{1332};
  HuffmanTableStore distStore_{402};

  // Stored block and dynamic header in progress.
  uint32_t storedLeft_ = 0;
  uint32_t hlit_ = 0, hdist_ = 0, hclen_ = 0, index_ = 0;
  uint8_t lastLength_ = 0;
  uint8_t repeatSymbol_ = 0;
  const HuffEntry* codeLengthTable_ = nullptr;
  HuffmanTableStore codeLengthStore_{128};
  int codeLengthBits_ = 0;
  uint8_t lengths_[320];

  // The match being copied and the literal waiting for room.
  uint32_t copyLength_ = 0;
  uint32_t copyDistance_ = 0;
  uint8_t literal_ = 0;

  // Output: base_ is the run of memory written into, the decoder's buffer or the front of
  // the history in front of a lent room. Bytes [0, wpos_) of it are decoded (all of them
  // history a match may reach), and the careful loop writes only before limit_. Own buffer:
  // bytes [handed_, wpos_) are not yet in the sink, handed_ is a multiple of the window size
  // and limit_ the end of the piece being filled. Lent room: it starts at roomStart_ and
  // ends at limit_; it is closed (limit_ == wpos_) between calls, as the sink may move it.
  enum class Output : uint8_t { Unknown, Own, Lent };
  Output output_ = Output::Unknown;
  unsigned char* base_ = nullptr;
  uint32_t wpos_ = 0;
  uint32_t limit_ = 0;
  uint32_t handed_ = 0;
  uint32_t roomStart_ = 0;
  bool roomOpen_ = false;
  uint64_t produced_ = 0; // bytes of the stream committed to a lending sink
  unsigned char window_[kBufferSize + kSlack];
};

} // namespace tessaryxml
