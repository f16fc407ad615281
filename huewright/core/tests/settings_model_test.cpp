// Typed reads of the settings store: numbers and flags in their key's type,
// defaults for missing keys and for text the type cannot hold.

#include "huewright/core/settings_model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/system/settings.h"

namespace huewright {
namespace {

// Gives each test a settings folder of its own under the temporary directory, with the process id
// in the name so that parallel runs do not share it. The reload has to follow setenv, so that the
// settings are taken from the new folder.
struct Store : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("hw-model-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    sys::reloadSettings();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(Store, TextsOfEachType) {
  struct Case {
    const char* text;
    int16_t int16;
    int32_t int32;
  };
  // The fallback is 99, so 99 in a column means the text was refused for that type. "40000" fits
  // only 32 bits, "99999999999" neither, and 2.5 and 3.5 go to the even neighbours 2 and 4.
  const Case cases[] = {
      {"12", 12, 12},     {"-7", -7, -7},       {"2.5", 2, 2},
      {"3.5", 4, 4},      {" 40 ", 40, 40},     {"abc", 99, 99},
      {"", 99, 99},       {"40000", 99, 40000}, {"-32768", -32768, -32768},
      {"&HFF", 255, 255}, {"1e3", 1000, 1000},  {"99999999999", 99, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(textToInt16(c.text, 99), c.int16);
    EXPECT_EQ(textToInt32(c.text, 99), c.int32);
  }
  // Each fallback here is the opposite of the expected answer, so a pass proves the text was read;
  // only "maybe" expects its fallback.
  EXPECT_TRUE(textToFlag("True", false));
  EXPECT_TRUE(textToFlag("true", false));
  EXPECT_TRUE(textToFlag("-1", false));
  EXPECT_FALSE(textToFlag("False", true));
  EXPECT_FALSE(textToFlag("0", true));
  EXPECT_TRUE(textToFlag("maybe", true));
}

TEST_F(Store, MissingKeysGiveTheDefaultAndCaseDoesNotMatter) {
  EXPECT_EQ(readSettingInt16("Settings", "undolevels", 25), 25);
  EXPECT_EQ(readSettingInt32("Settings", "CurrentColor", 0xB5B081), 0xB5B081);
  EXPECT_FALSE(readSettingFlag("Settings", "Picture27", false));
  ASSERT_TRUE(writeSetting("Settings", "slidermode", "3"));
  ASSERT_TRUE(writeSetting("Settings", "harmonyBackOn", "True"));
  sys::reloadSettings();
  // Written as "slidermode" and read as "SliderMode": the store must match keys whatever their
  // case.
  EXPECT_EQ(readSettingInt16("Settings", "SliderMode", 1), 3);
  EXPECT_TRUE(readSettingFlag("Settings", "harmonybackon", false));
  ASSERT_TRUE(writeSetting("Settings", "undolevels", "lots"));
  // The key exists now, but "lots" is no number, so the default comes from the conversion and not
  // from a missing key.
  EXPECT_EQ(readSettingInt16("Settings", "undolevels", 25), 25);
  ASSERT_TRUE(writeSetting("Colors", "x", "1"));
  ASSERT_TRUE(deleteSettingSection("colors"));
  EXPECT_EQ(readSetting("Colors", "x", "gone"), "gone");
  EXPECT_EQ(indexedKey("Picture33(", 3), "Picture33(3)");
}

} // namespace
} // namespace huewright
