/*
 * Checks the RTF export of a colour list at two levels. The first tests call the text-building
 * functions directly with small lists and compare whole documents with golden files, or single
 * widths, codes and escapes with literal values. The fixture tests then fill the global
 * exportListState and outputState, let writeExportRtf put the document in a temporary folder, and
 * read the file back raw and through unrtf.
 */
#include "huewright/output/export_rtf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "huewright/colour/color_text.h"
#include "huewright/core/program_state.h"
#include "platform/print/testing/pdf_reader.h"

namespace huewright {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the \r\n line ends as they are in the file, so the comparisons are byte for
// byte. A file that can't be opened gives an empty string, and a missing golden file therefore
// shows up as a mismatch.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string golden(const char* name) {
  return readFile(fs::path(HW_TESTDATA) / name);
}

TEST(ExportRtf, EmptyListIsHeaderAndClosingLine) {
  EXPECT_EQ(exportRtfDocument({}, fmtRGB, "Huewright Generated Color List", 8000),
            golden("empty_list.rtf"));
}

TEST(ExportRtf, EntriesAreLinesWithColouredBoxes) {
  // Colours hold red in the lowest byte: 0x0080FF is red 255, green 128, blue 0.
  const std::vector<ExportEntry> entries = {{0x0080FF, "Sky"}, {0x511923, "Deep Sea"}};
  EXPECT_EQ(exportRtfDocument(entries, fmtRGB, "My colours", 2600), golden("sky_deep_sea.rtf"));
}

TEST(ExportRtf, LineWidthIsLongestNamePlusTheFormatsRoom) {
  const std::vector<ExportEntry> entries = {{0, "Sky"}, {0, "Deep Sea"}};
  struct Case {
    int16_t format;
    int32_t width;
  };
  // The longest name, "Deep Sea", has 8 letters, so the room a format adds is the width less 8: 20
  // for fmtRGB, 29 for fmtCMYK, 65 for fmtJava.
  const Case cases[] = {{fmtRGB, 28},      {fmtHSB, 28},  {fmtCMYK, 37}, {fmtAmpHex, 28},
                        {fmtColorref, 48}, {fmtJava, 73}, {fmtHTML, 28}, {fmtDecimal, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(exportLineWidth(entries, c.format), c.width);
  }
  EXPECT_EQ(exportLineWidth({}, fmtRGB), 20);
  EXPECT_EQ(exportLineWidth({{0, "Grün"}}, fmtRGB), 24) << "letters, not bytes";
}

TEST(ExportRtf, CodeTextsInEveryFormat) {
  struct Case {
    int32_t colour;
    int32_t index;
    int16_t format;
    const char* text;
  };
  // The index matters only where the text declares a numbered variable, as in col12. &H codes
  // carry no leading zeros, COLORREF is padded to eight digits, and a format outside the known
  // ones gives an empty text.
  const Case cases[] = {
      {0x0080FF, 0, fmtRGB, "255, 128, 0"},
      {0x0080FF, 0, fmtHSB, "30, 100, 100"},
      {0x0080FF, 0, fmtCMYK, "C:0 M:50 Y:100 K:0"},
      {255, 0, fmtAmpHex, "&HFF"},
      {0x0080FF, 3, fmtAmpHex, "&H80FF"},
      {0x0080FF, 0, fmtColorref, "COLORREF color0 = 0x000080FF;"},
      {0x0080FF, 12, fmtJava, "java.awt.Color col12= new java.awt.Color(255, 128, 0);"},
      {0x511923, 0, fmtHTML, "#231951"},
      {0x511923, 0, fmtDecimal, "5314851"},
      {0x511923, 0, 9, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(exportRtfCodeText(c.colour, c.index, c.format), c.text);
  }
}

// A brace or backslash in a name would end the document's groups early; they,
// and letters beyond ASCII, are written as RTF escapes.
TEST(ExportRtf, SpecialCharactersAreEscaped) {
  const std::string doc =
      exportRtfDocument({{0, "a{b}\\c \xC3\xA9"}}, fmtDecimal, "Mine {x}", 8000);
  EXPECT_NE(doc.find("{\\f60\\b\\fs24\\ul Mine \\{x\\}\\par\\par\\plain\r\n"), std::string::npos);
  // Padding counts the letters before escaping: 8 for the name, 18 spaces, the code "0" and a
  // closing space make the 28 of the line width.
  EXPECT_NE(doc.find("{\\f60\\fs16 a\\{b\\}\\\\c \\u233?" + std::string(18, ' ') + "0 }\r\n"),
            std::string::npos);
}

TEST(ExportRtf, BoxPositionIsMeasuredAndBounded) {
  const int32_t narrow = exportRtfBoxX(20);
  EXPECT_GT(narrow, 500);
  EXPECT_LT(narrow, exportRtfBoxX(28));
  EXPECT_EQ(exportRtfBoxX(5000), 32767);
}

class ExportRtfFile : public ::testing::Test {
protected:
  void SetUp() override {
    // The lists live in global state, so the reset has to come before they are filled.
    resetProgramState();
    folder_ = fs::temp_directory_path() / ("hw-rtf-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    exportListState.exportCount = 2;
    // The arrays have one slot more than exportCount; the last is not an entry.
    exportListState.exportColors = {0x0080FF, 0x511923, 0};
    exportListState.exportNames = {"Sky", "Deep Sea", ""};
    exportListState.exportFormat = fmtHTML;
    exportListState.exportHeaderText = "Studio palette";
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// unrtf, a reader of its own, finds the title, the names and the colour texts.
TEST_F(ExportRtfFile, WrittenDocumentReadsBack) {
  outputState.rtfFolder = folder_.string() + "/";
  outputState.rtfFileTitle = "list.rtf";
  std::ofstream(folder_ / "list.rtf") << "old";
  std::string error;
  ASSERT_TRUE(writeExportRtf(&error)) << error;
  const std::string doc = readFile(folder_ / "list.rtf");
  // rfind from position 0 can match only at the very start, so the old content may not remain in
  // front.
  EXPECT_EQ(doc.rfind("{\\rtf1\r\n", 0), 0u);
  const std::string text =
      print::testing::commandOutput("unrtf --text '" + (folder_ / "list.rtf").string() + "'");
  for (const char* part : {"Studio palette", "Sky", "#FF8000", "Deep Sea", "#231951"})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in:\n" << text;
}

TEST_F(ExportRtfFile, FailedWriteIsReportedAndLeavesNoFile) {
  outputState.rtfFolder = (folder_ / "missing").string() + "/";
  outputState.rtfFileTitle = "list.rtf";
  std::string error;
  EXPECT_FALSE(writeExportRtf(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

} // namespace
} // namespace huewright
