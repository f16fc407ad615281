/*
 * Exercises the log through both ActivityLog and Logger and compares the rendered text, HTML and
 * XML with exact expected strings. Tests whose output holds a time first create a FixedLogClock,
 * since entries take their time when they are made. The save tests write into a temporary folder
 * and read the file back, and one of them has xmllint parse the result, so that tool must be
 * installed.
 */
#include "tessaryxml/log/activity_log.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tessaryxml/log/logger.h"
#include "tessaryxml/log/tests/log_test_support.h"

namespace tessaryxml {
namespace {

using testing::FixedLogClock;
using testing::TempDir;
using testing::text;

// Renders straight from the store, which lets a test ask for dates; getXmlLog always leaves them
// out. The logger must have a store.
std::string xmlOf(const Logger& log, bool withDates = false) {
  StringBuffer out;
  log.store()->renderXml(out, withDates);
  return text(out);
}

TEST(ActivityLog, MessagesSplitIntoLineEntries) {
  ActivityLog store;
  // CR LF, a doubled LF and a closing CR all appear here, and none of them may produce an empty
  // entry.
  store.addMessage('I', "first\r\nsecond\n\nthird\r");
  ASSERT_EQ(store.entryCount(), 3);
  EXPECT_EQ(store.entryAt(0)->text, "first");
  EXPECT_FALSE(store.entryAt(0)->continuation);
  EXPECT_EQ(store.entryAt(1)->text, "  second");
  EXPECT_TRUE(store.entryAt(1)->continuation);
  EXPECT_EQ(store.entryAt(2)->text, "  third");
  store.addMessage('E', "");
  EXPECT_FALSE(store.errorFlag());
  // Only line breaks: no entry is added, yet the error flag is set, unlike the empty text above.
  store.addMessage('E', "\r\n");
  EXPECT_EQ(store.entryCount(), 3);
  EXPECT_TRUE(store.errorFlag());
}

TEST(ActivityLog, StandardFormatShowsTimeAndStatus) {
  FixedLogClock clock;
  ActivityLog store;
  store.addMessage('E', "broken");
  store.addMessage('I', "fine");
  store.addMessage('D', "never shown");
  store.addContextStart("ctx", true);
  StringBuffer out;
  // Four entries exist, but the debug message and the context start print nothing.
  EXPECT_EQ(store.renderText(out), 4);
  EXPECT_EQ(text(out), "03/05/2024 14:07 ERROR: broken\r\n"
                       "03/05/2024 14:07 INFO:  fine\r\n");
}

TEST(ActivityLog, LineFormatPlaceholders) {
  FixedLogClock clock;
  struct Case {
    const char* format;
    const char* message;
    const char* line;
  };
  // All messages are logged at level 'E', so _STATUS_ gives ERROR. The fixed date has different
  // month and day, 03/05, so a mix-up of _MDY_ and _DMY_ would show.
  const Case cases[] = {
      {"_DATETIME_|_STATUS_|_MDY_|_DMY_|_HMS_", "x",
       "03/05/2024 14:07:09|ERROR|03/05/2024|05/03/2024|14:07:09"},
      {"[_KEYWORD_] _MESSAGE_", "m", "[_KEYWORD_] m"},
      // A placeholder inside a logged text is text, not a placeholder.
      {"_MESSAGE_ at _HMS_", "clock _HMS_", "clock _HMS_ at 14:07:09"},
      {"_NOPE_ _MESSAGE_", "m", "_NOPE_ m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ActivityLog store;
    store.setLineFormat(c.format);
    store.addMessage('E', c.message);
    StringBuffer out;
    store.renderText(out);
    EXPECT_EQ(text(out), c.line);
  }
  ActivityLog store;
  store.setLineFormat("_KEYWORD_=_MESSAGE_;");
  store.addDataItem("k", "v");
  StringBuffer out;
  store.renderText(out);
  // The keyword appears twice: once from _KEYWORD_ and once because the message of a data item is
  // itself "k: v".
  EXPECT_EQ(text(out), "k=k: v;");
}

TEST(ActivityLog, EmptyContextLeavesNoTrace) {
  Logger log;
  log.enterContext("Outer", true);
  log.enterContext("Inner", true);
  log.leaveContext();
  // Leaving Inner removed its start entry, so Outer's start is last again and Outer counts as
  // empty too.
  log.leaveContext();
  EXPECT_EQ(log.store()->entryCount(), 0);
  EXPECT_EQ(xmlOf(log), "");
}

TEST(ActivityLog, XmlFormMatchesGoldenFile) {
  FixedLogClock clock;
  Logger log;
  log.enterContext("LoadXml", true);
  log.logInfo("Loading");
  log.logData("filename", "a.xml");
  log.enterContext("Parse", true);
  log.logError("Bad char\nat line 3");
  log.logXml("<pos line=\"3\"/>");
  log.leaveContext();
  StringBuffer error;
  log.getErrorText(error);
  // Only the inner context is listed, without the raw XML item. The six spaces are two stored with
  // the line and four added by the error text. This also resets the store's error flag, so leaving
  // LoadXml builds no new report.
  EXPECT_EQ(text(error), "(Parse)\nBad char\n      at line 3");
  log.leaveContext();
  EXPECT_EQ(xmlOf(log, true), testing::testdata("activity_log_nested.xml"));
}

TEST(ActivityLog, CdataOnlyWhereNeeded) {
  struct Case {
    const char* message;
    const char* element;
  };
  // The last two cases cover the split: the section closes after "]]" and the next one opens with
  // ">". A message holding both CDATA markers is still wrapped, unlike a data value.
  const Case cases[] = {
      {"plain text", "<info>plain text</info>"},
      {"a & b", "<info><![CDATA[a & b]]></info>"},
      {"tab\there", "<info><![CDATA[tab\there]]></info>"},
      {"end ]]> here", "<info><![CDATA[end ]]]]><![CDATA[> here]]></info>"},
      {"<![CDATA[x]]>", "<info><![CDATA[<![CDATA[x]]]]><![CDATA[>]]></info>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Logger log;
    log.logInfo(c.message);
    EXPECT_EQ(xmlOf(log), std::string("<TessaryLog>\n") + c.element + "\n</TessaryLog>\n");
  }
}

TEST(ActivityLog, DataValuesAreEscapedOrWrapped) {
  Logger log;
  log.logData("a", "x<y");
  // Both markers in one value switch from wrapping to escaping.
  log.logData("b", "<![CDATA[ and ]]> both");
  log.logData("c", "plain");
  EXPECT_EQ(xmlOf(log), "<TessaryLog>\n"
                        "<a><![CDATA[x<y]]></a>\n"
                        "<b>&lt;![CDATA[ and ]]&gt; both</b>\n"
                        "<c>plain</c>\n"
                        "</TessaryLog>\n");
}

// The HTML log escapes quotes as well as &, < and >; the text log keeps every character.
TEST(ActivityLog, QuotesAreEscapedInTheHtmlLogOnly) {
  Logger log;
  log.logInfo("say \"a & b\" <c>");
  StringBuffer plain, html;
  log.getTextLog(plain);
  log.getHtmlLog(html);
  EXPECT_NE(text(html).find("say &quot;a &amp; b&quot; &lt;c&gt;"), std::string::npos)
      << text(html);
  EXPECT_NE(text(plain).find("say \"a & b\" <c>"), std::string::npos) << text(plain);
}

TEST(ActivityLog, OpenContextsCloseUnindentedAtTheEnd) {
  Logger log;
  log.enterContext("A", true);
  log.enterContext("B", true);
  log.logInfo("x");
  // The closing tags carry no indent because neither context was left; they come from the final
  // clean-up, B before A.
  EXPECT_EQ(xmlOf(log), "<TessaryLog>\n<A>\n    <B>\n        <info>x</info>\n</B>\n</A>\n"
                        "</TessaryLog>\n");
}

TEST(ActivityLog, RawXmlItemsStayRawInXmlAndAreTextElsewhere) {
  Logger log;
  log.logXml("<empty/>");
  EXPECT_EQ(xmlOf(log), "<TessaryLog>\n<empty/>\n</TessaryLog>\n");
  StringBuffer plain, html;
  log.getTextLog(plain);
  log.getHtmlLog(html);
  // Outside the XML form the raw item is an ordinary data item, so its keyword is printed, and the
  // HTML form escapes its markup.
  EXPECT_EQ(text(plain), "__xml__: <empty/>\r\n");
  EXPECT_EQ(text(html), "__xml__: &lt;empty/&gt;<br>");
}

TEST(ActivityLog, NamesBecomeValidElementNames) {
  struct Case {
    const char* name;
    const char* element;
  };
  // A leading digit or hyphen gets "_" in front, while a space, bracket, colon or invalid byte is
  // replaced by one. The literals are split before the last "e" because a hex escape would
  // otherwise take it in as another digit.
  const Case cases[] = {
      {"Good_name-1.x", "Good_name-1.x"},
      {"2nd", "_2nd"},
      {"a b<c>", "a_b_c_"},
      {"ns:tag", "ns_tag"},
      {"-x", "_-x"},
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       "Gr\xC3\xB6\xC3\x9F"
       "e"},
      {"bad\xFFutf", "bad_utf"},
      {"\x01", "_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActivityLog store;
    store.addContextStart(c.name, true);
    // The same name serves as context and keyword, so one expected string checks both conversions.
    store.addDataItem(c.name, "v");
    store.leaveContext();
    StringBuffer out;
    store.renderXml(out, false);
    const std::string e = c.element;
    EXPECT_EQ(text(out), "<TessaryLog>\n<" + e + ">\n    <" + e + ">v</" + e + ">\n</" + e +
                             ">\n</TessaryLog>\n");
  }
}

TEST(ActivityLog, TextsBecomeValidXmlCharacters) {
  Logger log;
  // The surrogate ED A0 80 is undecodable and gives one replacement for each of its three bytes.
  // EF BF BE decodes to U+FFFE, which XML forbids, and gives a single one. The bell is valid UTF-8
  // but no XML character.
  log.logInfo("bell\x07 and \xFF and \xED\xA0\x80 and \xEF\xBF\xBE ok \xC3\xA9");
  EXPECT_EQ(xmlOf(log), "<TessaryLog>\n<info>bell\xEF\xBF\xBD and \xEF\xBF\xBD and "
                        "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD and \xEF\xBF\xBD ok \xC3\xA9"
                        "</info>\n</TessaryLog>\n");
}

TEST(ActivityLog, ErrorTextListsTheFailedContext) {
  Logger log;
  log.enterContext("SaveXml", true);
  log.logError("first");
  log.logInfo("not listed");
  log.logData("path", "/x");
  log.logXml("<hidden/>");
  log.logError("second\nmore");
  log.leaveContext();
  StringBuffer error;
  log.getErrorText(error);
  // The info message and the raw item are absent; the data item is listed although it is no error.
  EXPECT_EQ(text(error), "(SaveXml)\nfirst\npath: /x\nsecond\n      more");
}

TEST(ActivityLog, UnflaggedContextDefersTheReport) {
  Logger log;
  log.enterContext("Member", true);
  log.enterContext("helper", false);
  log.logError("deep");
  // helper was entered without the flag, so this leave builds no text and keeps the error pending
  // for Member.
  log.leaveContext();
  StringBuffer error;
  log.getErrorText(error);
  EXPECT_EQ(text(error), "");
  log.leaveContext();
  // getErrorText appends, which works with the same buffer only because the first call added
  // nothing.
  log.getErrorText(error);
  EXPECT_EQ(text(error), "(Member)\n(helper)\ndeep");
}

TEST(ActivityLog, ErrorFlagSurvivesClearing) {
  Logger log;
  log.logError("early");
  log.clearEntries();
  log.enterContext("Next", true);
  log.logInfo("ok");
  log.leaveContext();
  StringBuffer error;
  log.getErrorText(error);
  // No error was logged inside Next. The flag left over from "early" triggers the report, which
  // then lists just the context, as the early entry itself is gone.
  EXPECT_EQ(text(error), "(Next)");
}

TEST(ActivityLog, SavedLogIsWellFormedWithCrLf) {
  TempDir dir;
  Logger log;
  log.clearLog();
  log.enterContext("SaveXml", true);
  // These texts gather the hard cases in one document: CDATA markers, several lines, a keyword
  // with a space, one starting with a digit, a control byte and an invalid byte.
  log.logError("Text with ]]> and < and & inside");
  log.logError("multi\nline ]]> text");
  log.logData("bad keyword", "value ]]> with <![CDATA[ markers");
  log.logData("9lives", "ctl\x01 bytes \xFE");
  log.logInfo("\xC3\xA9t\xC3\xA9");
  log.leaveContext();
  const std::string path = dir.file("log.xml");
  ASSERT_TRUE(log.saveXmlLog(false, path.c_str()));
  const std::string saved = testing::readFile(path);
  const std::string declaration =
      "<?xml version=\"1.0\"  encoding=\"utf-8\" standalone=\"yes\" ?>\r\n<TessaryLog>\r\n";
  // The prefix is compared byte for byte, including the two spaces after the version.
  EXPECT_EQ(saved.substr(0, declaration.size()), declaration);
  for (size_t i = 0; i < saved.size(); ++i) {
    if (saved[i] == '\n') {
      // ASSERT stops at the first bare line feed instead of reporting each one.
      ASSERT_TRUE(i > 0 && saved[i - 1] == '\r') << "bare LF at " << i;
    }
  }
  std::string output;
  EXPECT_EQ(testing::runCommand("xmllint --noout '" + path + "'", &output), 0) << output;
  // The reader gets the texts back whole.
  EXPECT_EQ(testing::runCommand("xmllint --xpath 'string(//error[1])' '" + path + "'", &output), 0);
  EXPECT_EQ(output, "Text with ]]> and < and & inside\n"); // xmllint ends its answer with LF
}

TEST(ActivityLog, SavingAnEmptyLogWritesThePlaceholder) {
  TempDir dir;
  Logger log;
  const std::string path = dir.file("empty.xml");
  // Asking for dates changes nothing here, as there is no message to carry one.
  ASSERT_TRUE(log.saveXmlLog(true, path.c_str()));
  EXPECT_EQ(testing::readFile(path),
            "<?xml version=\"1.0\"  encoding=\"utf-8\" standalone=\"yes\" ?>\r\n"
            "<TessaryLog>The log is empty</TessaryLog>");
}

TEST(ActivityLog, SaveTakesEitherSeparator) {
  TempDir dir;
  Logger log;
  log.logInfo("x");
  // The path is joined with a backslash, but the file must turn up inside the temporary folder
  // under the plain name log.xml.
  ASSERT_TRUE(log.saveXmlLog(false, (dir.path() + "\\log.xml").c_str()));
  EXPECT_NE(testing::readFile(dir.file("log.xml")).find("<info>x</info>"), std::string::npos);
}

TEST(ActivityLog, SaveFailuresAnswerFalseAndKeepTheOldFile) {
  TempDir dir;
  Logger log;
  log.logInfo("x");
  EXPECT_FALSE(log.saveXmlLog(false, nullptr));
  EXPECT_FALSE(log.saveXmlLog(false, dir.file("missing/folder/log.xml").c_str()));
  // A path that names an existing folder cannot be replaced by a file.
  EXPECT_FALSE(log.saveXmlLog(false, dir.path().c_str())); // a folder
  const std::string path = dir.file("kept.xml");
  ASSERT_TRUE(log.saveXmlLog(false, path.c_str()));
  // A mode that differs from the usual default shows whether the second save carries the old
  // file's permissions over to the new content.
  chmod(path.c_str(), 0640);
  log.logInfo("y");
  ASSERT_TRUE(log.saveXmlLog(false, path.c_str()));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits, leaving only the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_NE(testing::readFile(path).find("<info>y</info>"), std::string::npos);
}

} // namespace
} // namespace tessaryxml
