// Region data made into a window region, as a region file or resource is: a block the reader
// takes becomes a region whose data reads back as a block the reader takes again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/region_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gdi::HRGN region = gdi::ExtCreateRegion(nullptr, static_cast<uint32_t>(size), data);
  if (!region) return 0;
  const uint32_t n = gdi::GetRegionData(region, 0, nullptr);
  std::vector<uint8_t> back(n);
  if (n < 32 || gdi::GetRegionData(region, n, back.data()) != n) std::abort();
  if (!gdi::parseRegionData(back.data(), back.size()).block) std::abort();
  gdi::RECT box;
  gdi::GetRgnBox(region, &box);
  (void)gdi::PtInRegion(region, box.left, box.top);
  gdi::DeleteObject(region);
  return 0;
}
