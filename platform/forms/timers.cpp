// Timers run on Qt's timers, or on the test clock while one is installed:
// then only TestClock::advance makes time pass, and due timers fire in order.

#include <QTimer>
#include <map>

#include "platform/forms/controls.h"
#include "platform/forms/internal.h"
#include "platform/forms/testing_state.h"

namespace forms::detail {

namespace {

struct Entry {
  int32_t interval = 0;
  QTimer* qt = nullptr; // real time
  int64_t due = 0;      // test clock
};

std::map<Timer*, Entry>& entries() {
  static std::map<Timer*, Entry> e;
  return e;
}

} // namespace

void scheduleTimer(Timer* timer, int32_t interval, bool enabled) {
  unscheduleTimer(timer);
  if (!enabled || interval <= 0) return;
  Entry e;
  e.interval = interval;
  if (auto* clock = testing::detail::testClock()) {
    e.due = clock->now + interval;
  } else {
    e.qt = new QTimer;
    e.qt->setInterval(interval);
    QObject::connect(e.qt, &QTimer::timeout, [timer] {
      if (!runtimeEnded()) timer->fire();
    });
    e.qt->start();
  }
  entries()[timer] = e;
}

void unscheduleTimer(Timer* timer) {
  auto it = entries().find(timer);
  if (it == entries().end()) return;
  if (it->second.qt) it->second.qt->deleteLater();
  entries().erase(it);
}

// Advances the test clock to `until`, firing due timers in time order.
void advanceTestClock(int64_t until) {
  auto* clock = testing::detail::testClock();
  if (!clock) return;
  while (true) {
    Timer* next = nullptr;
    int64_t due = until + 1;
    for (auto& [t, e] : entries())
      if (!e.qt && e.due < due) due = e.due, next = t;
    if (!next || due > until) break;
    clock->now = due;
    entries()[next].due = due + entries()[next].interval;
    if (!runtimeEnded()) next->fire();
    if (handlerDepth() == 0) flushDeferred();
  }
  clock->now = until;
}

// Timers made before the clock changed hands move to the new clock.
void retimeAll() {
  std::vector<std::pair<Timer*, int32_t>> all;
  for (auto& [t, e] : entries())
    all.emplace_back(t, e.interval);
  for (auto& [t, interval] : all)
    scheduleTimer(t, interval, true);
}

} // namespace forms::detail
