#pragma once

// Processor features that fast paths of the zip layer need beyond the baseline x86-64 the
// component is built for, and that not every compiler can name: asked of the processor
// itself (cpuid, leaf 7). Each answer is only one condition; the caller also asks the
// compiler's own test for AVX2, which covers the system keeping the wide registers.

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace tessaryxml::cpu {

enum class Leaf7Ecx : unsigned { VectorAes = 9, VectorCarrylessMultiply = 10 };

// Asked once: cpuid is slow, a trip to the hypervisor in a virtual machine.
inline bool has(Leaf7Ecx feature) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const unsigned ecx = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) ? c : 0u;
  }();
  return ((ecx >> static_cast<unsigned>(feature)) & 1) != 0;
#else
  (void)feature;
  return false;
#endif
}

} // namespace tessaryxml::cpu
