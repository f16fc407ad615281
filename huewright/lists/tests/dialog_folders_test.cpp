// Where the file dialogs open: each kind in its folder under the user's data
// first, then where the last dialog of that kind chose a file.

#include "huewright/lists/dialog_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace huewright {
namespace {

namespace fs = std::filesystem;

class DialogFolders : public ::testing::Test {
protected:
  fs::path top;
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dialog-folders-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top = pattern;
    setenv("XDG_DATA_HOME", (top / "data").c_str(), 1);
    resetProgramState();
  }
  void TearDown() override {
    resetProgramState();
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(top);
  }
};

const FileKind kAllKinds[] = {FileKind::Palettes, FileKind::Sessions,  FileKind::Schemes,
                              FileKind::WebPages, FileKind::Documents, FileKind::Pictures};

TEST_F(DialogFolders, EachKindFirstOpensInItsFolderUnderTheUsersData) {
  const fs::path data = top / "data" / "huewright";
  const fs::path first[] = {
      data / "Palettes", data / "Sessions", data / "Sessions", data, data, data};
  for (size_t k = 0; k < std::size(kAllKinds); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(dialogFolder(kAllKinds[k]), first[k].string());
    EXPECT_TRUE(fs::is_directory(first[k]));
  }
}

TEST_F(DialogFolders, TheNextDialogOfAKindOpensWhereTheLastChoseAFile) {
  fs::create_directories(top / "work" / "pages");
  rememberDialogChoice(FileKind::WebPages, (top / "work" / "pages" / "site.htm").string());
  rememberDialogChoice(FileKind::Palettes, (top / "work" / "x" / ".." / "warm.pal").string());
  rememberDialogChoice(FileKind::Palettes, ""); // a cancelled dialog
  EXPECT_EQ(dialogFolder(FileKind::WebPages), (top / "work" / "pages").string());
  EXPECT_EQ(dialogFolder(FileKind::Palettes), (top / "work").string());
  // The other kinds keep their own folders.
  for (FileKind kind :
       {FileKind::Sessions, FileKind::Schemes, FileKind::Documents, FileKind::Pictures}) {
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_EQ(dialogFolder(kind).rfind((top / "data" / "huewright").string(), 0), 0u);
  }
  // A folder that is gone gives way to the first one; a reset forgets them all.
  fs::remove_all(top / "work" / "pages");
  EXPECT_EQ(dialogFolder(FileKind::WebPages), (top / "data" / "huewright").string());
  resetProgramState();
  EXPECT_EQ(dialogFolder(FileKind::Palettes), (top / "data" / "huewright" / "Palettes").string());
}

} // namespace
} // namespace huewright
