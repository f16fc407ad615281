/*
 * Checks how ProgressMonitor turns a count of work into percentages and when it reports them. A
 * recording sink stands in for the receiver of events, so the tests see exactly which percentages
 * were sent and in what order. The monitor stays quiet unless the percentage rises above the last
 * one reported.
 */
#include "tessaryxml/base/progress_monitor.h"

#include <vector>

#include <gtest/gtest.h>

namespace tessaryxml {
namespace {

struct RecordingSink : FireComEvent {
  int32_t fireEvent(int32_t eventId, int32_t subId, int32_t percent, void* extra) override {
    EXPECT_EQ(eventId, 103);
    EXPECT_EQ(subId, 0);
    percents.push_back(percent);
    // The caller's pointer is kept so a test can check that it arrives unchanged.
    extras.push_back(extra);
    return 0;
  }
  std::vector<int32_t> percents;
  std::vector<void*> extras;
};

TEST(ProgressMonitor, PercentageScalesLargeTotals) {
  struct Case {
    uint32_t done, total, percent;
  };
  // Results are rounded down, so 999999 of 1000000 is 99, and a total of 0 counts as finished.
  // Multiplying the largest totals by 100 would overflow 32 bits, yet they must still give 50 and
  // 100.
  const Case cases[] = {{0, 0, 100},
                        {5, 0, 100},
                        {1, 3, 33},
                        {3, 3, 100},
                        {30000, 3000000, 1},
                        {4294967295u, 4294967295u, 100},
                        {2147483648u, 4294967295u, 50},
                        {999999, 1000000, 99}};
  for (const Case& c : cases)
    EXPECT_EQ(ProgressMonitor::percentage(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST(ProgressMonitor, ReportsOnlyRisingPercentages) {
  RecordingSink sink;
  int scratch = 0;
  ProgressMonitor monitor(103, 0, &sink, 3000000);
  monitor.advance(30000, &scratch);
  ASSERT_EQ(sink.percents, std::vector<int32_t>({1}));
  EXPECT_EQ(sink.extras[0], &scratch);
  monitor.advance(10, &scratch); // still 1 percent
  EXPECT_EQ(sink.percents.size(), 1u);
  monitor.setPosition(15000, nullptr); // lowers done, no report
  EXPECT_EQ(monitor.done(), 15000u);
  EXPECT_EQ(sink.percents.size(), 1u);
  // 15000 + 4000000000 still fits 32 bits, but it passes the total and is cut to 3000000.
  monitor.advance(4000000000u, nullptr); // clamps to the total
  EXPECT_EQ(monitor.done(), 3000000u);
  EXPECT_EQ(sink.percents.back(), 100);
  // 100 has already been reported, so finish adds no second report.
  monitor.finish();
  EXPECT_EQ(sink.percents.size(), 2u);
}

TEST(ProgressMonitor, FinishReportsTheRest) {
  RecordingSink sink;
  ProgressMonitor monitor(103, 0, &sink, 10);
  monitor.setPosition(4, nullptr);
  monitor.finish();
  EXPECT_EQ(sink.percents, std::vector<int32_t>({40, 100}));
  monitor.reset(0);
  monitor.advance(5, nullptr); // total 0 is always 100: nothing rises
  EXPECT_EQ(sink.percents.size(), 2u);
  ProgressMonitor silent(103, 0, nullptr, 10);
  silent.advance(10, nullptr);
  // Without a sink the position still advances.
  EXPECT_EQ(silent.done(), 10u);
}

} // namespace
} // namespace tessaryxml
