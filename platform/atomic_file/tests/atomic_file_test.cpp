#include "platform/atomic_file/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "platform/atomic_file/tests/ordinary_user.h"

namespace atomicfile {
namespace {

namespace fs = std::filesystem;
using testing::ordinaryUser;
using testing::runAsOrdinaryUser;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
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

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A folder an ordinary user owns.
class AtomicFile : public ::testing::Test {
protected:
  fs::path dir;
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "atomic-file-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    const testing::User user = ordinaryUser();
    ASSERT_TRUE(geteuid() != 0 || user.uid != 0) << "no user \"nobody\"";
    ASSERT_EQ(chown(dir.c_str(), user.uid, user.gid), 0);
    fs::permissions(dir, fs::perms(0755));
  }
  void TearDown() override {
    chmod(dir.c_str(), 0755);
    umount2(dir.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A file of the ordinary user's, with that mode.
  fs::path userFile(const std::string& name, const std::string& bytes, mode_t mode) {
    fs::path p = dir / name;
    writeFile(p, bytes);
    const testing::User user = ordinaryUser();
    EXPECT_EQ(chown(p.c_str(), user.uid, user.gid), 0);
    EXPECT_EQ(chmod(p.c_str(), mode), 0);
    return p;
  }
};

// The answer of replace() as text: "" when written, else the stage and reason.
std::string outcome(const Result& r) {
  if (r) return "";
  return std::string(r.stage == Result::NotStarted ? "not started: " : "not written: ") +
         r.reason();
}

TEST_F(AtomicFile, ReplacesWholeKeepsTheModeAndLeavesNothingBehind) {
  const fs::path p = userFile("page.htm", "first", 0640);
  EXPECT_EQ(outcome(replace(p.string(), "second")), "");
  EXPECT_EQ(readFile(p), "second");
  EXPECT_EQ(modeOf(p), 0640u);
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"page.htm"});
  EXPECT_EQ(outcome(replace(p.string(), "")), "");
  EXPECT_EQ(readFile(p), "");
}

// A replace given its bytes in chunks: finished, it holds them all; left unfinished, or
// finished after a write that failed, the old file stays and no temporary file is left.
TEST_F(AtomicFile, ChunksAreWrittenWholeOrNotAtAll) {
  std::string why;
  ASSERT_TRUE(testing::mountSmallFileSystem(dir.string(), "64k", why)) << why;
  const std::string tooLarge(128 * 1024, 'n');
  struct Case {
    const char* name;
    std::string second; // more than the file system holds, in one case
    bool finish;
    std::string outcome;
    const char* contents;
  };
  const Case cases[] = {
      {"finished", "two ", true, "", "one two three"},
      {"left unfinished", "two ", false, "", "old"},
      {"a write failed", tooLarge, true, std::string("not written: ") + std::strerror(ENOSPC),
       "old"},
  };
  const fs::path p = dir / "chunks.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(p, "old");
    {
      Replacement r(p.string());
      ASSERT_EQ(r.result().stage, Result::Writing);
      EXPECT_TRUE(r.write("one "));
      const bool fits = c.second.size() < 1024;
      EXPECT_EQ(r.write(c.second), fits);
      EXPECT_EQ(r.write("three"), fits);
      if (c.finish) {
        EXPECT_EQ(outcome(r.finish()), c.outcome);
      }
    }
    EXPECT_EQ(readFile(p), c.contents);
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"chunks.txt"});
  }
}

// What a path names decides what is written: the target of a link (made when
// the link dangles), a device in place, and refusals where nothing fits.
TEST_F(AtomicFile, EachKindOfTargetIsWrittenOrRefused) {
  writeFile(dir / "real", "old");
  fs::create_symlink("real", dir / "live");
  fs::create_symlink("sub/made", dir / "dangling");
  fs::create_directory(dir / "sub");
  fs::create_symlink("chain1", dir / "chain0");
  fs::create_symlink("real", dir / "chain1");
  fs::create_symlink("loop", dir / "loop");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string outcome;
    fs::path written; // holds the bytes afterwards, when written
  };
  const Case cases[] = {
      {(dir / "live").string(), "", dir / "real"},
      {(dir / "chain0").string(), "", dir / "real"},
      {(dir / "dangling").string(), "", dir / "sub" / "made"},
      {"/dev/null", "", {}},
      {(dir / "loop").string(), std::string("not started: ") + std::strerror(ELOOP), {}},
      {(dir / "folder").string(), std::string("not started: ") + std::strerror(EISDIR), {}},
      {(dir / "no" / "such").string(), std::string("not started: ") + std::strerror(ENOENT), {}},
      {(dir / "pipe").string(), std::string("not started: ") + std::strerror(ENXIO), {}},
      {"", std::string("not started: ") + std::strerror(ENOENT), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(outcome(replace(c.path, "new")), c.outcome);
    if (!c.written.empty()) {
      EXPECT_EQ(readFile(c.written), "new");
    }
  }
  for (const char* link : {"live", "dangling", "chain0", "chain1"})
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"real", "live", "dangling", "sub", "chain0",
                                                 "chain1", "loop", "folder", "pipe"}));
}

TEST_F(AtomicFile, NewFilesFollowTheUmask) {
  struct Case {
    mode_t mask, mode;
  };
  for (const Case& c : {Case{077, 0600}, Case{022, 0644}, Case{002, 0664}}) {
    SCOPED_TRACE(c.mask);
    const std::string name = "new" + std::to_string(c.mask);
    EXPECT_EQ(
        runAsOrdinaryUser([&] { return outcome(replace((dir / name).string(), "x")); }, c.mask),
        "");
    EXPECT_EQ(modeOf(dir / name), c.mode);
  }
}

// The faults an ordinary user meets keep the old file as it was; a user's
// own file, writable, is replaced with its mode.
TEST_F(AtomicFile, AFileTheUserMayNotWriteIsRefused) {
  const testing::User user = ordinaryUser();
  const std::string refused = std::string("not started: ") + std::strerror(EACCES);
  struct Case {
    const char* name;
    mode_t mode;
    bool othersFile;   // owned by another user (root; the process's own group otherwise)
    mode_t folderMode; // of the folder the file lies in
    std::string outcome;
  };
  const Case cases[] = {
      {"read-only", 0444, false, 0755, refused},
      {"writable", 0640, false, 0755, ""},
      {"others", 0644, true, 0755, refused},
      {"others-writable", 0666, true, 0755, std::string("not started: ") + std::strerror(EPERM)},
      {"in-read-only-folder", 0644, false, 0555, refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.othersFile) {
      ASSERT_EQ(geteuid(), 0u) << "another user's file needs root to make";
    }
    const fs::path folder = dir / (std::string("in-") + c.name);
    fs::create_directory(folder);
    ASSERT_EQ(chown(folder.c_str(), user.uid, user.gid), 0);
    const fs::path p = folder / "file";
    writeFile(p, "old");
    ASSERT_EQ(chown(p.c_str(), c.othersFile ? 0 : user.uid, c.othersFile ? 0 : user.gid), 0);
    ASSERT_EQ(chmod(p.c_str(), c.mode), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    struct stat before {};
    ASSERT_EQ(stat(p.c_str(), &before), 0);
    EXPECT_EQ(runAsOrdinaryUser([&] { return outcome(replace(p.string(), "new")); }), c.outcome);
    struct stat after {};
    ASSERT_EQ(stat(p.c_str(), &after), 0);
    EXPECT_EQ(readFile(p), c.outcome.empty() ? "new" : "old");
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"file"});
  }
}

// Root may write any file but one marked read-only for everyone; the file
// stays its owner's.
TEST_F(AtomicFile, RootKeepsTheOwnerAndHonoursTheReadOnlyMark) {
  ASSERT_EQ(geteuid(), 0u) << "this is what root does";
  const fs::path users = userFile("users", "old", 0600);
  EXPECT_EQ(outcome(replace(users.string(), "new")), "");
  EXPECT_EQ(readFile(users), "new");
  struct stat st {};
  ASSERT_EQ(stat(users.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ordinaryUser().uid);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const fs::path marked = userFile("marked", "old", 0444);
  EXPECT_EQ(outcome(replace(marked.string(), "new")),
            std::string("not started: ") + std::strerror(EACCES));
  EXPECT_EQ(readFile(marked), "old");
}

TEST_F(AtomicFile, AFullDiskKeepsTheOldFile) {
  std::string why;
  ASSERT_TRUE(testing::mountSmallFileSystem(dir.string(), "64k", why)) << why;
  const fs::path p = dir / "settings";
  writeFile(p, "old");
  ASSERT_TRUE(testing::fillFileSystem(dir.string()));
  EXPECT_EQ(outcome(replace(p.string(), std::string(10000, 'n'))),
            std::string("not written: ") + std::strerror(ENOSPC));
  EXPECT_EQ(readFile(p), "old");
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"settings", "filler"}));
}

TEST_F(AtomicFile, ALongNameStillGetsATemporaryFile) {
  const fs::path p = dir / std::string(250, 'n');
  EXPECT_EQ(outcome(replace(p.string(), "x")), "");
  EXPECT_EQ(readFile(p), "x");
  EXPECT_EQ(temporaryPrefix(p.string()).size(), 1 + 229 + std::string(".saving-").size());
}

// A save killed before its rename leaves its temporary file: the next save of
// the same file removes it. Those of saves still at work, of other files and
// of other forms stay.
TEST_F(AtomicFile, LeftoversOfAKilledSaveGoAtTheNextSave) {
  const fs::path p = dir / "Warm.pal";
  writeFile(p, "old");
  const std::string prefix = temporaryPrefix(p.string());
  ASSERT_EQ(prefix, ".Warm.pal.saving-");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t killed = fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) { // a save that gets no further than its temporary file
    const std::string temp = (dir / (prefix + std::to_string(getpid()) + "-aB3dE9")).string();
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(fd, "half", 4) != 4) _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    pause();
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  kill(killed, SIGKILL);
  int status = 0;
  waitpid(killed, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string leftover = prefix + std::to_string(killed) + "-aB3dE9";
  ASSERT_TRUE(fs::exists(dir / leftover));
  // A save at work in this process: its file is locked and its writer lives.
  const std::string atWork = prefix + std::to_string(getpid()) + "-zzzzzz";
  const int held = open((dir / atWork).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const std::string others[] = {".Cold.pal.saving-" + std::to_string(killed) + "-aB3dE9",
                                prefix + "notes", prefix + std::to_string(killed) + "-toolong7"};
  for (const std::string& name : others)
    writeFile(dir / name, "keep");

  EXPECT_EQ(outcome(replace(p.string(), "new")), "");
  EXPECT_EQ(readFile(p), "new");
  std::set<std::string> expected = {"Warm.pal", atWork};
  expected.insert(std::begin(others), std::end(others));
  EXPECT_EQ(namesIn(dir), expected);
  close(held);
}

TEST_F(AtomicFile, DamagedCopiesNeverReplaceEarlierOnes) {
  const fs::path p = dir / "settings";
  writeFile(p, "first damage");
  EXPECT_EQ(keepDamagedCopy(p.string(), false), p.string() + ".damaged");
  EXPECT_EQ(readFile(p), "first damage");                                 // still in place
  EXPECT_EQ(keepDamagedCopy(p.string(), false), p.string() + ".damaged"); // the same file again
  fs::remove(p);
  writeFile(p, "second damage");
  EXPECT_EQ(keepDamagedCopy(p.string(), true), p.string() + ".damaged.2");
  EXPECT_FALSE(fs::exists(p));
  EXPECT_EQ(readFile(p.string() + ".damaged"), "first damage");
  EXPECT_EQ(readFile(p.string() + ".damaged.2"), "second damage");
  EXPECT_EQ(keepDamagedCopy((dir / "missing").string(), true), "");
}

// A stamp taken when the file was read: the file is replaced only while it
// is still that file, whatever changed it, and a refused write leaves
// nothing behind.
TEST_F(AtomicFile, AFileChangedSinceItsStampIsNotReplaced) {
  const fs::path p = dir / "Warm.pal";
  struct Case {
    const char* name;
    bool existsAtFirst;
    std::function<void()> meanwhile; // what another program does after the stamp
    const char* left;                // the file afterwards; null when there is none
  };
  const Case cases[] = {
      {"nothing", true, [] {}, "mine"},
      {"edited in place", true, [&] { std::ofstream(p, std::ios::app) << " and more"; },
       "theirs and more"},
      {"replaced whole", true, [&] { ASSERT_TRUE(replace(p.string(), "other")); }, "other"},
      {"removed", true, [&] { fs::remove(p); }, nullptr},
      {"nothing, no file", false, [] {}, "mine"},
      {"made meanwhile", false, [&] { writeFile(p, "new of theirs"); }, "new of theirs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(p);
    if (c.existsAtFirst) writeFile(p, "theirs");
    const Stamp known = stampOf(p.string());
    EXPECT_EQ(known.exists, c.existsAtFirst);
    c.meanwhile();
    const Result r = replace(p.string(), "mine", &known);
    if (std::string(c.name).rfind("nothing", 0) == 0) {
      EXPECT_EQ(outcome(r), "");
      EXPECT_EQ(r.stamp, stampOf(p.string())); // the new file's, for the next write
    } else {
      EXPECT_EQ(r.stage, Result::Changed);
    }
    if (c.left) {
      EXPECT_EQ(readFile(p), c.left);
      EXPECT_EQ(namesIn(dir), std::set<std::string>{"Warm.pal"});
    } else {
      EXPECT_TRUE(namesIn(dir).empty());
    }
  }
}

// Two writers that read the same file: the first replaces it, the second is
// told, and a link's stamp is its target's.
TEST_F(AtomicFile, OfTwoWritersThatKnewTheSameFileOnlyTheFirstReplacesIt) {
  writeFile(dir / "real.dat", "read by both");
  fs::create_symlink("real.dat", dir / "s.dat");
  const std::string link = (dir / "s.dat").string();
  const Stamp known = stampOf(link);
  EXPECT_EQ(known, stampOf((dir / "real.dat").string()));
  const Result first = replace(link, "first", &known);
  EXPECT_EQ(outcome(first), "");
  EXPECT_EQ(replace(link, "second", &known).stage, Result::Changed);
  EXPECT_EQ(readFile(dir / "real.dat"), "first");
  EXPECT_EQ(outcome(replace(link, "second", &first.stamp)), "");
  EXPECT_EQ(readFile(dir / "real.dat"), "second");
  EXPECT_TRUE(fs::is_symlink(link));
}

} // namespace
} // namespace atomicfile
