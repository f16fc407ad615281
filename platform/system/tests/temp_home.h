/*
 * Creates a directory named by process id and a running counter, points XDG_CONFIG_HOME at it, and
 * deletes it with its contents at the end; the variable stays set.
 */
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// A private XDG_CONFIG_HOME for one test.
struct TempHome {
  std::filesystem::path dir;
  TempHome() {
    dir = std::filesystem::temp_directory_path() /
          ("hw-sys-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  ~TempHome() { std::filesystem::remove_all(dir); }
  static int& counter() {
    static int n = 0;
    return n;
  }
};
