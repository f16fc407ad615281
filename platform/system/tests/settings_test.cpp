/*
 * Exercises the settings store on real files, each test in a temporary home of its own. The store
 * also lives in the process's memory, so a test calls reloadSettings after making its home or
 * changing the file by hand, and again when a value must come from the file and not from memory.
 * Failures and damage are reported through takeSettingsProblem, which hands out a message once.
 * The later tests fork child processes, each with its own memory of the store, to check how
 * changes from several running copies are merged into one file.
 */
#include "platform/system/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/atomic_file/tests/ordinary_user.h"
#include "platform/system/tests/temp_home.h"

namespace sys {
namespace {

TEST(Settings, KeysMatchWithoutRegardToCaseAndAreWrittenAsGiven) {
  TempHome home;
  // What an earlier test left in memory must not answer for this home.
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Settings", "SliderMode", "1"), "1"); // the default
  ASSERT_TRUE(SaveSetting("huewright", "Settings", "slidermode", "3"));
  EXPECT_EQ(GetSetting("huewright", "Settings", "SliderMode", "1"), "3");
  ASSERT_TRUE(SaveSetting("huewright", "settings", "SLIDERMODE", "2"));
  reloadSettings(); // from the file
  EXPECT_EQ(GetSetting("huewright", "SETTINGS", "slidermode", "1"), "2");
  std::ifstream in(settingsFilePath("huewright"));
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The spelling of the last write is the one in the file, although the key was first saved as
  // "slidermode".
  EXPECT_NE(text.find("SLIDERMODE=2"), std::string::npos);
}

TEST(Settings, EveryKeyOfALargeSectionIsFoundInAnyCase) {
  TempHome home;
  reloadSettings();
  {
    // The batch holds back the file write, which would otherwise come with each of the 4000 saves.
    SettingsBatch batch("huewright");
    for (int i = 0; i < 4000; ++i)
      SaveSetting("huewright", "Colors", "colexports(" + std::to_string(i) + ")",
                  std::to_string(i * 7));
  }
  // A key written again in other letters replaces the value, and no new key appears.
  ASSERT_TRUE(SaveSetting("huewright", "Colors", "COLEXPORTS(17)", "x"));
  // The same lookups run first on the store in memory and then on one rebuilt from the file, as
  // both must find keys in any case.
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "read back from the file" : "as written");
    if (fromFile) reloadSettings();
    for (int i : {0, 1, 16, 17, 1023, 2048, 3999}) {
      SCOPED_TRACE(i);
      // Key 17 was overwritten above; the others hold seven times their number, so 1023 gives
      // "7161".
      const std::string expected = i == 17 ? "x" : std::to_string(i * 7);
      EXPECT_EQ(GetSetting("huewright", "colors", "ColExports(" + std::to_string(i) + ")"),
                expected);
    }
    // The keys end at 3999, so this one is the first that must fall back to the default.
    EXPECT_EQ(GetSetting("huewright", "Colors", "colexports(4000)", "none"), "none");
  }
  std::ifstream in(settingsFilePath("huewright"));
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // This search is case-sensitive: it would find the old spelling if the rewrite had added a
  // second key beside the first.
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
    // The inner block closes the stream, so the whole text is in the file before the store reads
    // it.
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kSections; ++i)
      out << "[Room " << i << "]\nwall=" << i << "\n";
    out << "[ROOM 7]\nfloor=oak\n";
  }
  reloadSettings();
  for (int i = 0; i < kSections; ++i) {
    const std::string value = GetSetting("huewright", "room " + std::to_string(i), "WALL", "none");
    // FAIL leaves the test at the first wrong section, where an EXPECT could print thousands of
    // failures.
    if (value != std::to_string(i)) FAIL() << "section " << i << " gave " << value;
  }
  // This key stands only under the repeated "[ROOM 7]". The loop above has shown that the wall of
  // the first "[Room 7]" survived the repeat.
  EXPECT_EQ(GetSetting("huewright", "Room 7", "floor"), "oak");
  EXPECT_EQ(GetSetting("huewright", "Room 30000", "wall", "none"), "none");
  ASSERT_TRUE(SaveSetting("huewright", "room 29999", "wall", "last"));
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Room 29999", "wall"), "last");
  EXPECT_EQ(GetSetting("huewright", "Room 0", "wall"), "0");
  std::ifstream in(path);
  // The file was made with 30001 section lines. After the save there must be 30000, as the
  // repeated section is folded into the first.
  int sectionLines = 0;
  for (std::string line; std::getline(in, line);)
    sectionLines += !line.empty() && line[0] == '[';
  EXPECT_EQ(sectionLines, kSections);
}

TEST(Settings, AnyTextRoundTrips) {
  TempHome home;
  reloadSettings();
  // The length is given because the text holds a NUL: without it the string would end after the
  // first 19 of its 32 characters. The line break, the backslash and the brackets are there
  // because they could be taken for the file's own syntax.
  const std::string value = std::string("a=b\\c\r\nline two [x]\0 after a NUL", 32);
  ASSERT_TRUE(SaveSetting("huewright", "Colors", "expNames(0)", value));
  // An equals sign in a key must not be taken for the one before the value, or this would come
  // back as the key "odd".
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
  // Deleting what is not there counts as success.
  EXPECT_TRUE(DeleteSetting("huewright", "NoSuchSection"));
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Colors", "colexports(0)", "0"), "0");
  // The other section stays, even though its key begins like the deleted one.
  EXPECT_EQ(GetSetting("huewright", "Settings", "colexportsnum", "0"), "1");
}

// Returns the bytes of a file unchanged, or an empty string when it cannot be opened.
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
  // Head and tail hold three settings between them. The binary junk has two line ends and so
  // counts as two lines, and the equals sign in it does not make it a setting. The truncated text
  // ends in "colexports(0)=25" with no line end; that line is rejected, as its value may be cut
  // short, and the default "0" is returned. After the broken "[Colo" the next key has no known
  // section, so it is dropped too and not put under Settings: two lines lost, two settings kept.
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
    // The copy has the damaged bytes as they were, not the repaired text.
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
  // The save writes the store as it was understood, so the junk line leaves the main file and
  // remains only in the copy.
  ASSERT_TRUE(SaveSetting("huewright", "Settings", "b", "2")); // the repaired store
  EXPECT_EQ(readText(path), "[Settings]\na=1\nb=2\n");
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Settings", "b"), "2");
  // The repaired file reads without complaint, so the next damage is the second one and not the
  // first told again.
  EXPECT_EQ(takeSettingsProblem(), "");
  // Appending leaves the good lines as they are and damages the file anew.
  std::ofstream(path, std::ios::binary | std::ios::app) << "junk two\n";
  const std::string second = readText(path);
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Settings", "b"), "2");
  // The name ending in ".damaged" is taken, so the new copy gets a number and the older one is not
  // overwritten.
  EXPECT_NE(takeSettingsProblem().find("kept as " + path + ".damaged.2."), std::string::npos);
  EXPECT_EQ(readText(path + ".damaged"), first);
  EXPECT_EQ(readText(path + ".damaged.2"), second);
}

TEST(Settings, CrLfLineEndsAreRead) {
  TempHome home;
  const std::string path = settingsFilePath("huewright");
  std::filesystem::create_directories(home.dir / "huewright");
  // Binary mode writes the carriage returns exactly as given. They must neither end up in the
  // values, as in "websafe.pal\r", nor count as damage.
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
  // Three ways for the path to exist and yet not be readable as a file. Opening a pipe for reading
  // normally waits for a writer, so a store that simply opened it would hang here.
  enum Kind { NoPermission, Pipe, Folder };
  struct Case {
    Kind kind;
    std::string reason;
  };
  // The system's own error texts are looked up rather than spelled out, as they differ between
  // platforms.
  const Case cases[] = {{NoPermission, std::strerror(EACCES)},
                        {Pipe, "it is not a regular file"},
                        {Folder, std::strerror(EISDIR)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    TempHome home;
    // The ordinary user must be able to pass through the temporary home to reach the file.
    std::filesystem::permissions(home.dir, std::filesystem::perms(0755));
    const std::string path = settingsFilePath("huewright");
    std::filesystem::create_directories(home.dir / "huewright");
    if (c.kind == NoPermission) { // the user's own file, which the user may write but not read
      std::ofstream(path) << "[Settings]\nMixmode=2\n";
      const atomicfile::testing::User user = atomicfile::testing::ordinaryUser();
      ASSERT_EQ(chown(path.c_str(), user.uid, user.gid), 0);
      // The user owns the folder as well, so a save could put a new file in place of the old one.
      // The refusal must therefore come from the store and not from the folder's permissions.
      ASSERT_EQ(chown((home.dir / "huewright").c_str(), user.uid, user.gid), 0);
      std::filesystem::permissions(path, std::filesystem::perms::owner_write);
    }
    if (c.kind == Pipe) {
      ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    }
    if (c.kind == Folder) std::filesystem::create_directories(path);
    // The results come back as one string with bars between them: the value read, whether the save
    // went through, and the two messages. The first message is taken before the save, so that each
    // is seen on its own.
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
    // Unlike stat, lstat does not follow links, so a link put in the path's place would be
    // noticed.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    if (c.kind == NoPermission) {
      EXPECT_TRUE(S_ISREG(st.st_mode));
      // Read permission is given back so that the text can be compared: it must still say 2, not
      // the 3 of the refused save.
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
  // This first save creates the file that is then moved away.
  SaveSetting("huewright", "Settings", "a", "1");
  const std::string path = settingsFilePath("huewright");
  const std::string real = (home.dir / "real-settings").string();
  std::filesystem::rename(path, real);
  // The store's path is now a link to the moved file. A write that renamed a new file onto this
  // path would replace the link and leave the real file with the old value.
  std::filesystem::create_symlink(real, path);
  chmod(real.c_str(), 0600);
  ASSERT_TRUE(SaveSetting("huewright", "Settings", "a", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  struct stat st {};
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  // The mask leaves only the permission bits, without the file type. The mode set above must
  // survive the write, whatever the default for new files is.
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
  // The save itself answers only yes or no; the reason is fetched here.
  EXPECT_FALSE(takeSettingsProblem().empty());
  EXPECT_EQ(GetSetting("huewright", "Settings", "a", "1"), "2"); // kept for this run
}

} // namespace
} // namespace sys

namespace sys {
namespace {

// Reads the store's file directly, past the copy in memory, so a test can tell whether anything
// has been written yet.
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
    // The section is deleted and then filled again within the batch. The order must hold when the
    // batch is written, or the deletion would take the new "7" with it.
    ASSERT_TRUE(DeleteSetting("huewright", "Colors"));
    ASSERT_TRUE(SaveSetting("huewright", "Settings", "Mixmode", "2"));
    ASSERT_TRUE(SaveSetting("huewright", "Colors", "colexports(0)", "7"));
    EXPECT_EQ(fileText(), before); // nothing written yet
    // Reads see the changes of the open batch, although the file does not have them yet.
    EXPECT_EQ(GetSetting("huewright", "Settings", "mixmode"), "2");
    EXPECT_TRUE(batch.commit());
  }
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Settings", "Mixmode"), "2");
  EXPECT_EQ(GetSetting("huewright", "Colors", "colexports(0)"), "7");
}

} // namespace
} // namespace sys

namespace sys {
namespace {

// A copy of a program in a child process, with the store in its own memory:
// it runs each of its steps when the test says so and answers what the step
// answered.
class Copy {
public:
  // Two pipes join parent and child: a byte through go_ starts the next step, and its answer
  // returns through done_ as one line. An answer must not contain a line end, since next() stops
  // at the first. If a pipe cannot be made, pid_ stays -1 and next() answers "no copy".
  explicit Copy(const std::vector<std::function<std::string()>>& steps) {
    if (pipe(go_) != 0 || pipe(done_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The child must close its own writing end of go_. While it held that end open, its read
      // would never see the end of the pipe, and a child with steps left would wait for ever.
      close(go_[1]);
      close(done_[0]);
      for (const auto& step : steps) {
        char c = 0;
        // The read gives 0 once the parent has closed the pipe, which ends a child whose remaining
        // steps were not asked for.
        if (read(go_[0], &c, 1) != 1) _exit(1);
        const std::string answer = step() + "\n";
        if (write(done_[1], answer.data(), answer.size()) < 0) _exit(1);
      }
      // Leaving with _exit keeps the child from going on with the tests and from running
      // destructors of objects it inherited, such as the parent's TempHome.
      _exit(0);
    }
    close(go_[0]);
    // With this end closed in the parent, next() sees the end of the pipe if the child dies,
    // instead of waiting for an answer.
    close(done_[1]);
  }
  // Closing go_ comes before the wait, as it is what releases a child still waiting for a step. A
  // copy made later inherits the earlier one's pipe ends, so copies should be destroyed in the
  // reverse order of their making, as local variables are.
  ~Copy() {
    close(go_[1]);
    close(done_[0]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // A duplicate would close the same descriptors and wait for the same child a second time.
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;

  // Runs one step and blocks until its answer is complete. The tests rely on this to fix the order
  // in which two copies write.
  std::string next() {
    if (pid_ <= 0 || write(go_[1], "g", 1) != 1) return "no copy";
    std::string answer;
    for (char c = 0; read(done_[0], &c, 1) == 1 && c != '\n';)
      answer += c;
    return answer;
  }

private:
  int go_[2] = {-1, -1}, done_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// The first step of a copy. The value read is not needed: the read makes the copy load the file
// now, so that it later writes from a picture of the file that may be out of date.
std::string startCopy() {
  reloadSettings();
  GetSetting("huewright", "Settings", "Mixmode");
  return "started";
}

// Adds the store's reason to a failure, so that it shows in the parent's comparison.
std::string answerOf(bool written) {
  return written ? "written" : "not written: " + takeSettingsProblem();
}

// Two copies started on the same file each change a setting of their own: the
// file ends with both changes, whichever copy writes last, and with a key
// neither of them changed as it was.
TEST(Settings, EachCopysOwnChangesReachTheFileAndNoOthers) {
  for (bool firstWritesFirst : {true, false}) {
    SCOPED_TRACE(firstWritesFirst ? "the first copy writes first" : "the second copy writes first");
    TempHome home;
    std::filesystem::create_directories(home.dir / "huewright");
    std::ofstream(settingsFilePath("huewright"))
        << "[Settings]\nMixmode=1\nexportHeader=Mine\nPaletteName=a.pal\n";
    Copy first(
        {startCopy, [] { return answerOf(SaveSetting("huewright", "Settings", "Mixmode", "3")); }});
    Copy second({startCopy, [] {
                   SettingsBatch batch("huewright");
                   SaveSetting("huewright", "Settings", "exportHeader", "Theirs");
                   SaveSetting("huewright", "Settings", "SliderMode", "2");
                   return answerOf(batch.commit());
                 }});
    // Both copies must have read the file before either writes. Each then holds the other's
    // setting at its old value, which it must not write back.
    ASSERT_EQ(first.next(), "started");
    ASSERT_EQ(second.next(), "started");
    if (firstWritesFirst) {
      EXPECT_EQ(first.next(), "written");
      EXPECT_EQ(second.next(), "written");
    } else {
      EXPECT_EQ(second.next(), "written");
      EXPECT_EQ(first.next(), "written");
    }
    reloadSettings();
    // The second copy still held Mixmode as 1. When it writes last, the 3 survives only if it
    // writes nothing but its own changes.
    EXPECT_EQ(GetSetting("huewright", "Settings", "Mixmode"), "3");
    EXPECT_EQ(GetSetting("huewright", "Settings", "exportHeader"), "Theirs");
    EXPECT_EQ(GetSetting("huewright", "Settings", "SliderMode"), "2");
    EXPECT_EQ(GetSetting("huewright", "Settings", "PaletteName"), "a.pal");
  }
}

// A list kept as a group goes into the file whole: the copy that changed it
// replaces it, one that did not keeps whatever the file holds, and the file
// never holds a mix of two copies' lists.
TEST(Settings, AListKeptTogetherIsNeverMixed) {
  // A group names a section and the start of its keys: "item(" covers item(0), item(1) and so on.
  // That is how items beyond the end of a shorter new list are removed.
  const SettingsGroup list = {{"Settings", "count"}, {"Colors", "item("}};
  // For example, listOf("new", 2) gives a count of 2 with item(0) as "new0" and item(1) as "new1".
  auto listOf = [](const std::string& name, int n) {
    std::vector<SettingValue> values = {{"Settings", "count", std::to_string(n)}};
    for (int i = 0; i < n; ++i)
      values.push_back({"Colors", "item(" + std::to_string(i) + ")", name + std::to_string(i)});
    return values;
  };
  // What the file lists afterwards: the count, then each item found.
  auto fileList = [] {
    reloadSettings();
    // Eight places are read, one more than the longest list has, so items left over from a longer
    // list would show after the new ones. A missing item gives "-".
    std::string text = GetSetting("huewright", "Settings", "count", "none");
    for (int i = 0; i < 8; ++i)
      text += " " + GetSetting("huewright", "Colors", "item(" + std::to_string(i) + ")", "-");
    return text;
  };
  struct Case {
    const char* name;
    bool secondChangesItsList; // the first copy always shortens the list to 2
    bool firstWritesFirst;
    const char* expected;
  };
  // The file starts with five old items. Where the second copy only keeps its list, the first
  // copy's two items win in either order. Where both changed it, the later write replaces the list
  // whole: with seven items written last, nothing of "new" remains, and with two written last, b2
  // to b6 are gone.
  const Case cases[] = {
      {"only the first changed it, first writes first", false, true, "2 new0 new1 - - - - - -"},
      {"only the first changed it, second writes first", false, false, "2 new0 new1 - - - - - -"},
      {"both changed it: the last write's list", true, true, "7 b0 b1 b2 b3 b4 b5 b6 -"},
      {"both changed it, the other order", true, false, "2 new0 new1 - - - - - -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    reloadSettings();
    ASSERT_TRUE(SaveSettingGroup("huewright", list, listOf("old", 5)));
    ASSERT_EQ(fileList(), "5 old0 old1 old2 old3 old4 - - -");
    Copy first({startCopy,
                [&] { return answerOf(SaveSettingGroup("huewright", list, listOf("new", 2))); }});
    Copy second({startCopy, [&] {
                   SettingsBatch batch("huewright");
                   // In both branches the second copy hands over a full list. Only the call tells
                   // the store whether the list was changed or is merely what this copy still
                   // holds.
                   if (c.secondChangesItsList)
                     SaveSettingGroup("huewright", list, listOf("b", 7));
                   else
                     KeepSettingGroup("huewright", list, listOf("old", 5));
                   SaveSetting("huewright", "Settings", "Mixmode", "2");
                   return answerOf(batch.commit());
                 }});
    ASSERT_EQ(first.next(), "started");
    ASSERT_EQ(second.next(), "started");
    if (c.firstWritesFirst) {
      EXPECT_EQ(first.next(), "written");
      EXPECT_EQ(second.next(), "written");
    } else {
      EXPECT_EQ(second.next(), "written");
      EXPECT_EQ(first.next(), "written");
    }
    EXPECT_EQ(fileList(), c.expected);
    // The setting saved in the same batch arrives even when the list beside it was held back.
    EXPECT_EQ(GetSetting("huewright", "Settings", "Mixmode"), "2");
  }
}

// What a copy holds but did not change goes in only where the file has
// nothing of it: a first run writes every setting, a later copy's own value
// does not replace another's.
TEST(Settings, KeptValuesGoInOnlyWhereTheFileHasNone) {
  TempHome home;
  reloadSettings();
  const SettingsGroup list = {{"Colors", "item("}};
  {
    SettingsBatch batch("huewright");
    // The file has nothing yet, so both kept values are written.
    KeepSetting("huewright", "Settings", "Mixmode", "1");
    KeepSettingGroup("huewright", list, {{"Colors", "item(0)", "a"}});
    ASSERT_TRUE(batch.commit());
  }
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Settings", "Mixmode"), "1");
  EXPECT_EQ(GetSetting("huewright", "Colors", "item(0)"), "a");
  // The other spelling makes the later KeepSetting find this key without regard to case; otherwise
  // it would add a second one with the value 1.
  ASSERT_TRUE(SaveSetting("huewright", "Settings", "MIXMODE", "4"));
  ASSERT_TRUE(SaveSettingGroup("huewright", list, {{"Colors", "item(0)", "b"}}));
  {
    SettingsBatch batch("huewright");
    KeepSetting("huewright", "Settings", "Mixmode", "1");
    // The group counts as one thing. The file already has an item(0), so item(1) is not added
    // either, although the file has none; adding it would mix two lists.
    KeepSettingGroup("huewright", list, {{"Colors", "item(0)", "a"}, {"Colors", "item(1)", "a"}});
    ASSERT_TRUE(batch.commit());
  }
  reloadSettings();
  EXPECT_EQ(GetSetting("huewright", "Settings", "Mixmode"), "4");
  EXPECT_EQ(GetSetting("huewright", "Colors", "item(0)"), "b");
  EXPECT_EQ(GetSetting("huewright", "Colors", "item(1)", "none"), "none");
}

// Copies writing at the same moment, each many times: every copy's last
// value is in the file.
TEST(Settings, CopiesWritingAtOnceLoseNothing) {
  TempHome home;
  reloadSettings();
  ASSERT_TRUE(SaveSetting("huewright", "Settings", "shared", "kept"));
  constexpr int kCopies = 6, kWrites = 40;
  std::vector<pid_t> copies;
  for (int k = 0; k < kCopies; ++k) {
    const pid_t pid = fork();
    if (pid == 0) {
      // Each child starts from the file and not from the memory inherited from the parent.
      reloadSettings();
      bool all = true;
      // The save stands before the "and", so it runs each time, even after an earlier one has
      // failed.
      for (int n = 0; n < kWrites; ++n)
        all = SaveSetting("huewright", "Settings", "copy" + std::to_string(k), std::to_string(n)) &&
              all;
      // The exit status carries the result, as a failed expectation in the child would not be
      // counted in the parent.
      _exit(all ? 0 : 1);
    }
    copies.push_back(pid);
  }
  for (pid_t pid : copies) {
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code means something only if the child ended by itself and not by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  reloadSettings();
  // Six copies write 40 values each, from 0 to 39, so each must have left "39". A write based on
  // an old reading of the file would lose another copy's key or set it back.
  for (int k = 0; k < kCopies; ++k)
    EXPECT_EQ(GetSetting("huewright", "Settings", "copy" + std::to_string(k), "lost"),
              std::to_string(kWrites - 1))
        << "copy " << k;
  EXPECT_EQ(GetSetting("huewright", "Settings", "shared"), "kept");
}

} // namespace
} // namespace sys
