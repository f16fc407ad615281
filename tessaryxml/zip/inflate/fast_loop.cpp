#include "tessaryxml/zip/inflate/fast_loop.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define HW_FAST_LOOP_BMI2 1
#endif

#define HW_ALWAYS_INLINE inline __attribute__((always_inline))

namespace tessaryxml {
namespace {

constexpr uint64_t kLiteralMask = (1u << kLiteralLookupBits) - 1;
constexpr uint64_t kDistanceMask = (1u << kDistanceLookupBits) - 1;

HW_ALWAYS_INLINE uint64_t load64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

HW_ALWAYS_INLINE void store64(unsigned char* p, uint64_t v) {
  std::memcpy(p, &v, 8);
}

// Words from src to dst: 32 bytes at once, then 16 at a time until end. Each word reads
// only bytes already written when src lies at least eight bytes before dst.
HW_ALWAYS_INLINE void copyWords(unsigned char* dst, const unsigned char* src, unsigned char* end) {
  store64(dst, load64(src));
  store64(dst + 8, load64(src + 8));
  store64(dst + 16, load64(src + 16));
  store64(dst + 24, load64(src + 24));
  dst += 32;
  src += 32;
  while (dst < end) {
    store64(dst, load64(src));
    store64(dst + 8, load64(src + 8));
    dst += 16;
    src += 16;
  }
}

// Copies a match of 3..258 bytes from distance bytes back (1..32768, all before dst), by
// words: up to 37 bytes past the end of the shortest match are written too, 15 once the
// loop runs. Most matches are short, so the first 32 bytes go without a loop test. A
// distance below 8 writes its first eight bytes one at a time; the words then come from the
// nearest multiple of the pattern at least eight bytes back, which holds the same bytes.
HW_ALWAYS_INLINE void copyMatch(unsigned char* dst, uint32_t length, uint32_t distance) {
  unsigned char* const end = dst + length;
  if (distance >= 8) {
    copyWords(dst, dst - distance, end);
    return;
  }
  if (distance == 1) {
    const uint64_t v = 0x0101010101010101ull * dst[-1];
    store64(dst, v);
    store64(dst + 8, v);
    store64(dst + 16, v);
    store64(dst + 24, v);
    for (dst += 32; dst < end; dst += 16) {
      store64(dst, v);
      store64(dst + 8, v);
    }
    return;
  }
  const unsigned char* src = dst - distance;
  for (int i = 0; i < 8; ++i)
    dst[i] = src[i];
  static const uint8_t kStride[8] = {0, 8, 8, 9, 8, 10, 12, 14};
  copyWords(dst + 8, dst + 8 - kStride[distance], end);
}

// The loop itself, inlined into each build. The bit count lives in the low byte of bits:
// taking an entry subtracts the whole entry word, whose low byte is the bits it takes, and
// the bytes above are never read.
HW_ALWAYS_INLINE FastLoopEnd fastLoop(FastLoopState& st) {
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
    in += 7 - ((bits >> 3) & 7);
    bits |= 56;
  };
  auto take = [&](HuffEntry e) {
    hold >>= e.word & 63;
    bits -= e.word;
  };
  // A length or distance entry: its base plus its extra bits, which follow its code bits.
  auto plainValue = [&](HuffEntry e) {
    return (e.word >> 16) +
           static_cast<uint32_t>((hold & ((1ull << (e.word & 63)) - 1)) >> ((e.word >> 8) & 63));
  };
  auto subEntry = [&](const HuffEntry* table, HuffEntry link) {
    return table[(link.word >> 16) + (hold & ((1ull << ((link.word >> 8) & 0xF)) - 1))];
  };

  if (in > inLast || out >= outStop) return end;
  refill();
  HuffEntry e = lit[hold & kLiteralMask];
  while (in <= inLast && out < outStop) {
    if (e.isLiteral()) {
      take(e);
      *out++ = static_cast<unsigned char>(e.word >> 16);
      e = lit[hold & kLiteralMask];
      if (e.isLiteral()) {
        take(e);
        *out++ = static_cast<unsigned char>(e.word >> 16);
        e = lit[hold & kLiteralMask];
        if (e.isLiteral()) {
          take(e);
          *out++ = static_cast<unsigned char>(e.word >> 16);
          refill();
          e = lit[hold & kLiteralMask];
          continue;
        }
      }
      // A length needs a full register again; the entry looked up stays valid.
      refill();
    }
    if (e.isExceptional()) {
      if (e.isSubTable()) {
        take(e);
        e = subEntry(lit, e);
        if (e.isLiteral()) {
          take(e);
          *out++ = static_cast<unsigned char>(e.word >> 16);
          refill();
          e = lit[hold & kLiteralMask];
          continue;
        }
      }
      if (e.isEndOfBlock()) {
        take(e);
        end = FastLoopEnd::EndOfBlock;
        break;
      }
      if (e.isExceptional()) {
        end = FastLoopEnd::InvalidSymbol;
        break;
      }
    }
    const uint32_t length = plainValue(e);
    take(e);

    HuffEntry d = dist[hold & kDistanceMask];
    if (d.isExceptional()) {
      if (d.isSubTable()) {
        take(d);
        d = subEntry(dist, d);
      }
      if (d.isExceptional()) {
        end = FastLoopEnd::InvalidSymbol;
        break;
      }
    }
    const uint32_t distance = plainValue(d);
    take(d);
    if (distance > static_cast<uint64_t>(out - start)) {
      end = FastLoopEnd::DistanceTooFarBack;
      break;
    }
    unsigned char* const dst = out;
    out += length;
    refill();
    e = lit[hold & kLiteralMask];
    copyMatch(dst, length, distance);
  }

  bits &= 0xFF;
  st.in = in;
  st.hold = hold & ((1ull << bits) - 1);
  st.bits = bits;
  st.out = out;
  return end;
}

FastLoopEnd fastLoopPortable(FastLoopState& st) {
  return fastLoop(st);
}

#ifdef HW_FAST_LOOP_BMI2
__attribute__((target("bmi2"))) FastLoopEnd fastLoopBmi2(FastLoopState& st) {
  return fastLoop(st);
}
#endif

bool supported(FastLoopBuild build) {
  if (build == FastLoopBuild::Portable) return true;
#ifdef HW_FAST_LOOP_BMI2
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2");
#else
  return false;
#endif
}

FastLoopBuild& chosen() {
  static FastLoopBuild build =
      supported(FastLoopBuild::Bmi2) ? FastLoopBuild::Bmi2 : FastLoopBuild::Portable;
  return build;
}

} // namespace

FastLoopEnd runFastLoop(FastLoopState& state) {
#ifdef HW_FAST_LOOP_BMI2
  if (chosen() == FastLoopBuild::Bmi2) return fastLoopBmi2(state);
#endif
  return fastLoopPortable(state);
}

bool chooseFastLoopBuild(FastLoopBuild build) {
  if (!supported(build)) return false;
  chosen() = build;
  return true;
}

FastLoopBuild fastLoopBuild() {
  return chosen();
}

} // namespace tessaryxml
