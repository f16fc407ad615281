/*
 * Shapes windows with one region, built from region data or from a bitmap's transparent colour.
 * CreateFromBits and CreateFromBytes both call Destroy first, which takes the old region off the
 * listed windows and empties the list, so setApplied has to be called again after a load. The list
 * is counted by windowCount_, while its storage may be longer and hold zeros. Failures that carry
 * a number go through raise, which throws a RegionError.
 */
#include "huewright/window/dib_section_region.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "platform/atomic_file/atomic_file.h"
#include "platform/forms/runtime.h"
#include "platform/system/resources.h"

namespace huewright {

namespace {

[[noreturn]] void raise(int number, const std::string& description) {
  throw RegionError(number, description, cDIBSectionRegion::errorSource());
}

// The window gets a copy: it owns what it is given.
gdi::HRGN copyOf(gdi::HRGN region) {
  // CombineRgn writes into a region that already exists, so an empty one is made first to receive
  // the copy.
  gdi::HRGN copy = gdi::CreateRectRgn(0, 0, 0, 0);
  gdi::CombineRgn(copy, region, nullptr, gdi::RGN_COPY);
  return copy;
}

} // namespace

std::string cDIBSectionRegion::errorSource() {
  char path[4096];
  // readlink adds no terminator, so the string is built from the returned length; a failed call
  // falls back to a fixed name.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string name = n > 0 ? std::string(path, static_cast<size_t>(n)) : "huewright";
  // Without a slash, npos + 1 wraps to 0 and the whole name stays.
  name = name.substr(name.find_last_of('/') + 1);
  return name + ".cDIBSectionRegion";
}

cDIBSectionRegion::~cDIBSectionRegion() {
  Destroy();
}

// Gives the position plus one, so that 0 can mean "not listed". The search stops at windowCount_,
// before any zeroed leftovers.
int32_t cDIBSectionRegion::FindWindowIndex(gdi::HWND hwnd) const {
  for (int32_t i = 0; i < windowCount_; ++i)
    if (windowList_[static_cast<size_t>(i)] == hwnd) return i + 1;
  return 0;
}

bool cDIBSectionRegion::Applied(gdi::HWND hwnd) const {
  return FindWindowIndex(hwnd) != 0;
}

void cDIBSectionRegion::setApplied(gdi::HWND hwnd, bool bState) {
  const int32_t index = FindWindowIndex(hwnd);
  if (bState) {
    // A window already listed is not entered twice, but it still gets a new copy of the region
    // below.
    if (index == 0) {
      ++windowCount_;
      // Also trims zeros left by RemoveFromAllWindows: with three old slots and a count going from
      // 0 to 1, the storage shrinks to one and back() is the new entry.
      windowList_.resize(static_cast<size_t>(windowCount_));
      windowList_.back() = hwnd;
    }
    // With no region loaded the window gets none: its full rectangle.
    forms::SetWindowRgn(hwnd, regionHandle_ ? copyOf(regionHandle_) : nullptr, 1);
    if (regionHandle_ && twiceHandle_) forms::SetWindowFineRgn(hwnd, copyOf(twiceHandle_), 2);
    return;
  }
  // The shape is taken off even when the window was never listed.
  forms::SetWindowRgn(hwnd, nullptr, 1);
  if (index == 0) return;
  if (windowCount_ == 1) {
    windowList_.clear();
    windowCount_ = 0;
    return;
  }
  windowList_.erase(windowList_.begin() + (index - 1));
  --windowCount_;
  windowList_.resize(static_cast<size_t>(windowCount_));
}

gdi::HWND cDIBSectionRegion::hWndForIndex(int32_t lIndex) const {
  // Checked against the storage, not windowCount_: after RemoveFromAllWindows an index within the
  // old length yields a null handle instead of an error.
  if (lIndex < 1 || lIndex > static_cast<int32_t>(windowList_.size()))
    raise(vbrt::kSubscriptOutOfRange,
          std::string(vbrt::standardErrorText(vbrt::kSubscriptOutOfRange)));
  return windowList_[static_cast<size_t>(lIndex - 1)];
}

void cDIBSectionRegion::RemoveFromAllWindows() {
  // The storage keeps its length and holds zeros.
  for (int32_t i = 0; i < windowCount_; ++i) {
    gdi::HWND& h = windowList_[static_cast<size_t>(i)];
    if (h) forms::SetWindowRgn(h, nullptr, 1);
    h = nullptr;
  }
  windowCount_ = 0;
}

// Clearing both handles makes a repeated call harmless, as when the destructor follows an explicit
// Destroy.
void cDIBSectionRegion::Destroy() {
  RemoveFromAllWindows();
  if (regionHandle_) gdi::DeleteObject(regionHandle_);
  regionHandle_ = nullptr;
  if (twiceHandle_) gdi::DeleteObject(twiceHandle_);
  twiceHandle_ = nullptr;
}

void cDIBSectionRegion::CreateFromBits(const uint8_t* bits, int32_t width, int32_t height,
                                       int32_t bytesPerScanLine, int32_t lTransColor) {
  Destroy();
  // The low byte is red: 0x0000FF gives red 255, green 0, blue 0.
  const uint8_t red = lTransColor & 0xFF, green = (lTransColor >> 8) & 0xFF,
                blue = (lTransColor >> 16) & 0xFF;
  regionHandle_ = gdi::CreateRectRgn(0, 0, width, height);
  // Without bits, or with scan lines too short for three bytes a pixel, the region stays the uncut
  // rectangle.
  if (!regionHandle_ || !bits || width <= 0 || height <= 0 || bytesPerScanLine < 3 * width) return;
  auto cut = [&](int32_t column, int32_t top, int32_t bottom) {
    gdi::HRGN strip = gdi::CreateRectRgn(column, top, column + 1, bottom);
    // XOR removes the strip because it lies wholly inside the region and no two strips overlap; a
    // strip cut twice would come back.
    gdi::CombineRgn(regionHandle_, regionHandle_, strip, gdi::RGN_XOR);
    gdi::DeleteObject(strip);
  };
  // Exactly the bitmap's columns: the padding of the rows is no picture.
  for (int32_t c = 0; c < width; ++c) {
    // -1 means no run of transparent pixels is open in this column.
    int32_t runStart = -1;
    for (int32_t r = 0; r < height; ++r) {
      // Region rows count from the top, bitmap rows from the bottom: at height 10, r = 0 reads
      // stored row 9.
      const uint8_t* p = bits + static_cast<size_t>(height - 1 - r) * bytesPerScanLine + 3 * c;
      const bool match = p[0] == blue && p[1] == green && p[2] == red;
      if (match && runStart < 0) runStart = r;
      if (!match && runStart >= 0) {
        cut(c, runStart, r);
        runStart = -1;
      }
    }
    // A run touching the bottom edge meets no differing pixel to close it; with height 10 and a
    // start of 7, it cuts rows 7 to 9.
    if (runStart >= 0) cut(c, runStart, height);
  }
}

// The old region is gone even when the data is refused and this returns false. Destroy clears
// twiceHandle_ too, so a caller sets that afterwards.
bool cDIBSectionRegion::CreateFromBytes(const std::vector<uint8_t>& bytes) {
  Destroy();
  regionHandle_ = gdi::ExtCreateRegion(nullptr, static_cast<uint32_t>(bytes.size()), bytes.data());
  return regionHandle_ != nullptr;
}

bool cDIBSectionRegion::Save(const std::string& sPath) {
  if (!regionHandle_) raise(26010, "No region to save");
  // The first call, with no buffer, only asks for the size; the second has to fill exactly that
  // many bytes.
  const uint32_t n = gdi::GetRegionData(regionHandle_, 0, nullptr);
  if (n == 0) raise(26011, "Unable to determine size of region");
  std::vector<uint8_t> buffer(n);
  if (gdi::GetRegionData(regionHandle_, n, buffer.data()) != n)
    raise(26012, "Unable to get region data");
  // Written by the rule every user file is written by: a failed write leaves
  // the old file as it was.
  const atomicfile::Result written = atomicfile::replace(
      sPath, std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
  if (written) return true;
  if (written.error == ENOSPC || written.error == EDQUOT) raise(vbrt::kDiskFull, "Disk full");
  raise(vbrt::kPathFileAccessError, "Path/File access error");
}

// Both errors are raised before CreateFromBytes, so a missing or empty file leaves the current
// region and its windows alone.
bool cDIBSectionRegion::LoadFromFile(const std::string& sFileName) {
  std::ifstream in(sFileName, std::ios::binary);
  if (!in) raise(vbrt::kFileNotFound, "File not found");
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // An empty file cannot be sized into an array: the runtime's error 9.
  if (bytes.empty()) raise(vbrt::kSubscriptOutOfRange, "Subscript out of range");
  return CreateFromBytes(bytes);
}

bool cDIBSectionRegion::LoadFromResource(int16_t id, const std::string& sDLL) {
  if (sDLL.empty()) {
    if (!CreateFromBytes(sys::LoadResData(id, sys::RT_RCDATA))) return false;
    // For id 101 the twice-size data is looked up under 1001.
    const int twice = id + kRegionTwiceIdOffset;
    // Kept at every scale: the window is drawn by it once the screen's scale
    // calls for it, at start or later.
    if (sys::hasResource(twice, sys::RT_RCDATA)) {
      const std::vector<uint8_t> bytes = sys::LoadResData(twice, sys::RT_RCDATA);
      twiceHandle_ =
          gdi::ExtCreateRegion(nullptr, static_cast<uint32_t>(bytes.size()), bytes.data());
    }
    return true;
  }
  sys::HMODULE module = sys::LoadLibraryExA(sDLL.c_str(), nullptr, sys::LOAD_LIBRARY_AS_DATAFILE);
  if (!module) raise(26013, "Can't open DLL for Resource Access");
  // "#101" is how a resource lookup by name spells the integer id 101.
  const std::string name = "#" + std::to_string(id);
  sys::HRSRC resource = sys::FindResourceA(module, name.c_str(), sys::RT_RCDATA);
  if (!resource) {
    // raise throws, so the module is released before it.
    sys::FreeLibrary(module);
    raise(26014, "Resource with ID " + std::to_string(id) + " could not be found");
  }
  const uint32_t size = sys::SizeofResource(module, resource);
  sys::HGLOBAL loaded = sys::LoadResource(module, resource);
  if (!loaded) {
    sys::FreeLibrary(module);
    raise(26014,
          "Cannot access data for resource with ID " + std::to_string(id) + " could not be found");
  }
  const void* data = sys::LockResource(loaded);
  if (!data) {
    sys::FreeLibrary(module);
    return false;
  }
  const auto* p = static_cast<const uint8_t*>(data);
  const std::vector<uint8_t> bytes(p, p + size);
  // The resource's memory belongs to the module, so it is read before FreeLibrary.
  const bool made = CreateFromBytes(bytes);
  sys::FreeLibrary(module);
  return made;
}

} // namespace huewright
