// The two palette folders: which file a palette's name finds, where a save
// of it goes, how a chosen file is named, and what the chooser lists.

#include "huewright/lists/palette_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/files.h"

namespace huewright {
namespace {

namespace fs = std::filesystem;

// The user's folder holds a palette of its own, one named like a palette of
// the install in another case, and one named like a built-in palette (put
// there by hand); the install holds the built-in palettes and one palette an
// earlier version kept there.
class PaletteFoldersTest : public ::testing::Test {
protected:
  fs::path top;
  PaletteFolders folders;

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "palette-folders-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top = pattern;
    folders = {(top / "data/huewright/Palettes").string(), (top / "install/Palettes").string()};
    for (const char* name : {"Mine.pal", "shared.pal", "websafe.pal", "notes.txt"})
      put(fs::path(folders.user) / name);
    for (const char* name : {"VisiBone2.pal", "Websafe.pal", "Shared.pal", "Old.pal"})
      put(fs::path(folders.install) / name);
  }
  void TearDown() override { fs::remove_all(top); }

  static void put(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "JASC-PAL\r\n0100\r\n0\r\n";
  }
  std::string user(const char* name) const { return (fs::path(folders.user) / name).string(); }
  std::string install(const char* name) const {
    return (fs::path(folders.install) / name).string();
  }
};

TEST_F(PaletteFoldersTest, TheChooserListsBothFoldersEachNameOnce) {
  EXPECT_EQ(folders.list(), (std::vector<std::string>{"Mine.pal", "Old.pal", "shared.pal",
                                                      "VisiBone2.pal", "Websafe.pal"}));
}

TEST_F(PaletteFoldersTest, ANameFindsTheUsersPaletteFirstButNeverInPlaceOfABuiltInOne) {
  struct Case {
    std::string entry, found, written;
  };
  const Case cases[] = {
      {"Mine.pal", user("Mine.pal"), user("Mine.pal")},
      {"MINE.PAL", user("Mine.pal"), user("Mine.pal")},
      {"Shared.pal", user("shared.pal"), user("shared.pal")},
      // A palette kept in the install is read there and saved as the user's.
      {"Old.pal", install("Old.pal"), user("Old.pal")},
      {"websafe.pal", install("Websafe.pal"), install("Websafe.pal")},
      {"VISIBONE2.PAL", install("VisiBone2.pal"), install("VisiBone2.pal")},
      {"New.pal", user("New.pal"), user("New.pal")},
      {(top / "elsewhere/Away.pal").string(), (top / "elsewhere/Away.pal").string(),
       (top / "elsewhere/Away.pal").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(sys::resolvePath(folders.path(c.entry)), c.found);
    EXPECT_EQ(sys::resolvePath(folders.pathToWrite(c.entry)), c.written);
  }
}

TEST_F(PaletteFoldersTest, AFileIsNamedByItsFileNameOnlyWhereThatNameFindsIt) {
  struct Case {
    std::string chosen, entry;
  };
  const Case cases[] = {
      {user("Mine.pal"), "Mine.pal"},
      {user("mine.pal"), "Mine.pal"}, // as typed, found in its own case
      {user("sub/../Mine.pal"), "Mine.pal"},
      {user("Later.pal"), "Later.pal"}, // New: made by a later save
      {install("Old.pal"), "Old.pal"},
      {install("websafe.pal"), "Websafe.pal"},
      // The user's shared.pal stands in for the install's, and no user file
      // stands in for a built-in palette: these keep their full paths.
      {install("Shared.pal"), install("Shared.pal")},
      {user("websafe.pal"), user("websafe.pal")},
      {install("Fresh.pal"), install("Fresh.pal")},
      {(top / "elsewhere/Mine.pal").string(), (top / "elsewhere/Mine.pal").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const std::string entry = folders.entry(c.chosen);
    EXPECT_EQ(entry, c.entry);
    // Whatever the entry, it finds the file that was chosen.
    EXPECT_EQ(sys::resolvePath(folders.path(entry)),
              sys::resolvePath(fs::path(c.chosen).lexically_normal().string()));
  }
}

TEST_F(PaletteFoldersTest, AFirstSaveMakesTheUsersFolder) {
  fs::remove_all(top / "data");
  EXPECT_EQ(folders.list(),
            (std::vector<std::string>{"Old.pal", "Shared.pal", "VisiBone2.pal", "Websafe.pal"}));
  EXPECT_EQ(folders.path("Old.pal"), install("Old.pal"));
  EXPECT_EQ(folders.pathToWrite("Old.pal"), user("Old.pal"));
  EXPECT_TRUE(fs::is_directory(folders.user));
}

TEST(PaletteFolders, AreTheUsersDataFolderAndTheProgramFolder) {
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  setenv("HUEWRIGHT_HOME", "/opt/huewright", 1);
  const PaletteFolders folders = paletteFolders();
  EXPECT_EQ(folders.user, "/srv/data/huewright/Palettes");
  EXPECT_EQ(folders.install, "/opt/huewright/Palettes");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HUEWRIGHT_HOME");
}

} // namespace
} // namespace huewright
