// How the settings store's work grows with its file, counted rather than
// timed: every heap block asked for goes through this test's own operator
// new, which counts it. Reading a file, and finding a key in it, must take
// work in proportion to what is read, however many sections the file holds.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "platform/system/settings.h"
#include "platform/system/tests/temp_home.h"

namespace {
std::atomic<size_t> heapBlocks{0};

// Out of line, so the compiler does not take the free of a block this test's
// own operator new took from malloc for a mismatched pair.
[[gnu::noinline]] void release(void* p) noexcept {
  std::free(p);
}
} // namespace

void* operator new(size_t size) {
  heapBlocks.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  return ::operator new(size);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, size_t) noexcept {
  release(p);
}
void operator delete[](void* p, size_t) noexcept {
  release(p);
}

namespace sys {
namespace {

// Section names as long as a user's own may be: longer than a string keeps
// without the heap, so comparing copies of them would show.
std::string sectionName(int i) {
  return "Palette of the living room " + std::to_string(i);
}

// A store file of n sections, one key each.
void writeStore(int n) {
  const std::string path = settingsFilePath("huewright");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < n; ++i)
    out << "[" << sectionName(i) << "]\nColour=" << i << "\n";
}

// The heap blocks that reading a store of n sections takes.
size_t blocksToRead(int n) {
  TempHome home;
  writeStore(n);
  reloadSettings();
  const std::string section = sectionName(0), key = "Colour", none = "none";
  const size_t before = heapBlocks.load();
  const std::string value = GetSetting("huewright", section, key, none);
  const size_t used = heapBlocks.load() - before;
  EXPECT_EQ(value, "0");
  return used;
}

// The heap blocks that finding a key in each of 100 sections of a store of n
// sections takes, once the store is read.
size_t blocksToFind(int n) {
  TempHome home;
  writeStore(n);
  reloadSettings();
  std::vector<std::string> sections;
  for (int i = 0; i < n; i += n / 100)
    sections.push_back(sectionName(i));
  const std::string key = "colour", none = "none";
  EXPECT_EQ(GetSetting("huewright", sections[0], key, none), "0"); // read the file first
  size_t used = 0;
  for (const std::string& section : sections) {
    const size_t before = heapBlocks.load();
    const std::string value = GetSetting("huewright", section, key, none);
    used += heapBlocks.load() - before;
    EXPECT_NE(value, "none") << section;
  }
  return used;
}

TEST(SettingsGrowth, ReadingAFileTakesWorkInProportionToItsSections) {
  const size_t small = blocksToRead(500), large = blocksToRead(2000);
  SCOPED_TRACE("500 sections: " + std::to_string(small) +
               " blocks, 2000 sections: " + std::to_string(large) + " blocks");
  ASSERT_GT(small, 0u);
  // Four times the sections, about four times the work (sixteen times when
  // each section is compared with every earlier one).
  EXPECT_LT(static_cast<double>(large) / static_cast<double>(small), 5.0);
}

TEST(SettingsGrowth, KeysAreFoundWithoutGoingThroughEverySection) {
  const size_t small = blocksToFind(500), large = blocksToFind(2000);
  SCOPED_TRACE("in 500 sections: " + std::to_string(small) +
               " blocks, in 2000 sections: " + std::to_string(large) + " blocks");
  // The same finds cost the same, whatever else the file holds.
  EXPECT_LE(large, small + small / 4 + 10);
}

} // namespace
} // namespace sys
