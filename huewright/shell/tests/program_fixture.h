#pragma once
// A fresh program for each test: private settings store, data folder
// ($XDG_DATA_HOME) and program folder, the program state at its start values
// (resetProgramState), the end of the program caught instead of ending the
// test's runtime, and every window gone afterwards.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "huewright/colour/color_text.h"
#include "huewright/colour/eyedropper_window.h"
#include "huewright/colour/hue_grid_window.h"
#include "huewright/colour/mixer_page.h"
#include "huewright/colour/picker_page.h"
#include "huewright/core/program_state.h"
#include "huewright/decorator/decorator_page.h"
#include "huewright/lists/palette_changed_window.h"
#include "huewright/lists/palette_page.h"
#include "huewright/shell/options_window.h"
#include "huewright/shell/program.h"
#include "huewright/shell/splash_window.h"
#include "huewright/web/web_page.h"
#include "huewright/window/main_window.h"
#include "platform/forms/runtime.h"
#include "platform/forms/testing.h"
#include "platform/system/settings.h"

namespace huewright::testing {

// While it lives, files are opened with an ordinary user's rights: root reads
// and writes every file whatever its permissions say.
class AsOrdinaryUser {
public:
  AsOrdinaryUser() {
    if (::geteuid() != 0) return;
    const passwd* nobody = ::getpwnam("nobody");
    EXPECT_NE(nobody, nullptr) << "no user \"nobody\" to drop to";
    dropped_ = nobody && ::seteuid(nobody->pw_uid) == 0;
    EXPECT_TRUE(dropped_ || !nobody) << "seteuid failed";
  }
  ~AsOrdinaryUser() {
    if (dropped_) {
      EXPECT_EQ(::seteuid(0), 0);
    }
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
  bool dropped_ = false;
};

class ProgramTest : public ::testing::Test {
protected:
  std::filesystem::path root;
  int ends = 0;

  void SetUp() override {
    static int counter = 0;
    root = std::filesystem::temp_directory_path() /
           ("hw-program-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(root / "config");
    std::filesystem::create_directories(root / "program");
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("HUEWRIGHT_HOME", (root / "program").c_str(), 1);
    sys::reloadSettings();
    resetProgramState();
    endProgram = [this] { ++ends; };
  }

  void TearDown() override {
    hueGridWindow().reset();
    eyedropperWindow().reset();
    optionsWindow().reset();
    splashWindow().reset();
    unloadMainWindow();
    forms::testing::processEvents();
    std::filesystem::remove_all(root);
  }

  // The main window loaded (its load handler run) and shown.
  Form1& start() {
    Form1& f = mainWindow();
    f.Show();
    forms::testing::processEvents();
    return f;
  }

  // Started with that room stored, on the decorator's tab.
  Form1& startInRoom(int16_t room) {
    sys::SaveSetting("huewright", "Settings", "dec_whichroom", std::to_string(room));
    sys::reloadSettings();
    Form1& f = start();
    f.clickTab(4);
    forms::testing::processEvents();
    return f;
  }

  // A two-picture button pressed and released, as the user clicks it.
  static void pressAndRelease(forms::ControlArray<ImageControl>& button) {
    forms::testing::press(button(0), forms::vbLeftButton, 3, 3);
    forms::testing::release(button(1), forms::vbLeftButton, 3, 3);
  }
  void exitThroughTheButton(Form1& f) {
    ASSERT_TRUE(f.Picture53(0).Visible());
    forms::testing::press(f.Picture53(0), forms::vbLeftButton, 13, 13);
    forms::testing::release(f.Picture53(1), forms::vbLeftButton, 13, 13);
    forms::testing::processEvents();
  }
  // The exit, with Ok for the palette-changed prompt.
  void exitSavingThePalette(Form1& f) {
    forms::testing::onNextModal([](forms::Form& dialog) {
      auto& d = static_cast<palchangedfrm&>(dialog);
      forms::testing::press(d.Picture1(0), forms::vbLeftButton, 5, 5);
      forms::testing::release(d.Picture1(1), forms::vbLeftButton, 5, 5);
    });
    exitThroughTheButton(f);
  }

  // The user's own folders under the private data folder.
  std::filesystem::path userData() const { return root / "data" / "huewright"; }
  std::filesystem::path userPalettes() const { return userData() / "Palettes"; }
  std::filesystem::path userSessions() const { return userData() / "Sessions"; }

  std::string settingsText() {
    std::ifstream in(sys::settingsFilePath("huewright"));
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  static uint32_t rgbPixel(int32_t colour) {
    return static_cast<uint32_t>(((colour & 0xFF) << 16) | (colour & 0xFF00) |
                                 ((colour >> 16) & 0xFF));
  }
};

} // namespace huewright::testing
