#pragma once
// cDIBSectionRegion: one window region, loaded from region data (a resource
// of the program or of a resource file, a ".rgn" file) or made from a
// bitmap's transparent colour, applied to any number of windows and saved
// back as region data.
//
// Every window gets its own copy of the region (the window owns what it is
// given), so the object's region stays usable for further windows and for
// Save, and no region is freed twice.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/vbrt/runtime_error.h"

namespace huewright {

// The program's own region data traced again at twice the size, for screens
// of scale 2, is its resource id plus this (huewright/resources).
constexpr int kRegionTwiceIdOffset = 900;

// An error of the class: its number and description, and the source
// "<program>.cDIBSectionRegion".
class RegionError : public vbrt::RuntimeError {
public:
  RegionError(int number, const std::string& description, std::string source)
      : vbrt::RuntimeError(number, description), source_(std::move(source)) {}
  const std::string& source() const { return source_; }

private:
  std::string source_;
};

class cDIBSectionRegion {
public:
  cDIBSectionRegion() = default;
  ~cDIBSectionRegion();
  cDIBSectionRegion(const cDIBSectionRegion&) = delete;
  cDIBSectionRegion& operator=(const cDIBSectionRegion&) = delete;

  bool Applied(gdi::HWND hwnd) const;
  void setApplied(gdi::HWND hwnd, bool bState);
  int32_t AppliedToCount() const { return windowCount_; }
  gdi::HWND hWndForIndex(int32_t lIndex) const; // 1-based; error 9 outside the list's storage
  void Destroy();

  // The region of every pixel whose colour differs from lTransColor. Dib is
  // a 24-bit bitmap class with Width, Height, BytesPerScanLine and
  // DIBSectionBitsPtr (rows bottom-up, blue, green, red).
  template <class Dib> void Create(Dib& cDib, int32_t lTransColor) {
    CreateFromBits(static_cast<const uint8_t*>(cDib.DIBSectionBitsPtr()), cDib.Width(),
                   cDib.Height(), cDib.BytesPerScanLine(), lTransColor);
  }
  void CreateFromBits(const uint8_t* bits, int32_t width, int32_t height, int32_t bytesPerScanLine,
                      int32_t lTransColor);

  bool Save(const std::string& sPath);
  bool LoadFromFile(const std::string& sFileName);
  bool LoadFromResource(int16_t id, const std::string& sDLL);

  gdi::HRGN regionHandle() const { return regionHandle_; }

  // "<program>.cDIBSectionRegion", the source of the class's errors.
  static std::string errorSource();

private:
  int32_t FindWindowIndex(gdi::HWND hwnd) const;
  void RemoveFromAllWindows();
  bool CreateFromBytes(const std::vector<uint8_t>& bytes);

  gdi::HRGN regionHandle_ = nullptr;
  // The same outline at twice the size, where the program has it (a region
  // loaded from the program's own resources), for the screen's scale now or
  // after a change.
  gdi::HRGN twiceHandle_ = nullptr;
  std::vector<gdi::HWND> windowList_; // entries 1.. are windowList_[0..]
  int32_t windowCount_ = 0;
};

} // namespace huewright
