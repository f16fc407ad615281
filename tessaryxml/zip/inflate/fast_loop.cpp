#include "tessaryxml/zip/inflate/fast_loop.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define HW_FAST_LOOP_BMI2 1
#endif

#define HW_ALWAYS_INLINE inline __attribute__((always_inline))
// Which way the loop's tests usually go, so that the compiler lays a match's whole path out
// as one straight run of code: with several jumps per match it decoded text some 3% slower.
#define HW_LIKELY(x) __builtin_expect(!!(x), 1)
#define HW_UNLIKELY(x) __builtin_expect(!!(x), 0)

namespace tessaryxml {
namespace {

constexpr uint64_t kLiteralMask = (1u << kLiteralLookupBits) - 1;
constexpr uint64_t kDistanceMask = (1u << kDistanceLookupBits) - 1;

// The loop below leans on these; a change of table width or refill that breaks one stops
// the build rather than reading bits that were never loaded.
constexpr int kMostLengthBits = kMaxCodeBits + kMostLengthExtraBits;     // 20
constexpr int kMostDistanceBits = kMaxCodeBits + kMostDistanceExtraBits; // 28
static_assert(kRefillBytes * 8 == kRegisterBits, "a refill loads one register's width");
static_assert(kBitsAfterRefill >= kMostLengthBits + kMostDistanceBits,
              "a length and a distance with their extra bits from one refill");
static_assert(kRegisterBits - kMostLengthBits - kMostDistanceBits >= kLiteralLookupBits,
              "after a match the register still holds the next code's first-level lookup");
static_assert(3 * kLiteralLookupBits <= kBitsAfterRefill && 4 * kLiteralLookupBits <= kRegisterBits,
              "three first-level literals and the lookup after them from one refill");
static_assert((kMostRefillsPerTurn - 1) * (kRefillBytes - 1) + kRefillBytes <= kFastLoopInput,
              "a turn's refills never read at or past inEnd");
static_assert(kLiteralLookupBits <= 0xF && kDistanceLookupBits <= 0xF,
              "a first-level width fits an entry's code-bits field");
static_assert(kMaxCodeBits <= 0xF, "a code's length fits an entry's code-bits field");

HW_ALWAYS_INLINE uint64_t load64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

HW_ALWAYS_INLINE void store64(unsigned char* p, uint64_t v) {
  std::memcpy(p, &v, 8);
}

// Keeps the compiler from rewriting a copy loop into one of its own, which checks the two
// ranges for overlap on every match.
template <class T> HW_ALWAYS_INLINE T opaque(T v) {
  asm("" : "+r"(v));
  return v;
}

// Copies a match of 3..258 bytes from distance bytes back (1..32768, all before dst), by
// words that each read only bytes already written: 16-byte words from 16 bytes back or more
// (on text, where nearly every match is of that kind, 8-byte words decoded some 6% slower),
// 8-byte words from nearer. Most matches are short, so the first 48 bytes of a far match go
// without a loop test, 32 of a nearer one, where a word more would read what the words
// before it just wrote. A distance below 8 writes its first eight bytes one at a time; the
// words then come from the nearest multiple of the pattern at least eight bytes back, which
// holds the same bytes. The most written past the match's end: 45 bytes, from a 3-byte match.
static_assert(kFastLoopSpill >= 2 + 258 + 45, "two literals and a match, copied");

HW_ALWAYS_INLINE void copyMatch(unsigned char* dst, uint32_t length, uint32_t distance) {
  unsigned char* const end = dst + length;
  const unsigned char* src = dst - distance;
  if (HW_LIKELY(distance >= 16)) {
    std::memcpy(dst, src, 16);
    std::memcpy(dst + 16, src + 16, 16);
    std::memcpy(dst + 32, src + 32, 16);
    for (dst = opaque(dst + 48), src += 48; HW_UNLIKELY(dst < end); dst += 16, src += 16)
      std::memcpy(dst, src, 16);
    return;
  }
  if (distance == 1) {
    const uint64_t v = 0x0101010101010101ull * dst[-1];
    for (unsigned char* p = dst; p < dst + 32; p += 8)
      store64(p, v);
    for (dst = opaque(dst + 32); dst < end; dst += 8)
      store64(dst, v);
    return;
  }
  if (distance < 8) {
    for (int i = 0; i < 8; ++i)
      dst[i] = src[i];
    static const uint8_t kStride[8] = {0, 8, 8, 9, 8, 10, 12, 14};
    src = dst + 8 - kStride[distance];
    dst += 8;
  }
  store64(dst, load64(src));
  store64(dst + 8, load64(src + 8));
  store64(dst + 16, load64(src + 16));
  store64(dst + 24, load64(src + 24));
  for (dst = opaque(dst + 32), src += 32; dst < end; dst += 8, src += 8)
    store64(dst, load64(src));
}

// The loop itself, inlined into each build.
//
// Bits. The count lives in the low byte of bits: taking an entry subtracts the whole entry
// word, whose low byte is the bits it takes, and the bytes above are never read. A refill
// leaves at least 56 bits counted and all 64 bits of the register holding input; bits taken
// since then leave the register from the bottom. A turn starts just after a refill, and its
// codes fit in what the register holds: a literal/length code with its extra bits takes at
// most 20, a distance code with its extra bits at most 28, so after a length and a distance
// 16 bits of input remain, enough to look up the next code (the first level reads 10 bits;
// a sub-table's further bits are read after the next refill). Looking that code up before
// the refill keeps the refill off the chain from one code to the next.
template <bool kBmi2> HW_ALWAYS_INLINE FastLoopEnd fastLoop(FastLoopState& st) {
  const unsigned char* in = st.in;
  const unsigned char* const inLast = st.inEnd - kFastLoopInput;
  uint64_t hold = st.hold;
  uint32_t bits = st.bits;
  unsigned char* const start = st.start;
  unsigned char* out = st.out;
  unsigned char* const outStop = st.outStop;
  const HuffEntry* const lit = st.lit;
  const HuffEntry* const dist = st.dist;
  FastLoopEnd end = FastLoopEnd::NearLimit;

  // Reads the eight bytes at in; a turn starts at or before inLast and refills at most
  // twice, advancing at most seven bytes each time, so no read reaches inEnd.
  auto refill = [&] {
    hold |= load64(in) << (bits & 63);
    in += (kRefillBytes - 1) - ((bits >> 3) & 7);
    bits |= kBitsAfterRefill;
  };
  auto take = [&](HuffEntry e) {
    hold >>= e.word & 63;
    bits -= e.word;
  };
  // A length or distance entry: its base plus its extra bits, which follow its code bits in
  // the input the entry was looked up in. BMI2's bzhi keeps the low bits in one step (on
  // text, its three steps otherwise cost some 5%).
  auto plainValue = [](HuffEntry e, uint64_t input) {
    uint64_t low;
    if constexpr (kBmi2) {
      asm("bzhi %q2, %1, %0" : "=r"(low) : "r"(input), "r"(uint64_t{e.word}));
    } else {
      low = input & ((1ull << static_cast<uint8_t>(e.word)) - 1);
    }
    return (e.word >> 16) + static_cast<uint32_t>(low >> ((e.word >> 8) & 63));
  };
  auto subEntry = [&](const HuffEntry* table, HuffEntry link) {
    return table[(link.word >> 16) + (hold & ((1ull << ((link.word >> 8) & 0xF)) - 1))];
  };
  // The next literal/length index after a literal looked up in input: a literal entry holds
  // the first level's width above the bits it takes, so that with BMI2 one bit-field extract
  // makes the index, a step fewer between one code and the next (on the binary data of
  // bench_zip, where about every other code is a literal, decoding went some 5% faster).
  auto nextIndex = [](HuffEntry e, uint64_t input) -> uint64_t {
    if constexpr (kBmi2) {
      uint64_t index;
      asm("bextr %q2, %1, %0" : "=r"(index) : "r"(input), "r"(uint64_t{e.word}));
      return index;
    } else {
      return (input >> (e.word & 63)) & kLiteralMask;
    }
  };
  auto literal = [](HuffEntry e) { return static_cast<unsigned char>(e.word >> 16); };

  if (in > inLast || out >= outStop) return end;
  refill();
  HuffEntry e = lit[hold & kLiteralMask];
  // That refill may have passed inLast, and a turn refills twice more: every turn, the
  // first too, starts at or before it.
  while (in <= inLast) {
    // Each entry's bits are taken as soon as it is loaded, so that the next lookup waits on
    // nothing else; saved keeps the input the entry was looked up in, where a literal's next
    // index and a length's extra bits are read from.
    uint64_t saved = hold;
    take(e);
    if (e.isLiteral()) {
      // Up to three literals from one refill, each code at most 10 bits here.
      *out++ = literal(e);
      e = lit[nextIndex(e, saved)];
      if (e.isLiteral()) {
        saved = hold;
        take(e);
        *out++ = literal(e);
        e = lit[nextIndex(e, saved)];
        if (e.isLiteral()) {
          saved = hold;
          take(e);
          *out++ = literal(e);
          e = lit[nextIndex(e, saved)];
          refill();
          if (in <= inLast && out < outStop) continue;
          break;
        }
      }
      // The entry looked up stays valid; the refill runs while its load is out.
      refill();
      saved = hold;
      take(e);
    }
    if (HW_UNLIKELY(e.isExceptional())) {
      if (e.isSubTable()) {
        e = subEntry(lit, e);
        saved = hold;
        take(e);
        if (e.isLiteral()) {
          *out++ = literal(e);
          e = lit[hold & kLiteralMask];
          refill();
          if (in <= inLast && out < outStop) continue;
          break;
        }
      }
      if (e.isEndOfBlock()) {
        end = FastLoopEnd::EndOfBlock;
        break;
      }
      if (e.isExceptional()) {
        end = FastLoopEnd::InvalidSymbol;
        break;
      }
    }
    const uint32_t length = plainValue(e, saved);

    HuffEntry d = dist[hold & kDistanceMask];
    if (HW_UNLIKELY(d.isExceptional())) {
      if (d.isSubTable()) {
        take(d);
        d = subEntry(dist, d);
      }
      if (HW_UNLIKELY(d.isExceptional())) {
        end = FastLoopEnd::InvalidSymbol;
        break;
      }
    }
    const uint32_t distance = plainValue(d, hold);
    take(d);
    if (HW_UNLIKELY(distance > static_cast<uint64_t>(out - start))) {
      end = FastLoopEnd::DistanceTooFarBack;
      break;
    }
    unsigned char* const dst = out;
    out += length;
    e = lit[hold & kLiteralMask];
    refill();
    copyMatch(dst, length, distance);
    if (HW_UNLIKELY(in > inLast || out >= outStop)) break;
  }

  bits &= 0xFF;
  st.in = in;
  st.hold = hold & ((1ull << bits) - 1);
  st.bits = bits;
  st.out = out;
  return end;
}

FastLoopEnd fastLoopPortable(FastLoopState& st) {
  return fastLoop<false>(st);
}

#ifdef HW_FAST_LOOP_BMI2
// Starting on a 64-byte line keeps the loop's layout the same wherever the linker puts it;
// on data with many short matches some placements ran 4% slower.
__attribute__((target("bmi2"), aligned(64))) FastLoopEnd fastLoopBmi2(FastLoopState& st) {
  return fastLoop<true>(st);
}
#endif

bool supported(FastLoopBuild build) {
  if (build == FastLoopBuild::Portable) return true;
#ifdef HW_FAST_LOOP_BMI2
  __builtin_cpu_init();
  // The build also extracts bit fields with BMI1's bextr, which every BMI2 processor has.
  return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("bmi");
#else
  return false;
#endif
}

// Read by every inflate, on every thread; a test or benchmark may choose another build.
std::atomic<FastLoopBuild>& chosen() {
  static std::atomic<FastLoopBuild> build{supported(FastLoopBuild::Bmi2) ? FastLoopBuild::Bmi2
                                                                         : FastLoopBuild::Portable};
  return build;
}

} // namespace

FastLoopEnd runFastLoop(FastLoopState& state) {
#ifdef HW_FAST_LOOP_BMI2
  if (chosen().load(std::memory_order_relaxed) == FastLoopBuild::Bmi2) return fastLoopBmi2(state);
#endif
  return fastLoopPortable(state);
}

bool chooseFastLoopBuild(FastLoopBuild build) {
  if (!supported(build)) return false;
  chosen().store(build, std::memory_order_relaxed);
  return true;
}

FastLoopBuild fastLoopBuild() {
  return chosen().load(std::memory_order_relaxed);
}

} // namespace tessaryxml
