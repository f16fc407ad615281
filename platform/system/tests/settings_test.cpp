#include "platform/system/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/atomic_file/tests/ordinary_user.h"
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

// A file of 30,000 sections, one of them given twice: each section is found
// in any case, the repeat adds to the first, and a write keeps them all.
TEST(Settings, EverySectionOfAManySectionedFileIsFoundInAnyCase) {
  TempHome home;
  const std::string path = settingsFilePath("huewright");
  std::filesystem::create_directories(home.dir / "huewright");
  constexpr int kSections = 30000;
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kSections; ++i)
      out << "[Room " << i << "]\nwall=" << i << "\n";
    out << "[ROOM 7]\nfloor=oak\n";
  }
  reloadSettings();
  for (int i = 0; i < kSections; ++i) {
    const std::string value = GetSetting("huewright", "room " + std::to_string(i), "WALL", "none");
    if (value != std::to_string(i)) FAIL() << "section " << i << " gave " << value;
  }
  EXPECT_EQ(GetSetting("huewright", "Room 7", "floor"), "oak");
  EXPECT_EQ(GetSetting("huewright", "Room 30000", "wall", "none"), "none");
  ASSERT_TRUE(SaveSetting("huewright", "room 29999", "wall", "last"));
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Room 29999", "wall"), "last");
  EXPECT_EQ(GetSetting("huewright", "Room 0", "wall"), "0");
  std::ifstream in(path);
  int sectionLines = 0;
  for (std::string line; std::getline(in, line);)
    sectionLines += !line.empty() && line[0] == '[';
  EXPECT_EQ(sectionLines, kSections);
}

TEST(Settings, AnyTextRoundTrips) {
  TempHome home;
  reloadSettings();
  const std::string value = std::string("a=b\\c\r\nline two [x]\0 after a NUL", 32);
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

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Of a damaged file every line that can be read is kept, the file as it was
// found is kept beside it, and the damage is told once.
TEST(Settings, ADamagedFileKeepsWhatCanBeReadAndACopyOfItself) {
  const std::string head = "[Settings]\nPaletteName=websafe.pal\n";
  const std::string tail = "Mixmode=2\n[Colors]\ncolexports(0)=255\n";
  struct Case {
    const char* name;
    std::string text;
    const char* damage; // lines skipped and settings kept
    const char* colour; // colexports(0) afterwards
  };
  const Case cases[] = {
      {"one junk line", head + "this line is no setting\n" + tail,
       "1 line could not be read. The 3", "255"},
      {"binary junk", head + std::string("\0\0\x01\xfe=\xff\0junk\0\0\n\0\0\n", 17) + tail,
       "2 lines could not be read. The 3", "255"},
      {"truncated", head + tail.substr(0, tail.size() - 2), "1 line could not be read. The 2", "0"},
      {"a damaged section line", head + "Mixmode=2\n[Colo\ncolexports(0)=1\n",
       "2 lines could not "
       "be read. The 2",
       "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const std::string path = settingsFilePath("huewright");
    std::filesystem::create_directories(home.dir / "huewright");
    std::ofstream(path, std::ios::binary) << c.text;
    reloadSettings();
    EXPECT_EQ(GetSetting("huewright", "Settings", "PaletteName", "visibone2.pal"), "websafe.pal");
    EXPECT_EQ(GetSetting("huewright", "Settings", "Mixmode", "1"), "2");
    EXPECT_EQ(GetSetting("huewright", "Colors", "colexports(0)", "0"), c.colour);
    EXPECT_EQ(takeSettingsProblem(),
              "The settings file " + path + " was damaged: " + c.damage +
                  " settings that could be read were kept, and the damaged file is kept as " +
                  path + ".damaged.");
    EXPECT_EQ(takeSettingsProblem(), ""); // told once
    EXPECT_EQ(readText(path + ".damaged"), c.text);
  }
}

TEST(Settings, DamageTwiceKeepsBothCopies) {
  TempHome home;
  const std::string path = settingsFilePath("huewright");
  std::filesystem::create_directories(home.dir / "huewright");
  const std::string first = "[Settings]\na=1\njunk one\n";
  std::ofstream(path, std::ios::binary) << first;
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Settings", "a"), "1");
  EXPECT_NE(takeSettingsProblem().find("kept as " + path + ".damaged."), std::string::npos);
  ASSERT_TRUE(SaveSetting("huewright", "Settings", "b", "2")); // the repaired store
  EXPECT_EQ(readText(path), "[Settings]\na=1\nb=2\n");
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Settings", "b"), "2");
  EXPECT_EQ(takeSettingsProblem(), "");
  std::ofstream(path, std::ios::binary | std::ios::app) << "junk two\n";
  const std::string second = readText(path);
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Settings", "b"), "2");
  EXPECT_NE(takeSettingsProblem().find("kept as " + path + ".damaged.2."), std::string::npos);
  EXPECT_EQ(readText(path + ".damaged"), first);
  EXPECT_EQ(readText(path + ".damaged.2"), second);
}

TEST(Settings, CrLfLineEndsAreRead) {
  TempHome home;
  const std::string path = settingsFilePath("huewright");
  std::filesystem::create_directories(home.dir / "huewright");
  std::ofstream(path, std::ios::binary) << "[Settings]\r\nPaletteName=websafe.pal\r\nMixmode=2\r\n";
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Settings", "PaletteName"), "websafe.pal");
  EXPECT_EQ(GetSetting("huewright", "Settings", "Mixmode"), "2");
  EXPECT_EQ(takeSettingsProblem(), "");
  EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
}

// A file that is there but cannot be read is not an empty store: it is told,
// and no save writes over it. Run as an ordinary user, whom permissions bind.
TEST(Settings, AFileThatCannotBeReadIsToldAndNeverWrittenOver) {
  enum Kind { NoPermission, Pipe, Folder };
  struct Case {
    Kind kind;
    std::string reason;
  };
  const Case cases[] = {{NoPermission, std::strerror(EACCES)},
                        {Pipe, "it is not a regular file"},
                        {Folder, std::strerror(EISDIR)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    TempHome home;
    std::filesystem::permissions(home.dir, std::filesystem::perms(0755));
    const std::string path = settingsFilePath("huewright");
    std::filesystem::create_directories(home.dir / "huewright");
    if (c.kind == NoPermission) { // the user's own file, which the user may write but not read
      std::ofstream(path) << "[Settings]\nMixmode=2\n";
      const atomicfile::testing::User user = atomicfile::testing::ordinaryUser();
      ASSERT_EQ(chown(path.c_str(), user.uid, user.gid), 0);
      ASSERT_EQ(chown((home.dir / "huewright").c_str(), user.uid, user.gid), 0);
      std::filesystem::permissions(path, std::filesystem::perms::owner_write);
    }
    if (c.kind == Pipe) {
      ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    }
    if (c.kind == Folder) std::filesystem::create_directories(path);
    const std::string answer = atomicfile::testing::runAsOrdinaryUser([] {
      reloadSettings();
      const std::string value = GetSetting("huewright", "Settings", "Mixmode", "1");
      const std::string told = takeSettingsProblem();
      const bool saved = SaveSetting("huewright", "Settings", "Mixmode", "3");
      return value + "|" + (saved ? "saved" : "refused") + "|" + told + "|" + takeSettingsProblem();
    });
    EXPECT_EQ(answer, "1|refused|The settings file " + path + " could not be read: " + c.reason +
                          ". The settings start from their defaults, and that file is left as it "
                          "is.|The settings were not saved: the settings file " +
                          path + " could not be read (" + c.reason + ").");
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    if (c.kind == NoPermission) {
      EXPECT_TRUE(S_ISREG(st.st_mode));
      std::filesystem::permissions(path, std::filesystem::perms::owner_read);
      EXPECT_EQ(readText(path), "[Settings]\nMixmode=2\n");
    }
    if (c.kind == Pipe) {
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    if (c.kind == Folder) {
      EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
  }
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
