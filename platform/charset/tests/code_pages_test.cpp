/*
 * Holds the page table, its lookup functions and the converters made from it against one another,
 * then pins chosen pages, so that a table changed consistently but wrongly still fails.
 */
#include "platform/charset/code_pages.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/charset/converter.h"

namespace charset {
namespace {

TEST(CodePages, EveryPageOfTheTableHasAWorkingConverterOrSaysWhyNot) {
  ASSERT_FALSE(codePageConverters().empty());
  for (const CodePageConverter& entry : codePageConverters()) {
    SCOPED_TRACE(testing::Message() << entry.codePage << " " << entry.name);
    EXPECT_NE(std::string(entry.reason), "");
    // Compares addresses, so two entries for one code page fail: the lookup can return only one of
    // them.
    EXPECT_EQ(converterFor(entry.codePage), &entry);
    const bool converts = entry.library != Library::None;
    EXPECT_EQ(hasConverter(entry.codePage), converts);
    // The page is tried once as source and once as target, since each direction is created
    // separately.
    EXPECT_EQ(Converter::create(entry.codePage, kUtf8) != nullptr, converts);
    EXPECT_EQ(Converter::create(kUtf16LE, entry.codePage) != nullptr, converts);
    // The page's own cells replace single bytes of a library's table.
    if (!entry.cells.empty()) {
      EXPECT_EQ(entry.library, Library::Icu);
    }
  }
}

TEST(CodePages, KnowsWhichPagesConvert) {
  struct Case {
    uint32_t codePage;
    bool converts;
  };
  const Case cases[] = {
      {1200, true},   {1201, true},  {65001, true},  {65000, true}, {1252, true},   {932, true},
      {28598, true},  {38598, true}, {54936, true},  {10007, true}, {10004, true},  {720, true},
      {57002, true},  {52936, true}, {1361, true},   {10001, true}, {50000, false}, {21027, false},
      {29001, false}, {0, false},    {12345, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    EXPECT_EQ(hasConverter(c.codePage), c.converts);
  }
  EXPECT_EQ(converterFor(1252)->library, Library::Iconv);
  // 10007 and 10079 are among the pages that converter_test.cpp lists as wrong in glibc's tables;
  // moving either back to Iconv fails here.
  EXPECT_EQ(converterFor(10007)->library, Library::Icu);
  EXPECT_EQ(converterFor(10079)->library, Library::Table);
  EXPECT_EQ(converterFor(65001)->library, Library::Own);
  // In 1258 a letter and its mark can be separate bytes: 41 DE has to come back as the single
  // U+00C3.
  EXPECT_TRUE(composesOnDecode(1258));
  EXPECT_FALSE(composesOnDecode(1252));
}

} // namespace
} // namespace charset
