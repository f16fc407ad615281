#include "platform/system/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/system/tests/temp_home.h"

namespace sys {
namespace {

TEST(Settings, KeysMatchWithoutRegardToCaseAndAreWrittenAsGiven) {
  TempHome home;
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Settings", "SliderMode", "1"), "1"); // the default
  ASSERT_TRUE(SaveSetting("huewright", "Settings", "slidermode", "3"));
  EXPECT_EQ(GetSetting("huewright", "Settings", "SliderMode", "1"), "3");
  ASSERT_TRUE(SaveSetting("huewright", "settings", "SLIDERMODE", "2"));
  reloadSettings(); // from the file
  EXPECT_EQ(GetSetting("huewright", "SETTINGS", "slidermode", "1"), "2");
  std::ifstream in(settingsFilePath("huewright"));
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("SLIDERMODE=2"), std::string::npos);
}

TEST(Settings, EveryKeyOfALargeSectionIsFoundInAnyCase) {
  TempHome home;
  reloadSettings();
  {
    SettingsBatch batch("huewright");
    for (int i = 0; i < 4000; ++i)
      SaveSetting("huewright", "Colors", "colexports(" + std::to_string(i) + ")",
                  std::to_string(i * 7));
  }
  // A key written again in other letters replaces the value, and no new key appears.
  ASSERT_TRUE(SaveSetting("huewright", "Colors", "COLEXPORTS(17)", "x"));
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "read back from the file" : "as written");
    if (fromFile) reloadSettings();
    for (int i : {0, 1, 16, 17, 1023, 2048, 3999}) {
      SCOPED_TRACE(i);
      const std::string expected = i == 17 ? "x" : std::to_string(i * 7);
      EXPECT_EQ(GetSetting("huewright", "colors", "ColExports(" + std::to_string(i) + ")"),
                expected);
    }
    EXPECT_EQ(GetSetting("huewright", "Colors", "colexports(4000)", "none"), "none");
  }
  std::ifstream in(settingsFilePath("huewright"));
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.find("colexports(17)="), std::string::npos);
  EXPECT_NE(text.find("COLEXPORTS(17)=x"), std::string::npos);
}

TEST(Settings, AnyTextRoundTrips) {
  TempHome home;
  reloadSettings();
  const std::string value = "a=b\\c\r\nline two [x]";
  ASSERT_TRUE(SaveSetting("huewright", "Colors", "expNames(0)", value));
  ASSERT_TRUE(SaveSetting("huewright", "Colors", "odd=key", "1"));
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Colors", "expNames(0)"), value);
  EXPECT_EQ(GetSetting("huewright", "Colors", "odd=key"), "1");
}

TEST(Settings, DeletingASectionRemovesAllItsKeys) {
  TempHome home;
  reloadSettings();
  SaveSetting("huewright", "Colors", "colexports(0)", "255");
  SaveSetting("huewright", "Settings", "colexportsnum", "1");
  ASSERT_TRUE(DeleteSetting("huewright", "colors"));
  EXPECT_TRUE(DeleteSetting("huewright", "NoSuchSection"));
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Colors", "colexports(0)", "0"), "0");
  EXPECT_EQ(GetSetting("huewright", "Settings", "colexportsnum", "0"), "1");
}

TEST(Settings, ADamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
  TempHome home;
  reloadSettings();
  SaveSetting("huewright", "Settings", "PaletteName", "websafe.pal");
  const std::string path = settingsFilePath("huewright");
  std::ofstream(path, std::ios::app) << "this line is no setting\n";
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Settings", "PaletteName", "visibone2.pal"), "visibone2.pal");
  EXPECT_NE(takeSettingsProblem().find("damaged"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
}

TEST(Settings, WritesKeepPermissionsAndFollowLinks) {
  TempHome home;
  reloadSettings();
  SaveSetting("huewright", "Settings", "a", "1");
  const std::string path = settingsFilePath("huewright");
  const std::string real = (home.dir / "real-settings").string();
  std::filesystem::rename(path, real);
  std::filesystem::create_symlink(real, path);
  chmod(real.c_str(), 0600);
  ASSERT_TRUE(SaveSetting("huewright", "Settings", "a", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  struct stat st {};
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Settings", "a"), "2");
}

TEST(Settings, AStoreThatCannotBeWrittenSaysSo) {
  TempHome home;
  reloadSettings();
  // The store's folder cannot be made: a file stands where it would go.
  std::ofstream(home.dir / "huewright") << "not a folder";
  EXPECT_FALSE(SaveSetting("huewright", "Settings", "a", "2"));
  EXPECT_FALSE(takeSettingsProblem().empty());
  EXPECT_EQ(GetSetting("huewright", "Settings", "a", "1"), "2"); // kept for this run
}

} // namespace
} // namespace sys

namespace sys {
namespace {

std::string fileText() {
  std::ifstream in(settingsFilePath("huewright"));
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(Settings, ABatchReachesTheFileInOneWrite) {
  TempHome home;
  reloadSettings();
  ASSERT_TRUE(SaveSetting("huewright", "Colors", "colexports(0)", "255"));
  const std::string before = fileText();
  {
    SettingsBatch batch("huewright");
    ASSERT_TRUE(DeleteSetting("huewright", "Colors"));
    ASSERT_TRUE(SaveSetting("huewright", "Settings", "Mixmode", "2"));
    ASSERT_TRUE(SaveSetting("huewright", "Colors", "colexports(0)", "7"));
    EXPECT_EQ(fileText(), before); // nothing written yet
    EXPECT_EQ(GetSetting("huewright", "Settings", "mixmode"), "2");
    EXPECT_TRUE(batch.commit());
  }
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Settings", "Mixmode"), "2");
  EXPECT_EQ(GetSetting("huewright", "Colors", "colexports(0)"), "7");
}

} // namespace
} // namespace sys
