/*
 * Forwards FreeImage calls to functions looked up by name at run time, and converts a GDI bitmap
 * into a FreeImage bitmap. Each wrapper goes through bound and resolve to one shared Binding that
 * keeps the library handle and the addresses found so far. Messages from the library and from the
 * conversion meet in outputState.freeImageLastMessage; the library's arrive there once
 * InitFreeImage has registered the callback.
 */
#include "huewright/output/free_image.h"

#include <dlfcn.h>
#include <errno.h>

#include <map>

#include "platform/vbrt/runtime_error.h"

namespace huewright {

namespace freeimage {

namespace {

constexpr int kCannotFindEntryPoint = 453;

// The cached addresses belong to the library behind the handle, so the two must be reset together.
struct Binding {
  std::string name = "libfreeimage.so.3";
  void* library = nullptr;
  std::map<std::string, void*> functions;
};

Binding& binding() {
  static Binding b;
  return b;
}

// Looks in the cache first, then loads the library if needed and asks it for the symbol. A failed
// load leaves the handle null and a failed lookup caches nothing, so the next call tries again.
void* resolve(const char* function) {
  Binding& b = binding();
  auto known = b.functions.find(function);
  if (known != b.functions.end()) return known->second;
  if (!b.library) {
    b.library = dlopen(b.name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!b.library) vbrt::raiseError(vbrt::kFileNotFound, "File not found: " + b.name);
  }
  void* address = dlsym(b.library, function);
  if (!address)
    vbrt::raiseError(kCannotFindEntryPoint,
                     "Can't find DLL entry point " + std::string(function) + " in " + b.name);
  b.functions[function] = address;
  return address;
}

// F is taken from the library header's own declaration through decltype, which evaluates nothing:
// the compiler checks the arguments, yet the program needs no link to the library.
template <class F> F* bound(const char* function) {
  return reinterpret_cast<F*>(resolve(function));
}

} // namespace

void setLibraryName(const std::string& name) {
  Binding& b = binding();
  b.name = name;
  // Dropping the handle makes the next call load under the new name. The old library is not closed
  // here.
  b.library = nullptr;
  b.functions.clear();
}

void FreeImage_Initialise(BOOL loadLocalPluginsOnly) {
  bound<decltype(::FreeImage_Initialise)>("FreeImage_Initialise")(loadLocalPluginsOnly);
}
void FreeImage_DeInitialise() {
  bound<decltype(::FreeImage_DeInitialise)>("FreeImage_DeInitialise")();
}
void FreeImage_SetOutputMessage(FreeImage_OutputMessageFunction callback) {
  bound<decltype(::FreeImage_SetOutputMessage)>("FreeImage_SetOutputMessage")(callback);
}
FIBITMAP* FreeImage_Allocate(int width, int height, int bpp, unsigned redMask, unsigned greenMask,
                             unsigned blueMask) {
  return bound<decltype(::FreeImage_Allocate)>("FreeImage_Allocate")(width, height, bpp, redMask,
                                                                     greenMask, blueMask);
}
BITMAPINFO* FreeImage_GetInfo(FIBITMAP* dib) {
  return bound<decltype(::FreeImage_GetInfo)>("FreeImage_GetInfo")(dib);
}
BYTE* FreeImage_GetBits(FIBITMAP* dib) {
  return bound<decltype(::FreeImage_GetBits)>("FreeImage_GetBits")(dib);
}
void FreeImage_Unload(FIBITMAP* dib) {
  bound<decltype(::FreeImage_Unload)>("FreeImage_Unload")(dib);
}
FIBITMAP* FreeImage_ConvertTo24Bits(FIBITMAP* dib) {
  return bound<decltype(::FreeImage_ConvertTo24Bits)>("FreeImage_ConvertTo24Bits")(dib);
}
BOOL FreeImage_Save(FREE_IMAGE_FORMAT format, FIBITMAP* dib, const char* fileName, int flags) {
  return bound<decltype(::FreeImage_Save)>("FreeImage_Save")(format, dib, fileName, flags);
}

} // namespace freeimage

void InitFreeImage(bool loadPlugins) {
  // The two flags have opposite senses: loadPlugins true passes 0 for "local plugins only".
  freeimage::FreeImage_Initialise(loadPlugins ? 0 : 1);
  freeimage::FreeImage_SetOutputMessage(FreeImageMessageCallback);
}

void FreeImageMessageCallback(FREE_IMAGE_FORMAT, const char* message) {
  // Empty messages are skipped so that they do not wipe out an earlier one.
  if (!message || *message == '\0') return;
  outputState.freeImageLastMessage = message;
}

void SetFreeImageError(const std::string& text, bool keepFirst) {
  // With keepFirst, a message already there stays: a reason the library reported itself outranks
  // the general text that follows it.
  if (outputState.freeImageLastMessage.empty() || !keepFirst)
    outputState.freeImageLastMessage = text;
}

bool FreeImage_DIB_From_BMP(gdi::HBITMAP bitmapHandle, FIBITMAP*& dib) {
  // The caller's pointer must be null or a live bitmap, because anything else would be unloaded
  // here. This comes before the handle check, so a null bitmapHandle also leaves dib null.
  if (dib) {
    freeimage::FreeImage_Unload(dib);
    dib = nullptr;
  }
  // Cleared so that fail, which keeps the first message, is not held back by one from an earlier
  // call.
  outputState.freeImageLastMessage.clear();
  auto fail = [](const std::string& text) {
    SetFreeImageError("[FreeImage_DIB_From_BMP] " + text, true);
    return false;
  };
  if (!bitmapHandle) return fail("No bitmap specified to convert");
  gdi::BITMAP description;
  if (gdi::GetObjectA(bitmapHandle, sizeof description, &description) == 0)
    return fail("GetObjectAPI failed with error code " + std::to_string(errno));
  const int width = description.bmWidth;
  const int height = description.bmHeight;
  const gdi::HDC dc = gdi::GetDC(gdi::GetDesktopWindow());
  if (!dc)
    return fail("GetDC failed to get a DC to work with reporting error code " +
                std::to_string(errno));
  // The DC is held from here on, so the failures below only record their message and fall through
  // to the cleanup instead of returning.
  bool result = false;
  FIBITMAP* fresh = freeimage::FreeImage_Allocate(width, height, 32, 0, 0, 0);
  // Each step runs only if the one before it succeeded, so the first null pointer tells which call
  // to blame.
  BITMAPINFO* info = fresh ? freeimage::FreeImage_GetInfo(fresh) : nullptr;
  BYTE* bits = info ? freeimage::FreeImage_GetBits(fresh) : nullptr;
  if (!fresh) {
    fail("FreeImage_Allocate failed to create a DIB to work with");
  } else if (!info) {
    fail("FreeImage_GetInfo failed to get the DIB info");
  } else if (!bits) {
    fail("FreeImage_GetBits failed to get the DIB bits");
  } else if (gdi::GetDIBits(dc, bitmapHandle, 0, static_cast<uint32_t>(height), bits,
                            reinterpret_cast<gdi::BITMAPINFO*>(info), gdi::DIB_RGB_COLORS) == 0) {
    fail("GetDIBits failed to get the DIB's bits reporting error code " + std::to_string(errno));
  } else {
    // Handed over only once the pixels are in; from then on the caller owns the bitmap and has to
    // unload it.
    dib = fresh;
    result = true;
  }
  // The library has no separate release for a bitmap it just made: a failed
  // conversion gives its bitmap back with FreeImage_Unload.
  if (!result && fresh) freeimage::FreeImage_Unload(fresh);
  gdi::ReleaseDC(gdi::GetDesktopWindow(), dc);
  return result;
}

} // namespace huewright
