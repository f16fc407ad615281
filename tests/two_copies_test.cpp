// Two copies of Huewright running at once on one home, each a process of its
// own (the huewright_copy helper, worked over a pipe as a user works the
// window): what each copy changed stays, whichever closes last, and a file the
// other copy saved meanwhile is written over only when the user says so.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "huewright/lists/palette_file.h"
#include "platform/system/settings.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using huewright::RGBLong;

// A copy of the program, started at once; each command waits for its answer.
class ProgramCopy {
public:
  explicit ProgramCopy(const fs::path& errors) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in[0], 0);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_addclose(&files, in[1]);
    posix_spawn_file_actions_addclose(&files, out[0]);
    std::string program = HUEWRIGHT_COPY_PATH;
    char* argv[] = {program.data(), nullptr};
    if (posix_spawn(&pid_, argv[0], &files, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~ProgramCopy() {
    close(to_);
    if (pid_ > 0 && !waitFor(std::chrono::seconds(60))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(from_);
  }
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  // The next line the copy says, "" when it says nothing within two minutes.
  std::string answer() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::string line;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c = 0;
      if (read(from_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }
  std::string ask(const std::string& command) {
    const std::string line = command + "\n";
    if (write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
    return answer();
  }
  // Whether the process ended by itself, with status 0.
  bool endedCleanly() {
    if (!waitFor(std::chrono::seconds(60))) return false;
    return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
  }

private:
  bool waitFor(std::chrono::seconds most) {
    if (pid_ <= 0) return true;
    for (const auto deadline = std::chrono::steady_clock::now() + most;
         std::chrono::steady_clock::now() < deadline;) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      usleep(20000);
    }
    return false;
  }
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1, status_ = 0;
};

class TwoCopies : public ::testing::Test {
protected:
  fs::path root;

  void SetUp() override {
    static int counter = 0;
    root = fs::temp_directory_path() /
           ("hw-copies-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(root / "config");
    fs::create_directories(palettes());
    fs::create_directories(root / "program");
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("HUEWRIGHT_HOME", (root / "program").c_str(), 1);
    sys::reloadSettings();
  }
  void TearDown() override {
    if (HasFailure()) {
      std::ifstream in(root / "errors.txt");
      std::stringstream text;
      text << in.rdbuf();
      std::cerr << "the copies' error output:\n" << text.str();
    }
    fs::remove_all(root);
  }

  fs::path palettes() const { return root / "data" / "huewright" / "Palettes"; }

  // Two copies started on the home as it is now, each with its window up.
  std::pair<std::unique_ptr<ProgramCopy>, std::unique_ptr<ProgramCopy>> startTwo() {
    auto first = std::make_unique<ProgramCopy>(root / "errors.txt");
    EXPECT_EQ(first->answer(), "ready");
    auto second = std::make_unique<ProgramCopy>(root / "errors.txt");
    EXPECT_EQ(second->answer(), "ready");
    return {std::move(first), std::move(second)};
  }

  static std::string setting(const std::string& section, const std::string& key) {
    sys::reloadSettings();
    return sys::GetSetting("huewright", section, key, "none");
  }
};

// One copy clears the export list, the other turns to another page: after
// both have closed, in either order, the list is empty and the page is the
// other copy's.
TEST_F(TwoCopies, EachCopysSettingsChangesStay) {
  for (bool clearerClosesFirst : {true, false}) {
    SCOPED_TRACE(clearerClosesFirst ? "the copy that cleared closes first"
                                    : "the copy that cleared closes last");
    fs::remove_all(root / "config");
    sys::reloadSettings();
    {
      sys::SettingsBatch batch("huewright");
      sys::SaveSetting("huewright", "Settings", "Mixmode", "2");
      sys::SaveSetting("huewright", "Settings", "colexportsnum", "3");
      for (int i = 0; i < 3; ++i) {
        sys::SaveSetting("huewright", "Colors", "colexports(" + std::to_string(i) + ")",
                         std::to_string(0x102030 * (i + 1)));
        sys::SaveSetting("huewright", "Colors", "expNames(" + std::to_string(i) + ")",
                         "Entry " + std::to_string(i));
      }
      ASSERT_TRUE(batch.commit());
    }
    auto [clearer, turner] = startTwo();
    ASSERT_EQ(clearer->ask("clear-exports"), "done");
    ASSERT_EQ(turner->ask("page 0"), "done");
    ProgramCopy& first = clearerClosesFirst ? *clearer : *turner;
    ProgramCopy& last = clearerClosesFirst ? *turner : *clearer;
    EXPECT_EQ(first.ask("exit cancel"), "ended");
    EXPECT_TRUE(first.endedCleanly());
    EXPECT_EQ(last.ask("exit cancel"), "ended");
    EXPECT_TRUE(last.endedCleanly());
    EXPECT_EQ(setting("Settings", "colexportsnum"), "0");
    EXPECT_EQ(setting("Colors", "colexports(0)"), "none");
    EXPECT_EQ(setting("Colors", "expNames(2)"), "none");
    EXPECT_EQ(setting("Settings", "Mixmode"), "0");
  }
}

// One copy adds 216 colours to the palette, the other deletes one, and both
// answer Ok to "Palette has changed. Save Changes?" at exit. The copy that
// closes last finds the palette the other saved and asks; the other's
// palette stays, with its own names, unless the user says to replace it.
TEST_F(TwoCopies, APaletteSavedByTheOtherCopyIsReplacedOnlyWhenTheUserSaysSo) {
  const std::vector<RGBLong> warm = {0x0080FF, 0x336699, 0xCCCCCC};
  const fs::path palette = palettes() / "Warm.pal";
  struct Case {
    const char* name;
    bool adderClosesFirst;
    const char* lastAnswers; // to the question, then (when kept) to what follows
    size_t colours;          // the palette's afterwards
  };
  const Case cases[] = {
      {"the adder first; the deleter keeps its palette", true, "no no", 3 + 216},
      {"the adder first; the deleter replaces it", true, "yes", 2},
      {"the deleter first; the adder keeps its palette", false, "no no", 2},
      {"the deleter first; the adder replaces it", false, "yes", 3 + 216},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "config");
    std::ofstream(palette, std::ios::binary) << huewright::paletteFileText(warm);
    std::ofstream(palettes() / "Warm.nam", std::ios::binary)
        << huewright::colourNameFileText({"Sun", "Sea", "Ash"});
    sys::reloadSettings();
    ASSERT_TRUE(sys::SaveSetting("huewright", "Settings", "PaletteName", "Warm.pal"));
    ASSERT_TRUE(sys::SaveSetting("huewright", "Settings", "Mixmode", "2")); // the palette page
    auto [adder, deleter] = startTwo();
    ASSERT_EQ(adder->ask("add 216"), "done");
    ASSERT_EQ(deleter->ask("delete 0"), "done");
    ProgramCopy& first = c.adderClosesFirst ? *adder : *deleter;
    ProgramCopy& last = c.adderClosesFirst ? *deleter : *adder;
    EXPECT_EQ(first.ask("exit ok"), "ended");
    const std::string answer = last.ask(std::string("exit ok ") + c.lastAnswers);
    EXPECT_EQ(answer.rfind("box: " + palette.string() +
                               " was changed since Huewright read or "
                               "saved it here",
                           0),
              0u)
        << answer;
    EXPECT_EQ(answer.substr(answer.size() - 5), "ended") << answer;
    EXPECT_TRUE(first.endedCleanly());
    EXPECT_TRUE(last.endedCleanly());
    std::ifstream in(palette, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::optional<std::vector<RGBLong>> colours = huewright::readPaletteText(bytes);
    ASSERT_TRUE(colours);
    EXPECT_EQ(colours->size(), c.colours);
    std::ifstream namesIn(palettes() / "Warm.nam", std::ios::binary);
    const std::string names((std::istreambuf_iterator<char>(namesIn)), {});
    const auto own = huewright::readColourNames(names, *colours);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->front(), c.colours == 2 ? "Sea" : "Sun");
  }
}

} // namespace
