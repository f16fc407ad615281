// Region data blocks from files and resources: the reader either refuses a block or takes one
// that is consistent, and what it takes writes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/region_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gdi::RegionParseResult result = gdi::parseRegionData(data, size);
  if (!result.block) {
    if (result.error.empty()) std::abort();
    return 0;
  }
  const std::vector<uint8_t> written = gdi::writeRegionData(*result.block);
  if (written.size() != size || std::memcmp(written.data(), data, size) != 0) std::abort();
  return 0;
}
