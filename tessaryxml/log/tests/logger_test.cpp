/*
 * Pins down what callers can rely on from Logger: its boolean answers, its error flag and the text
 * its getters produce. The tests build a fresh logger each, feed it entries and then check either
 * the entries in store() or the rendered output. A logger constructed with nullptr is covered as
 * well, since there the flag has to work without any entries.
 */
#include "tessaryxml/log/logger.h"

#include <gtest/gtest.h>

#include "tessaryxml/log/tests/log_test_support.h"

namespace tessaryxml {
namespace {

using testing::FixedLogClock;
using testing::text;

// The flag and the entry list are independent: an empty or null error raises the flag while the
// count stays 0, and clearLog() resets both.
TEST(Logger, EmptyErrorSetsTheFlagButAddsNothing) {
  Logger log;
  EXPECT_FALSE(log.logError(""));
  EXPECT_FALSE(log.logError(nullptr));
  EXPECT_TRUE(log.hadError());
  EXPECT_EQ(log.store()->entryCount(), 0);
  EXPECT_FALSE(log.logInfo(""));
  EXPECT_TRUE(log.logInfo("info"));
  EXPECT_TRUE(log.clearLog());
  EXPECT_FALSE(log.hadError());
  EXPECT_EQ(log.store()->entryCount(), 0);
}

// Outer whitespace goes, but inner spaces are replaced one for one, so two spaces give file__name.
// A keyword that is blank after trimming is refused.
TEST(Logger, DataKeywordsAreTrimmedAndJoined) {
  Logger log;
  EXPECT_TRUE(log.logData(" \tfile  name \r\n", "x"));
  EXPECT_FALSE(log.logData("   ", "x"));
  EXPECT_FALSE(log.logData(nullptr, "x"));
  EXPECT_TRUE(log.logDataInt("count", -7));
  ASSERT_EQ(log.store()->entryCount(), 2);
  EXPECT_EQ(log.store()->entryAt(0)->keyword, "file__name");
  EXPECT_EQ(log.store()->entryAt(1)->text, "-7");
}

// False here means nothing was recorded, not that the call had no effect: logError() still raises
// the flag and clearLog() still lowers it.
TEST(Logger, SilentLoggerAnswersFalseButClearsItsFlag) {
  Logger log(nullptr);
  EXPECT_FALSE(log.logError("x"));
  EXPECT_TRUE(log.hadError());
  EXPECT_FALSE(log.logInfo("x"));
  EXPECT_FALSE(log.logXml("<a/>"));
  EXPECT_FALSE(log.enterContext("A", true));
  EXPECT_FALSE(log.leaveContext());
  EXPECT_FALSE(log.logData("k", "v"));
  EXPECT_FALSE(log.clearEntries());
  EXPECT_FALSE(log.setLogName("n"));
  StringBuffer out;
  EXPECT_FALSE(log.getErrorText(out));
  log.getTextLog(out);
  log.getXmlLog(out);
  EXPECT_EQ(out.getSize(), 0);
  EXPECT_FALSE(log.saveXmlLog(false, "/tmp/never-written.xml"));
  EXPECT_FALSE(log.clearLog());
  EXPECT_FALSE(log.hadError());
}

// Escaping belongs to the HTML getter alone. Both getters indent the second line of a message by
// two spaces, and the debug text appears in neither.
TEST(Logger, EachGetterSetsItsOwnFormat) {
  FixedLogClock clock;
  Logger log;
  log.logError("a < b");
  log.logInfo("line one\r\nline two");
  log.logDebug("hidden");
  log.logData("key", "v&w");
  StringBuffer html;
  log.getHtmlLog(html);
  EXPECT_EQ(text(html), "a &lt; b<br>line one<br>  line two<br>key: v&amp;w<br>");
  StringBuffer plain;
  log.getTextLog(plain);
  EXPECT_EQ(text(plain), "a < b\r\nline one\r\n  line two\r\nkey: v&w\r\n");
}

// The error text keeps its context name after the context is left, and leaving does not lower the
// flag.
TEST(Logger, FailedMemberGetsItsErrorText) {
  Logger log;
  log.clearLog();
  log.enterContext("FindChild", true);
  log.logError("Parameter is NULL");
  log.leaveContext();
  StringBuffer error;
  EXPECT_TRUE(log.getErrorText(error));
  EXPECT_EQ(text(error), "(FindChild)\nParameter is NULL");
  EXPECT_TRUE(log.hadError());
}

TEST(Logger, OptionAndNameShowNowhere) {
  Logger log;
  log.setOption(42);
  EXPECT_EQ(log.store()->option(), 42);
  EXPECT_TRUE(log.setLogName("TessaryXml4_0_3"));
  log.logInfo("x");
  StringBuffer xml;
  log.getXmlLog(xml);
  EXPECT_EQ(text(xml).find("TessaryXml4_0_3"), std::string::npos);
}

} // namespace
} // namespace tessaryxml
