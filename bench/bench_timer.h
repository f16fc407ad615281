#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace bench {

// Best of a few runs of fn, in seconds.
template <class Fn> double bestSeconds(int runs, Fn fn) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// Keeps the optimiser from dropping a result.
template <class T> void keep(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

} // namespace bench
