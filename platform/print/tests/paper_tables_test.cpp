/*
 * Checks the lookups that turn media names, source keywords and printer states into the numbers
 * and texts of the spooler interface. Each test walks a table of cases, and SCOPED_TRACE names the
 * failing one.
 */
#include "platform/print/paper_tables.h"

#include <gtest/gtest.h>

#include "platform/print/spooler.h"

namespace print::detail {
namespace {

TEST(PaperTables, KnownSizesHaveTheirIdsAndNames) {
  struct Case {
    const char* pwg;
    size_t index;
    int16_t id;
    const char* name;
  };
  // The index matters only for a size without an id of its own: the small photo at index 3 expects
  // 256 + 3 = 259, while A4 is 9.
  const Case cases[] = {
      {"na_letter_8.5x11in", 4, 1, "Letter"},
      {"iso_a4_210x297mm", 0, 9, "A4"},
      {"na_legal_8.5x14in", 2, 5, "Legal"},
      {"iso_dl_110x220mm", 7, 27, "Envelope DL"},
      {"om_small-photo_100x150mm", 3, 259, "Small photo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pwg);
    EXPECT_EQ(paperIdOf(c.pwg, c.index), c.id);
    EXPECT_EQ(paperNameOf(c.pwg, "Small photo"), c.name);
  }
  EXPECT_EQ(paperNameOf("custom_x", ""), "custom_x");
}

TEST(PaperTables, SourcesHaveBinIdsAndReadableNames) {
  struct Case {
    const char* keyword;
    size_t index;
    int16_t id;
    const char* name;
  };
  // Unlisted keywords follow the same rule, so tray-1 at index 2 expects 258; their names turn
  // dashes into spaces and capitalise the first letter.
  const Case cases[] = {
      {"top", 0, 1, "Upper"},
      {"manual", 1, 4, "Manual"},
      {"auto", 5, 7, "Automatically Select"},
      {"tray-1", 2, 258, "Tray 1"},
      {"by-pass-tray", 3, 259, "By pass tray"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    EXPECT_EQ(binIdOf(c.keyword, c.index), c.id);
    EXPECT_EQ(binNameOf(c.keyword), c.name);
  }
}

TEST(PaperTables, StateAndReasonsGiveStatusBits) {
  struct Case {
    int state;
    std::vector<std::string> reasons;
    uint32_t bits;
  };
  // The -error and -warning endings give media-empty the same bit, while offline-report gives
  // none. An unknown reason sets the general error bit only when it ends in -error.
  const Case cases[] = {
      {3, {"none"}, 0},
      {3, {}, 0},
      {5, {"paused"}, PRINTER_STATUS_PAUSED},
      {4, {"none"}, PRINTER_STATUS_PRINTING},
      {3, {"media-empty-error", "offline-report"}, PRINTER_STATUS_PAPER_OUT},
      {3, {"media-empty-warning", "offline"}, PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_OFFLINE},
      {3,
       {"door-open-error", "toner-low-warning"},
       PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_TONER_LOW},
      {3, {"other-error"}, PRINTER_STATUS_ERROR},
      {3, {"cups-missing-filter-warning"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.reasons));
    EXPECT_EQ(statusBitsOf(c.state, c.reasons), c.bits);
  }
}

} // namespace
} // namespace print::detail
