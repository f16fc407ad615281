#pragma once
// The skin archive: every design picture of the program's windows under its
// name ("Form1/Image11(2)"), as PNG bytes, in one block that the build
// compiles into the program.
//
//   "HWSKIN1" NUL, a 32-bit count, then per picture a 16-bit name length,
//   the name, a 32-bit byte count and the bytes (little-endian throughout).
//
// The writer lives with the generator; the program reads the block with
// huewright/resources/skin_pictures.h.

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace skin {

inline constexpr char kArchiveMagic[8] = {'H', 'W', 'S', 'K', 'I', 'N', '1', '\0'};

inline void appendLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::string writeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out(kArchiveMagic, sizeof kArchiveMagic);
  appendLe(out, static_cast<uint32_t>(entries.size()), 4);
  for (const auto& [name, bytes] : entries) {
    appendLe(out, static_cast<uint32_t>(name.size()), 2);
    out += name;
    appendLe(out, static_cast<uint32_t>(bytes.size()), 4);
    out += bytes;
  }
  return out;
}

// Writes a generated file whole; false when it could not be written.
inline bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

} // namespace skin
