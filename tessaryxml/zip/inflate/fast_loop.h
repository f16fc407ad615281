#pragma once

// The inflater's fast loop: decodes the literal/length and distance codes of one block
// straight into the output buffer for as long as a turn cannot run out of input or output
// room, and hands everything else back to the careful loop of InflateState2.
//
// Design. The 64-bit bit register is refilled eight bytes at a time without branches: a
// whole word is or-ed in above the bits held and the input advances by the whole bytes that
// fitted, so the register then holds at least 56 bits. That is enough for three literal
// codes or for a length and a distance with their extra bits (20 + 28 bits), and every
// table entry says in its low byte how many bits it takes, extra bits included. The next
// literal/length entry is looked up before the refill and before a match is copied, so
// neither stands between one code and the next. Matches are copied by words, spilling past
// their end into room the caller leaves. The same loop is also built for processors with
// BMI2 (shifts and masks by a register without the shift-count register) and chosen once,
// at run time.

#include <cstdint>

#include "tessaryxml/zip/inflate/huffman_table.h"

namespace tessaryxml {

// First-level widths of every literal/length and distance table the loop walks. A 4 KB
// literal/length table leaves more of the processor's first cache to the history matches
// copy from: on text, 11 bits (8 KB) decoded some 2.5% slower and 12 bits 13%.
constexpr int kLiteralLookupBits = 10;
constexpr int kDistanceLookupBits = 8;
// A turn starts only while this many input bytes remain before inEnd.
constexpr int64_t kFastLoopInput = 16;

// The bit budget of a turn (fast_loop.cpp checks it at compile time). A refill loads one
// word and keeps its whole bytes that fit above the bits held, so the register then counts
// at least kBitsAfterRefill bits; a turn refills at most kMostRefillsPerTurn times.
constexpr int kRefillBytes = 8;
constexpr int kRegisterBits = 64;
constexpr int kBitsAfterRefill = (kRefillBytes - 1) * 8;
constexpr int kMostRefillsPerTurn = 2;
// The longest code, and the most extra bits a length or a distance carries (RFC 1951).
constexpr int kMaxCodeBits = 15;
constexpr int kMostLengthExtraBits = 5;
constexpr int kMostDistanceExtraBits = 13;
// A turn starts only before outStop, and writes at most this many bytes past it: two
// literals, the longest match and the spill of its copy.
constexpr uint32_t kFastLoopSpill = 2 + 258 + 48;

struct FastLoopState {
  const unsigned char* in;    // next input byte
  const unsigned char* inEnd; // the loop reads no byte at or after this
  uint64_t hold;              // bit register; bits above the count are zero on entry
  uint32_t bits;              // bits held
  unsigned char* start;       // first byte of history a match may reach
  unsigned char* out;         // next output byte
  unsigned char* outStop;     // a turn starts only before this
  const HuffEntry* lit;       // literal/length table, kLiteralLookupBits wide
  const HuffEntry* dist;      // distance table, kDistanceLookupBits wide
};

enum class FastLoopEnd { NearLimit, EndOfBlock, InvalidSymbol, DistanceTooFarBack };

// Runs turns while at least kFastLoopInput bytes of input remain and out lies before
// outStop; updates the state (on return the bits above the count are zero again). After
// EndOfBlock the end-of-block code has been taken; after an invalid code the state is of no
// further use.
FastLoopEnd runFastLoop(FastLoopState& state);

// Which build of the loop runFastLoop uses: the best the processor supports unless a test
// chose another. choose answers false, changing nothing, when the processor lacks it.
enum class FastLoopBuild { Portable, Bmi2 };
bool chooseFastLoopBuild(FastLoopBuild build);
FastLoopBuild fastLoopBuild();

} // namespace tessaryxml
