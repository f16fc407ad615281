// A newcomer's first run, as the README has it: `make run` builds what the
// program needs and no test; scripts/install-deps installs the missing
// packages as root, through sudo otherwise, and says what to do with neither;
// every command the build, the tests and the packaging run comes from a
// package scripts/debian-packages lists; our code compiles with warnings as
// errors, so the build stays without a warning.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/package_owner.h"
#include "tests/run_command.h"

namespace {

namespace fs = std::filesystem;
using run_command::run;

std::string shellQuoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    out.push_back(line);
  return out;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    out.push_back(word);
  return out;
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TempFolder {
public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "hw-first-run-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// --- make run ------------------------------------------------------------------------------

// What `make run` builds, asked of make itself; then every command ninja would run for
// those targets from nothing, in this build: the program, the component and its
// registration tool are made, and nothing of a test.
TEST(MakeRun, BuildsTheProgramAndTheComponentButNoTest) {
  TempFolder build;
  std::string out;
  ASSERT_EQ(
      run("make -n -C " + shellQuoted(HW_SOURCE_DIR) + " run BUILD=" + shellQuoted(build.path),
          &out),
      0)
      << out;
  std::vector<std::string> targets;
  int builds = 0;
  for (const std::string& line : lines(out)) {
    if (line.find("cmake --build") == std::string::npos) continue;
    ++builds;
    const size_t at = line.find("--target ");
    ASSERT_NE(at, std::string::npos) << "builds every target: " << line;
    for (const std::string& target : words(line.substr(at + 9)))
      targets.push_back(target);
  }
  ASSERT_EQ(builds, 1) << out;
  std::string list;
  for (const std::string& t : targets)
    list += " " + t;

  std::string commands;
  ASSERT_EQ(run(std::string(HW_NINJA) + " -C " + shellQuoted(HW_BUILD_DIR) + " -t commands" + list,
                &commands),
            0)
      << commands;
  for (const char* made :
       {"-o bin/huewright ", "-o tessaryxml/com/libtessaryxml.so ", "-o tools/regsvr/"})
    EXPECT_NE(commands.find(made), std::string::npos) << made << " is not built by" << list;
  for (const std::string& command : lines(commands)) {
    EXPECT_EQ(command.find("gtest"), std::string::npos) << command;
    EXPECT_EQ(command.find("_test "), std::string::npos) << command;
  }
}

// --- scripts/install-deps ------------------------------------------------------------------

// The script on a PATH of its own: the shell and the few tools it uses, and stand-ins for
// id, dpkg-query (one listed package missing), apt-get and, where asked, sudo, which write
// down how they were called.
class InstallDeps : public ::testing::Test {
protected:
  TempFolder temp;
  fs::path bin, log;

  void SetUp() override {
    ASSERT_FALSE(temp.path.empty());
    bin = temp.path / "bin";
    log = temp.path / "calls";
    fs::create_directories(bin);
    for (const char* tool : {"bash", "env", "sed", "dirname"}) {
      std::string where;
      ASSERT_EQ(run(std::string("command -v ") + tool, &where), 0) << tool;
      fs::create_symlink(fs::path(where.substr(0, where.find('\n'))), bin / tool);
    }
    fake("id", "[ \"$1\" = -u ] && echo \"$FAKE_UID\"\n");
    fake("dpkg-query",
         "for p; do :; done\n"
         "if [ \"$p\" = \"$FAKE_MISSING\" ]; then printf 'unknown ok not-installed';\n"
         "else printf 'install ok installed'; fi\n");
    fake("apt-get", "echo \"apt-get $* (user $FAKE_UID)\" >>\"$LOG\"\n");
  }

  void fake(const std::string& name, const std::string& body) {
    const fs::path file = bin / name;
    std::ofstream(file) << "#!/bin/sh\n" << body;
    fs::permissions(file, fs::perms(0755));
  }

  int installDeps(int uid, const std::string& missing, std::string* out) {
    return run("env -i PATH=" + shellQuoted(bin) + " LOG=" + shellQuoted(log) +
                   " FAKE_UID=" + std::to_string(uid) + " FAKE_MISSING=" + missing + " " +
                   shellQuoted(fs::path(HW_SOURCE_DIR) / "scripts/install-deps"),
               out);
  }
};

TEST_F(InstallDeps, InstallsAsRootDirectlyThroughSudoOtherwiseAndSaysWhatToDoWithNeither) {
  const std::string install = "apt-get install -y -qq --no-install-recommends cmake";
  struct Case {
    const char* what;
    int uid;
    bool sudo;
    const char* missing;
    int status;
    std::string calls;
    std::vector<std::string> said; // in what it printed
  };
  const Case cases[] = {
      {"root, no sudo",
       0,
       false,
       "cmake",
       0,
       "apt-get update -qq (user 0)\n" + install + " (user 0)\n",
       {"installing cmake"}},
      {"root, with sudo",
       0,
       true,
       "cmake",
       0,
       "apt-get update -qq (user 0)\n" + install + " (user 0)\n",
       {"installing cmake"}},
      {"a user with sudo",
       1000,
       true,
       "cmake",
       0,
       "sudo apt-get update -qq\napt-get update -qq (user 0)\nsudo " + install + "\n" + install +
           " (user 0)\n",
       {"installing cmake"}},
      {"a user without sudo",
       1000,
       false,
       "cmake",
       1,
       "",
       {"cmake", "sudo is not installed", "as root",
        "apt-get install --no-install-recommends cmake"}},
      {"nothing missing", 1000, false, "none", 0, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(bin / "sudo");
    fs::remove(log);
    if (c.sudo) fake("sudo", "echo \"sudo $*\" >>\"$LOG\"\nFAKE_UID=0 exec \"$@\"\n");
    std::string out;
    EXPECT_EQ(installDeps(c.uid, c.missing, &out), c.status) << out;
    EXPECT_EQ(fileText(log), c.calls);
    for (const std::string& said : c.said)
      EXPECT_NE(out.find(said), std::string::npos) << "no \"" << said << "\" in: " << out;
    if (c.said.empty()) {
      EXPECT_EQ(out, "");
    }
    EXPECT_EQ(out.find("not found"), std::string::npos) << out;
  }
}

// --- scripts/debian-packages ---------------------------------------------------------------

// The packages scripts/debian-packages lists.
std::set<std::string> listedPackages() {
  std::set<std::string> listed;
  std::istringstream in(fileText(fs::path(HW_SOURCE_DIR) / "scripts/debian-packages"));
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    const std::vector<std::string> w = words(line);
    if (!w.empty()) listed.insert(w[0]);
  }
  return listed;
}

// The installed package that holds a file, tried under both names a merged /usr gives it.
std::string owner(const std::string& path) {
  std::vector<std::string> names = {path};
  if (path.rfind("/usr/", 0) == 0)
    names.push_back(path.substr(4));
  else
    names.push_back("/usr" + path);
  for (const std::string& name : names)
    if (std::string holder = package_owner::owner(name); !holder.empty()) return holder;
  return "";
}

// The installed packages, each with the names its Depends and Pre-Depends give (every
// alternative) and the packages that provide a virtual name.
struct Installed {
  std::map<std::string, std::vector<std::string>> depends, providers;
};

Installed installedPackages() {
  std::string out;
  run("dpkg-query -W -f='${db:Status-Abbrev}\\t${Package}\\t${Depends}, ${Pre-Depends}\\t"
      "${Provides}\\n'",
      &out);
  Installed all;
  const auto names = [](std::string list) {
    std::vector<std::string> found;
    for (char& c : list)
      if (c == ',' || c == '|') c = '\n';
    for (const std::string& item : lines(list)) {
      const std::vector<std::string> w = words(item);
      if (!w.empty()) found.push_back(w[0].substr(0, w[0].find(':')));
    }
    return found;
  };
  for (const std::string& line : lines(out)) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
      fields.push_back(field);
    if (fields.size() < 3 || fields[0].rfind("ii", 0) != 0) continue;
    all.depends[fields[1]] = names(fields[2]);
    if (fields.size() > 3)
      for (const std::string& name : names(fields[3]))
        all.providers[name].push_back(fields[1]);
  }
  return all;
}

// The package and the installed packages it depends on, at any depth.
std::set<std::string> withDependencies(const Installed& all, const std::string& package) {
  std::set<std::string> found;
  std::vector<std::string> next = {package};
  while (!next.empty()) {
    const std::string name = next.back();
    next.pop_back();
    if (!found.insert(name).second) continue;
    if (auto d = all.depends.find(name); d != all.depends.end())
      next.insert(next.end(), d->second.begin(), d->second.end());
    if (auto p = all.providers.find(name); p != all.providers.end())
      next.insert(next.end(), p->second.begin(), p->second.end());
  }
  return found;
}

// Each command the build, the tests or the packaging run (by name from the PATH, or by the
// path they give), and the listed package that brings it: the package holding it is that
// one or one it depends on.
TEST(PackageList, NamesThePackageOfEveryCommandTheBuildTheTestsAndThePackagingRun) {
  struct Case {
    const char* command;
    const char* package;
  };
  const Case cases[] = {
      // The build, and the conventions make test checks
      {"cmake", "cmake"},
      {"ninja", "ninja-build"},
      {"c++", "build-essential"},
      {"cc", "build-essential"},
      {"make", "build-essential"},
      {"clang++", "clang"},
      {"perl", "perl"},
      {"/usr/bin/python3", "python3"},
      {"git", "git"},
      {"clang-format", "clang-format"},
      {"clang-tidy", "clang-tidy"},
      // The tests' own services and readers
      {"Xvfb", "xvfb"},
      {"xauth", "xauth"},
      {"openbox", "openbox"},
      {"dbus-daemon", "dbus-daemon"},
      {"dbus-send", "dbus-bin"},
      {"sway", "sway"},
      {"swaybg", "swaybg"},
      {"grim", "grim"},
      {"Xwayland", "xwayland"},
      {"pipewire", "pipewire"},
      {"ps", "procps"},
      {"cupsd", "cups-daemon"},
      {"lpadmin", "cups-client"},
      {"pdftotext", "poppler-utils"},
      {"unrtf", "unrtf"},
      {"unzip", "unzip"},
      {"openssl", "openssl"},
      {"xmllint", "libxml2-utils"},
      {"desktop-file-validate", "desktop-file-utils"},
      {"appstreamcli", "appstream"},
      {"readelf", "build-essential"},
      {"man", "man-db"},
      // The packages: built, checked, installed and removed
      {"dpkg-buildpackage", "dpkg-dev"},
      {"dh", "debhelper"},
      {"dpkg-parsechangelog", "dpkg-dev"},
      {"lintian", "lintian"},
  };
  const std::set<std::string> listed = listedPackages();
  ASSERT_GT(listed.size(), 20u) << "the list was not read";
  const Installed all = installedPackages();
  ASSERT_GT(all.depends.size(), 100u) << "the installed packages were not read";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_TRUE(listed.count(c.package)) << c.package << " is not in scripts/debian-packages";
    std::string path = c.command;
    if (path.front() != '/') {
      std::string found;
      if (run(std::string("command -v ") + c.command, &found) != 0) {
        ADD_FAILURE() << c.command << " is not installed";
        continue;
      }
      path = found.substr(0, found.find('\n'));
    }
    std::error_code ec;
    const std::string real = fs::canonical(path, ec).string();
    std::string holder = owner(path);
    if (holder.empty() && !ec) holder = owner(real);
    ASSERT_FALSE(holder.empty()) << "no package holds " << path;
    const std::set<std::string> brought = withDependencies(all, c.package);
    EXPECT_TRUE(brought.count(holder))
        << path << " is " << holder << "'s, which " << c.package << " does not bring";
  }
}

// What every Debian system has (its essential and required packages) need not be listed.
TEST(PackageList, CommandsLeftOffTheListComeWithEveryDebianSystem) {
  for (const char* command : {"apt-get", "dpkg", "dpkg-query", "ldd", "setpriv", "env", "sed"}) {
    SCOPED_TRACE(command);
    std::string path;
    ASSERT_EQ(run(std::string("command -v ") + command, &path), 0);
    const std::string holder = owner(path.substr(0, path.find('\n')));
    ASSERT_FALSE(holder.empty());
    std::string kind;
    ASSERT_EQ(run("dpkg-query -W -f='${Essential} ${Priority}' " + holder, &kind), 0) << kind;
    const bool required = kind.size() >= 9 && kind.compare(kind.size() - 9, 9, " required") == 0;
    EXPECT_TRUE(required || kind.rfind("yes ", 0) == 0) << holder << ": " << kind;
  }
}

// --- Warnings ------------------------------------------------------------------------------

// Every file of ours this build compiles, its own and those it generates, is compiled with
// warnings as errors (unless the build was configured with HW_WERROR=OFF).
TEST(BuildWarnings, OurCodeCompilesWithWarningsAsErrors) {
  if (!HW_WERROR) GTEST_SKIP() << "configured with HW_WERROR=OFF";
  const std::string text = fileText(fs::path(HW_BUILD_DIR) / "compile_commands.json");
  ASSERT_FALSE(text.empty());
  int compiled = 0;
  std::string command;
  for (const std::string& line : lines(text)) {
    const size_t at = line.find("\"command\": \"");
    if (at != std::string::npos) {
      command = line.substr(at + 12);
      continue;
    }
    const size_t file = line.find("\"file\": \"");
    if (file == std::string::npos) continue;
    ++compiled;
    EXPECT_NE((" " + command + " ").find(" -Werror "), std::string::npos)
        << line.substr(file) << " is compiled without -Werror";
  }
  EXPECT_GT(compiled, 100);
}

} // namespace
