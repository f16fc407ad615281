// Session files end to end: the program's options dialog writes and reads
// them through TessaryXml, registered by the regsvr tool into a temporary
// registry store and created by class identifier, as `make run` sets it up.

#include <gtest/gtest.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator counts what it holds for the program (its header
// does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator counts what it holds for the program (its own
// header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cerrno>
#include <cstring>

#include "huewright/colour/color_text.h"
#include "huewright/colour/mixer_page.h"
#include "huewright/colour/picker_page.h"
#include "huewright/decorator/decorator_page.h"
#include "huewright/lists/palette_file.h"
#include "huewright/lists/palette_page.h"
#include "huewright/shell/sessions.h"
#include "huewright/web/web_page.h"
#include "platform/system/files.h"
#include "tests/component_fixture.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;

class Sessions : public ComponentTest {
protected:
  // Every value a session keeps, one per line, as the window shows it.
  static std::string describeState(Form1& f) {
    std::ostringstream out;
    out << "wells " << mixerState.paintWellsShown << f.Picture27.Visible()
        << f.Picture33(0).Visible();
    for (int16_t k = 0; k <= 9; ++k)
      out << " " << f.Picture33(k).BackColor();
    out << "\nharmony " << mixerState.harmonyBackgroundOn << f.Picture25.Visible() << " "
        << mixerState.harmonyBackgroundColor << " " << f.Picture25.BackColor() << "\nframes";
    for (int16_t k = 0; k <= 2; ++k) {
      out << " " << f.webPage.Picture47(k).BackColor();
      for (auto* labels : {&f.webPage.Label1, &f.webPage.Label5, &f.webPage.Label6,
                           &f.webPage.label7, &f.webPage.Label8, &f.webPage.Label9})
        out << " " << (*labels)(k).ForeColor();
    }
    out << "\nheader " << exportListState.exportHeaderText << "\ndepth " << shellState.undoDepth
        << "\nexports " << exportListState.exportFormat << " " << exportListState.exportCount
        << " bar " << f.gl2.Visible() << " height " << f.Picture67.Height();
    for (int16_t k = 0; k < exportListState.exportCount; ++k)
      out << " [" << exportListState.exportNames[static_cast<size_t>(k)] << "="
          << exportListState.exportColors[static_cast<size_t>(k)] << " " << f.Label12(k).Caption()
          << "]";
    out << "\npalette " << paletteState.paletteFileName << " " << paletteState.paletteLastIndex;
    for (int16_t k = 0; k <= paletteState.paletteLastIndex; ++k)
      out << " [" << paletteState.paletteNames[static_cast<size_t>(k)] << "="
          << f.palettePage.Label1000(k).BackColor() << "]";
    out << "\nroom " << decoratorState.decoratorRoom;
    for (int32_t c : decoratorState.facetColors)
      out << " " << c;
    out << "\nlayout " << webState.frameLayout;
    for (int16_t k = 0; k <= 2; ++k) // the preview as the layout shows it
      out << " [" << f.webPage.Picture47(k).Visible() << " " << f.webPage.Picture47(k).Left() << ","
          << f.webPage.Picture47(k).Top() << " " << f.webPage.Picture47(k).Width() << "x"
          << f.webPage.Picture47(k).Height() << "]";
    out << "\nsliders " << mixerState.sliderColorModel << " " << mixerState.staticSliders << " "
        << f.Picture24(0).Visible() << f.Picture24(1).Visible() << "\npage "
        << mixerState.activeMixMode;
    for (PictureBox* page :
         {&f.pickerPage.Picture8, &f.mixerPage.Picture7, &f.palettePage.Picture16,
          &f.webPage.Picture37, &f.decoratorPage.Picture86})
      out << page->Visible();
    out << "\ncolour " << colourState.currentRGB << " " << f.Picture1.BackColor() << " "
        << f.Label3(4).Caption() << "\n";
    return out.str();
  }

  // A state that differs from the first start in every value a session keeps.
  void makeDistinctState(Form1& f) {
    f.showPaintWells(true);
    for (int16_t k = 0; k <= 9; ++k)
      f.Picture33(k).setBackColor(0x010101 * (k + 1));
    f.showHarmonyBackground(true);
    mixerState.harmonyBackgroundColor = 0x334455;
    f.Picture25.setBackColor(mixerState.harmonyBackgroundColor);
    for (int16_t k = 0; k <= 2; ++k)
      f.webPage.Picture47(k).setBackColor(0x100000 + k);
    f.webPage.Label9(2).setForeColor(0x00ABCD);
    exportListState.exportHeaderText = "Colours of the hall";
    shellState.undoDepth = 30;
    exportListState.exportFormat = 6;
    exportListState.exportCount = 3;
    exportListState.exportColors = {0x0000FF, 0x00FF00, 0xFF0000, 0};
    exportListState.exportNames = {"Red Wall", "a/b", "", ""};
    for (int16_t k = 0; k < exportListState.exportCount; ++k) {
      f.layoutExportRow(k);
      f.formatExports(k);
    }
    f.updateExportScroll();
    paletteState.paletteLastIndex = 1;
    paletteState.paletteNames = {"Light Blue", "x"};
    f.palettePage.Label1000.Load(1);
    f.palettePage.Label1000(0).setBackColor(0xE0C080);
    f.palettePage.Label1000(1).setBackColor(0x123456);
    decoratorState.decoratorRoom = 4;
    decoratorState.facetColors.fill(-1);
    decoratorState.facetColors[0] = 0x777777;
    decoratorState.facetColors[11] = 0x0000AA;
    webState.frameLayout = 2;
    f.webPage.clickLayoutButton(2);
    mixerState.staticSliders = 0;
    f.clickModelButton(3);
    f.clickTab(0);
    f.adoptColor(0xFF0000); // a colour the picker page keeps
  }
};

TEST_F(Sessions, ASessionOfTheFirstStartHoldsItsElementsInOrder) {
  start();
  std::string error;
  const std::string path = sessionPath("first.dat");
  ASSERT_TRUE(saveSession(path, error)) << error;
  const std::string text = fileText(path);
  const char* order[] = {"<Settings>",
                         "<paintwellsonoff>False",
                         "<slidermode>1",
                         "<sliderstatic>0",
                         "<mixmode>1",
                         "<myRGBcol>11907201",
                         "<exportype>0",
                         "<colexportsnum>0",
                         "<palettename>visibone2.pal",
                         "<slidermode>1",
                         "<framemode>3",
                         "<harmonyBackOn>False",
                         "<harmonyBackCol>0",
                         "<exportHeader>Huewright Generated Color List",
                         "<undolevels>25",
                         "<Html>",
                         "<picture47(0)>5314851",
                         "<label1(0)>16777215",
                         "<label9(2)>16777215",
                         "</Html>",
                         "<PaintWells>",
                         "<picture33(0)>5000268",
                         "<picture33(9)>5000268",
                         "<Palette>",
                         "<Exportlist>",
                         "<Decorate>",
                         "<dec_whichroom>3",
                         "<dec_colors0>-1",
                         "<dec_colors5>-1",
                         "</Decorate>",
                         "</Settings>"};
  size_t at = 0;
  for (const char* tag : order) {
    const size_t found = text.find(tag, at);
    ASSERT_NE(found, std::string::npos) << tag << " after " << at << " in\n" << text;
    at = found + 1;
  }
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  EXPECT_EQ(text.find("<dec_colors6>"), std::string::npos);
}

TEST_F(Sessions, AFirstStartSessionBringsTheFirstStartBack) {
  Form1& f = start();
  const std::string firstStart = describeState(f);
  std::string error;
  const std::string path = sessionPath("first.dat");
  ASSERT_TRUE(saveSession(path, error)) << error;
  makeDistinctState(f);
  ASSERT_NE(describeState(f), firstStart);
  ASSERT_TRUE(loadSession(path, nullptr, error)) << error;
  EXPECT_EQ(describeState(f), firstStart);
}

TEST_F(Sessions, LoadingRestoresEveryValueIntoAChangedState) {
  Form1& f = start();
  makeDistinctState(f);
  std::string error;
  const std::string path = sessionPath("hall.dat");
  ASSERT_TRUE(saveSession(path, error)) << error;
  const RGBLong colour = colourState.currentRGB;

  // Back to a plain state, then the session.
  f.clickTab(1);
  f.clickModelButton(1);
  f.showPaintWells(false);
  for (int16_t k = 0; k <= 9; ++k)
    f.Picture33(k).setBackColor(0x4C4C4C);
  f.showHarmonyBackground(false);
  exportListState.exportHeaderText = "other";
  shellState.undoDepth = 12;
  exportListState.exportCount = 0;
  exportListState.exportColors = {0};
  exportListState.exportNames = {""};
  decoratorState.decoratorRoom = 2;
  webState.frameLayout = 0;
  f.webPage.clickLayoutButton(0);
  f.adoptColor(0x00FF00);
  f.webPage.Label9(2).setForeColor(0xFFFFFF);

  ASSERT_TRUE(loadSession(path, nullptr, error)) << error;
  EXPECT_TRUE(mixerState.paintWellsShown);
  EXPECT_TRUE(f.Picture33(0).Visible());
  for (int16_t k = 0; k <= 9; ++k)
    EXPECT_EQ(f.Picture33(k).BackColor(), 0x010101 * (k + 1));
  EXPECT_TRUE(mixerState.harmonyBackgroundOn);
  EXPECT_TRUE(f.Picture25.Visible());
  EXPECT_EQ(mixerState.harmonyBackgroundColor, 0x334455);
  for (int16_t k = 0; k <= 2; ++k)
    EXPECT_EQ(f.webPage.Picture47(k).BackColor(), 0x100000 + k);
  EXPECT_EQ(f.webPage.Label9(2).ForeColor(), 0x00ABCD);
  EXPECT_EQ(exportListState.exportHeaderText, "Colours of the hall");
  EXPECT_EQ(shellState.undoDepth, 30);
  EXPECT_EQ(exportListState.exportFormat, 6);
  ASSERT_EQ(exportListState.exportCount, 3);
  EXPECT_EQ(exportListState.exportColors[2], 0xFF0000);
  EXPECT_EQ(exportListState.exportNames[0], "Red Wall");
  EXPECT_EQ(exportListState.exportNames[1],
            "a/b"); // the slash survives its trip as an element name
  EXPECT_EQ(exportListState.exportNames[2], "nothing"); // an empty name comes back as "nothing"
  EXPECT_TRUE(f.Label12(2).Visible());
  EXPECT_EQ(f.Label200(1).BackColor(), 0x00FF00);
  ASSERT_EQ(paletteState.paletteLastIndex, 1);
  EXPECT_EQ(paletteState.paletteNames[0], "Light Blue");
  EXPECT_EQ(f.palettePage.Label1000(1).BackColor(), 0x123456);
  EXPECT_EQ(decoratorState.decoratorRoom, 4);
  EXPECT_EQ(decoratorState.facetColors[0], 0x777777);
  EXPECT_EQ(decoratorState.facetColors[11], 0x0000AA);
  EXPECT_EQ(webState.frameLayout, 2);
  EXPECT_TRUE(f.webPage.Picture47(2).Visible()); // laid out for the left frame
  EXPECT_FALSE(f.webPage.Picture47(1).Visible());
  EXPECT_EQ(f.webPage.Picture47(0).Left(), 84);
  EXPECT_EQ(f.webPage.Label8(2).Left(), 5);
  EXPECT_EQ(mixerState.sliderColorModel, 3);
  EXPECT_TRUE(f.Picture24(1).Visible());
  EXPECT_EQ(mixerState.staticSliders, 0);
  EXPECT_EQ(mixerState.activeMixMode, 0);
  EXPECT_TRUE(f.pickerPage.Picture8.Visible());
  EXPECT_EQ(colourState.currentRGB, colour);
  EXPECT_EQ(f.Label3(4).Caption(), std::to_string(colour));
}

TEST_F(Sessions, TheDialogAsksBeforeOverwriting) {
  Form1& f = start();
  const std::string path = sessionPath("kept.dat");
  std::ofstream(path) << "old";
  MessageBoxScript boxes;
  FileDialogScript files;
  files.choose(path);
  boxes.answer(vbCancel);
  pressInOptions(f, &Form3::Picture2);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].prompt, "Overwrite Existing file?");
  EXPECT_EQ(boxes.shown()[0].buttons, vbOKCancel);
  EXPECT_EQ(files.shown().at(0).filter, "Dat (*.dat)|*.dat");
  EXPECT_TRUE(files.shown().at(0).save);
  EXPECT_EQ(fileText(path), "old");

  // A cancelled dialog asks nothing and loads nothing.
  f.adoptColor(0x0000FF);
  pressInOptions(f, &Form3::Picture1);
  EXPECT_EQ(files.shown().size(), 2u);
  EXPECT_FALSE(files.shown()[1].save);
  EXPECT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(colourState.currentRGB, 0x0000FF);
  // Both dialogs open in the user's Sessions folder, never the program's.
  for (const ShownFileDialog& shown : files.shown())
    EXPECT_EQ(shown.initDir, userSessions().string());

  // A session chosen elsewhere: the next session dialog opens there.
  const std::filesystem::path elsewhere = root / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  files.choose((elsewhere / "away.dat").string());
  pressInOptions(f, &Form3::Picture2);
  ASSERT_TRUE(std::filesystem::exists(elsewhere / "away.dat"));
  pressInOptions(f, &Form3::Picture1);
  ASSERT_EQ(files.shown().size(), 4u);
  EXPECT_EQ(files.shown()[2].initDir, userSessions().string());
  EXPECT_EQ(files.shown()[3].initDir, elsewhere.string());
}

// Loaded through the dialog, which applies the header and depth as it closes:
// what a session leaves out stays as it was, a session without a room (no
// Decorate element, or a room of -1) has none afterwards, and a room that is
// none of the eight is kept as no room, never used to count facets.
TEST_F(Sessions, WhatASessionLeavesOutStaysAsItWas) {
  Form1& f = start();
  struct Case {
    const char* name;
    const char* body;
    int16_t room;
    int32_t facet0;
  };
  const Case cases[] = {
      {"bare.dat", "<myRGBcol>255</myRGBcol>", -1, 0x777777},
      {"room12.dat",
       "<Decorate><dec_whichroom>12</dec_whichroom><dec_colors0>5</dec_colors0></Decorate>", 12,
       -1},
      {"noroom.dat", "<Decorate><dec_whichroom>-1</dec_whichroom></Decorate>", -1, 0x777777},
  };
  MessageBoxScript boxes;
  FileDialogScript files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exportListState.exportHeaderText = "kept header";
    shellState.undoDepth = 30;
    resizeUndoArrays(30);
    decoratorState.decoratorRoom = 4;
    decoratorState.facetColors.fill(0x777777);
    const std::string path = sessionPath(c.name);
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<Settings>" << c.body << "</Settings>\n";
    files.choose(path);
    pressInOptions(f, &Form3::Picture1);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(exportListState.exportHeaderText, "kept header");
    EXPECT_EQ(shellState.undoDepth, 30);
    EXPECT_EQ(mixerState.colourUndo.depth(), 30);
    EXPECT_EQ(decoratorState.decoratorRoom, c.room);
    EXPECT_EQ(decoratorState.facetColors[0], c.facet0);
    EXPECT_EQ(paletteState.paletteFileName, "visibone2.pal");

    std::string error;
    const std::string again = sessionPath("again.dat");
    ASSERT_TRUE(saveSession(again, error)) << error;
    const std::string text = fileText(again);
    EXPECT_NE(text.find("<dec_whichroom>" + std::to_string(c.room)), std::string::npos);
    EXPECT_EQ(text.find("<dec_colors0>") != std::string::npos, c.room == 4);
  }
  EXPECT_EQ(colourState.currentRGB, 255);
}

TEST_F(Sessions, ASessionWithoutAnExportListRewritesTheRowsInItsFormat) {
  Form1& f = start();
  exportListState.exportFormat = 0;
  f.Picture1.setBackColor(0x0000FF);
  f.appendExportEntry(f.Picture1);
  ASSERT_EQ(f.Label12(0).Caption(), "255, 0, 0");
  const std::string path = sessionPath("html.dat");
  std::ofstream(path) << "<?xml version=\"1.0\"?>\n<Settings><exportype>6</exportype></Settings>\n";
  MessageBoxScript boxes;
  FileDialogScript files;
  files.choose(path);
  pressInOptions(f, &Form3::Picture1);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(exportListState.exportFormat, 6);
  EXPECT_EQ(exportListState.exportCount, 1);
  EXPECT_EQ(f.Label12(0).Caption(), "#FF0000");
}

TEST_F(Sessions, AFileThatIsNoSessionIsReportedAndChangesNothing) {
  Form1& f = start();
  struct Case {
    const char* name;
    const char* text; // nullptr: no such file
  };
  const Case cases[] = {
      {"missing.dat", nullptr},
      {"text.dat", "old"},
      {"other.dat", "<?xml version=\"1.0\"?>\n<Scheme>\n<myRGBcol>255\n</myRGBcol>\n</Scheme>\n"},
      {"empty.dat", ""},
  };
  MessageBoxScript boxes;
  FileDialogScript files;
  f.adoptColor(0x0000FF);
  exportListState.exportHeaderText = "kept";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = sessionPath(c.name);
    if (c.text) std::ofstream(path) << c.text;
    const size_t before = boxes.shown().size();
    files.choose(path);
    pressInOptions(f, &Form3::Picture1);
    ASSERT_EQ(boxes.shown().size(), before + 1);
    EXPECT_NE(boxes.shown().back().prompt.find("could not be read"), std::string::npos);
    EXPECT_EQ(colourState.currentRGB, 0x0000FF);
    EXPECT_EQ(exportListState.exportHeaderText, "kept");
    EXPECT_TRUE(f.mixerPage.Picture7.Visible());
  }
}

TEST_F(Sessions, AFailedSaveKeepsTheOldFileAndSaysSo) {
  Form1& f = start();
  const std::string path = sessionPath("s.dat");
  std::ofstream(path) << "old";
  // A file marked read-only for everyone is refused whoever runs the test.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  std::string error;
  EXPECT_FALSE(saveSession(path, error));
  EXPECT_EQ(error, std::strerror(EACCES));
  EXPECT_EQ(fileText(path), "old");

  MessageBoxScript boxes;
  FileDialogScript files;
  files.choose(path);
  boxes.answer(vbOK);
  pressInOptions(f, &Form3::Picture2);
  ASSERT_EQ(boxes.shown().size(), 2u); // the overwrite question, then the failure
  EXPECT_NE(boxes.shown()[1].prompt.find("could not be saved"), std::string::npos);
  EXPECT_EQ(fileText(path), "old");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
  ASSERT_TRUE(saveSession(path, error)) << error;
  EXPECT_NE(fileText(path).find("<Settings>"), std::string::npos);
}

// A save that fails is told, and the user may try again: Retry writes once
// more (and asks again when that fails too), Cancel leaves it.
TEST_F(Sessions, AFailedSaveCanBeTriedAgain) {
  Form1& f = start();
  const std::string path = sessionPath("s.dat");
  std::ofstream(path) << "old";
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  MessageBoxScript boxes;
  FileDialogScript files;
  files.choose(path);
  boxes.answer(vbOK);
  boxes.answer(vbRetry);
  boxes.answer(vbCancel);
  pressInOptions(f, &Form3::Picture2);
  ASSERT_EQ(boxes.shown().size(), 3u); // the overwrite question, then the failure twice
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(boxes.shown()[i].prompt.rfind("The session could not be saved: ", 0), 0u);
    EXPECT_EQ(boxes.shown()[i].buttons, vbRetryCancel + vbExclamation + vbDefaultButton2);
  }
  EXPECT_EQ(fileText(path), "old");
}

// A session this copy read or saved, changed since by another program (or
// another copy of this one): saving over it asks, after the overwrite
// question, and keeps the other file unless the user says to replace it.
TEST_F(Sessions, ASessionChangedSinceThisCopyReadItIsOverwrittenOnlyWhenTheUserKnows) {
  Form1& f = start();
  const std::string path = sessionPath("evening.dat");
  MessageBoxScript boxes;
  FileDialogScript files;
  files.choose(path);
  pressInOptions(f, &Form3::Picture2); // a new file: no question
  ASSERT_TRUE(boxes.shown().empty());
  for (bool loadedFirst : {false, true}) {
    SCOPED_TRACE(loadedFirst ? "loaded, then changed" : "saved, then changed");
    if (loadedFirst) {
      files.choose(path);
      pressInOptions(f, &Form3::Picture1);
    }
    const std::string theirs =
        "<?xml version=\"1.0\"?>\n<Settings><mixmode>4</mixmode></Settings>\n";
    std::ofstream(path) << theirs;
    for (int16_t replace : {vbNo, vbYes}) {
      const size_t before = boxes.shown().size();
      files.choose(path);
      boxes.answer(vbOK); // Overwrite Existing file?
      boxes.answer(replace);
      pressInOptions(f, &Form3::Picture2);
      ASSERT_EQ(boxes.shown().size(), before + 2);
      EXPECT_EQ(boxes.shown()[before].prompt, "Overwrite Existing file?");
      EXPECT_EQ(boxes.shown()[before + 1].prompt,
                path + " was changed since Huewright read or saved it here: another copy of "
                       "Huewright, or another program, wrote it.\n\nReplace it?");
      if (replace == vbNo) {
        EXPECT_EQ(fileText(path), theirs);
      } else {
        EXPECT_NE(fileText(path).find("<paintwellsonoff>"), std::string::npos);
      }
    }
    // Saved here again: the next save asks only whether to overwrite.
    const size_t before = boxes.shown().size();
    files.choose(path);
    boxes.answer(vbOK);
    pressInOptions(f, &Form3::Picture2);
    EXPECT_EQ(boxes.shown().size(), before + 1);
  }
}

// A session saved under a name without ".dat" gets it, so that the load
// dialog, which lists "*.dat", lists it; a name with it in any case keeps it.
TEST_F(Sessions, ASessionSavedUnderABareNameGetsDatAndIsListedForLoading) {
  Form1& f = start();
  FileDialogScript files;
  for (const char* name : {"Evening", "Morning.DAT", "Noon.dat.bak"}) {
    files.choose(sessionPath(name));
    pressInOptions(f, &Form3::Picture2);
  }
  EXPECT_EQ(sys::listFiles(userSessions().string(), "*.dat"),
            (std::vector<std::string>{"Evening.dat", "Morning.DAT", "Noon.dat.bak.dat"}));
  EXPECT_FALSE(std::filesystem::exists(userSessions() / "Evening"));
}

// Counts the elements a saved file holds under one tag.
size_t countOf(const std::string& text, const std::string& tag) {
  size_t n = 0;
  for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1))
    ++n;
  return n;
}

TEST_F(Sessions, APaletteOfTheLargestSizeIsSavedAndLoaded) {
  TestClock clock;
  std::vector<RGBLong> colours(kMaxPaletteColours);
  for (size_t i = 0; i < colours.size(); ++i)
    colours[i] = static_cast<RGBLong>(i);
  std::filesystem::create_directories(root / "program" / "Palettes");
  std::ofstream(root / "program" / "Palettes" / "Full.pal", std::ios::binary)
      << paletteFileText(colours);
  sys::SaveSetting("huewright", "Settings", "PaletteName", "Full.pal");
  Form1& f = start();
  clock.advance(50);
  ASSERT_EQ(paletteState.paletteLastIndex, 32767);
  std::string error;
  const std::string path = sessionPath("full.dat");
  ASSERT_TRUE(saveSession(path, error)) << error;
  const std::string text = fileText(path);
  EXPECT_EQ(countOf(text, "<nothing>"), kMaxPaletteColours); // the unnamed colours
  EXPECT_NE(text.find("<nothing>32767</nothing>"), std::string::npos);

  f.clickTab(2);
  dragAndDrop(f.palettePage.Label1000(0), f.palettePage.Picture78, 5, 5);
  ASSERT_EQ(paletteState.paletteLastIndex, 32766);
  MessageBoxScript boxes;
  ASSERT_TRUE(loadSession(path, nullptr, error)) << error;
  EXPECT_TRUE(boxes.shown().empty());
  ASSERT_EQ(paletteState.paletteLastIndex, 32767);
  EXPECT_EQ(f.palettePage.Label1000(0).BackColor(), 0);
  EXPECT_EQ(f.palettePage.Label1000(32767).BackColor(), 32767);
  EXPECT_EQ(paletteState.paletteNames.size(), kMaxPaletteColours);
}

// A session may hold more entries than the export list keeps (written by an
// older program, or by hand): the list keeps the first 1927 and says so.
TEST_F(Sessions, ExportEntriesBeyondTheLimitAreCounted) {
  Form1& f = start();
  std::string xml = "<?xml version=\"1.0\"?>\n<Settings>\n<Exportlist>\n";
  for (int i = 0; i < 1930; ++i)
    xml += "<c" + std::to_string(i) + ">" + std::to_string(i) + "</c" + std::to_string(i) + ">\n";
  xml += "</Exportlist>\n</Settings>\n";
  const std::string path = sessionPath("many.dat");
  std::ofstream(path) << xml;
  MessageBoxScript boxes;
  std::string error;
  ASSERT_TRUE(loadSession(path, nullptr, error)) << error;
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].prompt,
            "The session holds 1930 colours; the export list keeps the first 1927.");
  EXPECT_EQ(exportListState.exportCount, kMaxExportEntries);
  EXPECT_EQ(exportListState.exportNames[1926], "c1926");
  EXPECT_EQ(f.Label200(1926).BackColor(), 1926);
  EXPECT_FALSE(f.Label200.exists(1927));
}

// What the process holds: its resident pages. Under the address sanitizer
// those are mostly the sanitizer's own (its shadow, its quarantine of freed
// blocks), so there the bytes its allocator holds for the program count.
size_t heldMemory() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// Loading a session builds the decorator's room afresh from large pictures;
// what the room before it held is given back, so a hundred loads of two
// sessions in turn hold no more than the first.
TEST_F(Sessions, LoadingASessionGivesItsMemoryBack) {
  start();
  std::string error;
  const std::string paths[2] = {sessionPath("hall.dat"), sessionPath("house.dat")};
  const int16_t rooms[2] = {4, 7};
  for (int k = 0; k < 2; ++k) {
    decoratorState.decoratorRoom = rooms[k];
    for (size_t i = 0; i < decoratorState.facetColors.size(); ++i)
      decoratorState.facetColors[i] = static_cast<int32_t>(0x102030 * (i + 1)) & 0xFFFFFF;
    ASSERT_TRUE(saveSession(paths[k], error)) << error;
  }
  ASSERT_TRUE(loadSession(paths[0], nullptr, error)) << error;
  processEvents();
  const size_t first = heldMemory();
  for (int i = 1; i < 100; ++i) {
    ASSERT_TRUE(loadSession(paths[i % 2], nullptr, error)) << error;
    processEvents();
  }
  const size_t after = heldMemory();
  EXPECT_LT(after, first + (size_t{1} << 20))
      << "held after the first load: " << first << " bytes, after 100: " << after;
}

TEST_F(Sessions, WithoutTheComponentTheButtonsSaySoAndChangeNothing) {
  Form1& f = start();
  FILE* out = popen((std::string(REGSVR_PATH) + " -u " + TESSARYXML_PATH + " 2>&1").c_str(), "r");
  char buffer[256];
  while (fgets(buffer, sizeof buffer, out)) {
  }
  ASSERT_EQ(pclose(out), 0);
  MessageBoxScript boxes;
  FileDialogScript files;
  pressInOptions(f, &Form3::Picture2);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].prompt.find("could not be created"), std::string::npos);
  EXPECT_TRUE(files.shown().empty());
}

} // namespace
} // namespace huewright::testing
