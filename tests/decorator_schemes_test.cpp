// Decorator scheme files end to end: the decorator page's save and load
// buttons write and read ".dcr" files through TessaryXml, created by class
// identifier; a session file's Decorate element is read the same way.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "huewright/core/settings_model.h"
#include "huewright/decorator/decorator_page.h"
#include "huewright/decorator/decorator_schemes.h"
#include "huewright/shell/sessions.h"
#include "platform/system/files.h"
#include "tests/component_fixture.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;

// Drives saving and loading of decorator schemes through the page's own image controls, then
// checks the written text, the dialogs shown, the page and the shared decoratorState. A test
// starts the form in a known room and queues file names and message box answers before the press,
// because the handler has run all its dialogs by the time the press returns. Two tests skip the
// buttons and call the session and scheme functions directly, to show that a whole session file
// and a scheme file can be read either way. State set up before a load is chosen to differ from
// what the file holds, so a value found afterwards shows where it came from.
class Schemes : public ComponentTest {
protected:
  // The load button's handler, as a press on it runs it (the open chooser
  // covers the button itself).
  static void loadThroughTheButton(Form1& f) {
    f.decoratorPage.Image55_MouseDown(0, vbLeftButton, 0, 5, 5);
  }
  static void writeText(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the caller goes on to load it or change its permissions.
    std::ofstream(path) << text;
  }
  // Puts the given elements under the same root a save writes. They go in unescaped and unchecked,
  // so a test can repeat an element, name an unknown one or put them in an unusual order.
  static std::string scheme(const std::string& decorate) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>" + decorate + "</Settings>\n";
  }
  static void expectInOrder(const std::string& text, std::initializer_list<const char*> tags) {
    size_t at = 0;
    for (const char* tag : tags) {
      const size_t found = text.find(tag, at);
      ASSERT_NE(found, std::string::npos) << tag << " after " << at << " in\n" << text;
      at = found + 1;
    }
  }
};

// The room alone decides how many colours are written: room 5 gives dec_colors0 to dec_colors2,
// room 4 gives dec_colors0 to dec_colors11. The "<" after a value in the expected tags pins the
// whole number, so 1 cannot pass for 11.
TEST_F(Schemes, SavingWritesTheRoomAndOneColourPerFacet) {
  struct Case {
    int16_t room;
    std::vector<int32_t> colours;
    std::vector<std::string> expected;
    const char* absent;
  };
  const Case cases[] = {
      {5,
       {0, 16777215, -1},
       {"<Settings>", "<Decorate>", "<dec_whichroom>5</dec_whichroom>", "<dec_colors0>0<",
        "<dec_colors1>16777215<", "<dec_colors2>-1<", "</Decorate>", "</Settings>"},
       "<dec_colors3>"},
      {4,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {"<dec_whichroom>4<", "<dec_colors0>1<", "<dec_colors10>11<", "<dec_colors11>12<",
        "</Decorate>"},
       "<dec_colors12>"},
  };
  Form1& f = startInRoom(1);
  MessageBoxScript boxes;
  FileDialogScript files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    // Set without rebuilding the page, which still shows room 1, so the saved room and its number
    // of colours must come from the state.
    decoratorState.decoratorRoom = c.room;
    // A filler for the slots the case does not set. For room 5 slots 3 to 15 keep 77, and a save
    // that wrote the whole array would give a dec_colors3.
    decoratorState.facetColors.fill(77);
    std::copy(c.colours.begin(), c.colours.end(), decoratorState.facetColors.begin());
    const std::string path = sessionPath(c.room == 5 ? "cottage.dcr" : "hall.dcr");
    files.choose(path);
    pressAndRelease(f.decoratorPage.Image56);
    EXPECT_TRUE(f.decoratorPage.Image56(0).Visible());
    EXPECT_FALSE(f.decoratorPage.Image56(1).Visible());
    const ShownFileDialog& shown = files.shown().back();
    EXPECT_TRUE(shown.save);
    EXPECT_EQ(shown.title, "Save Interior or Exterior");
    EXPECT_EQ(shown.filter, "Dcr (*.dcr)|*.dcr");
    EXPECT_EQ(shown.initDir, userSessions().string());
    const std::string text = fileText(path);
    size_t at = 0;
    for (const std::string& tag : c.expected) {
      const size_t found = text.find(tag, at);
      ASSERT_NE(found, std::string::npos) << tag << " in\n" << text;
      // The next search starts past this match, so the tags must come in the listed order and not
      // merely be present.
      at = found + 1;
    }
    EXPECT_EQ(text.find(c.absent), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, where an XML
    // declaration has to stand.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
  }
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Schemes, OverwritingAsksFirstAndCancelKeepsTheFile) {
  Form1& f = startInRoom(2);
  const std::string path = sessionPath("kept.dcr");
  // Not a scheme at all: the question depends on the file being there, not on what it holds.
  writeText(path, "old");
  MessageBoxScript boxes;
  FileDialogScript files;
  files.choose(path);
  boxes.answer(vbCancel);
  pressAndRelease(f.decoratorPage.Image56);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].prompt, "Overwrite Existing file?");
  EXPECT_EQ(boxes.shown()[0].buttons, vbOKCancel);
  EXPECT_EQ(fileText(path), "old");
  files.choose(path);
  boxes.answer(vbOK);
  pressAndRelease(f.decoratorPage.Image56);
  EXPECT_NE(fileText(path).find("<dec_whichroom>2<"), std::string::npos);
  // A new name is written without a question; a cancelled dialog writes nothing.
  files.choose(sessionPath("new.dcr"));
  pressAndRelease(f.decoratorPage.Image56);
  // One question for each of the two saves over the existing file. The file was never read or
  // saved here, so the further question about a change by another program is not asked.
  EXPECT_EQ(boxes.shown().size(), 2u);
  files.cancel();
  pressAndRelease(f.decoratorPage.Image56);
  EXPECT_EQ(boxes.shown().size(), 2u);
}

// A scheme saved under a name without ".dcr" gets it; saved again over it
// after another program changed it, it is replaced only when the user says so.
TEST_F(Schemes, ASchemeGetsDcrAndAChangedOneIsNotOverwrittenUnknowingly) {
  Form1& f = startInRoom(2);
  MessageBoxScript boxes;
  FileDialogScript files;
  files.choose(sessionPath("Attic"));
  pressAndRelease(f.decoratorPage.Image56);
  const std::string path = sessionPath("Attic.dcr");
  ASSERT_NE(fileText(path).find("<dec_whichroom>2<"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(sessionPath("Attic")));
  EXPECT_TRUE(boxes.shown().empty());
  // Room 5 instead of the saved room 2, so the room element tells whose version is on disk.
  writeText(path, scheme("<Decorate><dec_whichroom>5</dec_whichroom></Decorate>"));
  const std::string theirs = fileText(path);
  // No has to come first: it leaves the other program's file in place, so the second pass meets
  // the same two questions again, four in all.
  for (int16_t replace : {vbNo, vbYes}) {
    files.choose(sessionPath("Attic"));
    // Answers are used in order: this one is for the overwrite question, the next for the question
    // about the change.
    boxes.answer(vbOK);
    boxes.answer(replace);
    pressAndRelease(f.decoratorPage.Image56);
    EXPECT_EQ(boxes.shown().back().prompt,
              path + " was changed since Huewright read or saved it here: another copy of "
                     "Huewright, or another program, wrote it.\n\nReplace it?");
    EXPECT_EQ(fileText(path).find("<dec_whichroom>2<") != std::string::npos, replace == vbYes);
    if (replace == vbNo) {
      EXPECT_EQ(fileText(path), theirs);
    }
  }
  EXPECT_EQ(boxes.shown().size(), 4u);
}

TEST_F(Schemes, AFailedSaveKeepsTheOldFileAndSaysSo) {
  Form1& f = startInRoom(3);
  const std::string path = sessionPath("busy.dcr");
  writeText(path, "old");
  // A file marked read-only for everyone is refused whoever runs the test.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  MessageBoxScript boxes;
  FileDialogScript files;
  files.choose(path);
  boxes.answer(vbOK);
  boxes.answer(vbRetry); // tried again, failing again, then left
  boxes.answer(vbCancel);
  pressAndRelease(f.decoratorPage.Image56);
  ASSERT_EQ(boxes.shown().size(), 3u);
  // Box 0 is the overwrite question; 1 and 2 are the first failure and the one after Retry.
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(boxes.shown()[i].prompt.rfind("The scheme could not be saved: ", 0), 0u);
    EXPECT_NE(boxes.shown()[i].prompt.find("Any earlier file is kept."), std::string::npos);
    EXPECT_NE(boxes.shown()[i].prompt.find(std::strerror(EACCES)), std::string::npos)
        << boxes.shown()[i].prompt;
    // The second button of a Retry/Cancel box is Cancel, so Enter alone does not try again.
    EXPECT_EQ(boxes.shown()[i].buttons, vbRetryCancel + vbExclamation + vbDefaultButton2);
  }
  EXPECT_EQ(fileText(path), "old");
}

TEST_F(Schemes, LoadingBuildsTheRoomWithTheColoursItNames) {
  Form1& f = startInRoom(1);
  const std::string path = sessionPath("hall.dcr");
  // The room stands after most of the colours, so they cannot be applied as they are read. Room 4
  // has facets 0 to 11, which leaves dec_colors12 without one, and 16777216 is one more than the
  // largest colour, 0xFFFFFF.
  writeText(path, scheme("<Decorate><dec_colors12>5</dec_colors12><dec_colors0>255</dec_colors0>"
                         "<other>1</other><dec_colors5>16777216</dec_colors5>"
                         "<dec_whichroom>4</dec_whichroom><dec_colors0>65280</dec_colors0>"
                         "</Decorate>"));
  f.decoratorPage.Picture3000_DragDrop(0, f.Picture33(0), 0, 0); // something to undo
  press(f.decoratorPage.Image53(0), vbLeftButton, 5, 5);
  release(f.decoratorPage.Image53(1), vbLeftButton, 5, 5);
  // Has to be showing before the load, or finding it hidden afterwards would prove nothing.
  ASSERT_TRUE(f.decoratorPage.Picture91.Visible());
  MessageBoxScript boxes;
  FileDialogScript files;
  files.choose(path);
  loadThroughTheButton(f);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_FALSE(files.shown().back().save);
  EXPECT_EQ(files.shown().back().title, "Load Interior or Exterior");
  EXPECT_EQ(decoratorState.decoratorRoom, 4);
  EXPECT_FALSE(f.decoratorPage.Picture91.Visible());
  EXPECT_TRUE(f.decoratorPage.Picture3000(11).Visible());
  EXPECT_EQ(decoratorState.facetColors[0], 255); // the first element of a name counts
  EXPECT_EQ(f.decoratorPage.Picture3000(0).BackColor(), 255);
  // A facet the file does not name gets -1 in the state and is drawn white.
  EXPECT_EQ(decoratorState.facetColors[3], -1);
  EXPECT_EQ(f.decoratorPage.Picture3000(3).BackColor(), 0xFFFFFF);
  EXPECT_EQ(decoratorState.facetColors[5], 16777216); // kept as read, the facet left as drawn
  EXPECT_EQ(f.decoratorPage.Picture3000(5).BackColor(), 0xFFFFFF);
  // The file gives 5 here, but the slot lies past the room's last facet and the value is dropped.
  EXPECT_EQ(decoratorState.facetColors[12], -1);
  // Undo entries point at facets coloured before the load, so none may outlive it.
  for (int16_t i = 0; i <= decoratorState.facetUndo.depth(); ++i)
    EXPECT_EQ(decoratorState.facetUndo[static_cast<size_t>(i)].control, nullptr);
  EXPECT_TRUE(f.decoratorPage.Image55(0).Visible());

  std::string error;
  const std::string again = sessionPath("again.dcr");
  // Saving again must write the value that could not be drawn just as it was read, so a load and a
  // save do not alter it.
  ASSERT_TRUE(saveScheme(again, error)) << error;
  EXPECT_NE(fileText(again).find("<dec_colors5>16777216<"), std::string::npos);
}

TEST_F(Schemes, ASessionFileGivesItsRoomAndNothingElse) {
  Form1& f = startInRoom(1);
  decoratorState.decoratorRoom = 6;
  decoratorState.facetColors.fill(-1);
  decoratorState.facetColors[7] = 0x00FFFF;
  std::string error;
  const std::string path = sessionPath("whole.dat");
  ASSERT_TRUE(saveSession(path, error)) << error;
  // Clears what was just saved, so that room 6 and the colour of facet 7 can come back only from
  // the file.
  decoratorState.decoratorRoom = 1;
  decoratorState.facetColors.fill(-1);
  // Adopted after the session was saved, so a load that took more than the Decorate element could
  // put an earlier colour back.
  f.adoptColor(0x123456);
  ASSERT_TRUE(loadScheme(path, error)) << error;
  EXPECT_EQ(decoratorState.decoratorRoom, 6);
  EXPECT_EQ(f.decoratorPage.Picture3000(7).BackColor(), 0x00FFFF);
  EXPECT_EQ(colourState.currentRGB, 0x123456);
}

TEST_F(Schemes, AFileThatNamesNoRoomIsReportedAndChangesNothing) {
  Form1& f = startInRoom(2);
  // The drop and the press give the load something to spoil: a coloured facet, an undo entry and
  // an open Picture91, the last two of which a successful load clears.
  f.decoratorPage.Picture3000_DragDrop(1, f.Picture33(0), 0, 0);
  press(f.decoratorPage.Image53(0), vbLeftButton, 5, 5);
  release(f.decoratorPage.Image53(1), vbLeftButton, 5, 5);
  struct Case {
    const char* name;
    const char* text; // nullptr: no such file
    const char* reason;
  };
  // 65539 is 65536 + 3: cut to 16 bits it would become room 3, so the number must be checked
  // before it is narrowed.
  const Case cases[] = {
      {"missing.dcr", nullptr, "there is no such file"},
      {"text.dcr", "just words", "it is not an XML file"},
      {"empty.dcr", "", "it is not an XML file"},
      {"plain.dcr", "<Settings><mixmode>1</mixmode></Settings>", "it holds no decorator scheme"},
      {"noroom.dcr", "<Settings><Decorate><dec_colors0>1</dec_colors0></Decorate></Settings>",
       "it names none of the eight rooms"},
      {"minus.dcr", "<Settings><Decorate><dec_whichroom>-1</dec_whichroom></Decorate></Settings>",
       "it names none of the eight rooms"},
      {"twelve.dcr", "<Settings><Decorate><dec_whichroom>12</dec_whichroom></Decorate></Settings>",
       "it names none of the eight rooms"},
      {"word.dcr", "<Settings><Decorate><dec_whichroom>hall</dec_whichroom></Decorate></Settings>",
       "it names none of the eight rooms"},
      {"huge.dcr", "<Settings><Decorate><dec_whichroom>65539</dec_whichroom></Decorate></Settings>",
       "it names none of the eight rooms"},
  };
  const std::array<int32_t, 16> colours = decoratorState.facetColors;
  const int32_t shown = f.decoratorPage.Picture3000(1).BackColor();
  MessageBoxScript boxes;
  FileDialogScript files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = sessionPath(c.name);
    if (c.text) writeText(path, c.text);
    files.choose(path);
    const size_t before = boxes.shown().size();
    loadThroughTheButton(f);
    // The boxes add up over the cases, so the count is compared with the one before the load:
    // exactly one report for each file.
    ASSERT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(boxes.shown().back().prompt,
              "The scheme " + path + " could not be read: " + c.reason + ". Nothing was changed.");
    EXPECT_EQ(decoratorState.decoratorRoom, 2);
    EXPECT_EQ(decoratorState.facetColors, colours);
    EXPECT_EQ(f.decoratorPage.Picture3000(1).BackColor(), shown);
    EXPECT_TRUE(f.decoratorPage.Picture91.Visible());
    EXPECT_NE(decoratorState.facetUndo[0].control, nullptr);
  }
}

TEST_F(Schemes, LoadingASessionShowsItsDecoratorScene) {
  Form1& f = startInRoom(1);
  const std::string path = sessionPath("sunroom.dat");
  writeText(path, scheme("<Decorate><dec_whichroom>2</dec_whichroom><dec_colors4>255</dec_colors4>"
                         "</Decorate>"));
  std::string error;
  ASSERT_TRUE(loadSession(path, nullptr, error)) << error;
  EXPECT_EQ(decoratorState.decoratorRoom, 2);
  // Room 2 ends at facet 4, so facet 5 must stay hidden. Together with the facet's name this shows
  // that loading a session builds the room and does not only fill in the state.
  EXPECT_TRUE(f.decoratorPage.Picture3000(4).Visible());
  EXPECT_FALSE(f.decoratorPage.Picture3000(5).Visible());
  EXPECT_EQ(f.decoratorPage.Picture3000(4).BackColor(), 255);
  EXPECT_EQ(f.decoratorPage.facetNames[4], "Wall");
}

} // namespace
} // namespace huewright::testing
