#pragma once
// The program's resources, addressed by type and numeric id (region data is
// type 10, RT_RCDATA). The build compiles them in (hw_add_resources); a
// resource file made with the same tool can be opened as a library of data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sys {

constexpr int RT_BITMAP = 2;
// The program's icon: ids 1, 2, ... each a PNG picture of one size.
constexpr int RT_ICON = 3;
constexpr int RT_RCDATA = 10;

// The runtime's LoadResData: the bytes of the program's resource, or error
// 326 ("Resource with identifier 'N' not found").
std::vector<uint8_t> LoadResData(int id, int type);
bool hasResource(int id, int type);

// Resources of another file, read as data: a file of blocks written by
// writeResourceFile. Handles are opaque; 0 is failure.
using HMODULE = void*;
using HRSRC = void*;
using HGLOBAL = void*;
constexpr uint32_t LOAD_LIBRARY_AS_DATAFILE = 2;
HMODULE LoadLibraryExA(const char* fileName, void* reserved, uint32_t flags);
int FreeLibrary(HMODULE module);
// name "#53" for id 53; type RT_RCDATA.
HRSRC FindResourceA(HMODULE module, const char* name, int type);
uint32_t SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL loaded);

struct ResourceEntry {
  int type;
  int id;
  std::vector<uint8_t> bytes;
};
// A resource file: "HWRS", a count, then per entry type, id, size and bytes
// (all little-endian 32-bit). Written atomically.
bool writeResourceFile(const std::string& path, const std::vector<ResourceEntry>& entries);

namespace detail {
void registerResource(int type, int id, const unsigned char* data, size_t size);
}

} // namespace sys
