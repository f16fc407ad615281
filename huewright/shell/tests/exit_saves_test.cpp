// The exit when what it saves cannot be written: the settings folder or the
// palette folder on a full disk (a small file system the test mounts, seen by
// this test alone). Each failure is told with the system's reason, and the
// program ends without saving only when the user says so.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "huewright/lists/palette_file.h"
#include "huewright/shell/tests/program_fixture.h"
#include "platform/atomic_file/tests/ordinary_user.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;
namespace fs = std::filesystem;

const std::string kFull = std::strerror(ENOSPC);

class ExitSaves : public ProgramTest {
protected:
  TestClock clock;
  std::vector<fs::path> mounts;

  void TearDown() override {
    for (const fs::path& m : mounts)
      umount2(m.c_str(), MNT_DETACH);
    ProgramTest::TearDown();
  }
  // A small file system of this test's own at folder, empty.
  void mountSmall(const fs::path& folder) {
    fs::create_directories(folder);
    std::string why;
    ASSERT_TRUE(atomicfile::testing::mountSmallFileSystem(folder.string(), "256k", why)) << why;
    mounts.push_back(folder);
  }
  static std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// The settings folder is full at exit. Each answer to the question: Cancel
// goes back to the program, Yes tries again (and asks again when that fails
// too), No closes without the settings. Back in the program, the next exit
// with room on the disk saves them.
TEST_F(ExitSaves, SettingsThatCannotBeSavedAreToldAndTheUserChoosesWhatNext) {
  struct Case {
    const char* name;
    std::vector<int16_t> answers;
    size_t questions;
    bool ends;
  };
  const Case cases[] = {
      {"back to the program", {vbCancel}, 1, false},
      {"tried again, then back", {vbYes, vbCancel}, 2, false},
      {"closed without them", {vbNo}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mountSmall(root / "config");
    sys::reloadSettings();
    ASSERT_TRUE(sys::SaveSetting("huewright", "Settings", "Mixmode", "2"));
    const std::string path = sys::settingsFilePath("huewright");
    const std::string before = settingsText();
    Form1& f = start();
    f.clickTab(0); // a change to save
    ASSERT_TRUE(atomicfile::testing::fillFileSystem((root / "config").string()));
    {
      MessageBoxScript boxes;
      for (int16_t a : c.answers)
        boxes.answer(a);
      exitThroughTheButton(f);
      ASSERT_EQ(boxes.shown().size(), c.questions);
      for (const ShownMessageBox& box : boxes.shown()) {
        EXPECT_EQ(box.prompt, "The settings could not be written to " + path + ": " + kFull +
                                  ".\n\nTry again? No closes Huewright without saving them; "
                                  "Cancel goes back to Huewright.");
        EXPECT_EQ(box.buttons, vbYesNoCancel + vbExclamation + vbDefaultButton3);
      }
    }
    ASSERT_EQ(ends, c.ends ? 1 : 0);
    EXPECT_EQ(settingsText(), before);
    if (!c.ends) {
      EXPECT_TRUE(f.Visible());
      fs::remove(root / "config" / "filler");
      MessageBoxScript boxes;
      exitThroughTheButton(f);
      EXPECT_TRUE(boxes.shown().empty());
      EXPECT_EQ(ends, 1);
      sys::reloadSettings();
      EXPECT_EQ(sys::GetSetting("huewright", "Settings", "Mixmode"), "0");
    }
    unloadMainWindow();
    processEvents();
    umount2((root / "config").c_str(), MNT_DETACH);
    mounts.clear();
    ends = 0;
    resetProgramState();
  }
}

// The palette's folder is full at exit: the user is told, goes back to the
// program, saves the palette elsewhere with Save As, and then closes.
TEST_F(ExitSaves, APaletteThatCannotBeSavedIsToldAndCanBeSavedElsewhere) {
  mountSmall(userPalettes());
  const std::vector<RGBLong> warm = {0x0080FF, 0x336699};
  std::ofstream(userPalettes() / "Warm.pal", std::ios::binary) << paletteFileText(warm);
  std::ofstream(userPalettes() / "Warm.nam", std::ios::binary)
      << colourNameFileText({"Sun", "Sea"});
  const std::string before = readFile(userPalettes() / "Warm.pal");
  sys::SaveSetting("huewright", "Settings", "PaletteName", "Warm.pal");
  sys::reloadSettings();
  Form1& f = start();
  f.clickTab(2);
  clock.advance(50);
  ASSERT_EQ(paletteState.paletteLastIndex, 1);
  f.adoptColor(0x445566);
  dragAndDrop(f.Picture1, f.palettePage.Picture18, 100, 8);
  ASSERT_TRUE(paletteState.paletteChanged);
  ASSERT_TRUE(atomicfile::testing::fillFileSystem(userPalettes().string()));
  {
    MessageBoxScript boxes;
    boxes.answer(vbCancel);
    exitSavingThePalette(f);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt,
              "The palette could not be saved to " + (userPalettes() / "Warm.pal").string() + ": " +
                  kFull +
                  ".\n\nTry again? No closes Huewright without saving it; Cancel goes back to "
                  "Huewright, where Save As can save it elsewhere.");
  }
  ASSERT_EQ(ends, 0) << "the program ended without the palette";
  EXPECT_TRUE(paletteState.paletteChanged);
  EXPECT_EQ(readFile(userPalettes() / "Warm.pal"), before);

  const fs::path elsewhere = root / "elsewhere" / "Warm.pal";
  fs::create_directories(elsewhere.parent_path());
  FileDialogScript dialogs;
  dialogs.choose(elsewhere.string());
  pressAndRelease(f.palettePage.Image28);
  EXPECT_FALSE(paletteState.paletteChanged);
  EXPECT_EQ(readPaletteText(readFile(elsewhere)),
            (std::vector<RGBLong>{0x0080FF, 0x336699, 0x445566}));
  MessageBoxScript boxes;
  exitThroughTheButton(f);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(ends, 1);
}

} // namespace
} // namespace huewright::testing
