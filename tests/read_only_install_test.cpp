// The program installed where its user may not write, as a system install
// is: the program folder holds the build's built-in palettes, help pages and
// region files, every folder and file of it read-only, and the program runs
// as an ordinary user ("nobody" when the test runs as root, which ignores
// permissions). New palette, Save As, Load, sessions, schemes and web pages
// all work, each writing under the user's data folder; no message says a
// write failed, and the program folder ends as it began.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "huewright/decorator/decorator_page.h"
#include "huewright/lists/palette_file.h"
#include "huewright/lists/palette_page.h"
#include "huewright/web/web_page.h"
#include "platform/atomic_file/tests/ordinary_user.h"
#include "platform/system/desktop.h"
#include "tests/component_fixture.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;
namespace fs = std::filesystem;

// Everything under a folder: each file's bytes, and each folder, by its path
// relative to the folder, with its permissions.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    const std::string mode = std::to_string(static_cast<int>(e.symlink_status().permissions()));
    found[fs::relative(e.path(), folder).string()] =
        mode + (e.is_directory() ? std::string("/") : ":" + fileText(e.path()));
  }
  return found;
}

class ReadOnlyInstall : public ComponentTest {
protected:
  atomicfile::testing::User user = atomicfile::testing::ordinaryUser();
  std::map<std::string, std::string> installed;
  TestClock clock;

  fs::path program() const { return root / "program"; }

  void SetUp() override {
    ComponentTest::SetUp();
    ASSERT_TRUE(geteuid() != 0 || user.uid != 0) << "no user \"nobody\" to run the program as";
    // The install: what the build puts beside the program, the program apart.
    const fs::path built = HW_PROGRAM_DIR;
    for (const char* folder : {"Palettes", "HuewrightHelp"})
      fs::copy(built / folder, program() / folder, fs::copy_options::recursive);
    fs::create_directories(program() / "Sessions");
    for (const fs::directory_entry& e : fs::directory_iterator(built))
      if (e.path().extension() == ".rgn") fs::copy_file(e.path(), program() / e.path().filename());
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(program()))
      fs::permissions(e.path(), e.is_directory() ? fs::perms(0555) : fs::perms(0444));
    fs::permissions(program(), fs::perms(0555));
    installed = snapshot(program());
    ASSERT_TRUE(installed.count("Palettes/VisiBone2.pal") &&
                installed.count("Palettes/Websafe.pal"));

    // The user's own folders are the user's; the component's registration is
    // readable by all, as a system install's is.
    fs::permissions(root, fs::perms(0755));
    for (const fs::path& mine : {root / "data", root / "config"}) {
      ASSERT_EQ(lchown(mine.c_str(), user.uid, user.gid), 0) << mine;
      for (const fs::directory_entry& e : fs::recursive_directory_iterator(mine))
        ASSERT_EQ(lchown(e.path().c_str(), user.uid, user.gid), 0) << e.path();
    }
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(store.dir()))
      fs::permissions(e.path(), e.is_directory() ? fs::perms(0755) : fs::perms(0644));
    fs::permissions(store.dir(), fs::perms(0755));

    // The user may read the install but not change it (asked with the
    // effective user's rights, which are the ones the program runs with).
    AsOrdinaryUser asUser;
    ASSERT_EQ(euidaccess((program() / "Palettes/Websafe.pal").c_str(), R_OK), 0);
    ASSERT_NE(euidaccess(program().c_str(), W_OK), 0) << "the program folder is writable";
    ASSERT_NE(euidaccess((program() / "Palettes").c_str(), W_OK), 0);
    ASSERT_EQ(euidaccess((root / "data").c_str(), W_OK), 0) << "the data folder is not the user's";
  }

  void TearDown() override {
    EXPECT_EQ(snapshot(program()), installed) << "the program folder was changed";
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(program()))
      if (e.is_directory()) fs::permissions(e.path(), fs::perms(0755));
    fs::permissions(program(), fs::perms(0755));
    ComponentTest::TearDown();
  }

  std::vector<std::string> chooser(Form1& f) {
    std::vector<std::string> captions;
    for (int16_t k = 0; k < f.palettePage.paletteChooserCount; ++k)
      captions.push_back(f.palettePage.Label14(k).Caption());
    return captions;
  }
  std::vector<RGBLong> grid(Form1& f) {
    std::vector<RGBLong> colours;
    for (int16_t i = 0; i <= paletteState.paletteLastIndex; ++i)
      colours.push_back(f.palettePage.Label1000(i).BackColor());
    return colours;
  }
};

TEST_F(ReadOnlyInstall, PalettesAreMadeSavedAndLoadedAsTheUsersOwn) {
  AsOrdinaryUser asUser;
  MessageBoxScript boxes;
  FileDialogScript dialogs;
  Form1& f = start();
  f.clickTab(2);
  clock.advance(50);
  EXPECT_EQ(chooser(f), (std::vector<std::string>{"VisiBone2.pal", "Websafe.pal"}));
  EXPECT_EQ(paletteState.paletteLastIndex, 215); // the built-in default, read from the install

  // New, in the user's palette folder; an edit; Save As beside it.
  dialogs.choose((userPalettes() / "Mine").string());
  pressAndRelease(f.palettePage.Image26);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].initDir, userPalettes().string());
  EXPECT_EQ(paletteState.paletteFileName, "Mine.pal");
  f.adoptColor(0x112233);
  dragAndDrop(f.Picture1, f.palettePage.Picture18, 8, 8);
  ASSERT_EQ(grid(f), std::vector<RGBLong>{0x112233});
  dialogs.choose((userPalettes() / "Copy.pal").string());
  pressAndRelease(f.palettePage.Image28);
  EXPECT_EQ(dialogs.shown().at(1).initDir, userPalettes().string());
  EXPECT_EQ(fileText(userPalettes() / "Copy.pal"), paletteFileText({0x112233}));
  EXPECT_EQ(fileText(userPalettes() / "Copy.nam"), colourNameBlock({"0"}, {0x112233}));
  EXPECT_EQ(paletteState.paletteFileName, "Copy.pal");
  EXPECT_EQ(chooser(f), (std::vector<std::string>{"Copy.pal", "VisiBone2.pal", "Websafe.pal"}));

  // Load a built-in palette from the install, then the user's back.
  dialogs.choose((program() / "Palettes" / "Websafe.pal").string());
  pressAndRelease(f.palettePage.Image27);
  clock.advance(50);
  EXPECT_EQ(paletteState.paletteFileName, "Websafe.pal");
  EXPECT_EQ(paletteState.paletteLastIndex, 215);
  dialogs.choose((userPalettes() / "Copy.pal").string());
  pressAndRelease(f.palettePage.Image27);
  clock.advance(50);
  EXPECT_EQ(paletteState.paletteFileName, "Copy.pal");
  EXPECT_EQ(grid(f), std::vector<RGBLong>{0x112233});

  // A change saved at the exit goes to the user's file.
  f.adoptColor(0x445566);
  dragAndDrop(f.Picture1, f.palettePage.Picture18, 100, 8);
  exitSavingThePalette(f);
  EXPECT_EQ(fileText(userPalettes() / "Copy.pal"), paletteFileText({0x112233, 0x445566}));
  EXPECT_EQ(sys::GetSetting("huewright", "Settings", "PaletteName"), "Copy.pal");
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].prompt;
}

TEST_F(ReadOnlyInstall, SessionsAndSchemesAreSavedAndLoadedInTheUsersFolder) {
  AsOrdinaryUser asUser;
  MessageBoxScript boxes;
  FileDialogScript dialogs;
  Form1& f = start();
  f.adoptColor(0x0000FF);
  dialogs.choose((userSessions() / "evening.dat").string());
  pressInOptions(f, &Form3::Picture2);
  EXPECT_NE(fileText(userSessions() / "evening.dat").find("<myRGBcol>255</myRGBcol>"),
            std::string::npos);
  f.adoptColor(0x00FF00);
  dialogs.choose((userSessions() / "evening.dat").string());
  pressInOptions(f, &Form3::Picture1);
  EXPECT_EQ(colourState.currentRGB, 0x0000FF);

  f.clickTab(4);
  f.decoratorPage.chooseRoom(5);
  dialogs.choose((userSessions() / "cottage.dcr").string());
  pressAndRelease(f.decoratorPage.Image56);
  EXPECT_NE(fileText(userSessions() / "cottage.dcr").find("<dec_whichroom>5<"), std::string::npos);
  f.decoratorPage.chooseRoom(2);
  dialogs.choose((userSessions() / "cottage.dcr").string());
  f.decoratorPage.Image55_MouseDown(0, vbLeftButton, 0, 5, 5);
  EXPECT_EQ(decoratorState.decoratorRoom, 5);

  ASSERT_EQ(dialogs.shown().size(), 4u);
  for (const ShownFileDialog& shown : dialogs.shown())
    EXPECT_EQ(shown.initDir, userSessions().string());
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].prompt;
}

TEST_F(ReadOnlyInstall, WebPagesAreSavedAndPreviewedInTheUsersFolder) {
  AsOrdinaryUser asUser;
  MessageBoxScript boxes;
  FileDialogScript dialogs;
  sys::testing::DesktopScript desktop;
  Form1& f = start();
  f.clickTab(3);
  f.webPage.clickLayoutButton(1); // top and main
  dialogs.choose((userData() / "site").string());
  press(f.webPage.Image33(0), vbLeftButton, 5, 5);
  release(f.webPage.Image33(0), vbLeftButton, 5, 5);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].initDir, userData().string());
  for (const char* page : {"siteIndex.htm", "siteTopFrame.htm", "siteMainFrame.htm"})
    EXPECT_TRUE(fs::is_regular_file(userData() / page)) << page;

  // The preview's "Temp" pages cannot go beside the program: they go to the
  // user's data folder, and the browser is asked to show them there.
  press(f.webPage.Image31(0), vbLeftButton, 5, 5);
  release(f.webPage.Image31(0), vbLeftButton, 5, 5);
  EXPECT_NE(fileText(userData() / "TempIndex.htm").find("src=\"TempTopFrame.htm\""),
            std::string::npos);
  ASSERT_EQ(desktop.opened().size(), 1u);
  EXPECT_EQ(desktop.opened()[0], "file://" + (userData() / "TempIndex.htm").string());
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].prompt;
}

} // namespace
} // namespace huewright::testing
