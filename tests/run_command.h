#pragma once
// Runs a shell command for the end-to-end tests: its exit code (-1 when it
// did not end by itself), and what it wrote to its output and error streams;
// with the quoting of a path for such a command and the reading of a file it wrote.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace run_command {

inline int run(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string all;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, pipe))
    all.append(buf, n);
  const int status = pclose(pipe);
  if (output) *output = all;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The test folders hold no quote marks, so single quotes are enough.
inline std::string quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// The whole file, "" when it cannot be read.
inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The registry keys of the XML component's class and of the sample server's.
inline const std::string kXmlClass = "CLSID\\{CE2E4226-494A-4DB2-9B45-7C8586CC01A3}";
inline const std::string kSampleClass = "CLSID\\{6F1D2A3B-1111-4C5D-8E9F-0123456789AB}";

} // namespace run_command
