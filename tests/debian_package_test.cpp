// The Debian packages `make deb` built, met as an administrator and a user meet them:
// installed with apt-get, the files where the filesystem standard has them, the component
// registered in the system store by the package; the installed program started as an
// ordinary user, which saves a session through the installed component and changes nothing
// of the install; then removed (unregistered) and purged (the store gone, unless it holds
// another registration), leaving nothing of theirs behind.
//
// The packages are installed into this machine's /usr and /var/lib, so the test runs as
// root, as `make test` in CI does.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/testing.h"
#include "platform/registry/registry.h"
#include "tests/package_owner.h"
#include "tests/run_command.h"

namespace {

namespace fs = std::filesystem;
using run_command::fileText;
using run_command::kSampleClass;
using run_command::kXmlClass;
using run_command::quoted;
using run_command::run;

const char* const kPackages[] = {"huewright", "huewright-data", "tessaryxml"};
const fs::path kStore = "/var/lib/tessary/registry.txt";
const fs::path kComponent = "/usr/lib/huewright/libtessaryxml.so";

// The package files make deb built, by package name.
fs::path debOf(const std::string& package) {
  for (const fs::directory_entry& e : fs::directory_iterator(HW_DEB_DIR)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(package + "_", 0) == 0 && e.path().extension() == ".deb") return e.path();
  }
  return {};
}

// Each file and folder under the folders with its mode, owner, time and a digest of its bytes.
std::map<std::string, std::string> snapshot(const std::vector<fs::path>& folders) {
  std::map<std::string, std::string> found;
  for (const fs::path& folder : folders) {
    if (!fs::exists(folder)) continue;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
      struct stat st {};
      lstat(e.path().c_str(), &st);
      std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                         std::to_string(st.st_mtim.tv_sec) + "." +
                         std::to_string(st.st_mtim.tv_nsec);
      if (e.is_regular_file() && !e.is_symlink())
        what += " " + std::to_string(std::hash<std::string>()(fileText(e.path())));
      found[e.path().string()] = what;
    }
  }
  return found;
}

// Every path of the system outside the places that change by themselves (apt's and dpkg's
// own records, caches, logs, spools, temporary folders and /usr/local), so that what the
// packages leave behind shows as the difference.
std::set<std::string> systemFiles() {
  std::string out;
  run("find /usr /etc /opt /var -xdev \\( -path /usr/local -o -path /var/lib/apt -o -path "
      "/var/lib/dpkg -o -path /var/cache -o -path /var/log -o -path /var/tmp -o -path "
      "/var/backups -o -path /var/spool -o -path /var/mail -o -path /var/lib/dbus -o -path "
      "/var/lib/systemd \\) -prune -o -print",
      &out);
  std::set<std::string> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // The desktop's indexes, which the icon and desktop entry triggers write for every
    // package's files, may be made by the first package that brings such files.
    const std::string name = fs::path(line).filename().string();
    if (name == "icon-theme.cache" || name == "mimeinfo.cache") continue;
    found.insert(line);
  }
  return found;
}

std::string status(const std::string& package) {
  std::string out;
  if (run("dpkg-query -W -f='${Status}' " + package, &out) != 0) return "not-installed";
  return out;
}

bool installed(const std::string& package) {
  return status(package) == "install ok installed";
}

// The colours of the palette a session file holds.
int paletteColours(const std::string& session) {
  const size_t start = session.find("<Palette>"), end = session.find("</Palette>");
  if (start == std::string::npos || end == std::string::npos) return -1;
  int colours = 0;
  for (size_t at = session.find("</", start); at < end; at = session.find("</", at + 2))
    ++colours;
  return colours;
}

class DebianPackages : public ::testing::Test {
protected:
  fs::path root;

  void SetUp() override {
    ASSERT_EQ(geteuid(), 0u) << "the packages are installed system-wide: run make test as root";
    std::string pattern = (fs::temp_directory_path() / "hw-deb-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    for (const char* package : kPackages)
      ASSERT_FALSE(debOf(package).empty()) << "no " << package << " package in " << HW_DEB_DIR;
    // What an earlier, interrupted run left installed.
    purge();
    ASSERT_FALSE(fs::exists(kStore)) << kStore << " holds registrations of other software";
    // The registry as the installed programs read it: the system store, and a user's own.
    setenv("TESSARY_REGISTRY_SYSTEM", kStore.c_str(), 1);
    setenv("TESSARY_REGISTRY", (root / "user-registry.txt").c_str(), 1);
    unsetenv("TESSARY_REGISTRY_READONLY");
  }

  void TearDown() override {
    purge();
    unsetenv("TESSARY_REGISTRY_SYSTEM");
    unsetenv("TESSARY_REGISTRY");
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // apt-get as an administrator runs it, without the test's registry settings.
  static int apt(const std::string& args, std::string* out) {
    return run("env -u TESSARY_REGISTRY -u TESSARY_REGISTRY_SYSTEM DEBIAN_FRONTEND=noninteractive"
               " apt-get -y -q " +
                   args,
               out);
  }

  void install(const std::vector<std::string>& packages) {
    std::string files, out;
    for (const std::string& package : packages)
      files += " " + quoted(debOf(package));
    ASSERT_EQ(apt("install --no-install-recommends" + files, &out), 0) << out;
  }

  // dpkg purges: apt no longer knows a package installed from a file once it is removed.
  static int purge(const std::string& names, std::string* out) {
    return run("env -u TESSARY_REGISTRY -u TESSARY_REGISTRY_SYSTEM dpkg --purge" + names, out);
  }

  // Whatever of the packages is on the system, installed or removed.
  void purge() {
    std::string names;
    for (const char* package : kPackages)
      if (status(package).find("not-installed") == std::string::npos)
        names += std::string(" ") + package;
    std::string out;
    if (!names.empty()) {
      EXPECT_EQ(purge(names, &out), 0) << out;
    }
  }
};

TEST_F(DebianPackages, InstallRunAndPurgeLeaveNothingButTheUsersFiles) {
  const std::set<std::string> before = systemFiles();
  install({"huewright", "huewright-data", "tessaryxml"});
  for (const char* package : kPackages)
    EXPECT_TRUE(installed(package)) << package;

  // Where the files went.
  EXPECT_EQ(fs::read_symlink("/usr/bin/huewright"), "../lib/huewright/huewright");
  struct Where {
    const char* path;
    const char* package;
  };
  const Where files[] = {
      {"/usr/lib/huewright/huewright", "huewright"},
      {"/usr/share/applications/huewright.desktop", "huewright"},
      {"/usr/share/icons/hicolor/48x48/apps/huewright.png", "huewright"},
      {"/usr/share/metainfo/example.huewright.Huewright.metainfo.xml", "huewright"},
      {"/usr/share/man/man1/huewright.1.gz", "huewright"},
      {"/usr/share/huewright/HuewrightHelp/index.html", "huewright-data"},
      {"/usr/share/huewright/Palettes/VisiBone2.pal", "huewright-data"},
      {"/usr/share/huewright/interface.rgn", "huewright-data"},
      {"/usr/bin/tessary-regsvr", "tessaryxml"},
      {"/usr/lib/huewright/libtessaryxml.so", "tessaryxml"},
      {"/usr/lib/huewright/libcomrt.so", "tessaryxml"},
      {"/usr/lib/huewright/libregistry.so", "tessaryxml"},
      {"/usr/share/man/man1/tessary-regsvr.1.gz", "tessaryxml"},
  };
  for (const Where& f : files) {
    SCOPED_TRACE(f.path);
    EXPECT_TRUE(fs::is_regular_file(f.path));
    EXPECT_EQ(package_owner::owner(f.path), f.package);
  }
  EXPECT_FALSE(fs::exists("/usr/var"));
  std::string libraries;
  ASSERT_EQ(run("ldd /usr/lib/huewright/huewright", &libraries), 0) << libraries;
  EXPECT_EQ(libraries.find("libQt6Test"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("not found"), std::string::npos) << libraries;
  // The image library the program loads when it saves a picture comes with it.
  std::string depends;
  run("dpkg-query -W -f='${Depends}' huewright", &depends);
  EXPECT_NE(depends.find("libfreeimage3"), std::string::npos) << depends;

  // Registered by the package in the system store, which every user may read.
  ASSERT_TRUE(fs::is_regular_file(kStore));
  EXPECT_EQ(fs::status(kStore).permissions() & fs::perms::others_read, fs::perms::others_read);
  EXPECT_EQ(com::testing::registryValue(HKEY_CLASSES_ROOT, kXmlClass + "\\InprocServer32"),
            kComponent.string());

  // The program as an ordinary user starts it, saving a session through the file dialog; the
  // install, the store included, stays as it was.
  const std::vector<fs::path> install = {"/usr/lib/huewright", "/usr/share/huewright",
                                         "/var/lib/tessary"};
  const std::map<std::string, std::string> shipped = snapshot(install);
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const fs::path home = root / "home";
  fs::create_directories(home);
  fs::permissions(root, fs::perms(0755));
  ASSERT_EQ(chown(home.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const fs::path session = home / "Evening.dat";
  std::string out;
  EXPECT_EQ(run("cd / && env -i PATH=/usr/bin:/bin HOME=" + quoted(home) + " XDG_CONFIG_HOME=" +
                    quoted(home / "config") + " XDG_DATA_HOME=" + quoted(home / "data") +
                    " setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 " +
                    quoted(HW_SAVE_SESSION) + " /usr/bin/huewright " + quoted(session),
                &out),
            0)
      << out;
  ASSERT_TRUE(fs::is_regular_file(session)) << out;
  struct stat st {};
  ASSERT_EQ(stat(session.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  // The built-in palette the program starts with, from the data package, in the session
  // with the names its name file gives.
  const std::string saved = fileText(session);
  EXPECT_EQ(paletteColours(saved), 216) << saved;
  EXPECT_NE(saved.find("<palettename>visibone2.pal</palettename>"), std::string::npos);
  EXPECT_NE(saved.find("<Palette><Bright_Vivid_Red>"), std::string::npos);
  EXPECT_EQ(snapshot(install), shipped) << "the install was changed while the program ran";

  // Removed: unregistered, the store kept for the purge to decide.
  ASSERT_EQ(apt("remove huewright huewright-data tessaryxml", &out), 0) << out;
  EXPECT_FALSE(fs::exists("/usr/lib/huewright"));
  EXPECT_FALSE(fs::exists("/usr/share/huewright"));
  EXPECT_FALSE(com::testing::registryKeyExists(HKEY_CLASSES_ROOT, kXmlClass));

  // Purged: nothing of the packages is left, and no file that no package owns; the user's
  // own files are the user's.
  ASSERT_EQ(purge(" huewright huewright-data tessaryxml", &out), 0) << out;
  EXPECT_FALSE(fs::exists(kStore.parent_path()));
  const std::set<std::string> after = systemFiles();
  std::vector<std::string> left, named;
  for (const std::string& path : after) {
    if (!before.count(path)) left.push_back(path);
    if (path.find("huewright") != std::string::npos || path.find("tessary") != std::string::npos)
      named.push_back(path);
  }
  EXPECT_EQ(left, std::vector<std::string>{});
  EXPECT_EQ(named, std::vector<std::string>{});
  EXPECT_TRUE(fs::is_regular_file(session));
}

// Another program's class in the system store keeps the store through the purge: only
// TessaryXml's own registration goes.
TEST_F(DebianPackages, PurgeKeepsAStoreThatHoldsAnotherRegistration) {
  install({"tessaryxml"});
  std::string out;
  ASSERT_EQ(run(std::string(REGSVR_PATH) + " --system " + SAMPLE_SERVER_PATH, &out), 0) << out;
  ASSERT_EQ(purge(" tessaryxml", &out), 0) << out;
  ASSERT_TRUE(fs::is_regular_file(kStore)) << out;
  EXPECT_FALSE(com::testing::registryKeyExists(HKEY_CLASSES_ROOT, kXmlClass));
  EXPECT_TRUE(com::testing::registryKeyExists(HKEY_CLASSES_ROOT, kSampleClass));

  ASSERT_EQ(run(std::string(REGSVR_PATH) + " -u --system " + SAMPLE_SERVER_PATH, &out), 0) << out;
  std::error_code ignored;
  fs::remove_all(kStore.parent_path(), ignored);
}

} // namespace
