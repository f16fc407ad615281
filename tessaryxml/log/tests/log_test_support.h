#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tessaryxml/base/string_buffer.h"
#include "tessaryxml/log/log_entry.h"

namespace tessaryxml::testing {

inline LogTime fixedTime() {
  return LogTime{2024, 3, 2, 5, 14, 7, 9, 250};
}

// Puts the fixed clock in place for one test.
class FixedLogClock {
public:
  FixedLogClock() : previous_(setLogClock(&fixedTime)) {}
  ~FixedLogClock() { setLogClock(previous_); }

private:
  LogClock previous_;
};

inline std::string text(const StringBuffer& sb) {
  return std::string(sb.getString(), static_cast<size_t>(sb.getSize()));
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

#ifdef TESSARYXML_TESTDATA
// A file of the including test's own testdata folder.
inline std::string testdata(const std::string& name) {
  return readFile(std::string(TESSARYXML_TESTDATA) + "/" + name);
}
#endif

// A folder of its own for one test, removed with everything in it afterwards.
class TempDir {
public:
  TempDir() {
    char pattern[] = "/tmp/tessaryxml-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~TempDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Runs a command and answers its exit status and what it printed.
inline int runCommand(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string all;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    all.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = all;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace tessaryxml::testing
