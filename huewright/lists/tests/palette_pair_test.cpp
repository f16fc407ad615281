// A palette and its name file replaced together: whatever moment a save dies
// at, the palette file finds its own names, the old ones or the new ones; a
// file changed since the caller read it is left alone; a failure leaves the
// old pair.
//
// The kills are timed by the renames that put each file in place: this test's
// own rename() stands in for the system's (it is found before the C
// library's) and, when told to, kills the process right after the n-th one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "huewright/lists/palette_file.h"

namespace {
int killAfterRenames = 0; // 0: never
int renamesDone = 0;
} // namespace

extern "C" int rename(const char* from, const char* to) {
  const int result = static_cast<int>(syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
  if (result == 0 && killAfterRenames > 0 && ++renamesDone == killAfterRenames) raise(SIGKILL);
  return result;
}

namespace huewright {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

const std::vector<RGBLong> kOld = {0x112233, 0x445566, 0x778899, 0xAABBCC};
const std::vector<std::string> kOldNames = {"Dusk", "Sea", "Sand", "Sky"};
// Reordered, one deleted, one added.
const std::vector<RGBLong> kNew = {0x778899, 0x112233, 0xFFFFFF};
const std::vector<std::string> kNewNames = {"Sand", "Dusk", "Snow"};

class PalettePair : public ::testing::Test {
protected:
  fs::path dir;
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "palette-pair-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir / "Warm.pal", fs::perms(0644), ec);
    fs::remove_all(dir, ec);
  }
  fs::path palette() const { return dir / "Warm.pal"; }
  fs::path nameFile() const { return dir / "Warm.nam"; }

  // The palette as a reader finds it: "none" when there is no palette file,
  // else each colour with its name.
  std::string shown() const {
    if (!fs::exists(palette())) return "none";
    const std::optional<std::vector<RGBLong>> colours = readPaletteText(readFile(palette()));
    if (!colours) return "no palette";
    const std::optional<std::vector<std::string>> names =
        readColourNames(readFile(nameFile()), *colours);
    if (!names) return "names of other colours";
    std::string text;
    for (size_t i = 0; i < colours->size(); ++i)
      text += std::to_string((*colours)[i]) + "=" + (*names)[i] + " ";
    return text;
  }
  static std::string pair(const std::vector<RGBLong>& colours,
                          const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < colours.size(); ++i)
      text += std::to_string(colours[i]) + "=" + names[i] + " ";
    return text;
  }
};

// Kills right after the first, the second and the third rename of a save,
// and a save left to finish, from four kinds of old files.
TEST_F(PalettePair, ASaveKilledAtAnyRenameLeavesAPaletteWithItsOwnNames) {
  enum OldNames { NoNameFile, Checked, OneLineEach };
  struct Old {
    const char* name;
    bool palette;
    OldNames names;
    const char* shownBefore; // the pair as a reader finds it before the save
  };
  const std::string oldPair = pair(kOld, kOldNames);
  const std::string oldUnnamed = pair(kOld, {"", "", "", ""});
  const Old olds[] = {
      {"no old files", false, NoNameFile, "none"},
      {"a pair this program wrote", true, Checked, oldPair.c_str()},
      {"a pair of an earlier version, without check line", true, OneLineEach, oldPair.c_str()},
      {"a palette without a name file", true, NoNameFile, oldUnnamed.c_str()},
  };
  for (const Old& old : olds) {
    for (int kills : {1, 2, 3, 0}) {
      SCOPED_TRACE(std::string(old.name) + ", killed after rename " + std::to_string(kills));
      fs::remove_all(dir);
      fs::create_directories(dir);
      if (old.palette) writeFile(palette(), paletteFileText(kOld));
      if (old.names == Checked) writeFile(nameFile(), colourNameBlock(kOldNames, kOld));
      if (old.names == OneLineEach) writeFile(nameFile(), colourNameFileText(kOldNames));
      ASSERT_EQ(shown(), old.shownBefore);
      const pid_t pid = fork();
      if (pid == 0) {
        killAfterRenames = kills;
        std::string error;
        _exit(writePaletteFiles(palette().string(), kNew, kNewNames, error) ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      if (kills > 0) {
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed";
      } else {
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not saved";
      }
      // Until the palette file is replaced the old pair stands, after that the new one.
      EXPECT_EQ(shown(), kills == 1 ? std::string(old.shownBefore) : pair(kNew, kNewNames));
      std::set<std::string> files = {"Warm.nam"};
      if (old.palette || kills != 1) files.insert("Warm.pal");
      EXPECT_EQ(namesIn(dir), files);
    }
  }
}

// A file changed since the caller took its stamps is left as it is, the
// other one too; with stamps as they are both are written, and the stamps of
// what was written come back for the next save.
TEST_F(PalettePair, WritesOnlyFilesAsTheCallerKnewThem) {
  struct Case {
    const char* name;
    void (*meanwhile)(const fs::path& palette, const fs::path& names);
  };
  const Case cases[] = {
      {"the name file edited",
       [](const fs::path&, const fs::path& n) { std::ofstream(n, std::ios::app) << "More\r\n"; }},
      {"the palette saved by another copy",
       [](const fs::path& p, const fs::path&) { writeFile(p, paletteFileText({0x010101})); }},
      {"the name file removed", [](const fs::path&, const fs::path& n) { fs::remove(n); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(palette(), paletteFileText(kOld));
    writeFile(nameFile(), colourNameBlock(kOldNames, kOld));
    const PaletteStamps known = paletteStampsOf(palette().string());
    c.meanwhile(palette(), nameFile());
    const std::string paletteBefore = readFile(palette()), namesBefore = readFile(nameFile());
    EXPECT_EQ(writePaletteFiles(palette().string(), kNew, kNewNames, &known).stage,
              atomicfile::Result::Changed);
    EXPECT_EQ(readFile(palette()), paletteBefore);
    EXPECT_EQ(readFile(nameFile()), namesBefore);
    const PaletteStamps now = paletteStampsOf(palette().string());
    PaletteStamps written;
    ASSERT_TRUE(writePaletteFiles(palette().string(), kNew, kNewNames, &now, &written));
    EXPECT_EQ(shown(), pair(kNew, kNewNames));
    EXPECT_EQ(readFile(nameFile()), colourNameBlock(kNewNames, kNew)); // the old names gone
    const PaletteStamps after = paletteStampsOf(palette().string());
    EXPECT_EQ(written.palette, after.palette);
    EXPECT_EQ(written.names, after.names);
  }
}

// A palette file that may not be written (read-only for everyone, root too):
// the save fails with the system's reason and the old pair stays as it was,
// its name file's bytes included, or no name file when there was none.
TEST_F(PalettePair, AFailedSaveKeepsTheOldPair) {
  for (bool hadNames : {true, false}) {
    SCOPED_TRACE(hadNames ? "with a name file" : "without a name file");
    fs::remove_all(dir);
    fs::create_directories(dir);
    writeFile(palette(), paletteFileText(kOld));
    if (hadNames) writeFile(nameFile(), colourNameFileText(kOldNames));
    const std::string namesBefore = readFile(nameFile());
    fs::permissions(palette(), fs::perms(0444));
    std::string error;
    EXPECT_FALSE(writePaletteFiles(palette().string(), kNew, kNewNames, error));
    EXPECT_EQ(error, std::strerror(EACCES));
    EXPECT_EQ(readFile(palette()), paletteFileText(kOld));
    EXPECT_EQ(fs::exists(nameFile()), hadNames);
    EXPECT_EQ(readFile(nameFile()), namesBefore);
    fs::permissions(palette(), fs::perms(0644));
  }
}

} // namespace
} // namespace huewright
