// The built program as a user runs it, on the private Xvfb: started, its main
// window closed by a click on its close box, and the process then ends by
// itself with status 0 and no report on its error output (a sanitizer build
// reports leaks and errors there, and fails the exit status).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/x11_support.h"
#include "tools/screenshot/find_window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using xwindow::findWindow;

TEST(Program, ClosingTheMainWindowEndsTheProcessCleanly) {
  const fs::path home = fs::temp_directory_path() / ("hw-exit-" + std::to_string(::getpid()));
  fs::create_directories(home);
  const fs::path errors = home / "stderr.txt";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  unsetenv("HUEWRIGHT_HOME");

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = HUEWRIGHT_PATH;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &files, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&files);

  x11_support::X x;
  ASSERT_NE(x.d, nullptr);
  xwindow::Found main;
  for (const auto deadline = Clock::now() + std::chrono::seconds(60);
       !main.ok && Clock::now() < deadline;
       std::this_thread::sleep_for(std::chrono::milliseconds(100)))
    main = findWindow(x.d, DefaultRootWindow(x.d), "Huewright", 700);
  ASSERT_TRUE(main.ok) << "no main window";
  std::this_thread::sleep_for(std::chrono::milliseconds(500)); // let it take input
  x.clickAt(main.x + 469, main.y + 562, 1);                    // the close box

  int status = 0;
  pid_t ended = 0;
  for (const auto deadline = Clock::now() + std::chrono::seconds(60);
       ended == 0 && Clock::now() < deadline;
       std::this_thread::sleep_for(std::chrono::milliseconds(100)))
    ended = waitpid(pid, &status, WNOHANG);
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the program did not end";
  }
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << text.str();
  EXPECT_EQ(text.str().find("Sanitizer"), std::string::npos) << text.str();
  fs::remove_all(home);
}

} // namespace
