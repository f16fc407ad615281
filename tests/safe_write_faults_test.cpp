// Every writer of the user's files under the faults those files meet: a file
// made read-only, a file of another user, a folder that takes no new file, a
// full disk, a symbolic link whose target is still to be made, and a umask of
// 077. Each write runs in a child process as an ordinary user ("nobody" when
// the test runs as root, since root ignores permissions), and the test looks
// at what it left: a refused write keeps the old file as it was and says so,
// a write that may go ahead does it as any program would, and nothing is left
// behind. A fault that cannot be set up fails the test.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "huewright/core/xml_client.h"
#include "huewright/lists/palette_file.h"
#include "platform/atomic_file/tests/ordinary_user.h"
#include "platform/com/activation.h"
#include "platform/registry/registry.h"
#include "platform/registry/tests/temp_store.h"
#include "platform/system/settings.h"

namespace {

namespace fs = std::filesystem;
using atomicfile::testing::ordinaryUser;
using atomicfile::testing::runAsOrdinaryUser;
using registry::testing::TempStore;

enum class Writer { Settings, Palette, Session, SaveXml, Registry };
enum class Fault { ReadOnlyFile, OtherUsersFile, ReadOnlyFolder, FullDisk, DanglingLink, Umask077 };

// Each writer: its name, the file it writes, and how version v of that file
// shows v ("%" stands for it).
struct WriterCase {
  Writer writer;
  const char* name;
  const char* fileName;
  const char* mark;
};
const WriterCase kWriters[] = {
    {Writer::Settings, "settings", "settings", "value=%"},
    {Writer::Palette, "palette", "Warm.pal", "% 0 0"},
    {Writer::Session, "session", "s.dat", "<v>%</v>"},
    {Writer::SaveXml, "SaveXml", "doc.xml", "<v>%</v>"},
    {Writer::Registry, "registry", "registry.txt", "\"value\"=\"%\""},
};

struct FaultCase {
  Fault fault;
  const char* name;
};
const FaultCase kFaults[] = {
    {Fault::ReadOnlyFile, "read-only file"},     {Fault::OtherUsersFile, "file of another user"},
    {Fault::ReadOnlyFolder, "read-only folder"}, {Fault::FullDisk, "full disk"},
    {Fault::DanglingLink, "dangling link"},      {Fault::Umask077, "umask 077"},
};

std::string markOf(const WriterCase& w, int v) {
  std::string mark = w.mark;
  return mark.replace(mark.find('%'), 1, std::to_string(v));
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The writer's folder in `base`: the settings store keeps a folder of its own.
fs::path folderOf(Writer w, const fs::path& base) {
  return w == Writer::Settings ? base / "huewright" : base;
}

// Writes version v of the writer's file at target; "" when the writer says
// it wrote it, else what it said. Runs in the child.
std::string write(Writer w, const fs::path& base, const fs::path& target, int v) {
  const std::string text = std::to_string(v);
  switch (w) {
  case Writer::Settings: {
    setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    sys::reloadSettings();
    if (sys::SaveSetting("huewright", "Settings", "value", text)) return "";
    const std::string why = sys::takeSettingsProblem();
    return why.empty() ? "refused" : why;
  }
  case Writer::Palette: {
    std::string error;
    if (huewright::writePaletteFiles(target.string(), {v}, {"colour " + text}, error)) return "";
    return error.empty() ? "refused" : error;
  }
  case Writer::Session:
  case Writer::SaveXml: {
    if (FAILED(CoInitialize(nullptr))) return "no component runtime";
    std::string error;
    auto root = huewright::xml::createXmlObject(error);
    if (!root) return "no XML object: " + error;
    root->put_Tag(huewright::xml::bstr("Settings").get());
    huewright::xml::newValue(root.get(), "v", v);
    if (w == Writer::Session) {
      if (huewright::xml::saveReplacing(root.get(), target.string(), nullptr, error)) return "";
      return error.empty() ? "refused" : error;
    }
    const HRESULT hr = root->SaveXml(huewright::xml::bstr(target.string()).get());
    return SUCCEEDED(hr) ? "" : "SaveXml answered " + std::to_string(hr);
  }
  case Writer::Registry: {
    setenv("TESSARY_REGISTRY", target.c_str(), 1);
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Faults", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr);
    if (rc == ERROR_SUCCESS) {
      rc = RegSetValueExA(key, "value", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
      RegCloseKey(key);
    }
    return rc == ERROR_SUCCESS ? "" : "registry error " + std::to_string(rc);
  }
  }
  return "no such writer";
}

// Runs write() as the ordinary user, with the umask given.
std::string writeAsUser(Writer w, const fs::path& base, const fs::path& target, int v,
                        mode_t mask) {
  return runAsOrdinaryUser([&] { return write(w, base, target, v); }, mask);
}

class SafeWrites : public ::testing::Test {
protected:
  TempStore store; // where the XML component is registered
  fs::path top;
  atomicfile::testing::User user = ordinaryUser();

  void SetUp() override {
    ASSERT_TRUE(geteuid() != 0 || user.uid != 0) << "no user \"nobody\" to run the writers as";
    FILE* out = popen((std::string(REGSVR_PATH) + " " + TESSARYXML_PATH + " 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    char buffer[256];
    while (fgets(buffer, sizeof buffer, out)) {
    }
    ASSERT_EQ(pclose(out), 0);
    // The ordinary user reads the registered component's store.
    for (const auto& entry : fs::recursive_directory_iterator(store.dir()))
      fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
    fs::permissions(store.dir(), fs::perms(0755));
    std::string pattern = (fs::temp_directory_path() / "safe-writes-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top = pattern;
    fs::permissions(top, fs::perms(0755));
  }

  void TearDown() override {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(top, ec))
      if (entry.is_directory(ec)) fs::permissions(entry.path(), fs::perms(0755), ec);
    fs::remove_all(top, ec);
  }

  void giveToUser(const fs::path& p) { ASSERT_EQ(lchown(p.c_str(), user.uid, user.gid), 0) << p; }

  // One row: the writer's file under the fault, in its own folder in base.
  void checkRow(const WriterCase& writer, Fault fault, const fs::path& base) {
    const Writer w = writer.writer;
    const fs::path folder = folderOf(w, base);
    fs::create_directories(folder);
    giveToUser(base);
    giveToUser(folder);
    const fs::path target = folder / writer.fileName;
    std::set<std::string> expected = {target.filename().string()};
    if (w == Writer::Palette) expected.insert(huewright::paletteNameFile(target.filename()));
    if (w == Writer::Registry) expected.insert(target.filename().string() + ".lock");

    if (fault == Fault::DanglingLink || fault == Fault::Umask077) {
      fs::path written = target;
      if (fault == Fault::DanglingLink) {
        fs::create_symlink("real-" + target.filename().string(), target);
        written = folder / ("real-" + target.filename().string());
        expected.insert(written.filename().string());
        if (w == Writer::Registry) { // the store's lock lies beside the file it locks
          expected.erase(target.filename().string() + ".lock");
          expected.insert(written.filename().string() + ".lock");
        }
      }
      EXPECT_EQ(writeAsUser(w, base, target, 2, fault == Fault::Umask077 ? 077 : 022), "");
      EXPECT_NE(readFile(written).find(markOf(writer, 2)), std::string::npos);
      struct stat st {};
      ASSERT_EQ(lstat(target.c_str(), &st), 0);
      if (fault == Fault::DanglingLink) {
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
        EXPECT_EQ(stat(written.c_str(), &st), 0) << "the link's target was not made";
      } else {
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        if (w == Writer::Palette) {
          ASSERT_EQ(stat((folder / huewright::paletteNameFile(target.filename())).c_str(), &st), 0);
          EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
      }
    } else {
      // The file as the writer made it, then the fault, then a second write.
      ASSERT_EQ(writeAsUser(w, base, target, 1, 022), "");
      const std::string before = readFile(target);
      ASSERT_NE(before.find(markOf(writer, 1)), std::string::npos);
      if (fault == Fault::ReadOnlyFile) {
        ASSERT_EQ(chmod(target.c_str(), 0444), 0);
      }
      if (fault == Fault::OtherUsersFile) {
        ASSERT_EQ(geteuid(), 0u) << "another user's file can be made by root only";
        ASSERT_EQ(chown(target.c_str(), 0, 0), 0);
      }
      if (fault == Fault::ReadOnlyFolder) {
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
      }
      if (fault == Fault::FullDisk) {
        ASSERT_TRUE(atomicfile::testing::fillFileSystem(folder.string()));
        expected.insert("filler");
      }
      struct stat old {};
      ASSERT_EQ(stat(target.c_str(), &old), 0);
      const std::string answer = writeAsUser(w, base, target, 2, 022);
      EXPECT_NE(answer, "") << "the write was reported as done";
      EXPECT_EQ(readFile(target), before);
      struct stat now {};
      ASSERT_EQ(stat(target.c_str(), &now), 0);
      EXPECT_EQ(now.st_mode, old.st_mode);
      EXPECT_EQ(now.st_uid, old.st_uid);
      EXPECT_EQ(now.st_ino, old.st_ino) << "the file was replaced";
      chmod(folder.c_str(), 0755);
    }
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
      found.insert(entry.path().filename().string());
    EXPECT_EQ(found, expected) << "files other than the writer's were left";
  }
};

TEST_F(SafeWrites, EveryWriterObeysTheOneRule) {
  int row = 0;
  for (const FaultCase& f : kFaults) {
    const Fault fault = f.fault;
    for (const WriterCase& w : kWriters) {
      SCOPED_TRACE(std::string(w.name) + ", " + f.name);
      const fs::path base = top / ("case" + std::to_string(row++));
      fs::create_directories(base);
      std::string why;
      if (fault == Fault::FullDisk) {
        // A full disk: a small file system of our own, seen by this process alone.
        ASSERT_TRUE(atomicfile::testing::mountSmallFileSystem(base.string(), "256k", why)) << why;
      }
      checkRow(w, fault, base);
      if (fault == Fault::FullDisk) umount2(base.c_str(), MNT_DETACH);
    }
  }
}

} // namespace
