// The palette page and the export list as the user works them: drops,
// drags, presses, keys, the name dialog, the palette-changed prompt and the
// file dialogs, through the runtime's test input.

#include <QImage>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "huewright/lists/colour_name_window.h"
#include "huewright/lists/export_text.h"
#include "huewright/lists/palette_changed_window.h"
#include "huewright/lists/palette_file.h"
#include "huewright/shell/tests/program_fixture.h"
#include "platform/system/desktop.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;
namespace fs = std::filesystem;

// Drives the main window through simulated input, then checks the state structs, the controls and
// the files on disk. A palette and its PaletteName setting are stored before the start that reads
// them, and the clock is then advanced, because a requested palette is read on a timer tick.
// Answers to modal dialogs, message boxes and file dialogs are queued before the input that opens
// them. Tests that start the program again unload the window, run pending events and reset the
// program state first, since that state outlives the window.
class ListsPages : public ProgramTest {
protected:
  // Time is moved on by hand, so a test can also look at the state between a load request and the
  // tick that carries it out.
  TestClock clock;

  // The user's palettes, and the install's, where the built-in ones lie.
  fs::path palettes() { return userPalettes(); }
  fs::path builtIns() { return root / "program" / "Palettes"; }

  // Missing parent folders are made first, since an ofstream does not make them. Binary mode keeps
  // the line ends exactly as given, which matters because the loader tells CRLF from LF.
  static void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string, so a comparison with non-empty text
  // also proves that the file is there.
  static std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The name file written here is made from the names alone. Tests that need names tied to certain
  // colours use colourNameBlock, which takes both.
  void writePalette(const std::string& name, const std::vector<RGBLong>& colours,
                    const std::vector<std::string>& names) {
    writeFile(palettes() / name, paletteFileText(colours));
    writeFile(palettes() / paletteNameFile(name), colourNameFileText(names));
  }
  // The files keep the capitals in their names, so tests can ask for websafe.pal and still have to
  // get Websafe.pal. copy_file throws when a source is missing or a target already exists, so a
  // second call on the same root fails.
  void installBuiltIns() {
    fs::create_directories(builtIns());
    for (const char* f : {"Websafe.pal", "Websafe.nam", "VisiBone2.pal", "VisiBone2.nam"})
      fs::copy_file(fs::path(HW_BUILT_PALETTES) / f, builtIns() / f);
  }
  // The main window with the palette page shown, its first palette read.
  Form1& startOnPalette() {
    Form1& f = start();
    f.clickTab(2);
    // The stored palette is read on a timer tick, so this wait comes before any look at the grid.
    clock.advance(50);
    return f;
  }
  void load(Form1& f, const std::string& name) {
    // This call only leaves a request, and a later request made before the tick replaces it. The
    // wait that follows is what gets the file read.
    f.palettePage.LoadPalette(name);
    clock.advance(50);
  }
  // Reads the colours from the swatch controls rather than from the state, so it reports what is
  // on screen. paletteLastIndex is an index and not a count: -1 gives an empty result. Use it for
  // fewer than 32768 colours, as the int16_t counter cannot pass 32767.
  static std::vector<RGBLong> grid(Form1& f) {
    std::vector<RGBLong> colours;
    for (int16_t i = 0; i <= paletteState.paletteLastIndex; ++i) {
      EXPECT_EQ(f.palettePage.Label1000(i).ForeColor(), f.palettePage.Label1000(i).BackColor());
      colours.push_back(f.palettePage.Label1000(i).BackColor());
    }
    return colours;
  }
  // The vector may be longer than the list, so only the first exportCount slots are taken as
  // entries.
  static std::vector<RGBLong> entries() {
    return std::vector<RGBLong>(exportListState.exportColors.begin(),
                                exportListState.exportColors.begin() + exportListState.exportCount);
  }
  static std::vector<std::string> entryNames() {
    return std::vector<std::string>(exportListState.exportNames.begin(),
                                    exportListState.exportNames.begin() +
                                        exportListState.exportCount);
  }
  // Goes through the window's own append routine, so rows, names and count are built as they are
  // for the user. Picture1 carries each colour in turn and is left with the last one.
  static void append(Form1& f, const std::vector<RGBLong>& colours) {
    for (RGBLong c : colours) {
      f.Picture1.setBackColor(c);
      f.appendExportEntry(f.Picture1);
    }
  }
  // The next name dialog is answered with `name` and Enter.
  static void answerNameDialog(const std::string& name) {
    // Has to be queued before the press that opens the dialog. The name is captured by value,
    // because the handler runs after this function has returned.
    onNextModal([name](Form& dialog) {
      auto& d = static_cast<Form7&>(dialog);
      d.Text1.setText(name);
      keyDown(d, vbKeyReturn);
    });
  }
  // A picture to look at, under the build folder.
  static void savePicture(const Snapshot& s, const std::string& file) {
    // QImage wraps the snapshot's pixels without copying them, so the snapshot has to live until
    // the save is done. No row length is given, so the rows must follow each other without gaps at
    // four bytes a pixel.
    QImage(reinterpret_cast<const uchar*>(s.pixels.data()), s.width, s.height, QImage::Format_RGB32)
        .save(QString::fromStdString(std::string(HW_SCREENSHOT_DIR) + "/" + file));
  }
};

// Red is in the low byte: 0x0080FF is red 255, green 128, blue 0, and a palette file writes it as
// 255 128 0.
const std::vector<RGBLong> kWarm = {0x0080FF, 0x336699, 0xCCCCCC};
// The empty middle name is there for the fallback: it stays empty in a loaded palette, but turns
// into a number when the colour is exported or the palette is saved.
const std::vector<std::string> kWarmNames = {"Sun", "", "Ash"};

TEST_F(ListsPages, AColourDroppedOnTheExportListAppendsARowWithItsName) {
  writePalette("Warm.pal", kWarm, kWarmNames);
  // The setting differs in case from the file Warm.pal, and the start still has to find it; the
  // assertion on the last index below depends on that.
  sys::SaveSetting("huewright", "Settings", "PaletteName", "warm.pal");
  Form1& f = startOnPalette();
  ASSERT_EQ(paletteState.paletteLastIndex, 2);
  f.adoptColor(0x123456);
  dragAndDrop(f.Picture1, f.Picture62, 100, 80); // below the rows
  dragAndDrop(f.palettePage.Label1000(0), f.Label12(0), 5, 5);
  dragAndDrop(f.palettePage.Label1000(1), f.Label200(0), 5, 5); // no row drag pending: appends
  EXPECT_EQ(entries(), (std::vector<RGBLong>{0x123456, 0x0080FF, 0x336699}));
  // Picture1 brings no name, so the first entry is called by its place, 0. Swatch 1 has an empty
  // name and lands as the third entry, so it is called 2 and not 1, its index in the palette.
  EXPECT_EQ(entryNames(), (std::vector<std::string>{"0", "Sun", "2"}));
  EXPECT_FALSE(paletteState.paletteDragActive);
  // With red in the low byte, 0x123456 splits into 0x56, 0x34 and 0x12, which are 86, 52 and 18.
  EXPECT_EQ(f.Label12(0).Caption(), "86, 52, 18");
  EXPECT_EQ(f.Label12(1).Caption(), "255, 128, 0");
  EXPECT_EQ(f.Label200(2).BackColor(), 0x336699);
  // Rows are 17 px high: row 2 starts at 2 times 17, or 34, and three rows make the panel 51 high.
  EXPECT_EQ(f.Label12(2).Top(), 34);
  EXPECT_TRUE(f.Label200(2).Visible());
  EXPECT_EQ(f.Picture67.Height(), 51);
  // The names view shows the names, and the rows come back as values.
  press(f.Image16(0), vbLeftButton, 3, 3);
  // The press hides picture 0 and shows picture 1 in its place, so the release has to go to
  // picture 1. The other picture buttons in these tests are worked the same way.
  EXPECT_TRUE(f.Image16(1).Visible());
  release(f.Image16(1), vbLeftButton, 3, 3);
  EXPECT_EQ(f.Label12(1).Caption(), "Sun");
  dblClick(f.Label12(0), 5, 5);
  EXPECT_EQ(f.Label12(1).Caption(), "255, 128, 0");
}

// Checks that a row drag reorders colours, names, swatches and captions together, while the
// selected row number stays as it was.
TEST_F(ListsPages, RowsAreReorderedByDraggingTheirSwatches) {
  Form1& f = start();
  append(f, {10, 11, 12, 13, 14, 15, 16});
  EXPECT_TRUE(f.gl2.Visible()); // seven rows: 119 px in a 108 px viewport
  // The bar's range is what does not fit in the viewport: 119 less 108 is 11.
  EXPECT_EQ(f.gl2.Max(), 11);
  // Row 2 is selected before any drag, so the checks at the end can tell a selection tied to the
  // row from one that travels with the entry.
  press(f.Label12(2), vbLeftButton, 5, 5);
  release(f.Label12(2), vbLeftButton, 5, 5);
  struct Case {
    int16_t from, to;
    std::vector<RGBLong> order;
  };
  // The cases share one list and are not reset between, so each order builds on the one before: 5
  // to 2 and then 2 to 5 restores the start, and 0 to 4 then carries 10 down past 11, 12, 13 and
  // 14.
  const Case cases[] = {
      {5, 2, {10, 11, 15, 12, 13, 14, 16}},
      {2, 5, {10, 11, 12, 13, 14, 15, 16}},
      {3, 3, {10, 11, 12, 13, 14, 15, 16}},
      {0, 4, {11, 12, 13, 14, 10, 15, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    dragAndDrop(f.Label200(c.from), f.Label200(c.to), 5, 5);
    EXPECT_EQ(entries(), c.order);
    EXPECT_FALSE(exportListState.exportDragActive);
    for (int16_t i = 0; i < exportListState.exportCount; ++i) {
      EXPECT_EQ(f.Label200(i).BackColor(), c.order[static_cast<size_t>(i)]);
      // These colours are all below 256, so only red is set and the caption is the number followed
      // by two zeros.
      EXPECT_EQ(f.Label12(i).Caption(), std::to_string(c.order[static_cast<size_t>(i)]) + ", 0, 0");
    }
  }
  // Each entry was named by its index when appended and keeps that name as it moves: colour 10 was
  // entry 0 and is still called 0 in row 4.
  EXPECT_EQ(entryNames(), (std::vector<std::string>{"1", "2", "3", "4", "0", "5", "6"}));
  // The selection stays on its row, whatever moved through it.
  EXPECT_EQ(exportListState.selectedExportRow, 2);
  EXPECT_EQ(f.Label12(2).ForeColor(), 0xFFFFFF);
  EXPECT_EQ(f.Label12(3).ForeColor(), 0xABABAB);
}

// Works one list through the eight formats, a delete, a clear and a new append, checking the
// captions after each, so the steps depend on their order.
TEST_F(ListsPages, FormatButtonsDeleteAndClearRewriteTheRows) {
  Form1& f = start();
  append(f, {0x0080FF, 0xFF0000});
  struct Case {
    int16_t format;
    const char* first;
  };
  // All the captions describe 0x0080FF: as a plain number it is 128 times 256 plus 255, or 33023,
  // while #FF8000 puts red first. Format 0 comes last because the checks after the loop read their
  // captions as red, green and blue.
  const Case cases[] = {{1, "30, 100, 100"},
                        {2, "C:0 M:50 Y:100 K:0"},
                        {3, "&H000080FF"},
                        {4, "0x000080FF"},
                        {5, "java.awt.Color(255, 128, 0);"},
                        {6, "#FF8000"},
                        {7, "33023"},
                        {0, "255, 128, 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    press(f.Image17(c.format), vbLeftButton, 3, 3);
    EXPECT_TRUE(f.Image18(c.format).Visible());
    EXPECT_EQ(exportListState.exportFormat, c.format);
    release(f.Image18(c.format), vbLeftButton, 3, 3);
    EXPECT_TRUE(f.Image17(c.format).Visible());
    EXPECT_FALSE(f.Image18(c.format).Visible());
    EXPECT_EQ(f.Label12(0).Caption(), c.first);
  }
  // Delete with no row pressed removes the first entry.
  keyDown(f, vbKeyDelete);
  EXPECT_EQ(entries(), std::vector<RGBLong>{0xFF0000});
  EXPECT_EQ(f.Label12(0).Caption(), "0, 0, 255");
  // Row 1's control goes with its entry. Row 0 is different: when the list is cleared below it
  // stays loaded, but blank and hidden.
  EXPECT_FALSE(f.Label12.exists(1));
  press(f.Image19(0), vbLeftButton, 3, 3);
  release(f.Image19(1), vbLeftButton, 3, 3);
  EXPECT_EQ(exportListState.exportCount, 0);
  EXPECT_EQ(f.Label12(0).Caption(), "");
  EXPECT_FALSE(f.Label200(0).Visible());
  EXPECT_FALSE(f.gl2.Visible());
  // After a clear the next entry is entry 0 again, named "0".
  append(f, {0x00FF00});
  EXPECT_EQ(entryNames(), std::vector<std::string>{"0"});
  EXPECT_TRUE(f.Label200(0).Visible());
}

// The format is stored at exit, but read back only with entries to format.
// What a label shows of its caption, against the same label drawn with the ampersands doubled
// under the mnemonic rule (each pair drawn as one ampersand) and with the caption taken as a
// mnemonic: it must match the first and, for the case to mean anything, differ from the second.
// NOLINTNEXTLINE(performance-unnecessary-value-param): a copy, as the caption changes below
void expectShownAsTyped(Label& label, std::string text) {
  ASSERT_EQ(label.Caption(), text);
  // Without an ampersand both reference drawings would be the same, and the comparison would prove
  // nothing.
  ASSERT_NE(text.find('&'), std::string::npos);
  // Taken before the caption and the mnemonic setting are touched, as this is the drawing under
  // test.
  const Snapshot shown = grab(label);
  // Kept so that it can be put back: both reference drawings need mnemonics switched on, and the
  // label has to leave here with its own caption and setting for the checks that follow.
  const bool mnemonic = label.UseMnemonic();
  std::string doubled;
  for (char c : text)
    doubled += c == '&' ? "&&" : std::string(1, c);
  label.setUseMnemonic(true);
  label.setCaption(doubled);
  const Snapshot literal = grab(label);
  label.setCaption(text);
  const Snapshot underlined = grab(label);
  label.setUseMnemonic(mnemonic);
  EXPECT_FALSE(literal == underlined) << label.Name() << ": " << text;
  EXPECT_TRUE(shown == literal) << label.Name() << " shows its ampersand as a mnemonic";
}

TEST_F(ListsPages, NamesAndCodeTextShowTheirAmpersands) {
  writePalette("Tom & Jerry.pal", kWarm, {"Sun & Sand", "", "Ash"});
  Form1& f = startOnPalette();
  load(f, "Tom & Jerry.pal");
  f.palettePage.listPalettes();
  // Export rows, the first and one made later from it, in code text and in names.
  append(f, {0x0080FF, 0x336699});
  // This changes the state alone. The label of row 1 shows it only once toggleExportNames rewrites
  // the rows, after the code text has been checked.
  exportListState.exportNames[1] = "Salt & Pepper";
  press(f.Image17(fmtAmpHex), vbLeftButton, 3, 3);
  release(f.Image18(fmtAmpHex), vbLeftButton, 3, 3);
  expectShownAsTyped(f.Label12(0), "&H000080FF");
  expectShownAsTyped(f.Label12(1), "&H00336699");
  f.toggleExportNames();
  expectShownAsTyped(f.Label12(1), "Salt & Pepper");
  // The palette's name, the chooser's rows and the name of the swatch picked.
  expectShownAsTyped(f.palettePage.Label15, f.palettePage.Label15.Caption());
  // The row is found by its caption, so the test does not depend on where the chooser sorts the
  // name. A row still at -1 means that the palette was not listed.
  int16_t row = -1;
  for (int16_t i : f.palettePage.Label14.indexes())
    if (f.palettePage.Label14(i).Caption() == "Tom & Jerry.pal") row = i;
  ASSERT_GE(row, 0);
  expectShownAsTyped(f.palettePage.Label14(row), "Tom & Jerry.pal");
  f.palettePage.pickSwatch(0);
  expectShownAsTyped(f.palettePage.Label42, "Sun & Sand");
}

TEST_F(ListsPages, AFormatChosenOnAnEmptyListStartsAgainInFormatZero) {
  Form1& f = start();
  press(f.Image17(6), vbLeftButton, 3, 3);
  release(f.Image18(6), vbLeftButton, 3, 3);
  exitThroughTheButton(f);
  // Format 6 did reach the settings, so the checks below show that the next start leaves it
  // unused, not that it was never stored.
  EXPECT_EQ(sys::GetSetting("huewright", "Settings", "ExportType", ""), "6");
  resetProgramState();
  exportListState.exportFormat = fmtRGB; // the program's start value
  sys::reloadSettings();
  Form1& again = start();
  // With no entries there is nothing to format, so the stored 6 is not taken up, and the first
  // entry appended afterwards is captioned in format 0 as well.
  EXPECT_EQ(exportListState.exportFormat, fmtRGB);
  append(again, {0xFF0000});
  EXPECT_EQ(again.Label12(0).Caption(), "0, 0, 255");
}

TEST_F(ListsPages, CopyPutsTheListOnTheClipboardAsATable) {
  Form1& f = start();
  append(f, {0x0080FF, 0xFFFFFF});
  // Only the first name is set by hand. The second entry keeps 1, its index, which then appears in
  // the table as its name.
  exportListState.exportNames[0] = "Sun";
  press(f.Image17(4), vbLeftButton, 3, 3);
  release(f.Image18(4), vbLeftButton, 3, 3);
  sys::Clipboard::SetText("old");
  press(f.Image14(0), vbLeftButton, 3, 3);
  EXPECT_TRUE(f.Image14(1).Visible());
  release(f.Image14(1), vbLeftButton, 3, 3);
  EXPECT_TRUE(f.Image14(0).Visible());
  // The names are padded so that the code starts in one column: "// Sun" is 6 characters and gets
  // 10 spaces, "// 1" is 4 and gets 12, which makes 16 for both. The last line ends in CRLF too.
  EXPECT_EQ(sys::Clipboard::GetText(),
            "// Sun" + std::string(10, ' ') + "COLORREF color0 = 0x000080FF; \r\n// 1" +
                std::string(12, ' ') + "COLORREF color1 = 0x00FFFFFF; \r\n");
  EXPECT_FALSE(sys::Clipboard::hasBitmap()) << "no empty picture beside the text";
}

// Opens the dialog by a right press on row 1 and takes in turn each way of leaving it: the OK
// button, Enter and Cancel.
TEST_F(ListsPages, RowsAreRenamedThroughTheNameDialog) {
  Form1& f = start();
  append(f, {1, 2});
  exportListState.exportNames[1] = "Sky";
  enum Answer { Ok, Enter, Cancel };
  struct Case {
    const char* typed;
    Answer answer;
    const char* name;
  };
  // The cases run in order on one entry, each starting from the name the last one left. Empty text
  // and Cancel both keep Sky, while " Sea " is taken with its spaces, because only empty text
  // counts as no answer.
  const Case cases[] = {{"Sky", Ok, "Sky"},
                        {"", Ok, "Sky"},
                        {"Sea", Cancel, "Sky"},
                        {" Sea ", Enter, " Sea "},
                        {"Dusk", Ok, "Dusk"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string before = exportListState.exportNames[1];
    // Capturing by reference works here because the dialog opens and closes within the press and
    // release below, while the locals are still alive.
    onNextModal([&](Form& dialog) {
      auto& d = static_cast<Form7&>(dialog);
      EXPECT_EQ(d.Text1.Text(), before);
      // The result is empty when the dialog opens, so a Cancel cannot hand back the name typed the
      // time before.
      EXPECT_EQ(paletteState.colorNameResult, "");
      d.Text1.setText(c.typed);
      if (c.answer == Enter) {
        focus(d.Text1);
        keyDown(d, vbKeyReturn);
      } else {
        // OK and Cancel are each a pair of pictures, 0 at rest and 1 while held down, so the
        // release goes to 1.
        ControlArray<PictureBox>& b = c.answer == Ok ? d.Picture1 : d.Picture2;
        press(b(0), vbLeftButton, 5, 5);
        EXPECT_TRUE(b(1).Visible());
        release(b(1), vbLeftButton, 5, 5);
      }
    });
    press(f.Label12(1), vbRightButton, 5, 5);
    release(f.Label12(1), vbRightButton, 5, 5);
    EXPECT_FALSE(colourNameWindow().isLoaded());
    EXPECT_EQ(exportListState.exportNames[1], c.name);
    // The right press selects the row as well as opening the dialog, and the selection holds after
    // a Cancel too.
    EXPECT_EQ(exportListState.selectedExportRow, 1);
    EXPECT_EQ(f.Label12(1).ForeColor(), 0xFFFFFF);
  }
}

// The dialog opens with the name selected: what the user types replaces it, from an export row
// and from a palette swatch alike.
TEST_F(ListsPages, TheNameDialogOpensWithTheNameSelectedSoTypingReplacesIt) {
  writePalette("Warm.pal", kWarm, {"Sky", "", "Ash"});
  Form1& f = startOnPalette();
  load(f, "Warm.pal");
  append(f, {1});
  exportListState.exportNames[0] = "Sky";
  struct Case {
    const char* what;
    Control& target;
    // A function rather than a string, as the name has to be read after the dialog has changed it.
    std::function<std::string()> name;
  };
  const Case cases[] = {
      {"export row", f.Label12(0), [] { return exportListState.exportNames[0]; }},
      {"palette swatch", f.palettePage.Label1000(0), [] { return paletteState.paletteNames[0]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A text box does not report a position of -1, so a handler that never ran would fail the
    // checks below.
    int32_t selStart = -1, selLength = -1;
    onNextModal([&](Form& dialog) {
      auto& d = static_cast<Form7&>(dialog);
      focus(d.Text1);
      selStart = d.Text1.SelStart();
      selLength = d.Text1.SelLength();
      // Typed as keys and not set with setText, since only typing shows whether the selection is
      // replaced. Without a selection the new letters would be added to Sky.
      typeText(d, "Dusk");
      keyDown(d, vbKeyReturn);
    });
    press(c.target, vbRightButton, 5, 5);
    release(c.target, vbRightButton, 5, 5);
    EXPECT_EQ(selStart, 0);
    EXPECT_EQ(selLength, 3);
    EXPECT_EQ(c.name(), "Dusk");
  }
}

// One long session on a single palette: a pick in the chooser, the Load dialog, then an insert, a
// move, a delete, a rename and Save As. Each step works on the grid the step before left behind.
TEST_F(ListsPages, APaletteIsLoadedEditedAndSavedAs) {
  writePalette("Warm.pal", kWarm, kWarmNames);
  writePalette("Cold.pal", {0xFF0000}, {"Ice"});
  Form1& f = startOnPalette();
  EXPECT_EQ(paletteState.paletteLastIndex, -1); // neither the default nor websafe.pal is there
  // The chooser lists the folder; a pick loads the palette.
  click(f.palettePage.Image29(0), 3, 3);
  EXPECT_TRUE(f.palettePage.Picture70.Visible());
  ASSERT_TRUE(f.palettePage.Label14.exists(1));
  EXPECT_EQ(f.palettePage.Label14(0).Caption(), "Cold.pal");
  EXPECT_EQ(f.palettePage.Label14(1).Top(), 18);
  click(f.palettePage.Label14(0), 3, 3);
  clock.advance(50);
  EXPECT_FALSE(f.palettePage.Picture70.Visible());
  EXPECT_EQ(paletteState.paletteFileName, "Cold.pal");
  EXPECT_EQ(grid(f), std::vector<RGBLong>{0xFF0000});

  FileDialogScript dialogs;
  dialogs.choose((palettes() / "Warm.pal").string());
  pressAndRelease(f.palettePage.Image27);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].title, "Load Palette");
  EXPECT_EQ(dialogs.shown()[0].filter, "Palette (*.pal)|*.pal");
  EXPECT_EQ(paletteState.paletteLastIndex, 0); // read on the timer's tick, not before
  clock.advance(50);
  EXPECT_EQ(grid(f), kWarm);
  EXPECT_EQ(paletteState.paletteNames, kWarmNames);
  EXPECT_EQ(f.palettePage.Label15.Caption(), "Warm.pal");
  EXPECT_FALSE(f.palettePage.glvScroll.Visible());
  // Sixteen swatches of 16 px make a row, so three colours need one row, 16 px high, and no scroll
  // bar.
  EXPECT_EQ(f.palettePage.Picture18.Height(), 16);

  click(f.palettePage.Label1000(2), 5, 5); // a pick changes nothing
  EXPECT_EQ(colourState.currentRGB, 0xCCCCCC);
  EXPECT_EQ(f.palettePage.Label42.Caption(), "Ash");
  EXPECT_TRUE(f.palettePage.swatchMark.Visible());
  EXPECT_EQ(f.palettePage.swatchMark.Left(), f.palettePage.Label1000(2).Left());
  EXPECT_FALSE(paletteState.paletteChanged);

  f.adoptColor(0x112233);
  dragAndDrop(f.Picture1, f.palettePage.Label1000(0), 5, 5); // insert before the first
  EXPECT_EQ(grid(f), (std::vector<RGBLong>{0x112233, 0x0080FF, 0x336699, 0xCCCCCC}));
  EXPECT_EQ(f.palettePage.selectedSwatch, 0);
  EXPECT_TRUE(paletteState.paletteChanged);
  dragAndDrop(f.palettePage.Label1000(3), f.palettePage.Label1000(1), 5, 5); // move
  EXPECT_EQ(grid(f), (std::vector<RGBLong>{0x112233, 0xCCCCCC, 0x0080FF, 0x336699}));
  // The colour dropped from Picture1 keeps an empty name in the palette, unlike an entry of the
  // export list, which would be given its index. Names move with their colours, so the empty name
  // of 0x336699 is now the last.
  EXPECT_EQ(paletteState.paletteNames, (std::vector<std::string>{"", "Ash", "Sun", ""}));
  dragAndDrop(f.palettePage.Label1000(0), f.palettePage.Picture78, 5, 5); // delete
  EXPECT_EQ(grid(f), (std::vector<RGBLong>{0xCCCCCC, 0x0080FF, 0x336699}));
  // The colours behind the deleted one move up into the swatches before them, so the control that
  // goes is the last one and not the one that was dragged.
  EXPECT_FALSE(f.palettePage.Label1000.exists(3));
  answerNameDialog("Noon");
  press(f.palettePage.Label1000(1), vbRightButton, 5, 5);
  release(f.palettePage.Label1000(1), vbRightButton, 5, 5);
  EXPECT_EQ(paletteState.paletteNames, (std::vector<std::string>{"Ash", "Noon", ""}));
  // The name dialog opened in the middle of a press and release, and that must not leave a drag
  // under way.
  EXPECT_FALSE(dragActive());

  const fs::path elsewhere = root / "elsewhere" / "Mine.pal";
  // Save As does not make the folder; when it is missing, the save fails and is reported.
  fs::create_directories(elsewhere.parent_path());
  dialogs.choose(elsewhere.string());
  pressAndRelease(f.palettePage.Image28);
  EXPECT_EQ(dialogs.shown().back().title, "Save Palette As");
  EXPECT_EQ(readFile(elsewhere),
            "JASC-PAL\r\n0100\r\n3\r\n204 204 204\r\n255 128 0\r\n153 102 51\r\n");
  // Saving puts the index in place of an empty name, so the third name is written as 2, and the
  // palette in memory takes it over as well.
  EXPECT_EQ(readFile(root / "elsewhere" / "Mine.nam"),
            colourNameBlock({"Ash", "Noon", "2"}, {0xCCCCCC, 0x0080FF, 0x336699}));
  EXPECT_EQ(paletteState.paletteNames.back(), "2");
  EXPECT_EQ(paletteState.paletteFileName, elsewhere.string()); // later saves go back there
  EXPECT_EQ(f.palettePage.Label15.Caption(), "Mine.pal");
  EXPECT_FALSE(paletteState.paletteChanged);
}

TEST_F(ListsPages, ASaveThatFailsIsReportedAndKeepsThePaletteChanged) {
  writePalette("Warm.pal", kWarm, kWarmNames);
  sys::SaveSetting("huewright", "Settings", "PaletteName", "Warm.pal");
  Form1& f = startOnPalette();
  // An added swatch makes the palette a changed one, so there is a flag for the failed save to
  // leave alone.
  f.palettePage.appendSwatch(f.Picture1);
  MessageBoxScript boxes;
  FileDialogScript dialogs;
  dialogs.choose((root / "no such folder" / "Mine.pal").string());
  pressAndRelease(f.palettePage.Image28);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].prompt.find("could not be saved"), std::string::npos);
  // The new name and the cleared flag may follow only a successful write. Taken earlier, later
  // saves would go to a path that cannot be written, and the exit would no longer ask about the
  // edit.
  EXPECT_EQ(paletteState.paletteFileName, "Warm.pal");
  EXPECT_TRUE(paletteState.paletteChanged);
}

// Load with a changed palette whose save fails (its file is read-only): the
// failure is told with the system's reason, and the palette stays changed,
// the Load not going on, unless the user says to go on without saving it.
TEST_F(ListsPages, LoadAfterASaveThatFailedKeepsThePaletteChangedUnlessTheUserSaysSo) {
  struct Case {
    const char* name;
    std::vector<int16_t> answers;
    size_t questions;
    bool loadGoesOn;
  };
  // Yes tries the save again, and as the file is still read-only the same question comes back;
  // that is why Yes followed by Cancel counts two questions.
  const Case cases[] = {
      {"kept here", {vbCancel}, 1, false},
      {"tried again, then kept", {vbYes, vbCancel}, 2, false},
      {"gone on without saving", {vbNo}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writePalette("Warm.pal", kWarm, kWarmNames);
    const fs::path file = palettes() / "Warm.pal";
    fs::permissions(file, fs::perms(0444)); // read-only for everyone, root included
    sys::SaveSetting("huewright", "Settings", "PaletteName", "Warm.pal");
    sys::reloadSettings();
    Form1& f = startOnPalette();
    // Three swatches end at x 48, so a drop at 100 lands on the bare panel and appends the colour
    // as the fourth.
    dragAndDrop(f.Picture1, f.palettePage.Picture18, 100, 8);
    ASSERT_TRUE(paletteState.paletteChanged);
    MessageBoxScript boxes;
    for (int16_t a : c.answers)
      boxes.answer(a);
    FileDialogScript dialogs; // the Load dialog, when it comes, is cancelled
    // Answers the palette-changed prompt with OK, which starts the save that then fails on the
    // read-only file.
    onNextModal([](Form& dialog) {
      auto& d = static_cast<palchangedfrm&>(dialog);
      press(d.Picture1(0), vbLeftButton, 5, 5);
      release(d.Picture1(1), vbLeftButton, 5, 5);
    });
    pressAndRelease(f.palettePage.Image27);
    ASSERT_EQ(boxes.shown().size(), c.questions);
    for (const ShownMessageBox& box : boxes.shown())
      EXPECT_EQ(box.prompt, "The palette could not be saved to " + file.string() + ": " +
                                std::strerror(EACCES) +
                                ".\n\nTry again? No goes on without saving it; Cancel keeps it "
                                "here, unsaved.");
    EXPECT_EQ(dialogs.shown().size(), c.loadGoesOn ? 1u : 0u);
    // Going on without saving clears the changed flag before the Load dialog opens, so it stays
    // cleared although that dialog is then cancelled.
    EXPECT_EQ(paletteState.paletteChanged, !c.loadGoesOn);
    EXPECT_EQ(readPaletteText(readFile(file)), kWarm);
    // The next case starts the program again in the same process, so the old window, its pending
    // events and the state have to be gone first.
    unloadMainWindow();
    processEvents();
    resetProgramState();
    // Write permission has to come back, or the next case could not write its fresh Warm.pal.
    fs::permissions(file, fs::perms(0644));
  }
}

// Another program (or another copy of this one) writes the palette or its
// name file after it was loaded here: the exit's save asks before it
// replaces the file, and keeps the other one unless the user says to.
TEST_F(ListsPages, APaletteChangedOnDiskSinceItWasReadIsReplacedOnlyWhenTheUserSaysSo) {
  // The palette as loaded, plus the one colour that each case drops on the panel.
  const std::vector<RGBLong> mine = {0x0080FF, 0x336699, 0xCCCCCC, 0x445566};
  const std::vector<RGBLong> theirs = {0x010101};
  struct Case {
    const char* name;
    bool namesChanged; // else the palette file
    int16_t replace;   // the answer to the question
  };
  const Case cases[] = {
      {"the palette changed, kept", false, vbNo},
      {"the palette changed, replaced", false, vbYes},
      {"the name file changed, replaced", true, vbYes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writePalette("Warm.pal", kWarm, kWarmNames);
    sys::SaveSetting("huewright", "Settings", "PaletteName", "Warm.pal");
    sys::reloadSettings();
    Form1& f = startOnPalette();
    f.adoptColor(0x445566);
    dragAndDrop(f.Picture1, f.palettePage.Picture18, 100, 8);
    const fs::path changed = c.namesChanged ? palettes() / "Warm.nam" : palettes() / "Warm.pal";
    // In the palette cases writePalette rewrites the name file too, yet the question names only
    // the palette file.
    if (c.namesChanged)
      writeFile(changed, colourNameBlock({"Noon", "Sea", "Ash"}, kWarm));
    else
      writePalette("Warm.pal", theirs, {"Theirs"});
    // Read after the outside change, so a kept file is compared with what the other program wrote
    // and not with what was loaded here.
    const std::string pal = readFile(palettes() / "Warm.pal"),
                      nam = readFile(palettes() / "Warm.nam");
    MessageBoxScript boxes;
    boxes.answer(c.replace);
    boxes.answer(vbNo); // when kept: close without saving
    exitSavingThePalette(f);
    ASSERT_GE(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt,
              changed.string() +
                  " was changed since Huewright read or saved it here: another copy of "
                  "Huewright, or another program, wrote it.\n\nReplace it?");
    // The second button is the default, which here is No, so a quick Enter keeps the other
    // program's file.
    EXPECT_EQ(boxes.shown()[0].buttons, vbYesNo + vbExclamation + vbDefaultButton2);
    EXPECT_EQ(ends, 1);
    if (c.replace == vbYes) {
      // After Yes the save goes through without a second question, and the No queued for it is
      // left over.
      EXPECT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(readPaletteText(readFile(palettes() / "Warm.pal")), mine);
      // The names written are those held here, with the index in place of the empty ones. In the
      // third case this replaces Noon and Sea, which had been written from outside.
      EXPECT_EQ(readColourNames(readFile(palettes() / "Warm.nam"), mine),
                (std::vector<std::string>{"Sun", "1", "Ash", "3"}));
    } else {
      ASSERT_EQ(boxes.shown().size(), 2u);
      // With position 0, rfind can match only at the very start, so this checks how the prompt
      // begins and leaves its ending open.
      EXPECT_EQ(boxes.shown()[1].prompt.rfind("The palette was not saved to " +
                                                  (palettes() / "Warm.pal").string() +
                                                  ": it was changed since it was read here, and "
                                                  "was kept as it is.\n\nTry again?",
                                              0),
                0u)
          << boxes.shown()[1].prompt;
      EXPECT_EQ(readFile(palettes() / "Warm.pal"), pal);
      EXPECT_EQ(readFile(palettes() / "Warm.nam"), nam);
    }
    unloadMainWindow();
    processEvents();
    resetProgramState();
    // Put back so that the next case can again expect exactly one program end.
    ends = 0;
  }
}

// A name file whose names belong to other colours (the palette was replaced
// without it): the palette is shown without names, and the user is told.
TEST_F(ListsPages, ANameFileOfOtherColoursIsNotAppliedAndTheUserIsTold) {
  writeFile(palettes() / "Warm.pal", paletteFileText(kWarm));
  // colourNameBlock is given the other colours, so its names are tied to blue and green and not to
  // the three colours of Warm.pal. Names from writePalette carry no such tie and could not show
  // the mismatch.
  writeFile(palettes() / "Warm.nam", colourNameBlock({"Ice", "Moss"}, {0xFF0000, 0x00FF00}));
  sys::SaveSetting("huewright", "Settings", "PaletteName", "Warm.pal");
  sys::reloadSettings();
  MessageBoxScript boxes;
  Form1& f = startOnPalette();
  EXPECT_EQ(grid(f), kWarm);
  // There is still one name per colour, all empty, so the names stay as long as the palette.
  EXPECT_EQ(paletteState.paletteNames, (std::vector<std::string>{"", "", ""}));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].prompt, "The names in " + (palettes() / "Warm.nam").string() +
                                         " belong to other colours than those of " +
                                         (palettes() / "Warm.pal").string() +
                                         ", so the palette is shown without names.");
  // Leaving the names out is not an edit. If it counted as one, the exit would offer to save and
  // could replace the user's name file.
  EXPECT_FALSE(paletteState.paletteChanged);
}

// Tries each way of changing a built-in palette in turn, then Save As under the built-in names,
// then a rename and an exit, and compares the installed files with what they held at the start.
TEST_F(ListsPages, BuiltInPalettesRefuseEveryEdit) {
  installBuiltIns();
  const std::string visibone = readFile(builtIns() / "VisiBone2.pal");
  const std::string names = readFile(builtIns() / "VisiBone2.nam");
  Form1& f = startOnPalette(); // the default palette, "visibone2.pal"
  ASSERT_EQ(paletteState.paletteLastIndex, 215);
  // The 216 colours fill 13 rows and half of a 14th, so the grid is 14 times 16, or 224 px, high;
  // less the 209 in view that leaves 15 to scroll.
  EXPECT_TRUE(f.palettePage.glvScroll.Visible());
  EXPECT_EQ(f.palettePage.glvScroll.Max(), 15); // 14 rows of 16 px in 209
  const std::vector<RGBLong> before = grid(f);
  f.adoptColor(0x010203);
  // An insert, a move, a delete and a fill from the export list follow each other; the grid is
  // compared once, after all four.
  dragAndDrop(f.Picture1, f.palettePage.Label1000(5), 5, 5);
  dragAndDrop(f.palettePage.Label1000(3), f.palettePage.Label1000(7), 5, 5);
  dragAndDrop(f.palettePage.Label1000(4), f.palettePage.Picture78, 5, 5);
  append(f, {0x0A0B0C});
  press(f.palettePage.Image25(0), vbLeftButton, 3, 3);
  release(f.palettePage.Image25(1), vbLeftButton, 3, 3);
  EXPECT_EQ(grid(f), before);
  EXPECT_FALSE(paletteState.paletteChanged);

  MessageBoxScript boxes;
  FileDialogScript dialogs;
  // The refusal goes by the name alone: it holds in the user's own folder and in capitals, and the
  // message repeats the name as it was chosen.
  for (const char* name : {"WEBSAFE.PAL", "visibone2.pal"}) {
    dialogs.choose((palettes() / name).string());
    pressAndRelease(f.palettePage.Image28);
  }
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].prompt, "WEBSAFE.PAL is read only...sorry");
  EXPECT_EQ(boxes.shown()[1].prompt, "visibone2.pal is read only...sorry");

  // A renamed colour is kept for the session; the files stay as built.
  answerNameDialog("Mine now");
  press(f.palettePage.Label1000(0), vbRightButton, 5, 5);
  release(f.palettePage.Label1000(0), vbRightButton, 5, 5);
  EXPECT_EQ(paletteState.paletteNames[0], "Mine now");
  EXPECT_TRUE(paletteState.paletteChanged);
  exitThroughTheButton(f);
  // The rename set the changed flag, but for a built-in palette the exit neither asks nor writes,
  // so the count of message boxes stays at two and no copy appears in the user's folder.
  EXPECT_EQ(boxes.shown().size(), 2u);
  EXPECT_FALSE(paletteChangedWindow().isLoaded());
  EXPECT_EQ(readFile(builtIns() / "VisiBone2.pal"), visibone);
  EXPECT_EQ(readFile(builtIns() / "VisiBone2.nam"), names);
  EXPECT_FALSE(fs::exists(palettes() / "VisiBone2.pal"));
}

TEST_F(ListsPages, AFileThatIsNotAPaletteChangesNothing) {
  writePalette("Warm.pal", kWarm, kWarmNames);
  sys::SaveSetting("huewright", "Settings", "PaletteName", "Warm.pal");
  Form1& f = startOnPalette();
  // An unsaved swatch gives the refused loads something to lose: afterwards the grid, the count of
  // names and the changed flag all have to be as they are now.
  f.palettePage.appendSwatch(f.Picture1);
  const std::vector<RGBLong> before = grid(f);
  // Each text breaks one rule: a lower-case header, LF line ends, commas between the numbers, and
  // 1e999, which is too large for a double.
  const std::string bad[] = {
      "jasc-pal\r\n0100\r\n1\r\n1 2 3\r\n",
      "JASC-PAL\n0100\n1\n1 2 3\n",
      "JASC-PAL\r\n0100\r\n1\r\n1,2,3\r\n",
      "JASC-PAL\r\n0100\r\n1\r\n1 2 1e999\r\n",
  };
  MessageBoxScript boxes;
  for (const std::string& bytes : bad) {
    writeFile(palettes() / "Bad.pal", bytes);
    load(f, "Bad.pal");
  }
  ASSERT_EQ(boxes.shown().size(), 4u);
  for (const ShownMessageBox& box : boxes.shown())
    EXPECT_EQ(box.prompt, "Not a valid JASC Pal file");
  EXPECT_EQ(grid(f), before);
  EXPECT_EQ(paletteState.paletteNames.size(), before.size());
  EXPECT_TRUE(paletteState.paletteChanged);
  EXPECT_EQ(f.palettePage.Label15.Caption(), "Warm.pal");
}

// A file the loader refuses never becomes the palette's name: the palette
// still shown is what a later save writes, under its own name.
TEST_F(ListsPages, ARefusedPaletteIsNeverWritten) {
  // The two ways to ask for a palette are each paired with the three reasons for refusing it,
  // since the name could be taken over too early on either way.
  enum class Pick { Chooser, LoadCommand };
  enum class Fault { LfOnly, LowerCaseHeader, Unreadable };
  struct Case {
    Pick pick;
    Fault fault;
  };
  const Case cases[] = {{Pick::Chooser, Fault::LfOnly},
                        {Pick::Chooser, Fault::LowerCaseHeader},
                        {Pick::Chooser, Fault::Unreadable},
                        {Pick::LoadCommand, Fault::LfOnly},
                        {Pick::LoadCommand, Fault::LowerCaseHeader},
                        {Pick::LoadCommand, Fault::Unreadable}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "pick " << static_cast<int>(c.pick) << ", fault " << static_cast<int>(c.fault));
    // Each case starts from an empty folder, without the files that the save at the end of the
    // case before left there.
    fs::remove_all(palettes());
    writePalette("Warm.pal", kWarm, kWarmNames);
    // For the unreadable case the text itself is a good palette, so its permissions are the only
    // reason to refuse it.
    const std::string bad = c.fault == Fault::LfOnly ? "JASC-PAL\n0100\n1\n1 2 3\n"
                            : c.fault == Fault::LowerCaseHeader
                                ? "jasc-pal\r\n0100\r\n1\r\n1 2 3\r\n"
                                : paletteFileText({0x030201});
    writeFile(palettes() / "Bad.pal", bad);
    // An ordinary user reaches the folder but may not read the file.
    for (const fs::path& p : {root, root / "data", userData(), palettes()})
      fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    if (c.fault == Fault::Unreadable) fs::permissions(palettes() / "Bad.pal", fs::perms::none);
    sys::SaveSetting("huewright", "Settings", "PaletteName", "Warm.pal");
    sys::reloadSettings();
    Form1& f = startOnPalette();
    ASSERT_EQ(grid(f), kWarm);

    MessageBoxScript boxes;
    FileDialogScript dialogs;
    if (c.pick == Pick::Chooser) {
      click(f.palettePage.Image29(0), 3, 3);
      ASSERT_EQ(f.palettePage.Label14(0).Caption(), "Bad.pal");
      click(f.palettePage.Label14(0), 3, 3);
    } else {
      dialogs.choose((palettes() / "Bad.pal").string());
      pressAndRelease(f.palettePage.Image27);
    }
    {
      // Root can read a file whatever its mode, so without this a test run as root would load the
      // unreadable palette instead of refusing it.
      AsOrdinaryUser user; // the loader reads the file on the timer's tick
      clock.advance(50);
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    if (c.fault == Fault::Unreadable) {
      EXPECT_EQ(boxes.shown()[0].prompt, "The palette file " + (palettes() / "Bad.pal").string() +
                                             " could not be read: " + std::strerror(EACCES));
    } else {
      EXPECT_EQ(boxes.shown()[0].prompt, "Not a valid JASC Pal file");
    }
    EXPECT_EQ(paletteState.paletteFileName, "Warm.pal");
    EXPECT_EQ(f.palettePage.Label15.Caption(), "Warm.pal");
    EXPECT_EQ(grid(f), kWarm);

    f.adoptColor(0x445566);
    dragAndDrop(f.Picture1, f.palettePage.Picture18, 100, 8);
    ASSERT_TRUE(paletteState.paletteChanged);
    exitSavingThePalette(f);
    // Made readable again, as readFile would give empty text for a file that it may not open.
    fs::permissions(palettes() / "Bad.pal", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(palettes() / "Bad.pal"), bad);
    EXPECT_FALSE(fs::exists(palettes() / "Bad.nam"));
    EXPECT_EQ(readFile(palettes() / "Warm.pal"),
              paletteFileText({0x0080FF, 0x336699, 0xCCCCCC, 0x445566}));
    unloadMainWindow();
    processEvents();
    resetProgramState();
    // Drops the settings in memory before the next case stores and reads its own.
    sys::reloadSettings();
  }
}

// At start-up nothing is shown yet when the stored palette is refused: the
// built-in palette stands in under its own name, so edits are refused too.
TEST_F(ListsPages, APaletteRefusedAtStartUpIsNeverWritten) {
  installBuiltIns();
  const std::string bad = "JASC-PAL\n0100\n1\n1 2 3\n";
  writeFile(palettes() / "Bad.pal", bad);
  sys::SaveSetting("huewright", "Settings", "PaletteName", "Bad.pal");
  sys::reloadSettings();
  MessageBoxScript boxes;
  Form1& f = startOnPalette();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].prompt, "Not a valid JASC Pal file");
  EXPECT_EQ(paletteState.paletteLastIndex, 215);
  // The built-in name is taken over along with the colours. If Bad.pal stayed as the name, the
  // drop below would be accepted and a save would write over that file.
  EXPECT_EQ(paletteState.paletteFileName, "websafe.pal");
  EXPECT_EQ(f.palettePage.Label15.Caption(), "websafe.pal");
  f.adoptColor(0x445566);
  dragAndDrop(f.Picture1, f.palettePage.Picture18, 100, 8);
  exitThroughTheButton(f);
  EXPECT_EQ(readFile(palettes() / "Bad.pal"), bad);
  EXPECT_FALSE(fs::exists(palettes() / "Bad.nam"));
  // The setting now names the palette that was shown, so the next start does not meet Bad.pal
  // again.
  EXPECT_EQ(sys::GetSetting("huewright", "Settings", "PaletteName"), "websafe.pal");
}

TEST_F(ListsPages, NewAndSaveAsKeepTheNameTheyWereGiven) {
  writePalette("Warm.pal", kWarm, kWarmNames);
  sys::SaveSetting("huewright", "Settings", "PaletteName", "Warm.pal");
  {
    Form1& f = startOnPalette();
    FileDialogScript dialogs;
    dialogs.choose((palettes() / "mine").string());
    pressAndRelease(f.palettePage.Image26);
    // The missing extension is added before the name is kept, so the palette goes to mine.pal and
    // its names to mine.nam.
    EXPECT_EQ(paletteState.paletteFileName, "mine.pal");
    EXPECT_EQ(f.palettePage.Label15.Caption(), "mine.pal");
    f.adoptColor(0x010203);
    // An empty palette hides its swatch 0, so the drop falls on the panel and makes the first
    // colour.
    dragAndDrop(f.Picture1, f.palettePage.Picture18, 8, 8);
    exitSavingThePalette(f);
  }
  EXPECT_EQ(readFile(palettes() / "mine.pal"), paletteFileText({0x010203}));
  EXPECT_EQ(readFile(palettes() / "mine.nam"), colourNameBlock({"0"}, {0x010203}));
  EXPECT_FALSE(fs::exists(palettes() / "mine"));
  // Putting nam in place of the last three letters of a name without an extension would turn mine
  // into mnam; further down, other would turn into otnam.
  EXPECT_FALSE(fs::exists(palettes() / "mnam"));

  // The next start lists it and reopens it; Save As names the same way.
  unloadMainWindow();
  processEvents();
  resetProgramState();
  sys::reloadSettings();
  Form1& f = startOnPalette();
  EXPECT_EQ(f.palettePage.Label14(0).Caption(), "mine.pal");
  EXPECT_EQ(grid(f), std::vector<RGBLong>{0x010203});
  FileDialogScript dialogs;
  dialogs.choose((palettes() / "other").string());
  pressAndRelease(f.palettePage.Image28);
  EXPECT_EQ(paletteState.paletteFileName, "other.pal");
  EXPECT_EQ(readFile(palettes() / "other.pal"), paletteFileText({0x010203}));
  EXPECT_EQ(readFile(palettes() / "other.nam"), colourNameBlock({"0"}, {0x010203}));
  EXPECT_FALSE(fs::exists(palettes() / "other"));
  EXPECT_FALSE(fs::exists(palettes() / "otnam"));
}

// A palette an earlier version kept beside the program, and stored by its
// file name, is found there on the first start; saved, it becomes the user's
// own, which the chooser then lists in its place. The install keeps its file.
TEST_F(ListsPages, APaletteKeptBesideTheProgramIsFoundAndSavedAsTheUsersOwn) {
  installBuiltIns();
  writeFile(builtIns() / "Old.pal", paletteFileText(kWarm));
  writeFile(builtIns() / "Old.nam", colourNameFileText(kWarmNames));
  writePalette("Mine.pal", {0x010101}, {"One"});
  sys::SaveSetting("huewright", "Settings", "PaletteName", "Old.pal");
  const auto chooser = [](Form1& f) {
    std::vector<std::string> captions;
    for (int16_t k = 0; k < f.palettePage.paletteChooserCount; ++k)
      captions.push_back(f.palettePage.Label14(k).Caption());
    return captions;
  };
  // The palettes of both folders in one sorted list, each name once. The list is the same after
  // the save, when Old.pal lies in both folders.
  const std::vector<std::string> listed = {"Mine.pal", "Old.pal", "VisiBone2.pal", "Websafe.pal"};
  {
    Form1& f = startOnPalette();
    EXPECT_EQ(chooser(f), listed);
    EXPECT_EQ(grid(f), kWarm);
    EXPECT_EQ(paletteState.paletteNames, kWarmNames);
    EXPECT_EQ(f.palettePage.Label15.Caption(), "Old.pal");
    f.adoptColor(0x445566);
    dragAndDrop(f.Picture1, f.palettePage.Picture18, 100, 8);
    exitSavingThePalette(f);
  }
  const std::vector<RGBLong> saved = {0x0080FF, 0x336699, 0xCCCCCC, 0x445566};
  EXPECT_EQ(readFile(palettes() / "Old.pal"), paletteFileText(saved));
  EXPECT_EQ(readFile(palettes() / "Old.nam"), colourNameBlock({"Sun", "1", "Ash", "3"}, saved));
  EXPECT_EQ(readFile(builtIns() / "Old.pal"), paletteFileText(kWarm));
  EXPECT_EQ(sys::GetSetting("huewright", "Settings", "PaletteName"), "Old.pal");

  unloadMainWindow();
  processEvents();
  resetProgramState();
  sys::reloadSettings();
  Form1& f = startOnPalette();
  EXPECT_EQ(chooser(f), listed);
  EXPECT_EQ(grid(f), saved);
  // The built-in palettes are the install's, whatever the user's folder holds.
  writeFile(palettes() / "websafe.pal", paletteFileText({0x0000FF}));
  load(f, "websafe.pal");
  EXPECT_EQ(paletteState.paletteFileName, "websafe.pal");
  // The 216 colours show that the installed file was read, since the websafe.pal in the user's
  // folder holds just one.
  EXPECT_EQ(paletteState.paletteLastIndex, 215);
}

// Each palette dialog opens in the user's palette folder first, then where
// the last one chose a file; a cancelled dialog moves it nowhere.
TEST_F(ListsPages, PaletteDialogsOpenInTheUsersFolderThenWhereTheLastOneWas) {
  installBuiltIns();
  Form1& f = startOnPalette();
  FileDialogScript dialogs;
  // Chosen in lower case although the file is Websafe.pal; the name kept after the load has the
  // capitals of the file.
  dialogs.choose((builtIns() / "websafe.pal").string());
  pressAndRelease(f.palettePage.Image27);
  clock.advance(50);
  EXPECT_EQ(paletteState.paletteFileName, "Websafe.pal"); // named as the built-in one, so read-only
  EXPECT_EQ(paletteState.paletteLastIndex, 215);
  dialogs.cancel();
  pressAndRelease(f.palettePage.Image28);
  dialogs.cancel();
  pressAndRelease(f.palettePage.Image26);
  ASSERT_EQ(dialogs.shown().size(), 3u);
  EXPECT_EQ(dialogs.shown()[0].initDir, palettes().string());
  // The test never makes this folder itself, so the program has to make it before a dialog can
  // open there.
  EXPECT_TRUE(fs::is_directory(palettes()));
  EXPECT_EQ(dialogs.shown()[1].initDir, builtIns().string());
  EXPECT_EQ(dialogs.shown()[2].initDir, builtIns().string());
  EXPECT_EQ(paletteState.paletteFileName, "Websafe.pal");
}

// A palette is remembered by its full path when it lies outside the palette
// folder: Load opens it there, saves go back to it, the next start reopens it.
TEST_F(ListsPages, APaletteOutsideThePaletteFolderStaysLoaded) {
  installBuiltIns();
  writePalette("Warm.pal", kWarm, kWarmNames);
  sys::SaveSetting("huewright", "Settings", "PaletteName", "Warm.pal");
  const fs::path home = root / "home" / "Mine.pal";
  fs::create_directories(home.parent_path());
  {
    Form1& f = startOnPalette();
    FileDialogScript dialogs;
    dialogs.choose(home.string());
    pressAndRelease(f.palettePage.Image28);
    ASSERT_EQ(readFile(home), paletteFileText(kWarm));
    // Another palette is loaded in between, so the colours checked below must have been read from
    // the file again and not left over from the Save As.
    load(f, "Websafe.pal");
    ASSERT_EQ(paletteState.paletteLastIndex, 215);
    dialogs.choose(home.string());
    pressAndRelease(f.palettePage.Image27);
    clock.advance(50);
    EXPECT_EQ(grid(f), kWarm);
    // The middle name is now 1, because the Save As wrote the index in place of the empty name and
    // this load reads it back.
    EXPECT_EQ(paletteState.paletteNames, (std::vector<std::string>{"Sun", "1", "Ash"}));
    EXPECT_EQ(paletteState.paletteFileName, home.string());
    EXPECT_EQ(f.palettePage.Label15.Caption(), "Mine.pal");
    f.adoptColor(0x445566);
    dragAndDrop(f.Picture1, f.palettePage.Picture18, 100, 8);
    exitSavingThePalette(f);
  }
  const std::vector<RGBLong> saved = {0x0080FF, 0x336699, 0xCCCCCC, 0x445566};
  EXPECT_EQ(readFile(home), paletteFileText(saved));
  EXPECT_EQ(readFile(root / "home" / "Mine.nam"), colourNameBlock({"Sun", "1", "Ash", "3"}, saved));
  EXPECT_FALSE(fs::exists(palettes() / "Mine.pal"));
  // After the Save As the edit belongs to the new file alone, so Warm.pal still holds its three
  // colours.
  EXPECT_EQ(readFile(palettes() / "Warm.pal"), paletteFileText(kWarm));

  unloadMainWindow();
  processEvents();
  resetProgramState();
  sys::reloadSettings();
  Form1& f = startOnPalette();
  EXPECT_EQ(paletteState.paletteFileName, home.string());
  EXPECT_EQ(f.palettePage.Label15.Caption(), "Mine.pal");
  EXPECT_EQ(grid(f), saved);
}

// The largest palette there is: 32768 colours, the last index 32767.
TEST_F(ListsPages, APaletteOfTheLargestSizeIsEditedAndSaved) {
  std::vector<RGBLong> colours(kMaxPaletteColours);
  // Each colour equals its own index, so after the moves below a swatch's colour tells where it
  // came from.
  for (size_t i = 0; i < colours.size(); ++i)
    colours[i] = static_cast<RGBLong>(i);
  writePalette("Full.pal", colours, {});
  sys::SaveSetting("huewright", "Settings", "PaletteName", "Full.pal");
  MessageBoxScript boxes;
  Form1& f = startOnPalette();
  EXPECT_TRUE(boxes.shown().empty());
  ASSERT_EQ(paletteState.paletteLastIndex, 32767);
  EXPECT_EQ(f.palettePage.Label1000(32767).BackColor(), 32767);
  // 32768 colours at 16 to a row make 2048 rows, and at 16 px each they are 32768 px high.
  EXPECT_EQ(f.palettePage.Picture18.Height(), 32768);

  f.palettePage.moveSwatch(32767,
                           0); // the last colour moves first (its swatch is far below the view)
  EXPECT_EQ(f.palettePage.Label1000(0).BackColor(), 32767);
  // Moving the last colour to the front pushes all the others back by one, so from here index k
  // holds colour k - 1.
  EXPECT_EQ(f.palettePage.Label1000(32767).BackColor(), 32766);
  f.adoptColor(0xABCDEF);
  dragAndDrop(f.Picture1, f.palettePage.Label1000(3), 5, 5); // a full palette takes no more
  EXPECT_EQ(paletteState.paletteLastIndex, 32767);
  // The drop was refused: index 3 still holds 2, as the move left it, and no colour fell off the
  // end to make room.
  EXPECT_EQ(f.palettePage.Label1000(3).BackColor(), 2);
  dragAndDrop(f.palettePage.Label1000(1), f.palettePage.Picture78, 5, 5);
  EXPECT_EQ(paletteState.paletteLastIndex, 32766);
  // Swatch 1 held colour 0. With it deleted, colour 1 moves up from index 2, and from here to the
  // end index and colour agree again.
  EXPECT_EQ(f.palettePage.Label1000(1).BackColor(), 1);
  f.adoptColor(0xABCDEF); // the press on swatch 1 made its colour current
  dragAndDrop(f.Picture1, f.palettePage.Label1000(2), 5, 5); // room again
  ASSERT_EQ(paletteState.paletteLastIndex, 32767);
  EXPECT_EQ(f.palettePage.Label1000(2).BackColor(), 0xABCDEF);
  // The insert at 2 pushed colour 32766 back from index 32766 to the last place, so the palette is
  // full again with nothing lost.
  EXPECT_EQ(f.palettePage.Label1000(32767).BackColor(), 32766);

  FileDialogScript dialogs;
  dialogs.choose((palettes() / "Copy.pal").string());
  pressAndRelease(f.palettePage.Image28);
  const std::vector<std::string> lines = splitFileLines(readFile(palettes() / "Copy.pal"));
  // A palette file has three lines before the colours: the header, the version and the count.
  ASSERT_EQ(lines.size(), 3u + 32768u);
  EXPECT_EQ(lines[2], "32768");
  EXPECT_EQ(lines[3], "255 127 0");     // 32767
  EXPECT_EQ(lines.back(), "254 127 0"); // 32766
  const std::vector<std::string> names = splitFileLines(readFile(palettes() / "Copy.nam"));
  ASSERT_EQ(names.size(), 32768u + 1u); // and the check line
  // The expected check line is worked out from the copy as read back from disk, so it shows that
  // the name file belongs to that very palette.
  EXPECT_EQ(names.back(), paletteCheckLine(*readPaletteText(readFile(palettes() / "Copy.pal"))));
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ListsPages, AMissingPaletteFallsBackToWebsafe) {
  installBuiltIns();
  writePalette("Warm.pal", kWarm, kWarmNames);
  sys::SaveSetting("huewright", "Settings", "PaletteName", "Gone.pal");
  Form1& f = startOnPalette();
  EXPECT_EQ(paletteState.paletteLastIndex, 215);
  EXPECT_EQ(f.palettePage.Label15.Caption(), "websafe.pal");
  // A missing palette keeps its stored name while Websafe's colours and label are shown. That
  // differs from a file refused at start-up, whose name is replaced.
  EXPECT_EQ(paletteState.paletteFileName, "Gone.pal");
  EXPECT_EQ(f.palettePage.Label1000(215).BackColor(), 0xFFFFFF);
  EXPECT_EQ(paletteState.paletteNames[1], "#000033");
  // Two requests before the tick load only the second.
  f.palettePage.LoadPalette("Websafe.pal");
  f.palettePage.LoadPalette("Warm.pal");
  clock.advance(50);
  EXPECT_EQ(grid(f), kWarm);
  // The 216-colour palette had a swatch here; loading a shorter palette has to unload the swatches
  // past its last index.
  EXPECT_FALSE(f.palettePage.Label1000.exists(3));
}

// Makes the same edit before each of the three ways to leave the prompt, and judges the result by
// the bytes in the files after the exit.
TEST_F(ListsPages, TheExitPromptSavesAChangedPaletteUnlessCancelled) {
  enum Answer { Ok, Cancel, Closed };
  for (Answer answer : {Ok, Cancel, Closed}) {
    SCOPED_TRACE(answer);
    writePalette("Warm.pal", kWarm, kWarmNames);
    sys::SaveSetting("huewright", "Settings", "PaletteName", "Warm.pal");
    const std::string before = readFile(palettes() / "Warm.pal");
    Form1& f = startOnPalette();
    f.adoptColor(0x445566);
    dragAndDrop(f.Picture1, f.palettePage.Picture18, 100, 8);
    ASSERT_EQ(paletteState.paletteLastIndex, 3);
    // If no prompt came, the handler and the checks inside it would be skipped unnoticed; this
    // flag makes that a failure.
    bool shown = false;
    onNextModal([&](Form& dialog) {
      shown = true;
      auto& d = static_cast<palchangedfrm&>(dialog);
      // Both answers are cleared when the prompt opens, so one left from an earlier prompt cannot
      // count for this one.
      EXPECT_FALSE(paletteState.paletteSaveYes);
      EXPECT_FALSE(paletteState.paletteSaveNo);
      if (answer == Closed) {
        // Closing the prompt without pressing a button counts as a yes: the palette is saved, and
        // only Cancel leaves the file as it was.
        d.Unload();
        return;
      }
      ControlArray<PictureBox>& b = answer == Ok ? d.Picture1 : d.Picture2;
      press(b(0), vbLeftButton, 5, 5);
      release(b(1), vbLeftButton, 5, 5);
    });
    exitThroughTheButton(f);
    EXPECT_TRUE(shown);
    const std::string after = readFile(palettes() / "Warm.pal");
    if (answer == Cancel) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(after, "JASC-PAL\r\n0100\r\n4\r\n255 128 0\r\n153 102 51\r\n204 204 204\r\n"
                       "102 85 68\r\n");
      EXPECT_EQ(
          readFile(palettes() / "Warm.nam"),
          colourNameBlock({"Sun", "1", "Ash", "3"}, {0x0080FF, 0x336699, 0xCCCCCC, 0x445566}));
    }
    unloadMainWindow();
    processEvents();
    resetProgramState();
    sys::reloadSettings();
  }
}

// Sends the whole palette to the export list, the list back to the palette, then the list to a new
// palette, and last single rows by dragging, following the names each way.
TEST_F(ListsPages, ColoursTravelBetweenThePaletteAndTheExportList) {
  writePalette("Warm.pal", kWarm, kWarmNames);
  sys::SaveSetting("huewright", "Settings", "PaletteName", "Warm.pal");
  Form1& f = startOnPalette();
  append(f, {1, 2});
  exportListState.exportNames[0] = "First";
  press(f.Image17(6), vbLeftButton, 3, 3);
  release(f.Image18(6), vbLeftButton, 3, 3);
  press(f.palettePage.Image24(0), vbLeftButton, 3, 3);
  release(f.palettePage.Image24(1), vbLeftButton, 3, 3);
  EXPECT_EQ(entries(), (std::vector<RGBLong>{1, 2, 0x0080FF, 0x336699, 0xCCCCCC}));
  // In a whole export the unnamed colour is called 1, its index in the palette, although it is
  // entry 3 of the list. Dropped by hand, it would be named by its place in the list instead.
  EXPECT_EQ(entryNames(), (std::vector<std::string>{"First", "1", "Sun", "1", "Ash"}));
  // Format 6 was chosen before the export, so the new rows are captioned in it as well.
  EXPECT_EQ(f.Label12(4).Caption(), "#CCCCCC");
  EXPECT_EQ(f.Label200(4).BackColor(), 0xCCCCCC);

  click(f.palettePage.Label1000(1), 5, 5);
  press(f.palettePage.Image25(0), vbLeftButton, 3, 3);
  EXPECT_TRUE(f.palettePage.Image25(1).Visible());
  release(f.palettePage.Image25(1), vbLeftButton, 3, 3);
  EXPECT_EQ(paletteState.paletteLastIndex, 7);
  // On the way back the entries bring their names as they stand, so the number 1 arrives as
  // ordinary text, while the palette's own unnamed colour stays unnamed.
  EXPECT_EQ(paletteState.paletteNames,
            (std::vector<std::string>{"Sun", "", "Ash", "First", "1", "Sun", "1", "Ash"}));
  EXPECT_EQ(f.palettePage.Label1000(7).BackColor(), 0xCCCCCC);
  // Index 7 is the eighth swatch of the first row, and 7 times 16 is 112.
  EXPECT_EQ(f.palettePage.Label1000(7).Left(), 112);
  EXPECT_TRUE(paletteState.paletteChanged);
  EXPECT_EQ(f.palettePage.selectedSwatch, 1);

  // A new, empty palette is filled from the list, swatch 0 first.
  FileDialogScript dialogs;
  onNextModal([](Form& dialog) { dialog.Unload(); }); // the prompt for Warm.pal
  dialogs.choose((palettes() / "Empty.pal").string());
  pressAndRelease(f.palettePage.Image26);
  EXPECT_EQ(dialogs.shown().back().title, "Enter Name of New Palette");
  EXPECT_EQ(paletteState.paletteLastIndex, -1);
  // Swatch 0 stays loaded in an empty palette and is only hidden, so it is paletteLastIndex, at
  // -1, that tells that there are no colours.
  EXPECT_FALSE(f.palettePage.Label1000(0).Visible());
  // New only names the palette; no file is made until there is a save.
  EXPECT_FALSE(fs::exists(palettes() / "Empty.pal"));
  press(f.palettePage.Image25(0), vbLeftButton, 3, 3);
  release(f.palettePage.Image25(1), vbLeftButton, 3, 3);
  EXPECT_EQ(paletteState.paletteLastIndex, 4);
  EXPECT_TRUE(f.palettePage.Label1000(0).Visible());
  EXPECT_EQ(paletteState.paletteNames[0], "First");
  // An export row's swatch dragged onto the grid brings its entry's name.
  dragAndDrop(f.Label200(2), f.palettePage.Label1000(1), 5, 5);
  // The drop point is the middle of cell 8, past the six swatches there are by now. The colour is
  // still appended at index 6, leaving no gap.
  dragAndDrop(f.Label200(4), f.palettePage.Picture18, 16 * 8 + 8, 8);
  EXPECT_FALSE(exportListState.exportDragActive);
  EXPECT_EQ(paletteState.paletteNames,
            (std::vector<std::string>{"First", "Sun", "1", "Sun", "1", "Ash", "Ash"}));
  EXPECT_EQ(f.palettePage.Label1000(1).BackColor(), 0x0080FF);
  EXPECT_EQ(f.palettePage.Label1000(6).BackColor(), 0xCCCCCC);
  EXPECT_EQ(exportListState.exportCount, 5); // the list keeps its entries
}

// Checks positions and scroll ranges at the sizes where a row or a scroll bar first appears, then
// the rule for marking a recorded cell.
TEST_F(ListsPages, TheChooserAndTheGridFollowTheirLayoutRules) {
  for (const char* name : {"A.pal", "B.pal", "C.pal", "D.pal"})
    writePalette(name, {1}, {""});
  Form1& f = startOnPalette();
  // Row k stands at 18 times k, except for the first, which stands at 2 and not at 0.
  const float tops[4] = {2, 18, 36, 54};
  for (int16_t k = 0; k < 4; ++k)
    EXPECT_EQ(f.palettePage.Label14(k).Top(), tops[k]);
  EXPECT_EQ(f.palettePage.Picture71.Height(), 72);
  // Four rows of 18 px are 72 high; less a page of 56 that leaves 16 to scroll.
  EXPECT_EQ(f.palettePage.gl4.Max(), 16);
  EXPECT_EQ(f.palettePage.gl4.LargeChange(), 56);

  struct Case {
    int colours;
    float height;
    bool bar;
    int32_t max;
  };
  // The sizes lie around the limits: 17 colours start a second row, 208 fill 13 rows and still fit
  // into 209 px, and one more starts a 14th row, 224 high, leaving 15 to scroll. For 256 it is 256
  // less 209, or 47.
  const Case cases[] = {{1, 16, false, 0},
                        {17, 32, false, 0},
                        {208, 208, false, 0},
                        {209, 224, true, 15},
                        {256, 256, true, 47}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colours);
    writePalette("Grid.pal", std::vector<RGBLong>(static_cast<size_t>(c.colours), 0x102030), {});
    load(f, "Grid.pal");
    EXPECT_EQ(paletteState.paletteLastIndex, c.colours - 1);
    EXPECT_EQ(f.palettePage.Picture18.Height(), c.height);
    EXPECT_EQ(f.palettePage.glvScroll.Visible(), c.bar);
    if (c.bar) {
      EXPECT_EQ(f.palettePage.glvScroll.Max(), c.max);
    }
    // The name file was written without names, so the load has to supply an empty one for each
    // colour.
    EXPECT_EQ(paletteState.paletteNames, std::vector<std::string>(static_cast<size_t>(c.colours)));
  }
  EXPECT_EQ(f.palettePage.Label1000(16).Left(), 0);
  EXPECT_EQ(f.palettePage.Label1000(16).Top(), 16);
  // Swatches are 17 px wide but stand 16 apart, so each overlaps the next by one pixel.
  EXPECT_EQ(f.palettePage.Label1000(16).Width(), 17);

  // A press on the panel past the last swatch only records the cell; after
  // a load the recorded swatch is marked when it is neither the first nor
  // the last.
  struct Mark {
    int colours;
    int16_t cell;
    bool marked;
  };
  // The cell pressed is 5 each time. Three colours have no swatch 5, among six it is the last, and
  // only among eight is it an inner one, which gets the mark.
  const Mark marks[] = {{3, 5, false}, {8, 5, true}, {6, 5, false}};
  for (const Mark& m : marks) {
    SCOPED_TRACE(m.colours);
    // With just two colours, cell 5 lies past the last swatch, so the press reaches the panel
    // itself.
    writePalette("Few.pal", {1, 2}, {});
    load(f, "Few.pal");
    // The chooser is opened so that the press on the panel can also be seen to close it.
    click(f.palettePage.Image29(0), 3, 3);
    press(f.palettePage.Picture18, vbLeftButton, 16 * m.cell + 8, 8);
    release(f.palettePage.Picture18, vbLeftButton, 16 * m.cell + 8, 8);
    EXPECT_FALSE(f.palettePage.Picture70.Visible());
    EXPECT_EQ(f.palettePage.clickedSwatch, std::optional<int16_t>(m.cell));
    EXPECT_FALSE(f.palettePage.swatchMark.Visible());
    writePalette("Few.pal", std::vector<RGBLong>(static_cast<size_t>(m.colours), 7), {});
    load(f, "Few.pal");
    EXPECT_EQ(f.palettePage.swatchMark.Visible(), m.marked);
    EXPECT_EQ(f.palettePage.markedSwatch, m.marked ? m.cell : -1);
  }
}

TEST_F(ListsPages, ThePagesShowTheirColours) {
  installBuiltIns();
  sys::SaveSetting("huewright", "Settings", "PaletteName", "Websafe.pal");
  Form1& f = startOnPalette();
  append(f, {0x0080FF, 0x336699, 0xCCCCCC});
  // Four names for three entries: the last is a spare slot, as exportCount says where the list
  // ends.
  exportListState.exportNames = {"Sun", "Slate", "Ash", ""};
  click(f.palettePage.Label1000(40), 5, 5);
  click(f.palettePage.Image29(0), 3, 3);
  processEvents();
  const Snapshot shot = grab(f);
  savePicture(shot, "palette-page.png");
  // Swatch 17 (row 1, column 1) and the first export row's swatch, in the window.
  const int gridLeft =
      static_cast<int>(f.palettePage.Picture16.Left() + f.palettePage.Picture17.Left());
  const int gridTop =
      static_cast<int>(f.palettePage.Picture16.Top() + f.palettePage.Picture17.Top());
  // Swatch 17 covers 16 to 32 px both across and down, so an offset of 24 is its middle, clear of
  // the edges it shares with its neighbours.
  EXPECT_EQ(shot.pixel(gridLeft + 24, gridTop + 24),
            rgbPixel(f.palettePage.Label1000(17).BackColor()));
  // Rows are 17 px high, so 5 px down lies within the first row.
  EXPECT_EQ(shot.pixel(static_cast<int>(f.Picture62.Left()) + 200,
                       static_cast<int>(f.Picture62.Top()) + 5),
            rgbPixel(0x0080FF));
  // The two dialogs, as they open.
  onNextModal([](Form& dialog) {
    const Snapshot s = grab(dialog);
    savePicture(s, "colour-name.png");
    EXPECT_EQ(s.width, 179);
    dialog.Unload();
  });
  press(f.Label12(0), vbRightButton, 5, 5);
  release(f.Label12(0), vbRightButton, 5, 5);
  onNextModal([](Form& dialog) {
    const Snapshot s = grab(dialog);
    savePicture(s, "palette-changed.png");
    EXPECT_EQ(s.height, 125);
    dialog.Unload();
  });
  // The loaded palette is a built-in one, which would not be saved, so a name without a file is
  // put in its place. Closing the prompt counts as a yes, and the file found afterwards proves the
  // save.
  paletteState.paletteFileName = "Mine.pal";
  paletteState.paletteChanged = true;
  f.palettePage.confirmSavePalette();
  EXPECT_TRUE(fs::exists(palettes() / "Mine.pal"));
}

} // namespace
} // namespace huewright::testing
