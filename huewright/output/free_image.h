#pragma once
// modFreeImage: the FreeImage library, bound at run time (loaded at the first
// call, each function resolved at its first call), its message callback, and
// the conversion of a captured picture's bitmap into a 32-bit FreeImage
// bitmap. A library or function that cannot be found raises the runtime's
// error 53 or 453 to the caller. The last message the library reported, or
// why the last conversion failed, is outputState.freeImageLastMessage.

#include <FreeImage.h>

#include <string>

#include "huewright/core/program_state.h"
#include "platform/gdi/gdi.h"

namespace huewright {

void InitFreeImage(bool loadPlugins);
void FreeImageMessageCallback(FREE_IMAGE_FORMAT format, const char* message);
// dib's old bitmap is unloaded first; True when dib holds a new 32-bit copy
// of the bitmap (bottom row first), False with dib null otherwise.
bool FreeImage_DIB_From_BMP(gdi::HBITMAP bitmapHandle, FIBITMAP*& dib);
void SetFreeImageError(const std::string& text, bool keepFirst);

// The library's functions the program calls, under their own names.
namespace freeimage {
void FreeImage_Initialise(BOOL loadLocalPluginsOnly);
void FreeImage_DeInitialise();
void FreeImage_SetOutputMessage(FreeImage_OutputMessageFunction callback);
FIBITMAP* FreeImage_Allocate(int width, int height, int bpp, unsigned redMask, unsigned greenMask,
                             unsigned blueMask);
BITMAPINFO* FreeImage_GetInfo(FIBITMAP* dib);
BYTE* FreeImage_GetBits(FIBITMAP* dib);
void FreeImage_Unload(FIBITMAP* dib);
FIBITMAP* FreeImage_ConvertTo24Bits(FIBITMAP* dib);
BOOL FreeImage_Save(FREE_IMAGE_FORMAT format, FIBITMAP* dib, const char* fileName, int flags);

// The library file the binding loads ("libfreeimage.so.3"); tests point it
// elsewhere to see a missing library.
void setLibraryName(const std::string& name);
} // namespace freeimage

} // namespace huewright
