#pragma once
// Measurements that must not count what the benchmark itself holds (a peak of memory) are
// taken in a child: this same program, run again with other arguments, printing a number.

#include <unistd.h>

#include <cstdio>
#include <string>

namespace bench {

// Runs this program again with the arguments (quoted as the shell wants them) and answers
// the number it prints; -1 when it prints none.
inline double numberFromSelf(const std::string& arguments) {
  const std::string command = "/proc/" + std::to_string(getpid()) + "/exe " + arguments;
  FILE* child = popen(command.c_str(), "r");
  if (!child) return -1;
  double n = -1;
  if (std::fscanf(child, "%lf", &n) != 1) n = -1;
  pclose(child);
  return n;
}

} // namespace bench
