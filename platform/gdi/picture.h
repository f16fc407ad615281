#pragma once
// A picture as the runtime hands it around: a bitmap with a handle, shared by
// every control and variable that holds it. An empty Picture stands for "no
// picture" (LoadPicture with no file name).

#include <functional>
#include <memory>
#include <string>

#include "platform/gdi/gdi.h"

namespace gdi {

namespace detail {
class Bitmap;
}

class Picture {
public:
  Picture() = default;
  explicit Picture(std::shared_ptr<detail::Bitmap> bitmap);

  bool empty() const { return !bitmap_; }
  explicit operator bool() const { return !empty(); }
  HBITMAP Handle() const; // the bitmap's handle, valid while a copy of this picture lives
  int Width() const;      // pixels
  int Height() const;
  int bitCount() const; // 8 for a picture with its own colour table
  // The scale of the finer picture it is shown as (see addFinePicture), 0 for none.
  int fineScale() const;
  bool operator==(const Picture& other) const { return bitmap_ == other.bitmap_; }

  const std::shared_ptr<detail::Bitmap>& bitmap() const { return bitmap_; }

private:
  std::shared_ptr<detail::Bitmap> bitmap_;
  std::shared_ptr<HBITMAP__> handle_;
};

// Reads a picture file (bmp, jpg, png, gif); an 8-bit bmp keeps its colour
// table. An empty name gives an empty picture; a file that cannot be read
// raises the runtime's errors 53 (not found) or 481 (invalid picture).
Picture LoadPicture(const std::string& fileName = {});
// A picture of the bitmap behind a handle (shares its pixels).
Picture PictureFromHandle(HBITMAP handle);
// A picture from encoded bytes (a resource), as LoadPicture reads files.
Picture PictureFromBytes(const void* data, size_t size);

// A new 32-bit picture of width x height pixels, each the average of the part of the picture it
// covers (a pixel partly covered counts by the share it covers), so that thin lines and small
// text drawn shrunk stay readable where a plain stretch drops whole rows of pixels. An empty
// picture, or a size below one pixel, gives an empty one.
Picture SmoothlyScaledPicture(const Picture& picture, int width, int height);

// The device pixels of one pixel, each way, on the primary screen: 1, 1.25,
// 1.5, 2 ..., as the runtime found it at start or at its last change.
double screenScale();
// That scale in whole device pixels, rounded up (1, 2 ...).
int deviceScale();
// The scale of the fine pixels pictures keep for the screen (see
// addFinePicture): the screen's own where it is whole and even; 2 where it is
// not whole, the pictures drawn at twice the size being resampled to the
// device pixels as they are shown; none (0) where it is whole and odd, every
// pixel a block of device pixels.
int fineScaleForScreen();
// Runs `changed` after every change of the screen's scale.
void onScreenScaleChange(std::function<void()> changed);

// Gives a picture the same picture drawn at `scale` times its size (encoded
// bytes as above; an 8-bit picture's must be 8-bit too, indices into the
// same colour table), shown where the screen's fine pixels (see
// fineScaleForScreen) are that scale, or a whole multiple of it. Every read
// and drawing still sees the picture's own pixels. False, and nothing
// changes, when the screen keeps no fine pixels of that scale or the bytes do
// not make such a picture.
bool addFinePicture(const Picture& picture, int scale, const void* data, size_t size);

} // namespace gdi
