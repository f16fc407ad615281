/*
 * Asks for a picture's file name and format and writes a captured page there through FreeImage.
 * One filter index ties the steps together: the save dialog sets it, withImageExtension takes the
 * extension from it and saveCapturedPicture the encoder. choosePictureFile comes first, since it
 * settles the final name and asks about overwriting; the saving itself asks nothing. FreeImage is
 * started and shut down within each save, so no bitmap of it outlives the call.
 */
#include "huewright/output/output_picture.h"

#include <stdlib.h>
#include <unistd.h>

#include "huewright/lists/file_dialog.h"
#include "huewright/output/free_image.h"
#include "platform/forms/runtime.h"
#include "platform/system/files.h"

namespace huewright {

// Indexed by the dialog's filter index, which counts from 1, so entries 1 to 4 must stay in the
// order of kImageSaveFilter: jpg, png, tif, bmp.
const std::array<ImageSaveFormat, 6> imageSaveFormats = {{
    {"", "", FIF_BMP},
    {"JPEG", "jpg", FIF_JPEG},
    {"PNG", "png", FIF_PNG},
    {"TIFF", "tif", FIF_TIFF},
    {"BMP", "bmp", FIF_BMP},
    {"", "", FIF_BMP},
}};

namespace {

bool validIndex(int16_t filterIndex) {
  return filterIndex >= 1 && filterIndex <= 4;
}

} // namespace

std::string withImageExtension(const std::string& fileName, int16_t filterIndex) {
  if (!validIndex(filterIndex)) return fileName;
  const std::string extension = imageSaveFormats[static_cast<size_t>(filterIndex)].extension;
  const size_t n = fileName.size();
  if (n >= 3 && fileName.compare(n - 3, 3, extension) == 0) return fileName;
  // With JPEG chosen, "photo.png" becomes "photo.jpg" and "photo" becomes "photo.jpg". The dot
  // must come after the last slash: in "/x.a/b" it belongs to the folder, so the result is
  // "/x.a/b.jpg".
  const size_t slash = fileName.find_last_of('/');
  const bool dotBeforeThree =
      n >= 4 && fileName[n - 4] == '.' && (slash == std::string::npos || slash < n - 4);
  if (dotBeforeThree) return fileName.substr(0, n - 3) + extension;
  return fileName + "." + extension;
}

bool saveCapturedPicture(const gdi::Picture& picture, int16_t filterIndex,
                         const std::string& fileName, int flags, std::string* error) {
  auto failed = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Checked before the library is started, so this return has nothing to shut down.
  if (!validIndex(filterIndex)) return failed("no picture format chosen");
  InitFreeImage(true);
  FIBITMAP* dib32 = nullptr;
  FIBITMAP* dib24 = nullptr;
  bool saved = false;
  // Holds the reason for an empty picture; each later step that fails puts its own in its place.
  std::string why = "there is no picture to save";
  if (!picture.empty()) {
    if (FreeImage_DIB_From_BMP(picture.Handle(), dib32)) {
      dib24 = freeimage::FreeImage_ConvertTo24Bits(dib32);
      // The library writes a file of its own; it becomes the user's file only
      // once it is complete.
      std::string temporary = "/tmp/huewright-picture-XXXXXX";
      // mkstemp creates the file and fills in its name. The descriptor is closed at once because
      // FreeImage opens the file by name; fd is kept to tell whether there is a file to remove.
      const int fd = mkstemp(temporary.data());
      if (fd >= 0) close(fd);
      if (!dib24) {
        why = outputState.freeImageLastMessage.empty() ? "the picture could not be converted"
                                                       : outputState.freeImageLastMessage;
      } else if (fd < 0) {
        why = "no temporary file";
      } else if (!freeimage::FreeImage_Save(
                     imageSaveFormats[static_cast<size_t>(filterIndex)].format, dib24,
                     temporary.c_str(), flags)) {
        why = outputState.freeImageLastMessage.empty() ? "the picture could not be encoded"
                                                       : outputState.freeImageLastMessage;
      } else {
        // A picture that cannot be read back leaves the user's file as it was.
        std::string bytes;
        saved = sys::readWholeFile(temporary, bytes, &why) &&
                sys::writeFileAtomically(fileName, bytes, &why);
      }
      if (fd >= 0) unlink(temporary.c_str());
    } else {
      why = outputState.freeImageLastMessage;
    }
  }
  // Bitmaps go before the library does; a pointer still null was never made.
  if (dib32) freeimage::FreeImage_Unload(dib32);
  if (dib24) freeimage::FreeImage_Unload(dib24);
  freeimage::FreeImage_DeInitialise();
  return saved || failed(why);
}

bool choosePictureFile(forms::CommonDialog& dialog, forms::Form& owner, std::string& path,
                       int16_t& filterIndex) {
  dialog.FilterIndex = 1;
  chooseUserFile(dialog, FileKind::Pictures, kImageSaveFilter, true);
  owner.Refresh();
  if (dialog.FileName.empty()) return false;
  filterIndex = dialog.FilterIndex;
  // The extension is settled before the existence test, so the question concerns the file that
  // would really be written. On a refusal path and filterIndex are already filled, and only the
  // return value tells.
  dialog.FileName = withImageExtension(dialog.FileName, filterIndex);
  path = dialog.FileName;
  // The old picture is replaced only once the new one is written.
  return !sys::fileExists(path) ||
         forms::MsgBox("Image already exists, overwrite it?",
                       forms::vbOKCancel | forms::vbInformation | forms::vbDefaultButton2,
                       "Warning") != forms::vbCancel;
}

} // namespace huewright
