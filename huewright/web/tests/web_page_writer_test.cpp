// The page files of every layout against golden files, checked as
// well-formed XML where they are XHTML; the prefix in file names and frame
// sources; replacing, leaving alone and failing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "huewright/web/web_page_writer.h"

namespace huewright {
namespace {

namespace fs = std::filesystem;

// Each colour of each frame differs, and several have channels below 16, so
// a colour in the wrong place or a lost leading zero shows in the goldens.
FrameColors goldenColours() {
  FrameColors c;
  // 0x000A0B has to come out as six digits, 000A0B; written without padding it would be A0B and no
  // longer match the golden file.
  c[frameMain] = {0x511923, 0x000A0B, 0xFFFFFF, 0x000000, 0x123456, 0xABCDEF, 0x0080FF};
  c[frameTop] = {0xB0A223, 0x000011, 0x002200, 0x330000, 0x000044, 0x005500, 0x660000};
  c[frameLeft] = {0xB05B23, 0xEEFFC0, 0x55DABA, 0x7A7A7A, 0xFF0000, 0x0000FF, 0x800080};
  return c;
}

// Binary mode keeps line endings as they are on disk, so comparisons are byte for byte. A file
// that cannot be opened reads as an empty string, so a missing file shows up as a text difference
// and not as an error of its own.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string golden(const std::string& name) {
  return readFile(fs::path(HW_WEB_TESTDATA) / name);
}

class WebPages : public ::testing::Test {
protected:
  fs::path folder;

  void SetUp() override {
    // The process id separates test programs running at the same time, and the counter separates
    // the tests within one process.
    static int counter = 0;
    folder = fs::temp_directory_path() /
             ("hw-web-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(folder);
  }
  void TearDown() override {
    // The error_code overloads do not throw, so a failed cleanup cannot fail a test. Owner rights
    // are restored first, because entries can only be deleted from a folder that is writable and
    // searchable.
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, ec);
    fs::remove_all(folder, ec);
  }

  WebPageWriter writer(int16_t layout, const std::string& base = "mysite") {
    WebPageWriter w;
    // The slash is needed because the page path is the folder and the file name simply joined, as
    // the expected failedFile() of the missing folder below shows.
    w.webPageFolder = folder.string() + "/";
    w.webPageBaseName = base;
    w.frameLayout = layout;
    w.frameColors = goldenColours();
    return w;
  }

  // Hidden files are listed too, so a leftover temporary file would raise the count that a test
  // compares.
  std::map<std::string, std::string> filesInFolder() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
      files[entry.path().filename().string()] = readFile(entry.path());
    return files;
  }

  // xmllint's verdict on a file: 0 when it is well-formed. The XHTML
  // document type is not fetched, so &nbsp; is only reported, not fatal.
  static int xmllint(const fs::path& file) {
    const std::string command = "xmllint --noout --nonet '" + file.string() + "' 2>/dev/null";
    // This is the status of the shell, so compare it with 0 only. It is also nonzero when xmllint
    // is not installed.
    return std::system(command.c_str());
  }
};

TEST_F(WebPages, EachLayoutWritesItsSetAsTheGoldenFilesShowIt) {
  struct Case {
    int16_t layout;
    std::map<std::string, std::string> files; // written name -> golden file
    int pages;
  };
  // With the main frame alone there is no frameset, so the entry page itself holds the main
  // content.
  const Case cases[] = {
      {layoutMainOnly, {{"mysiteIndex.htm", "MainFrame.htm"}}, 1},
      {layoutTopMain,
       {{"mysiteTopFrame.htm", "TopFrame.htm"},
        {"mysiteMainFrame.htm", "MainFrame.htm"},
        {"mysiteIndex.htm", "IndexTopMain.htm"}},
       3},
      {layoutLeftMain,
       {{"mysiteLeftFrame.htm", "LeftFrame.htm"},
        {"mysiteMainFrame.htm", "MainFrame.htm"},
        {"mysiteIndex.htm", "IndexLeftMain.htm"}},
       3},
      {layoutTopLeftMain,
       {{"mysiteTopFrame.htm", "TopFrame.htm"},
        {"mysiteLeftFrame.htm", "LeftFrame.htm"},
        {"mysiteMainFrame.htm", "MainFrame.htm"},
        {"mysiteIndex.htm", "IndexTopLeftMain.htm"}},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    // Pages of the previous layout would otherwise stay in the folder and upset the file count.
    fs::remove_all(folder);
    fs::create_directories(folder);
    WebPageWriter w = writer(c.layout);
    ASSERT_TRUE(w.writeWebPages()) << w.failedFile() << ": " << w.error();
    EXPECT_EQ(w.pagesWritten(), c.pages);
    const auto written = filesInFolder();
    // Equal counts, together with each expected name being found below, prove that no extra file
    // was written.
    ASSERT_EQ(written.size(), c.files.size());
    for (const auto& [name, goldenName] : c.files) {
      SCOPED_TRACE(name);
      ASSERT_EQ(written.count(name), 1u);
      EXPECT_EQ(written.at(name), golden(goldenName));
      // This tests the golden name, not the written one: mysiteIndex.htm of the main-only layout
      // is a content page and is checked, while the frameset pages are skipped.
      if (goldenName.rfind("Index", 0) != 0) {
        EXPECT_EQ(xmllint(folder / name), 0);
      }
    }
  }
}

TEST_F(WebPages, XmllintRefusesAPageThatIsNotWellFormed) {
  // The check above can fail: a content page with one tag left open.
  std::string page = framePageText(frameTop, goldenColours()[frameTop]);
  // Removes just the four characters of </b>. If the text is not in the page, find gives npos and
  // replace throws, so the test cannot pass on an unbroken page.
  page.replace(page.find("</b></p></td>"), 4, "");
  // The temporary stream closes at the end of the statement, so the page is on disk before xmllint
  // reads it.
  std::ofstream(folder / "broken.htm", std::ios::binary) << page;
  EXPECT_NE(xmllint(folder / "broken.htm"), 0);
}

TEST_F(WebPages, ThePrefixNamesTheFilesAndStandsEncodedInTheFrameSources) {
  struct Case {
    std::string base, indexName, topSource;
  };
  // File names carry the prefix unchanged, while frame sources carry it percent-encoded byte by
  // byte: in 50%#1?x the % becomes %25, # becomes %23 and ? becomes %3F. A bare colon would make
  // c: read as a URL scheme, and the two UTF-8 bytes of é give %C3%A9.
  const Case cases[] = {
      {"", "Index.htm", R"(<frame src="TopFrame.htm" name="topFrame")"},
      {"mysite.html", "mysite.htmlIndex.htm", R"(<frame src="mysite.htmlTopFrame.htm")"},
      {"my site", "my siteIndex.htm", R"(<frame src="my%20siteTopFrame.htm")"},
      {R"(a"b<c>&d)", R"(a"b<c>&dIndex.htm)", R"(<frame src="a%22b%3Cc%3E%26dTopFrame.htm")"},
      {"50%#1?x", "50%#1?xIndex.htm", R"(<frame src="50%25%231%3FxTopFrame.htm")"},
      {"c:page", "c:pageIndex.htm", R"(<frame src="c%3ApageTopFrame.htm")"},
      {"caf\xC3\xA9", "caf\xC3\xA9Index.htm", R"(<frame src="caf%C3%A9TopFrame.htm")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    fs::remove_all(folder);
    fs::create_directories(folder);
    WebPageWriter w = writer(layoutTopMain, c.base);
    ASSERT_TRUE(w.writeWebPages()) << w.error();
    const std::string index = readFile(folder / c.indexName);
    EXPECT_NE(index.find(c.topSource), std::string::npos) << index;
    // The type must be unsigned: as a signed char, the byte 0xC3 would be -61 and pass the check.
    for (const unsigned char ch : index)
      EXPECT_LT(ch, 0x80) << "every byte of a page is ASCII";
    EXPECT_TRUE(fs::exists(folder / (c.base + "MainFrame.htm")));
  }
}

TEST_F(WebPages, AnExistingFileIsReplacedAndAPageTheLayoutDoesNotNeedIsLeftAlone) {
  std::ofstream(folder / "mysiteIndex.htm", std::ios::binary)
      << std::string(5000, 'x'); // longer than the new page
  std::ofstream(folder / "mysiteMainFrame.htm", std::ios::binary) << "an earlier save";
  // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so the check at
  // the end shows that the old file's permissions carry over.
  chmod((folder / "mysiteIndex.htm").c_str(), 0640);
  WebPageWriter w = writer(layoutMainOnly);
  ASSERT_TRUE(w.writeWebPages());
  EXPECT_EQ(readFile(folder / "mysiteIndex.htm"), golden("MainFrame.htm"));
  EXPECT_EQ(readFile(folder / "mysiteMainFrame.htm"), "an earlier save");
  EXPECT_EQ(fs::status(folder / "mysiteIndex.htm").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(WebPages, AFailedPageStopsTheSetReportsItAndKeepsTheOldFile) {
  // The main page's name is taken by a folder: the two pages before it are
  // written, the entry page keeps its old content.
  fs::create_directories(folder / "mysiteMainFrame.htm" / "inside");
  // The entry page comes last in the set, so a failure before it leaves the old one in place.
  std::ofstream(folder / "mysiteIndex.htm", std::ios::binary) << "old entry page";
  WebPageWriter w = writer(layoutTopLeftMain);
  EXPECT_FALSE(w.writeWebPages());
  // The order is top, left, main, index, so two pages are complete when the main page fails.
  EXPECT_EQ(w.pagesWritten(), 2);
  EXPECT_EQ(w.failedFile(), (folder / "mysiteMainFrame.htm").string());
  EXPECT_FALSE(w.error().empty());
  EXPECT_EQ(readFile(folder / "mysiteTopFrame.htm"), golden("TopFrame.htm"));
  EXPECT_EQ(readFile(folder / "mysiteLeftFrame.htm"), golden("LeftFrame.htm"));
  EXPECT_EQ(readFile(folder / "mysiteIndex.htm"), "old entry page");
  for (const auto& entry : fs::directory_iterator(folder)) // no temporary file left
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();

  // The writer does not create missing folders: the very first page fails and nothing is counted.
  WebPageWriter missing = writer(layoutMainOnly);
  missing.webPageFolder = (folder / "no" / "such" / "folder").string() + "/";
  EXPECT_FALSE(missing.writeWebPages());
  EXPECT_EQ(missing.pagesWritten(), 0);
  EXPECT_EQ(missing.failedFile(), missing.webPageFolder + "mysiteIndex.htm");
}

TEST_F(WebPages, AValueThatIsNoLayoutWritesNothing) {
  for (int16_t layout : {int16_t{-1}, int16_t{4}, int16_t{32767}}) {
    WebPageWriter w = writer(layout);
    // Having nothing to write counts as success, so only pagesWritten() tells this case from a
    // written set.
    EXPECT_TRUE(w.writeWebPages());
    EXPECT_EQ(w.pagesWritten(), 0);
    EXPECT_TRUE(framesetIndexText(layout, "x").empty());
  }
  EXPECT_TRUE(framesetIndexText(layoutMainOnly, "x").empty()); // no frameset in layout 0
  // All three values used the same folder, so this one check covers each of them.
  EXPECT_TRUE(fs::is_empty(folder));
}

} // namespace
} // namespace huewright
