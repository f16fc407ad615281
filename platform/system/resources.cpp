/*
 * Serves two kinds of resources, both found by the pair of type and id. Built-in ones are
 * registered into a process-wide map and returned as copies. Those of a resource file are read
 * whole into a Module by LoadLibraryExA, whose handle is then used to find, size and lock an
 * entry, and must be given to FreeLibrary at the end. writeResourceFile produces the format the
 * loader reads.
 */
#include "platform/system/resources.h"

#include <cstring>
#include <fstream>
#include <map>
#include <memory>

#include "platform/vbrt/runtime_error.h"

namespace sys {

namespace {

using Key = std::pair<int, int>; // type, id

// Made on first use, so registering works even during static initialisation. A second registration
// of the same type and id replaces the first.
std::map<Key, std::vector<uint8_t>>& builtIn() {
  static std::map<Key, std::vector<uint8_t>> r;
  return r;
}

struct Module {
  std::map<Key, std::vector<uint8_t>> entries;
};

struct Found {
  const std::vector<uint8_t>* bytes;
};

// Low byte first on any machine: bytes 10 01 00 00 in hexadecimal give 272. putU32 is its inverse.
uint32_t readU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void putU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>(v >> (8 * i)));
}

} // namespace

namespace detail {
void registerResource(int type, int id, const unsigned char* data, size_t size) {
  builtIn()[{type, id}] = std::vector<uint8_t>(data, data + size);
}
} // namespace detail

bool hasResource(int id, int type) {
  return builtIn().count({type, id}) != 0;
}

std::vector<uint8_t> LoadResData(int id, int type) {
  auto it = builtIn().find({type, id});
  if (it == builtIn().end())
    vbrt::raiseError(326, "Resource with identifier '" + std::to_string(id) + "' not found");
  return it->second;
}

HMODULE LoadLibraryExA(const char* fileName, void*, uint32_t flags) {
  if (!fileName || !(flags & LOAD_LIBRARY_AS_DATAFILE)) return nullptr;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return nullptr;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // Every count and size is checked against the bytes that are there.
  if (bytes.size() < 8 || std::memcmp(bytes.data(), "HWRS", 4) != 0) return nullptr;
  const uint32_t count = readU32(bytes.data() + 4);
  auto module = std::make_unique<Module>();
  size_t at = 8;
  for (uint32_t i = 0; i < count; ++i) {
    // at never exceeds the size, so the subtraction cannot wrap, whereas adding an untrusted size
    // to at could. A count that is too large ends here, at the first missing entry header.
    if (bytes.size() - at < 12) return nullptr;
    const int type = static_cast<int>(readU32(bytes.data() + at));
    const int id = static_cast<int>(readU32(bytes.data() + at + 4));
    const uint32_t size = readU32(bytes.data() + at + 8);
    at += 12;
    if (bytes.size() - at < size) return nullptr;
    module->entries[{type, id}] =
        std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + size);
    at += size;
  }
  // Bytes left after the last entry refuse the file too. One entry of 5 bytes needs exactly 8 + 12
  // + 5 = 25.
  if (at != bytes.size()) return nullptr;
  // Ownership passes to the caller until FreeLibrary.
  return module.release();
}

// Ends every resource handle and data pointer taken from this module, as they point into its map.
int FreeLibrary(HMODULE module) {
  delete static_cast<Module*>(module);
  return module ? 1 : 0;
}

HRSRC FindResourceA(HMODULE module, const char* name, int type) {
  if (!module || !name || name[0] != '#') return nullptr;
  char* end = nullptr;
  const long id = std::strtol(name + 1, &end, 10);
  // At least one digit and nothing after the number: "#53" is taken, "#" and "#53x" are not.
  if (end == name + 1 || *end != '\0') return nullptr;
  auto& entries = static_cast<Module*>(module)->entries;
  auto it = entries.find({type, static_cast<int>(id)});
  // The handle is the address of the entry's bytes, which the map does not move while the module
  // lives.
  return it == entries.end() ? nullptr : const_cast<std::vector<uint8_t>*>(&it->second);
}

uint32_t SizeofResource(HMODULE module, HRSRC resource) {
  if (!module || !resource) return 0;
  return static_cast<uint32_t>(static_cast<std::vector<uint8_t>*>(resource)->size());
}

// The data is already in memory, so the same handle is passed on for LockResource.
HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  return module ? resource : nullptr;
}

const void* LockResource(HGLOBAL loaded) {
  return loaded ? static_cast<std::vector<uint8_t>*>(loaded)->data() : nullptr;
}

bool writeResourceFile(const std::string& path, const std::vector<ResourceEntry>& entries) {
  std::string out = "HWRS";
  putU32(out, static_cast<uint32_t>(entries.size()));
  for (const ResourceEntry& e : entries) {
    // Type, id and size come before the bytes, in the order LoadLibraryExA reads them.
    putU32(out, static_cast<uint32_t>(e.type));
    putU32(out, static_cast<uint32_t>(e.id));
    putU32(out, static_cast<uint32_t>(e.bytes.size()));
    out.append(reinterpret_cast<const char*>(e.bytes.data()), e.bytes.size());
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

} // namespace sys
