#pragma once
// Runs a shell command for the end-to-end tests: its exit code (-1 when it
// did not end by itself), and what it wrote to its output and error streams.

#include <sys/wait.h>

#include <cstdio>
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

} // namespace run_command
