/*
 * Checks the two steps that turn a charset name into a code page: the name is first normalised in
 * place and then looked up. Further tests walk the alias table itself, confirm that its names
 * survive normalisation apart from a listed set, and match the reachable pages against the
 * platform's converter table. Code page 0 stands for a name that is not recognised.
 */
#include "tessaryxml/charset/charset_names.h"

#include "platform/charset/code_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace tessaryxml {
namespace {

// Takes the name by value because the normaliser rewrites its argument. The order matters: " UTF_8
// " becomes "utf-8" first, and that form is what the lookup finds as 65001.
uint32_t resolve(std::string name) {
  normalizeCharsetName(name);
  return canonicalCodePage(name.c_str());
}

TEST(CharsetNames, ResolvesNamesToCodePages) {
  struct Case {
    const char* name;
    uint32_t codePage;
  };
  const Case cases[] = {
      {" UTF_8 ", 65001},
      {"x-unicode-2-0-utf-8", 65001},
      {"csUnicode11UTF7", 65000},
      {"ISO8859-1", 28591},
      {"Latin1", 28591},
      {"cp819", 28591},
      {"ISO-IR-100", 28591},
      {"windows-932", 932},
      {"x-cp50227", 50227},
      {"x-cp20936", 20936},
      {"ks_c_5601-1987", 949},
      {"gb18030-2000", 54936},
      {"gb18030", 54936},
      {"euc-tw", 51950},
      {"iso-8859-8 visual", 28598},
      {"\t\r\niso-8859-8 visual \n", 28598},
      {"cp367", 1252},
      {"iso-ir-6", 1252},
      {"ucs-4", 0},
      {"x-euc", 0},
      {"ucs-2", 1200},
      {"UnicodeFFFE", 1201},
      {"arabic", 28596},
      {"Chinese", 936},
      {"koi", 20866},
      {"koi8-ru", 21866},
      {"korean", 51949},
      {"MS_Kanji", 932},
      {"x-ms-cp932", 932},
      {"vietnamese", 1258},
      {"thai", 874},
      {"ansi_x3.4-1968", 20127},
      {"windows-0", 0},
      {"windows-1252x", 1252},
      {"windows-99999999999", 0},
      {"windows-", 0},
      {"", 0},
      {"  ", 0},
      {"no such charset", 0},
  };
  // Numeric names show the parsing limits: "windows-1252x" still gives 1252 despite the trailing
  // letter, while "windows-99999999999", too large for 32 bits, and "windows-" without digits give
  // 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolve(c.name), c.codePage);
  }
}

TEST(CharsetNames, NormaliserRewritesInPlace) {
  struct Case {
    const char* name;
    const char* normalised;
  };
  const Case cases[] = {
      {" UTF_8 ", "utf-8"},
      {"  \t ", ""},
      {"ISO_8859-1", "iso-8859-1"},
      {"x-cp1250", "windows-1250"},
      {"iso-8859-8 visual", "iso-8859-8 visual"},
      {"x-euc-jp", "euc-jp"},
      {"csbig5", "big5"},
      {"koi8r", "koi8-r"},
      {"Utf-16", "utf-16"},
      {"iso-ir-6us", "us-ascii"},
      {"cp1258-x", "windows-1258"},
  };
  // Outer blanks go but inner ones stay, as in "iso-8859-8 visual". A name of blanks alone ends up
  // empty, and "cp1258-x" loses its suffix while gaining the "windows-" prefix.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    normalizeCharsetName(name);
    EXPECT_EQ(name, c.normalised);
  }
}

TEST(CharsetNames, AliasTableHoldsItsPairs) {
  const auto aliases = charsetAliases();
  ASSERT_EQ(aliases.size(), 421u);
  EXPECT_STREQ(aliases.front().name, "utf-8");
  EXPECT_EQ(aliases.front().codePage, 65001u);
  EXPECT_STREQ(aliases.back().name, "x-x-big5");
  EXPECT_EQ(aliases.back().codePage, 950u);

  std::map<std::string, uint32_t> names;
  std::set<uint32_t> codePages;
  int repeated = 0;
  for (const CharsetAlias& alias : aliases) {
    SCOPED_TRACE(alias.name);
    const std::string name = alias.name;
    // Normalised names are lower case with hyphens for underscores, so a row spelled otherwise
    // would not equal one.
    EXPECT_EQ(name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_"), std::string::npos);
    // emplace leaves an existing entry untouched, so a repeated name is compared with its first
    // row. Repeats are allowed only if they agree, which makes their order irrelevant to the
    // result.
    const auto [it, added] = names.emplace(name, alias.codePage);
    if (!added) {
      ++repeated;
      EXPECT_EQ(it->second, alias.codePage);
    }
    codePages.insert(alias.codePage);
  }
  // The counts fit together: 409 different names plus 12 repeats make the 421 rows checked above.
  // A new row means updating these figures.
  EXPECT_EQ(repeated, 12);
  EXPECT_EQ(names.size(), 409u);
  EXPECT_EQ(codePages.size(), 145u);
}

TEST(CharsetNames, EveryAliasResolvesToItsCodePageExceptTheRewrittenOnes) {
  // The normaliser turns these into other names before the table is searched: "korean" is
  // taken for EUC-KR, and "cskoi8r" becomes "cskoi8-r", which no table holds.
  const std::map<std::string, uint32_t> rewritten = {
      {"cp367", 1252},      {"iso-ir-6", 1252},   {"x-euc", 0},         {"korean", 51949},
      {"cskoi8r", 0},       {"x-cp20001", 20001}, {"x-cp20003", 20003}, {"x-cp20004", 20004},
      {"x-cp20005", 20005}, {"x-cp20261", 20261}, {"x-cp20269", 20269}, {"x-cp20936", 20936},
      {"x-cp20949", 20949}, {"x-cp21027", 21027}, {"x-cp50227", 50227}, {"x-cp1250", 1250},
      {"x-cp1251", 1251},
  };
  for (const CharsetAlias& alias : charsetAliases()) {
    SCOPED_TRACE(alias.name);
    const auto it = rewritten.find(alias.name);
    // Names outside the map must resolve to their own row's page, so a new normaliser rule that
    // catches an existing alias fails here until it is listed.
    EXPECT_EQ(resolve(alias.name), it == rewritten.end() ? alias.codePage : it->second);
  }
}

TEST(CharsetNames, EveryRecognisedCodePageHasARowInTheConverterTable) {
  // The converter table answers for every page a name can reach: which converter serves it,
  // or why none does.
  std::set<uint32_t> pages;
  for (const CharsetAlias& alias : charsetAliases())
    pages.insert(alias.codePage);
  // These go through the full lookup instead of the table, so pages reached by way of the
  // normaliser are counted as well. The set absorbs any page already present.
  for (const char* name : {"iso-2022-jp-2", "euc-tw", "x-europa", "hz-gb-2312"})
    pages.insert(resolve(name));
  for (uint32_t codePage : pages) {
    SCOPED_TRACE(codePage);
    const charset::CodePageConverter* entry = charset::converterFor(codePage);
    // The next line reads through the pointer, so a missing row has to end the test here.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(charset::hasConverter(codePage), entry->library != charset::Library::None);
  }
  // Since the loop found a row for each page, equal sizes also mean, with one row per page, that
  // the converter table has no row these names fail to reach.
  EXPECT_EQ(pages.size(), charset::codePageConverters().size());
}

} // namespace
} // namespace tessaryxml
