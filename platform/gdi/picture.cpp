#include "platform/gdi/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include "platform/gdi/bitmap.h"
#include "platform/vbrt/runtime_error.h"

namespace gdi {

using detail::Bitmap;

Picture::Picture(std::shared_ptr<Bitmap> bitmap) : bitmap_(std::move(bitmap)) {
  if (!bitmap_) return;
  // The handle is registered for as long as any copy of the picture lives.
  HBITMAP h = detail::registerBitmap(bitmap_, false);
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

namespace {

Picture fromReader(QImageReader& reader) {
  QImage image = reader.read();
  if (image.isNull()) vbrt::raiseError(vbrt::kInvalidPicture);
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

Picture PictureFromHandle(HBITMAP handle) {
  auto bitmap = detail::bitmapOf(handle);
  return bitmap ? Picture(bitmap) : Picture();
}

Picture PictureFromBytes(const void* data, size_t size) {
  QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return fromReader(reader);
}

bool addFinePicture(const Picture& picture, int scale, const void* data, size_t size) {
  const int device = deviceScale();
  if (picture.empty() || scale < 2 || device % scale != 0) return false;
  const QImage image = QImage::fromData(static_cast<const uchar*>(data), static_cast<int>(size));
  const std::shared_ptr<Bitmap>& bitmap = picture.bitmap();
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
