/*
 * Checks file lookup, path joining, directory listings, user folders, atomic writes and resource
 * files. Tests that need the disk build a small tree under the directory of their own TempHome;
 * the tests of pure path arithmetic run through tables of inputs and expected results. Two tests
 * change environment variables, which belong to the whole process, so each clears or restores what
 * it set before it ends.
 */
#include "platform/system/files.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <fstream>

#include "platform/system/resources.h"
#include "platform/system/tests/temp_home.h"
#include "platform/vbrt/runtime_error.h"

namespace sys {
namespace {

TEST(Files, AppPathFollowsHuewrightHome) {
  TempHome home;
  // The slash is added on purpose: the expected path has none, so AppPath must drop it from the
  // variable's value.
  setenv("HUEWRIGHT_HOME", (home.dir.string() + "/").c_str(), 1);
  EXPECT_EQ(AppPath(), home.dir.string());
  unsetenv("HUEWRIGHT_HOME");
  // Without the variable there must still be some folder to use.
  EXPECT_FALSE(AppPath().empty());
}

// An install keeps the program in PREFIX/lib/huewright and its files in
// PREFIX/share/huewright; a build, or a folder of another name, keeps them together.
TEST(Files, AnInstalledProgramsFilesAreInTheSharedDataFolder) {
  struct Case {
    const char *programFolder, *files;
  };
  // The folder changes only where an absolute path ends in lib/huewright. "/lib/huewright" has an
  // empty prefix and gives "/share/huewright", while a longer last name, a folder between the two
  // parts, or a relative path comes back as it was.
  const Case cases[] = {
      {"/usr/lib/huewright", "/usr/share/huewright"},
      {"/opt/hw/lib/huewright", "/opt/hw/share/huewright"},
      {"/lib/huewright", "/share/huewright"},
      {"/home/me/src/build/release/bin", "/home/me/src/build/release/bin"},
      {"/usr/lib/huewright2", "/usr/lib/huewright2"},
      {"/usr/lib/x/huewright", "/usr/lib/x/huewright"},
      {"lib/huewright", "lib/huewright"},
      {"/", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.programFolder);
    EXPECT_EQ(programFilesFolder(c.programFolder), c.files);
  }
}

TEST(Files, PathsAreFoundWithoutRegardToCaseAndWithEitherSeparator) {
  TempHome home;
  std::filesystem::create_directories(home.dir / "Palettes");
  // The unnamed stream is destroyed at the end of the statement, so the file is closed before it
  // is looked up.
  std::ofstream(home.dir / "Palettes" / "VisiBone2.pal") << "JASC-PAL\n";
  const std::string asWritten = home.dir.string() + "\\palettes\\visibone2.pal";
  // The answer has the spelling found on disk, not the one asked for, so it can be opened where
  // file names are case-sensitive.
  EXPECT_EQ(resolvePath(asWritten), (home.dir / "Palettes" / "VisiBone2.pal").string());
  EXPECT_TRUE(fileExists(asWritten));
  EXPECT_FALSE(fileExists(home.dir.string() + "/Palettes/none.pal"));
  EXPECT_EQ(resolvePath(home.dir.string() + "/Palettes/New.pal"),
            (home.dir / "Palettes" / "New.pal").string()); // a new file keeps its name
}

TEST(Files, JoinedPathsHaveOneSlashAndNoBackslash) {
  struct Case {
    const char *folder, *name, *joined;
  };
  // The edge cases are the root, which must not give "//tmp", an empty folder, which must not turn
  // a relative name into an absolute one, and an empty name, which must leave no slash at the end.
  const Case cases[] = {
      {"/opt/hw", "Sessions", "/opt/hw/Sessions"},
      {"/opt/hw/", "Sessions", "/opt/hw/Sessions"},
      {"/opt/hw", "\\Sessions", "/opt/hw/Sessions"},
      {"/opt/hw", "Palettes\\web.pal", "/opt/hw/Palettes/web.pal"},
      {"C:\\hw\\", "a.dat", "C:/hw/a.dat"},
      {"/", "tmp", "/tmp"},
      {"", "roundbut.rgn", "roundbut.rgn"},
      {"/opt/hw", "", "/opt/hw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
    EXPECT_EQ(joinPath(c.folder, c.name), c.joined);
  }
}

TEST(Files, ListingsMatchThePatternAndAreSorted) {
  TempHome home;
  for (const char* n : {"websafe.pal", "B.PAL", "a.pal", "notes.txt", "x.pal.bak"})
    std::ofstream(home.dir / n) << "x";
  // Sorting disregards case: by byte value "B.PAL" would come before "a.pal". The pattern must
  // match the whole name, which keeps out "x.pal.bak".
  EXPECT_EQ(listFiles(home.dir.string(), "*.pal"),
            (std::vector<std::string>{"a.pal", "B.PAL", "websafe.pal"}));
  // Here the star takes "round" and the question mark takes the "r" of "rgn".
  EXPECT_TRUE(matchesPattern("roundbut.rgn", "*but.?gn"));
  EXPECT_FALSE(matchesPattern("roundbut.rgn", "*.pal"));
}

// The user's folders follow the XDG base directories: an absolute value of the
// variable, else the fallback under the home folder (the account's own when
// HOME is unset or relative).
TEST(Files, UserFoldersFollowTheXdgBaseDirectories) {
  TempHome home;
  const char* before = std::getenv("HOME");
  // The value is copied before the first setenv, which may invalidate the pointer from getenv.
  // Afterwards that pointer serves only to tell whether HOME was set.
  const std::string oldHome = before ? before : "";
  const std::string account = getpwuid(getuid())->pw_dir;
  const std::string h = home.dir.string();
  struct Case {
    const char *data, *home, *expected;
  };
  const Case cases[] = {
      {"/srv/data", "/home/u", "/srv/data/huewright"},
      {"/srv/data/", "/home/u", "/srv/data/huewright"},
      {"relative/data", "/home/u", "/home/u/.local/share/huewright"},
      {"", "/home/u/", "/home/u/.local/share/huewright"},
      {nullptr, "/home/u", "/home/u/.local/share/huewright"},
      {nullptr, nullptr, ""},
      {nullptr, "relative", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.data ? c.data : "(unset)") + ", " + (c.home ? c.home : "(unset)"));
    c.data ? setenv("XDG_DATA_HOME", c.data, 1) : unsetenv("XDG_DATA_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    // An empty expected value stands for the account's own folder, which is known only at run
    // time.
    const std::string expected =
        *c.expected ? c.expected : joinPath(account, ".local/share/huewright");
    EXPECT_EQ(userDataFolder(), expected);
  }
  setenv("HOME", h.c_str(), 1);
  // A relative value does not count, so the fallback under the new HOME is expected.
  setenv("XDG_CONFIG_HOME", "config-relative", 1);
  EXPECT_EQ(xdgFolder("XDG_CONFIG_HOME", ".config"), h + "/.config");

  // A folder of the user's is made, with its parents, when it is asked for.
  setenv("XDG_DATA_HOME", (h + "/deep/data").c_str(), 1);
  EXPECT_EQ(makeUserFolder("Palettes"), h + "/deep/data/huewright/Palettes");
  EXPECT_TRUE(std::filesystem::is_directory(h + "/deep/data/huewright/Palettes"));
  EXPECT_EQ(makeUserFolder(""), h + "/deep/data/huewright");
  unsetenv("XDG_DATA_HOME");
  // A HOME that was unset is unset again, since an empty value is not the same as none.
  before ? setenv("HOME", oldHome.c_str(), 1) : unsetenv("HOME");
}

TEST(Files, AtomicWritesReplaceOnlyOnSuccess) {
  TempHome home;
  const std::string path = (home.dir / "page.htm").string();
  ASSERT_TRUE(writeFileAtomically(path, "first"));
  ASSERT_TRUE(writeFileAtomically(path, "second"));
  std::ifstream in(path);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "second");
  std::string error;
  // The parent folders do not exist and are not made, so the write fails and fills in the error
  // text.
  EXPECT_FALSE(writeFileAtomically((home.dir / "no" / "such" / "x").string(), "x", &error));
  EXPECT_FALSE(error.empty());
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.dir), {}), 1);
}

TEST(Resources, FilesOfResourcesAreCheckedAgainstTheirBytes) {
  TempHome home;
  const std::string path = (home.dir / "data.res").string();
  ASSERT_TRUE(writeResourceFile(path, {{RT_RCDATA, 101, {1, 2, 3}}}));
  HMODULE m = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  // A name of "#" and digits is the Windows notation for a numeric id, here the 101 written above.
  HRSRC r = FindResourceA(m, "#101", RT_RCDATA);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(m, r), 3u);
  EXPECT_EQ(static_cast<const uint8_t*>(LockResource(LoadResource(m, r)))[2], 3);
  EXPECT_EQ(FindResourceA(m, "#102", RT_RCDATA), nullptr);
  FreeLibrary(m);
  // One byte less is enough for the whole file to be refused when it is loaded, rather than a
  // shortened resource being handed out.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
  EXPECT_EQ(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_THROW(LoadResData(9999, RT_RCDATA), vbrt::RuntimeError);
}

} // namespace
} // namespace sys
