/*
 * Pictures are made here from files, encoded bytes, bitmap handles or by scaling another picture.
 * Both decoding paths meet in fromReader, which raises a runtime error rather than return an empty
 * picture. Copies of a Picture share one bitmap and one handle registration, which ends with the
 * last copy. addFinePicture changes the shared bitmap, so its effect reaches each picture that
 * holds it.
 */
#include "platform/gdi/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/vbrt/runtime_error.h"

namespace gdi {

using detail::Bitmap;

Picture::Picture(std::shared_ptr<Bitmap> bitmap) : bitmap_(std::move(bitmap)) {
  if (!bitmap_) return;
  // The handle is registered for as long as any copy of the picture lives.
  HBITMAP h = detail::registerBitmap(bitmap_, false);
  // The handle is a key in the table and not allocated memory, so the deleter removes the entry
  // instead of freeing the pointer.
  handle_ = std::shared_ptr<HBITMAP__>(h, [](HBITMAP__* p) { detail::forgetBitmap(p); });
}

HBITMAP Picture::Handle() const {
  return handle_.get();
}
int Picture::Width() const {
  return bitmap_ ? bitmap_->width() : 0;
}
int Picture::Height() const {
  return bitmap_ ? bitmap_->height() : 0;
}
int Picture::bitCount() const {
  return bitmap_ ? bitmap_->bitCount() : 0;
}
int Picture::fineScale() const {
  return bitmap_ ? bitmap_->fineScale() : 0;
}

namespace {

Picture fromReader(QImageReader& reader) {
  QImage image = reader.read();
  if (image.isNull()) vbrt::raiseError(vbrt::kInvalidPicture);
  // Indexed images stay as they are to keep their colour table; the rest become 32-bit colour
  // without alpha.
  if (image.format() != QImage::Format_Indexed8)
    image = image.convertToFormat(QImage::Format_RGB32);
  return Picture(Bitmap::fromImage(image));
}

} // namespace

Picture LoadPicture(const std::string& fileName) {
  if (fileName.empty()) return Picture();
  const QString path = QString::fromStdString(fileName);
  if (!QFile::exists(path)) vbrt::raiseError(vbrt::kFileNotFound);
  QImageReader reader(path);
  return fromReader(reader);
}

namespace {

// The part of source pixels [0, n) each of the `count` target pixels covers along one axis:
// its first pixel and the share of the target each pixel from there on makes up.
struct Cover {
  int first = 0;
  std::vector<float> shares;
};

// Shrinking 5 pixels to 2 gives a step of 2.5: the first target pixel takes shares 0.4, 0.4 and
// 0.2 from pixel 0 on, the second 0.2, 0.4 and 0.4 from pixel 2 on. The shares of one target pixel
// add up to 1, apart from rounding. When enlarging, a target pixel inside one source pixel has a
// single share of 1.
std::vector<Cover> coversOf(int n, int count) {
  std::vector<Cover> covers(static_cast<size_t>(count));
  const double step = static_cast<double>(n) / count;
  for (int t = 0; t < count; ++t) {
    const double from = t * step, to = (t + 1) * step;
    Cover& c = covers[static_cast<size_t>(t)];
    // Keeps the start on the last pixel should rounding push it beyond.
    c.first = std::min(n - 1, static_cast<int>(from));
    for (int i = c.first; i < n && i < to; ++i)
      c.shares.push_back(static_cast<float>(
          (std::min(to, i + 1.0) - std::max(from, static_cast<double>(i))) / step));
  }
  return covers;
}

} // namespace

Picture SmoothlyScaledPicture(const Picture& picture, int width, int height) {
  if (picture.empty() || width < 1 || height < 1) return Picture();
  // Converting first resolves palette indices to colours, which cannot be averaged as indices, and
  // lets each line be read as QRgb.
  const QImage source = picture.bitmap()->toImage().convertToFormat(QImage::Format_RGB32);
  const std::vector<Cover> across = coversOf(source.width(), width);
  const std::vector<Cover> down = coversOf(source.height(), height);
  // Rows first: each source row averaged to the target's width, three channels a pixel.
  std::vector<float> rows(static_cast<size_t>(source.height()) * width * 3);
  for (int y = 0; y < source.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    float* out = rows.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const Cover& c = across[static_cast<size_t>(x)];
      float r = 0, g = 0, b = 0;
      for (size_t k = 0; k < c.shares.size(); ++k) {
        const QRgb p = line[c.first + static_cast<int>(k)];
        r += c.shares[k] * static_cast<float>(qRed(p));
        g += c.shares[k] * static_cast<float>(qGreen(p));
        b += c.shares[k] * static_cast<float>(qBlue(p));
      }
      out[3 * x] = r, out[3 * x + 1] = g, out[3 * x + 2] = b;
    }
  }
  QImage scaled(width, height, QImage::Format_RGB32);
  // Rounds to the nearest value, 127.5 becoming 128; the clamp catches sums that float error
  // carries past the range.
  const auto channel = [](float v) {
    return std::clamp(static_cast<int>(std::floor(v + 0.5f)), 0, 255);
  };
  // The second pass averages the narrowed rows downwards. They are still floats, so each channel
  // is rounded only once.
  for (int y = 0; y < height; ++y) {
    const Cover& c = down[static_cast<size_t>(y)];
    auto* line = reinterpret_cast<QRgb*>(scaled.scanLine(y));
    for (int x = 0; x < width; ++x) {
      float r = 0, g = 0, b = 0;
      for (size_t k = 0; k < c.shares.size(); ++k) {
        const float* p = rows.data() + (static_cast<size_t>(c.first) + k) * width * 3 + 3 * x;
        r += c.shares[k] * p[0], g += c.shares[k] * p[1], b += c.shares[k] * p[2];
      }
      line[x] = qRgb(channel(r), channel(g), channel(b));
    }
  }
  return Picture(Bitmap::fromImage(scaled));
}

// The new picture registers a handle of its own, so Handle() differs from the one passed in, and
// it keeps the bitmap alive after that one is deleted.
Picture PictureFromHandle(HBITMAP handle) {
  auto bitmap = detail::bitmapOf(handle);
  return bitmap ? Picture(bitmap) : Picture();
}

// The reader works on the local buffer, so decoding has to finish before this returns, as it does
// in fromReader.
Picture PictureFromBytes(const void* data, size_t size) {
  QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return fromReader(reader);
}

bool addFinePicture(const Picture& picture, int scale, const void* data, size_t size) {
  const int device = fineScaleForScreen();
  // A screen that keeps fine pixels at scale 4 accepts pictures drawn at 2 or 4 times the size,
  // but not at 3.
  if (picture.empty() || scale < 2 || device == 0 || device % scale != 0) return false;
  const QImage image = QImage::fromData(static_cast<const uchar*>(data), static_cast<int>(size));
  const std::shared_ptr<Bitmap>& bitmap = picture.bitmap();
  // A 16x16 picture at scale 2 needs a 32x32 image. Bytes that cannot be decoded give an image of
  // width 0 and fail here too.
  if (image.width() != bitmap->width() * scale || image.height() != bitmap->height() * scale ||
      (bitmap->bitCount() == 8) != (image.format() == QImage::Format_Indexed8))
    return false;
  // On a screen of a larger multiple, each of its pixels is a whole block.
  bitmap->setFine(device, device == scale
                              ? image
                              : image.scaled(image.size() * (device / scale), Qt::IgnoreAspectRatio,
                                             Qt::FastTransformation));
  return bitmap->fineScale() == device;
}

} // namespace gdi
