/*
 * Runs the file and directory helpers against real files, links, folders and pipes in a temporary
 * directory, and checks the result on disk as well as the return value. Failures are also checked
 * through the Logger, often as whole text, so the wording and order of the log lines are part of
 * what is fixed here. Some tests change state of the whole process, such as TMPDIR or the user id;
 * they restore it or do it in a child process. Paths are tried with both separators and in narrow
 * and wide form.
 */
#include "tessaryxml/base/file_sys.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/log/logger.h"
#include "tessaryxml/log/tests/log_test_support.h"

namespace tessaryxml {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::text;

void writeText(const std::string& path, const std::string& content) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // A fatal check in a helper leaves the helper, not the test that called it; the test goes on
  // without the file.
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

bool isDirectory(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder; a missing path gives false.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string textLog(Logger& log) {
  StringBuffer out;
  log.getTextLog(out);
  return text(out);
}

// The calling thread's id in hex, which makeUniqueFilePath puts between the stem and the counter.
// It must be taken on the thread that makes the call.
std::string threadHex() {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(gettid()));
  return hex;
}

TEST(FileSys, GetFileSize) {
  TempDir dir;
  writeText(dir.file("five"), "12345");
  Logger log;
  EXPECT_EQ(FileSys::getFileSize(dir.file("five").c_str(), &log), 5);
  // A backslash is accepted as a separator, so this names the same file as the line above.
  EXPECT_EQ(FileSys::getFileSize((dir.path() + "\\five").c_str(), &log), 5);
  EXPECT_FALSE(log.hadError());
  EXPECT_EQ(FileSys::getFileSize(dir.file("none").c_str(), &log), -1);
  EXPECT_EQ(textLog(log), "No such file or directory\r\nfilename: " + dir.file("none") +
                              "\r\nFailed to open file\r\n");
  // A folder has no file size here: the answer is -1, as for a missing file.
  EXPECT_EQ(FileSys::getFileSize(dir.path().c_str(), nullptr), -1);

  const std::string huge = dir.file("huge");
  const int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
  // 2^31 is the first size that does not fit a signed 32-bit number, so it must give -1 and not a
  // wrapped value.
  ASSERT_EQ(ftruncate(fd, off_t(1) << 31), 0); // sparse
  close(fd);
  log.clearLog();
  EXPECT_EQ(FileSys::getFileSize(huge.c_str(), &log), -1);
  EXPECT_NE(textLog(log).find("Failed to get file size"), std::string::npos);
}

TEST(FileSys, FileExistsGivesTheReason) {
  TempDir dir;
  writeText(dir.file("here"), "x");
  StringBuffer reason;
  EXPECT_TRUE(FileSys::fileExists(dir.file("here").c_str(), &reason));
  // The reason stays empty when the file is there, so a caller can show it without a further
  // check.
  EXPECT_EQ(reason.getSize(), 0);
  EXPECT_FALSE(FileSys::fileExists(dir.file("gone").c_str(), &reason));
  EXPECT_EQ(text(reason), "No such file or directory");
}

TEST(FileSys, DeleteFileLogsMissingFilesAsInformation) {
  TempDir dir;
  Logger log;
  EXPECT_FALSE(FileSys::deleteFile(dir.file("missing").c_str(), &log));
  // A missing file returns false yet is logged as information, so hadError stays clear; the empty
  // name below does set it.
  EXPECT_FALSE(log.hadError());
  EXPECT_EQ(textLog(log), "delete_filename: " + dir.file("missing") +
                              "\r\nfail_reason: No such file or directory\r\n"
                              "Cannot delete file, file does not exist\r\n");
  log.clearLog();
  EXPECT_FALSE(FileSys::deleteFile("", &log));
  EXPECT_TRUE(log.hadError());
  EXPECT_EQ(textLog(log), "Cannot delete file, filename is null or empty\r\n");
  writeText(dir.file("doomed"), "x");
  EXPECT_TRUE(FileSys::deleteFile(dir.file("doomed").c_str(), nullptr));
  EXPECT_FALSE(FileSys::fileExists(dir.file("doomed").c_str(), nullptr));
}

TEST(FileSys, UniqueFilePaths) {
  TempDir dir;
  struct Case {
    std::string wanted, folder, path;
  };
  // With no file in the way the wanted name is kept. A name without an extension gets .tmp, a
  // slash is added unless the folder ends in either separator, and an empty folder still gives a
  // leading slash.
  const Case cases[] = {
      {"data", dir.path(), dir.path() + "/data.tmp"},
      {"a.b.c", dir.path() + "/", dir.path() + "/a.b.c"},
      {"x.dat", dir.path() + "\\", dir.path() + "\\x.dat"},
      {"rel.txt", "", "/rel.txt"},
  };
  for (const Case& c : cases) {
    StringBuffer out;
    EXPECT_TRUE(FileSys::makeUniqueFilePath(c.wanted.c_str(), c.folder.c_str(), out));
    EXPECT_EQ(text(out), c.path) << c.wanted;
  }
  writeText(dir.file("tsZ.dat"), "");
  const std::string retry = dir.path() + "/tsZ" + threadHex() + "_2.dat";
  // Both the plain name and the first retry, which is numbered 2, are now taken, so the search has
  // to end at 3.
  writeText(retry, "");
  StringBuffer out;
  FileSys::makeUniqueFilePath("tsZ.dat", dir.path().c_str(), out);
  EXPECT_EQ(text(out), dir.path() + "/tsZ" + threadHex() + "_3.dat");
  // An entry that cannot be read is still taken.
  mkdir(dir.file("a.b.c").c_str(), 0700);
  // The id and counter go before the last dot, so "a.b.c" keeps .c as its extension. The path left
  // in the buffer by the previous call is replaced, not extended.
  FileSys::makeUniqueFilePath("a.b.c", dir.path().c_str(), out);
  EXPECT_EQ(text(out), dir.path() + "/a.b" + threadHex() + "_2.c");
}

TEST(FileSys, TempFilePathUsesTmpdir) {
  TempDir dir;
  const char* old = std::getenv("TMPDIR");
  // Copied now, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", dir.path().c_str(), 1);
  StringBuffer out;
  EXPECT_TRUE(FileSys::getTempFilePath("z.zip", out));
  EXPECT_EQ(text(out), dir.path() + "/z.zip");
  // The variable belongs to the whole process, so it is put back for later tests. The checks above
  // do not leave the test when they fail, so this step is still reached.
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  FileSys::getTempFilePath("z.zip", out);
  // rfind with position 0 tests for a prefix: the path must start with the user's own folder, or
  // with /tmp when the variable is unset.
  EXPECT_EQ(text(out).rfind(old ? saved : std::string("/tmp"), 0), 0u);
}

TEST(FileSys, WriteFileReplacesWholeFiles) {
  TempDir dir;
  const std::string path = dir.file("out.xml");
  Logger log;
  EXPECT_TRUE(FileSys::writeFile(path.c_str(), "<a/>", 4, &log));
  EXPECT_EQ(readFile(path), "<a/>");
  // Length 0 is a valid write: the file is emptied, although the pointer refers to a byte.
  EXPECT_TRUE(FileSys::writeFile(path.c_str(), "x", 0, &log));
  EXPECT_EQ(readFile(path), "");
  const std::u16string wide = std::u16string(dir.path().begin(), dir.path().end()) + u"/\u00e9.xml";
  EXPECT_TRUE(FileSys::writeFile(wide.c_str(), "w", 1, &log));
  // The wide name is converted to UTF-8 for the system, so U+00E9 appears on disk as the bytes C3
  // A9.
  EXPECT_EQ(readFile(dir.path() + "/\xC3\xA9.xml"), "w");
  // A null name fails without a log entry; the next line relies on that.
  EXPECT_FALSE(FileSys::writeFile(static_cast<const char*>(nullptr), "x", 1, &log));
  EXPECT_FALSE(log.hadError());

  // writeFile does not create missing folders; openFileCreatingDirs is the call that does.
  EXPECT_FALSE(FileSys::writeFile(dir.file("no/such/folder.xml").c_str(), "x", 1, &log));
  EXPECT_EQ(textLog(log), "filename: " + dir.file("no/such/folder.xml") +
                              "\r\nNo such file or directory\r\n"
                              "Failed to open/create file for writing\r\n");
  log.clearLog();
  EXPECT_FALSE(FileSys::writeFile(u"/no/such/folder.xml", "x", 1, &log));
  // The wide overload logs the same failure without the filename line that the narrow one writes.
  EXPECT_EQ(textLog(log),
            "No such file or directory\r\nFailed to open/create file for writing\r\n");
}

TEST(FileSys, WriteFileWritesFourGibibytesAndMoreWhole) {
  // A text past 4 GiB, its last bytes marked; the rest are pages never written, which cost no
  // memory to hold or to read. It goes into a pipe (written in place, as a device is), whose
  // reader counts what arrives: no disk has to take 4 GiB.
  const size_t size = (size_t{1} << 32) + 4096 + 3;
  void* text = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(text, MAP_FAILED);
  // In large pages where the system has them, so that reading it takes few faults.
  madvise(text, size, MADV_HUGEPAGE);
  std::memcpy(static_cast<char*>(text) + size - 3, "end", 3);
  TempDir dir;
  const std::string path = dir.file("large.xml");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Both ends open before the write, so that neither waits for the other; the reader sees
  // the end once the write and the end kept here are closed.
  const int readEnd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  const int keptEnd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(readEnd, 0);
  ASSERT_GE(keptEnd, 0);
  // The read end was opened non-blocking so that open would return with no writer. Left that way,
  // a read from an empty pipe would fail at once and end the loop early, so blocking reads are
  // restored.
  fcntl(readEnd, F_SETFL, 0);
  size_t received = 0;
  std::string last;
  std::thread reader([&] {
    std::vector<char> buffer(size_t{1} << 20);
    for (ssize_t n; (n = read(readEnd, buffer.data(), buffer.size())) > 0;) {
      received += static_cast<size_t>(n);
      // Keeps the last three bytes seen so far. The marker may be split over two reads: "xye"
      // followed by "nd" gives "xyend", which is cut to "end".
      last.append(buffer.data() + std::max<ssize_t>(n - 3, 0), buffer.data() + n);
      if (last.size() > 3) last.erase(0, last.size() - 3);
    }
  });
  const bool written = FileSys::writeFile(path.c_str(), text, size, nullptr);
  // Must come before the join: while this write end is open the reader gets no end of file, and
  // the join would wait for ever.
  close(keptEnd);
  // The reader thread writes received and last without a lock, so they may be read only after this
  // join.
  reader.join();
  close(readEnd);
  munmap(text, size);
  EXPECT_TRUE(written);
  // A length cut to 32 bits would deliver 4099 bytes, since the size is 2^32 + 4099.
  EXPECT_EQ(received, size);
  EXPECT_EQ(last, "end");
}

TEST(FileSys, WriteFileFollowsLinksAndKeepsPermissions) {
  TempDir dir;
  const std::string target = dir.file("target.xml");
  writeText(target, "old");
  // An uncommon mode, so that a file newly made with default permissions would be noticed.
  chmod(target.c_str(), 0604);
  symlink("target.xml", dir.file("link.xml").c_str());
  ASSERT_TRUE(FileSys::writeFile(dir.file("link.xml").c_str(), "new", 3, nullptr));
  EXPECT_EQ(readFile(target), "new");
  struct stat st;
  // lstat looks at the link itself, which must still be a link; the stat below follows it to the
  // target.
  ASSERT_EQ(lstat(dir.file("link.xml").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
}

TEST(FileSys, PathsAreNeverCut) {
  TempDir dir;
  // Longer than the old 260-byte limit but valid: written where asked, nowhere else.
  std::string deep = dir.path();
  for (int i = 0; i < 5; ++i)
    deep += "/" + std::string(60, char('a' + i));
  // Five names of 60 letters with their slashes add 305 characters to the temporary path.
  ASSERT_EQ(createDirectoryChain(deep.c_str(), nullptr), 1);
  const std::string file = deep + "/file.txt";
  ASSERT_GT(file.size(), 300u);
  EXPECT_TRUE(FileSys::writeFile(file.c_str(), "deep", 4, nullptr));
  EXPECT_EQ(readFile(file), "deep");
  StringBuffer name(file.c_str());
  name.stripDirectory();
  EXPECT_EQ(text(name), "file.txt");
  // A name too long for the system fails with its message.
  Logger log;
  const std::string tooLong = dir.path() + "/" + std::string(300, 'n');
  EXPECT_FALSE(FileSys::writeFile(tooLong.c_str(), "x", 1, &log));
  EXPECT_NE(textLog(log).find("File name too long"), std::string::npos);
  // The overlong name is now a folder in the path, so creating the chain has to fail as well.
  EXPECT_FALSE(openFileCreatingDirs((tooLong + "/x.zip").c_str(), "wb", &log));
}

TEST(FileSys, PathsTooLongForTheSystemCreateNothing) {
  TempDir dir;
  // Every folder name is short: only the whole path is too long.
  std::string deep = dir.file("top");
  while (deep.size() < PATH_MAX)
    deep += "/" + std::string(50, 'f');
  Logger log;
  EXPECT_EQ(createDirectoryChain(deep.c_str(), &log), 0);
  // Not even the first folder may exist: the whole length has to be refused before the first
  // folder is made, or a partial chain would be left behind.
  EXPECT_FALSE(isDirectory(dir.file("top")));
  EXPECT_NE(textLog(log).find("File name too long\r\npath: " + deep + "\r\n"), std::string::npos);
  log.clearLog();
  EXPECT_FALSE(openFileCreatingDirs((deep + "/f.zip").c_str(), "wb", &log));
  EXPECT_FALSE(isDirectory(dir.file("top")));
  EXPECT_NE(textLog(log).find("File name too long"), std::string::npos);
}

// A pipe nobody writes to would block an ordinary open for ever.
TEST(FileSys, PipesAreAnsweredWithoutWaiting) {
  TempDir dir;
  const std::string pipe = dir.file("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // A pipe has no stored length, so its size is 0 and not an error.
  EXPECT_EQ(FileSys::getFileSize(pipe.c_str(), nullptr), 0);
  EXPECT_TRUE(FileSys::fileExists(pipe.c_str(), nullptr));
  Logger log;
  EXPECT_FALSE(FileSys::writeFile(pipe.c_str(), "x", 1, &log)); // nobody reads it
  EXPECT_NE(textLog(log).find("Failed to open/create file for writing"), std::string::npos);
  for (const char* mode : {"rb", "wb", "ab"})
    EXPECT_FALSE(openFileWithFallback(pipe.c_str(), mode)) << mode;
  // The delete succeeds because the pipe is still there: the failed "wb" open did not remove it to
  // make room.
  EXPECT_TRUE(FileSys::deleteFile(pipe.c_str(), nullptr));
  struct stat st;
  // lstat rather than an open, since it answers about the entry itself and cannot wait on a pipe.
  EXPECT_NE(lstat(pipe.c_str(), &st), 0);
}

TEST(FileSys, AFolderWithFilesInTheWayIsNeverMoved) {
  TempDir dir;
  const std::string folder = dir.file("kept");
  mkdir(folder.c_str(), 0700);
  writeText(folder + "/inside.txt", "data");
  // "wb" may delete what is in the way, but a folder with content has to survive and the open has
  // to fail.
  EXPECT_FALSE(openFileWithFallback(folder.c_str(), "wb"));
  EXPECT_EQ(readFile(folder + "/inside.txt"), "data");
}

TEST(FileSys, OpenFileWithFallback) {
  TempDir dir;
  EXPECT_FALSE(openFileWithFallback(dir.file("missing").c_str(), "rb"));
  // Opening a missing file for reading must not create it.
  EXPECT_FALSE(std::ifstream(dir.file("missing")).good());
  {
    // The inner block closes the stream, which flushes "abc" to disk before the file is read back.
    FileStream f = openFileWithFallback(dir.file("new.bin").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("abc", f.get());
  }
  EXPECT_EQ(readFile(dir.file("new.bin")), "abc");
  // A folder where the file should be is deleted when it is empty, like a file in the way.
  mkdir(dir.file("in_the_way").c_str(), 0700);
  EXPECT_TRUE(openFileWithFallback(dir.file("in_the_way").c_str(), "wb"));
  EXPECT_FALSE(isDirectory(dir.file("in_the_way")));
}

// Read-only files mean nothing to root: run the fall-backs as an ordinary user.
TEST(FileSys, FallbacksForReadOnlyFiles) {
  TempDir dir;
  uid_t uid = getuid();
  gid_t gid = getgid();
  // Root ignores the read-only mode, so the fall-backs would not be reached; the uid and gid of
  // "nobody" are used in that case.
  if (uid == 0) {
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
  }
  chmod(dir.path().c_str(), 0755); // the user must be able to reach its folder
  const std::string folder = dir.file("user");
  mkdir(folder.c_str(), 0755);
  ASSERT_EQ(chown(folder.c_str(), uid, gid), 0);
  const std::string appendTo = folder + "/log.txt";
  const std::string replace = folder + "/old.bin";
  for (const std::string& path : {appendTo, replace}) {
    writeText(path, "old");
    // The user must own the files to be allowed to change their mode. Without root the ids are the
    // process's own and this changes nothing.
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
    chmod(path.c_str(), 0444);
  }
  // Giving up root cannot be undone, so it happens in a child. The child reports through its exit
  // code, 10 to 13 for the step that failed, because a test failure recorded there would not reach
  // the parent.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is changed first, since after setuid the process no longer has the right to do so.
    // The last test catches a process that is still root.
    if ((getuid() == 0 && (setgid(gid) != 0 || setuid(uid) != 0)) || getuid() == 0) _exit(10);
    // Appending clears the read-only mode; writing deletes the file in the way.
    FileStream a = openFileWithFallback(appendTo.c_str(), "ab");
    if (!a || std::fputs("+new", a.get()) < 0) _exit(11);
    // Closing flushes the text; _exit does not flush open streams.
    a.reset();
    FileStream w = openFileWithFallback(replace.c_str(), "wb");
    if (!w || std::fputs("fresh", w.get()) < 0) _exit(12);
    w.reset();
    // "r+b" needs an existing file, and no fall-back may create one.
    if (openFileWithFallback((folder + "/absent").c_str(), "r+b")) _exit(13);
    // _exit skips destructors and exit handlers, so the child does not clean up the temporary
    // folder that the parent still needs.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(appendTo), "old+new");
  EXPECT_EQ(readFile(replace), "fresh");
}

TEST(FileSys, CreateOneDirectoryRejectsPaths) {
  TempDir dir;
  Logger log;
  // Takes a single folder name, so a separator in it is refused. The refusals are logged as
  // information, and a null name is printed as "null".
  EXPECT_EQ(createOneDirectory("a\\b", &log), 0);
  EXPECT_EQ(createOneDirectory(nullptr, &log), 0);
  EXPECT_FALSE(log.hadError());
  EXPECT_EQ(textLog(log), "Cannot set directory, bad path\r\npath: a\\b\r\n"
                          "Cannot set directory, bad path\r\npath: null\r\n");
}

TEST(FileSys, DirectoryChainsLeaveTheCurrentDirectoryAlone) {
  TempDir dir;
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  Logger log;
  // Mixed separators, a doubled one and a trailing one all lead to a/b/c; empty parts are skipped.
  EXPECT_EQ(createDirectoryChain((dir.path() + "/a\\b//c/").c_str(), &log), 1);
  EXPECT_TRUE(isDirectory(dir.path() + "/a/b/c"));
  // Folders that already exist count as success.
  EXPECT_EQ(createDirectoryChain((dir.path() + "/a/b").c_str(), &log), 1);
  writeText(dir.file("file"), "x");
  EXPECT_EQ(createDirectoryChain((dir.path() + "/file/sub").c_str(), &log), 0);
  // The log names the part that failed, "file", and not the whole path.
  EXPECT_NE(textLog(log).find("Failed to create directory\r\npath: file\r\nCreateDirectory: "),
            std::string::npos);
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  // The current directory is shared by the whole process, so it must be the same after a failed
  // chain too.
  EXPECT_STREQ(before, after);
}

TEST(FileSys, OpenFileCreatingDirs) {
  TempDir dir;
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  Logger log;
  {
    FileStream f = openFileCreatingDirs((dir.path() + "\\a/b\\c.zip").c_str(), "wb", &log);
    ASSERT_TRUE(f);
  }
  EXPECT_TRUE(isDirectory(dir.path() + "/a/b"));
  EXPECT_TRUE(FileSys::fileExists((dir.path() + "/a/b/c.zip").c_str(), nullptr));
  EXPECT_FALSE(log.hadError());
  // A path that ends in a separator has no file name to open.
  EXPECT_FALSE(openFileCreatingDirs((dir.path() + "/x/").c_str(), "wb", &log));
  EXPECT_EQ(textLog(log), "Failed to create file (B)\r\n");
  log.clearLog();
  writeText(dir.file("blocker"), "x");
  // A plain file stands where a folder is needed, which is reported differently from the missing
  // file name above.
  EXPECT_FALSE(openFileCreatingDirs((dir.path() + "/blocker/d/f.zip").c_str(), "wb", &log));
  EXPECT_NE(textLog(log).find("Failed to create file (C)"), std::string::npos);
  // A bare name has no folder part to create, and with "rb" the missing file gives an empty
  // stream.
  EXPECT_FALSE(openFileCreatingDirs("no-folder-named.zip", "rb", &log));
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
}

} // namespace
} // namespace tessaryxml
