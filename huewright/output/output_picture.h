#pragma once
// The picture formats of the output commands' save dialogs (imageSaveFormats,
// by filter index) and the saving of a captured page through FreeImage.

#include <FreeImage.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/common_dialog.h"
#include "platform/forms/form.h"
#include "platform/gdi/picture.h"

namespace huewright {

struct ImageSaveFormat {
  const char* filter;
  const char* extension;
  FREE_IMAGE_FORMAT format;
};

// Entries 0 and 5 stand for no choice.
extern const std::array<ImageSaveFormat, 6> imageSaveFormats;
inline constexpr const char* kImageSaveFilter =
    "Jpg (*.jpg)|*.jpg|Png (*.png)|*.png|Tif (*.tif)|*.tif|Bmp (*.bmp)|*.bmp";
// FreeImage's save flags of the export list's picture and of the decorator page's.
inline constexpr int kExportImageFlags = 85;
inline constexpr int kDecoratorImageFlags = 100;

// The name with the chosen format's extension: kept when it ends in it
// (letter case counts), a three-letter extension after a dot replaced, any
// other name given a dot and the extension.
std::string withImageExtension(const std::string& fileName, int16_t filterIndex);

// The save dialog of a picture: the formats' filter from the first, the
// program folder; the chosen name with its format's extension (withImageExtension)
// and the format's filter index, or false when the dialog was cancelled or
// the user would not replace an existing picture ("Image already exists,
// overwrite it?"). The owner repaints once the dialog is gone.
bool choosePictureFile(forms::CommonDialog& dialog, forms::Form& owner, std::string& path,
                       int16_t& filterIndex);

// Starts FreeImage, converts the picture to 24 bits and saves it in the
// format of filterIndex, then frees the bitmaps and shuts the library down.
// The file is written beside its old self and renamed over it only when
// complete: false, with the reason, leaves the old file as it was. Errors of
// the library's binding (53, 453) go on to the caller.
bool saveCapturedPicture(const gdi::Picture& picture, int16_t filterIndex,
                         const std::string& fileName, int flags, std::string* error = nullptr);

} // namespace huewright
