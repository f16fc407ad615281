#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// CPU seconds the process has used, user and system: on a machine shared with other work a
// side is not charged for the time it waited for a processor.
inline double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds of one call of fn.
template <class Fn> double cpuSecondsOf(Fn&& fn) {
  const double start = cpuSeconds();
  fn();
  return cpuSeconds() - start;
}

// Best of a few runs of fn, in wall-clock seconds (for work that other processes share,
// such as an X server's drawing).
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

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The CPU seconds of each fn in every round ([fn][round]); in each round every fn runs once,
// one after the other, so that a busy or a quiet moment of a shared machine falls on every
// side of a ratio alike.
inline std::vector<std::vector<double>> interleaved(int rounds,
                                                    const std::vector<std::function<void()>>& fns) {
  std::vector<std::vector<double>> seconds(fns.size());
  for (int r = 0; r < rounds; ++r)
    for (size_t i = 0; i < fns.size(); ++i)
      seconds[i].push_back(cpuSecondsOf(fns[i]));
  return seconds;
}

// The median of each fn's rounds.
inline std::vector<double> medians(const std::vector<std::vector<double>>& seconds) {
  std::vector<double> out;
  for (const std::vector<double>& s : seconds)
    out.push_back(median(s));
  return out;
}

// The median of each fn's CPU seconds over interleaved rounds.
inline std::vector<double> medianInterleaved(int rounds,
                                             const std::vector<std::function<void()>>& fns) {
  return medians(interleaved(rounds, fns));
}

// A ratio taken round by round: its median and the lowest and highest round.
struct Spread {
  double median = 0, low = 0, high = 0;
};

// Our throughput over the peer's, round by round: the peer's seconds over ours in the same
// round (the same amount of work on both sides). Above 1: ours is faster.
inline Spread ratioByRound(const std::vector<double>& ours, const std::vector<double>& peer) {
  std::vector<double> ratios;
  for (size_t r = 0; r < ours.size() && r < peer.size(); ++r)
    if (ours[r] > 0) ratios.push_back(peer[r] / ours[r]);
  Spread s;
  if (ratios.empty()) return s;
  s.median = median(ratios);
  s.low = *std::min_element(ratios.begin(), ratios.end());
  s.high = *std::max_element(ratios.begin(), ratios.end());
  return s;
}

// One line of the summary that `make bench` collects: our throughput divided by the peer's
// for the same work, the median of the rounds and, in brackets, the lowest and highest
// round; above 1 means ours is faster. Work and peer are single words.
inline void printRatio(const std::string& work, const std::string& peer, const Spread& s) {
  std::printf("ratio %s vs %s: %.3g (%.3g-%.3g)\n", work.c_str(), peer.c_str(), s.median, s.low,
              s.high);
  std::fflush(stdout);
}

// The same for seconds of each side taken in the same interleaved rounds.
inline void printRatio(const std::string& work, const std::string& peer,
                       const std::vector<double>& oursSeconds,
                       const std::vector<double>& peerSeconds) {
  printRatio(work, peer, ratioByRound(oursSeconds, peerSeconds));
}

// Keeps the optimiser from dropping a result.
template <class T> void keep(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

} // namespace bench
