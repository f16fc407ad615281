#include "platform/charset/code_pages.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace charset {
namespace {

TEST(CodePages, EveryMappedNameOpensBothWays) {
  ASSERT_FALSE(iconvCodePages().empty());
  for (const CodePageName& entry : iconvCodePages()) {
    SCOPED_TRACE(entry.codePage);
    for (bool decoding : {true, false}) {
      const iconv_t cd = decoding ? iconv_open("UTF-16LE", entry.iconvName)
                                  : iconv_open(entry.iconvName, "UTF-16LE");
      EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << entry.iconvName;
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  }
}

TEST(CodePages, KnowsWhichPagesConvert) {
  struct Case {
    uint32_t codePage;
    bool converts;
  };
  const Case cases[] = {
      {1200, true},   {1201, true},  {65001, true},  {65000, true},  {1252, true},
      {932, true},    {28598, true}, {38598, true},  {54936, true},  {10007, true},
      {10004, false}, {720, false},  {57002, false}, {52936, false}, {0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    EXPECT_EQ(hasConverter(c.codePage), c.converts);
  }
  EXPECT_STREQ(iconvName(1252), "CP1252");
  EXPECT_EQ(iconvName(65001), nullptr);
}

} // namespace
} // namespace charset
