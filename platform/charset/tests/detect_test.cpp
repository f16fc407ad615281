/*
 * Gives detectCodePages one input for each of its ways out, the two empty results included, and
 * expects at most one candidate, always with full confidence.
 */
#include "platform/charset/detect.h"

#include <gtest/gtest.h>

#include <string>

namespace charset {
namespace {

TEST(DetectCodePages, TellsOnlyWhatTheBytesProve) {
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t codePage; // 0: nothing detected
  };
  // The UTF-16 rows pass their length because a string built from the bare literal would end at
  // the first zero byte.
  const Case cases[] = {
      {"utf-8 mark", "\xEF\xBB\xBFx", 65001},
      {"utf-16le mark", std::string("\xFF\xFEx\0", 4), 1200},
      {"utf-16be mark", std::string("\xFE\xFF\0x", 4), 1201},
      {"ascii", "<a b='c'/>", 20127},
      {"utf-8", "caf\xC3\xA9", 65001},
      {"latin-1", "caf\xE9", 0},
      {"overlong", "\xC0\xAF", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = detectCodePages(c.bytes.data(), c.bytes.size());
    if (c.codePage == 0) {
      EXPECT_TRUE(found.empty());
    } else {
      // Stops the test on a wrong count, before found[0] is read.
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].codePage, c.codePage);
      EXPECT_EQ(found[0].confidence, 100);
    }
  }
}

} // namespace
} // namespace charset
