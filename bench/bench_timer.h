#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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

// The best seconds of each fn over rounds in which every fn runs once, one after the other.
// On a shared machine a quiet moment then serves every side of a ratio alike, where timing
// each side in a block of its own would not.
inline std::vector<double> bestInterleaved(int rounds,
                                           const std::vector<std::function<void()>>& fns) {
  std::vector<double> best(fns.size(), 1e30);
  for (int r = 0; r < rounds; ++r)
    for (size_t i = 0; i < fns.size(); ++i)
      best[i] = std::min(best[i], bestSeconds(1, fns[i]));
  return best;
}

// One line of the summary that `make bench` collects: our throughput divided by the peer's
// for the same work, so above 1 means ours is faster. Work and peer are single words.
inline void printRatio(const std::string& work, const std::string& peer, double ours,
                       double theirs) {
  std::printf("ratio %s vs %s: %.2f\n", work.c_str(), peer.c_str(), ours / theirs);
  std::fflush(stdout);
}

// Keeps the optimiser from dropping a result.
template <class T> void keep(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

} // namespace bench
