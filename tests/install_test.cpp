// The install as a user makes it, into a private prefix under the temporary
// folder, from this build: the runtime's shared libraries in the program's own
// folder and found by run path, the program's files in PREFIX/share/huewright,
// TessaryXml registered there and created by class identifier, the installed
// program started through its link on the test's X server, and the uninstall,
// which unregisters the component and leaves nothing the install wrote while
// keeping what a user put there. A staged install (DESTDIR) and its uninstall
// touch the stage alone.
//
// The registry's system file is pointed into the prefix, where an install
// configured for that prefix keeps it.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/com/testing.h"
#include "tessaryxml/com/interfaces.h"
#include "tests/run_command.h"
#include "tests/x11_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using run_command::fileText;
using run_command::kSampleClass;
using run_command::kXmlClass;
using run_command::quoted;
using run_command::run;
using x11_support::isProgramsIcon;
using x11_support::shownWindows;
using x11_support::waitFor;
using x11_support::windowIcon;
using x11_support::windowInstance;
using x11_support::X;

// Everything under a folder, relative to it; folders end in "/".
std::set<std::string> contents(const fs::path& folder) {
  std::set<std::string> found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    const std::string relative = fs::relative(e.path(), folder).string();
    found.insert(e.is_directory() && !e.is_symlink() ? relative + "/" : relative);
  }
  return found;
}

// The run path a binary's dynamic section names.
std::string runPath(const fs::path& binary) {
  std::string out;
  if (run("readelf -d " + quoted(binary), &out) != 0) return "<readelf failed: " + out + ">";
  const size_t at = out.find("(RUNPATH)");
  if (at == std::string::npos) return "<none>";
  const size_t open = out.find('[', at), close = out.find(']', at);
  return out.substr(open + 1, close - open - 1);
}

// Everything under a folder with a digest of each file's bytes and each link's target.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> found;
  if (!fs::exists(folder)) return found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    const std::string relative = fs::relative(e.path(), folder).string();
    if (e.is_symlink())
      found[relative] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      found[relative] = "/";
    else
      found[relative] = std::to_string(std::hash<std::string>()(fileText(e.path())));
  }
  return found;
}

// Where the dynamic loader finds a library a binary needs, with nothing but
// the binary's own run paths to go by.
std::string resolved(const fs::path& binary, const std::string& library) {
  std::string out;
  if (run("env -u LD_LIBRARY_PATH ldd " + quoted(binary), &out) != 0)
    return "<ldd failed: " + out + ">";
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t arrow = line.find(" => ");
    if (arrow == std::string::npos || line.find(library + " ") == std::string::npos) continue;
    const std::string where = line.substr(arrow + 4);
    return where.substr(0, where.find(" ("));
  }
  return "<not needed>";
}

class PrivateInstall : public ::testing::Test {
protected:
  fs::path root, prefix, store;

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hw-install-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    prefix = root / "prefix";
    store = prefix / "var/lib/tessary/registry.txt";
    setenv("TESSARY_REGISTRY_SYSTEM", store.c_str(), 1);
    setenv("TESSARY_REGISTRY", (root / "user-registry.txt").c_str(), 1);
    unsetenv("TESSARY_REGISTRY_READONLY");
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  }

  void TearDown() override {
    CoUninitialize();
    unsetenv("TESSARY_REGISTRY_SYSTEM");
    unsetenv("TESSARY_REGISTRY");
    unsetenv("TESSARY_REGISTRY_READONLY");
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // `make install`, or with a stage `DESTDIR=<stage> make install`.
  void install(const fs::path& stage = {}) {
    std::string out;
    ASSERT_EQ(run(destdir(stage) + HW_CMAKE + " --install " + quoted(HW_BUILD_DIR) + " --prefix " +
                      quoted(prefix),
                  &out),
              0)
        << out;
  }

  // What `make uninstall` runs, with DESTDIR set when a stage is given.
  int uninstall(std::string* out, const fs::path& stage = {}) {
    return run(destdir(stage) + HW_CMAKE + " --build " + quoted(HW_BUILD_DIR) +
                   " --target uninstall",
               out);
  }

  static std::string destdir(const fs::path& stage) {
    return stage.empty() ? std::string("env -u DESTDIR ") : "env DESTDIR=" + quoted(stage) + " ";
  }

  fs::path privateFolder() const { return prefix / "lib/huewright"; }
  fs::path filesFolder() const { return prefix / "share/huewright"; }
};

TEST_F(PrivateInstall, TheRuntimeLibrariesLiveInTheProgramsFolderFoundByRunPath) {
  install();
  // Nothing of ours directly in lib, where it could clash with other software.
  std::set<std::string> inLib;
  for (const fs::directory_entry& e : fs::directory_iterator(prefix / "lib"))
    inLib.insert(e.path().filename().string());
  EXPECT_EQ(inLib, std::set<std::string>{"huewright"});

  const fs::path program = privateFolder() / "huewright";
  const fs::path regsvr = prefix / "bin/tessary-regsvr";
  const fs::path component = privateFolder() / "libtessaryxml.so";
  struct Case {
    fs::path binary;
    const char* runPath;
  };
  const Case binaries[] = {
      {program, "$ORIGIN"},
      {regsvr, "$ORIGIN/../lib/huewright"},
      {component, "$ORIGIN"},
      {privateFolder() / "libcomrt.so", "$ORIGIN"},
      {privateFolder() / "libregistry.so", "$ORIGIN"},
  };
  for (const Case& c : binaries) {
    SCOPED_TRACE(c.binary.string());
    ASSERT_TRUE(fs::is_regular_file(c.binary));
    EXPECT_EQ(runPath(c.binary), c.runPath);
  }
  for (const fs::path& binary : {program, regsvr, component})
    for (const char* library : {"libcomrt.so", "libregistry.so"}) {
      SCOPED_TRACE(binary.string() + " needs " + library);
      EXPECT_EQ(fs::weakly_canonical(resolved(binary, library)),
                fs::weakly_canonical(privateFolder() / library));
    }
  // Qt's test library is the tests' alone.
  EXPECT_EQ(resolved(program, "libQt6Test.so.6"), "<not needed>");
  EXPECT_EQ(resolved(program, "libQt6Widgets.so.6").rfind('/', 0), 0u);

  // The program's folder holds the program and the libraries; its files, the same on every
  // architecture, are in share/huewright.
  EXPECT_EQ(
      contents(privateFolder()),
      (std::set<std::string>{"huewright", "libcomrt.so", "libregistry.so", "libtessaryxml.so"}));
  for (const char* file : {"HuewrightHelp/index.html", "Palettes/VisiBone2.pal",
                           "Palettes/Websafe.pal", "interface.rgn", "roundbut.rgn"})
    EXPECT_TRUE(fs::is_regular_file(filesFolder() / file)) << file;

  // The link users start, and the desktop's files.
  EXPECT_EQ(fs::read_symlink(prefix / "bin/huewright"), "../lib/huewright/huewright");
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string theme = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/icons/hicolor" / theme / "apps/huewright.png"))
        << theme;
  }
  EXPECT_TRUE(fs::is_regular_file(prefix / "share/applications/huewright.desktop"));
  // Sessions are the user's own, under the user's data folder: none beside the program.
  EXPECT_FALSE(fs::exists(filesFolder() / "Sessions"));
  const fs::path metainfo = prefix / "share/metainfo/example.huewright.Huewright.metainfo.xml";
  std::string out;
  EXPECT_EQ(run("appstreamcli validate --no-net " + quoted(metainfo), &out), 0) << out;

  // The manual pages, read by man as a user reads them, without a warning.
  for (const char* page : {"huewright.1", "tessary-regsvr.1"}) {
    SCOPED_TRACE(page);
    const fs::path file = prefix / "share/man/man1" / page;
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(run("MANWIDTH=80 man --warnings -l " + quoted(file) + " >/dev/null", &out), 0);
    EXPECT_EQ(out, "");
  }
}

TEST_F(PrivateInstall, TheInstalledComponentIsRegisteredAndCreatedByClassId) {
  install();
  const std::string component = (privateFolder() / "libtessaryxml.so").string();
  EXPECT_EQ(com::testing::registryValue(HKEY_CLASSES_ROOT, kXmlClass + "\\InprocServer32"),
            component);
  com::ComPtr<tessaryxml::ITessaryXml> xml;
  ASSERT_EQ(CoCreateInstance(tessaryxml::CLSID_TessaryXml, nullptr, CLSCTX_INPROC_SERVER,
                             tessaryxml::IID_ITessaryXml, xml.putVoid()),
            S_OK);
  // The object's code is the installed library's, not this build's.
  Dl_info info{};
  ASSERT_NE(dladdr(**reinterpret_cast<void***>(xml.get()), &info), 0);
  EXPECT_EQ(fs::weakly_canonical(info.dli_fname), fs::weakly_canonical(component));
}

// Started as a user starts it, through bin/huewright with no folder of its
// own named: it finds its libraries and files from where it is installed and
// shows its main window with the program's icon.
TEST_F(PrivateInstall, TheInstalledProgramStartsThroughItsLink) {
  install();
  X x;
  ASSERT_NE(x.d, nullptr);
  std::vector<std::string> settings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("HUEWRIGHT_HOME=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
        entry.rfind("XDG_DATA_HOME=", 0) != 0)
      settings.push_back(entry);
  }
  settings.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
  settings.push_back("XDG_DATA_HOME=" + (root / "data").string());
  std::vector<char*> envp;
  for (std::string& s : settings)
    envp.push_back(s.data());
  envp.push_back(nullptr);
  const std::string link = (prefix / "bin/huewright").string();
  char* argv[] = {const_cast<char*>(link.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, link.c_str(), nullptr, nullptr, argv, envp.data()), 0);

  Window main = 0;
  bool exited = false;
  const bool shown = waitFor(
      [&] {
        int status = 0;
        exited = exited || waitpid(pid, &status, WNOHANG) == pid;
        for (Window w : shownWindows(x.d)) {
          XWindowAttributes a;
          if (windowInstance(x.d, w) == "huewright" && XGetWindowAttributes(x.d, w, &a) &&
              a.width == 706 && a.height == 603)
            main = w;
        }
        return exited || main != 0;
      },
      std::chrono::seconds(60));
  EXPECT_FALSE(exited) << "the installed program ended before its main window showed";
  EXPECT_TRUE(shown && main != 0) << "no main window of the installed program";
  if (main != 0) {
    EXPECT_TRUE(isProgramsIcon(windowIcon(x.d, main)));
  }
  if (!exited) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

TEST_F(PrivateInstall, UninstallUnregistersAndRemovesWhatTheInstallWrote) {
  install();
  std::string out;
  ASSERT_EQ(uninstall(&out), 0) << out;
  // The store held nothing but TessaryXml's registration, so it went too;
  // the prefix's own first-level folders stay, empty.
  EXPECT_EQ(contents(prefix), (std::set<std::string>{"bin/", "lib/", "share/", "var/"}));
  EXPECT_FALSE(com::testing::registryKeyExists(HKEY_CLASSES_ROOT, kXmlClass));
}

// A user's palette and session kept in a writable program folder, and another
// component registered in the same store, are not the install's to remove.
TEST_F(PrivateInstall, UninstallKeepsTheUsersFilesAndOtherRegistrations) {
  install();
  {
    std::ofstream(filesFolder() / "Palettes/Mine.pal") << "JASC-PAL\r\n0100\r\n0\r\n";
    fs::create_directory(filesFolder() / "Sessions");
    std::ofstream(filesFolder() / "Sessions/Evening.dat") << "<Settings/>";
  }
  std::string out;
  ASSERT_EQ(run(quoted(prefix / "bin/tessary-regsvr") + " --system " + SAMPLE_SERVER_PATH, &out), 0)
      << out;
  ASSERT_EQ(uninstall(&out), 0) << out;
  EXPECT_EQ(contents(prefix),
            (std::set<std::string>{
                "bin/", "lib/", "share/", "share/huewright/", "share/huewright/Palettes/",
                "share/huewright/Palettes/Mine.pal", "share/huewright/Sessions/",
                "share/huewright/Sessions/Evening.dat", "var/", "var/lib/", "var/lib/tessary/",
                "var/lib/tessary/registry.txt", "var/lib/tessary/registry.txt.lock"}));
  EXPECT_FALSE(com::testing::registryKeyExists(HKEY_CLASSES_ROOT, kXmlClass));
  EXPECT_TRUE(com::testing::registryKeyExists(HKEY_CLASSES_ROOT, kSampleClass));
  com::ComPtr<tessaryxml::ITessaryXml> xml;
  EXPECT_EQ(CoCreateInstance(tessaryxml::CLSID_TessaryXml, nullptr, CLSCTX_INPROC_SERVER,
                             tessaryxml::IID_ITessaryXml, xml.putVoid()),
            REGDB_E_CLASSNOTREG);
}

// A staged install beside a live one, into the same prefix: the stage gets the files and
// nothing is registered; its uninstall, with DESTDIR or without, removes the staged files
// alone; a DESTDIR the last install did not go to removes nothing. The live install and
// its registration stay byte for byte as they were throughout.
TEST_F(PrivateInstall, AStagedInstallAndItsUninstallTouchOnlyTheStage) {
  install();
  const std::map<std::string, std::string> live = snapshot(prefix);
  ASSERT_TRUE(live.count("lib/huewright/libtessaryxml.so"));
  ASSERT_TRUE(live.count("var/lib/tessary/registry.txt"));
  const fs::path stage = root / "stage", other = root / "other";
  std::string out;

  // The live install is not a stage's to remove.
  EXPECT_NE(uninstall(&out, stage), 0) << out;
  EXPECT_NE(out.find("nothing was removed"), std::string::npos) << out;
  EXPECT_EQ(snapshot(prefix), live);

  for (const bool destdirAgain : {true, false}) {
    SCOPED_TRACE(destdirAgain ? "DESTDIR=stage make uninstall" : "make uninstall");
    install(stage);
    const fs::path staged = stage / prefix.relative_path();
    std::map<std::string, std::string> expected = live;
    expected.erase("var/lib/tessary/registry.txt");
    expected.erase("var/lib/tessary/registry.txt.lock");
    expected.erase("var/lib/tessary");
    expected.erase("var/lib");
    expected.erase("var");
    EXPECT_EQ(snapshot(staged), expected) << "the stage holds the install, unregistered";
    EXPECT_EQ(snapshot(prefix), live);

    // Another folder given as the stage: refused, nothing removed.
    fs::create_directories(other);
    EXPECT_NE(uninstall(&out, other), 0) << out;
    EXPECT_NE(out.find("nothing was removed"), std::string::npos) << out;
    EXPECT_EQ(snapshot(staged), expected);

    ASSERT_EQ(uninstall(&out, destdirAgain ? stage : fs::path()), 0) << out;
    EXPECT_EQ(snapshot(staged),
              (std::map<std::string, std::string>{{"bin", "/"}, {"lib", "/"}, {"share", "/"}}));
    EXPECT_EQ(snapshot(prefix), live) << "the live install was changed";
  }
  EXPECT_TRUE(com::testing::registryKeyExists(HKEY_CLASSES_ROOT, kXmlClass));
}

// When the component cannot be unregistered (here the store refuses every
// write), nothing is removed, so the registry never names a file that is
// gone; once it can, the uninstall goes through.
TEST_F(PrivateInstall, AnUninstallThatCannotUnregisterRemovesNothing) {
  install();
  const std::set<std::string> installed = contents(prefix);
  const std::string registered = fileText(store);
  setenv("TESSARY_REGISTRY_READONLY", "1", 1);
  std::string out;
  EXPECT_NE(uninstall(&out), 0) << out;
  EXPECT_NE(out.find("could not be unregistered"), std::string::npos) << out;
  EXPECT_EQ(contents(prefix), installed);
  EXPECT_EQ(fileText(store), registered);
  unsetenv("TESSARY_REGISTRY_READONLY");
  ASSERT_EQ(uninstall(&out), 0) << out;
  EXPECT_EQ(contents(prefix), (std::set<std::string>{"bin/", "lib/", "share/", "var/"}));
}

} // namespace
