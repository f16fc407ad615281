// A container's pixels: the persistent image and the screen layer above it.
//
// What a form or picture box shows is its persistent image (back colour,
// picture, and everything drawn while AutoRedraw was on) with the screen
// layer above it. Drawing with AutoRedraw off goes to the layer: opaque pixels
// in one image, inversions in another, so that an inverted marker stays the
// inverse of whatever lies below even when the image under it changes.
// Refresh, Cls (AutoRedraw off) and a new picture clear the layer; Qt's own
// repaints draw both and erase nothing.
//
// A box whose image was never drawn on keeps no pixels of its own: it paints
// its back colour and picture straight onto the window, and makes its image
// only when something draws on it or reads it. The palette grid and the
// export list's content box are tens of thousands of pixels tall and never
// drawn on.
//
// Drawing is cheap and repaints are not, so the work is kept to what changed:
// while a layer is up, the two are composed into `shown` only where something
// was drawn since the last repaint; a cleared layer keeps its buffers and
// wipes only the part it used; and the areas drawn on are gathered into one
// repaint request per container, handed to Qt when control returns to the
// event loop, instead of one request per line or box.

#include <QCoreApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/internal.h"
#include "platform/gdi/raster.h"

namespace forms::detail {

using gdi::detail::Bitmap;

namespace {

class PersistentTarget : public gdi::detail::Target {
public:
  explicit PersistentTarget(ContainerImpl& c) : c_(c) {}
  int width() const override { return c_.persistent->width(); }
  int height() const override { return c_.persistent->height(); }
  uint32_t get(int x, int y) const override { return c_.persistent->pixel(x, y); }
  void set(int x, int y, uint32_t rgb) override { c_.persistent->setPixel(x, y, rgb); }
  Bitmap* direct() override { return c_.persistent.get(); }
  void changed(const QRect& area) override {
    c_.drawnOn = true;
    c_.persistent->fineStale(area);
    c_.changed(area);
  }

private:
  ContainerImpl& c_;
};

class LayerTarget : public gdi::detail::Target {
public:
  explicit LayerTarget(ContainerImpl& c) : c_(c) {}
  int width() const override { return c_.opaque.width(); }
  int height() const override { return c_.opaque.height(); }
  uint32_t get(int x, int y) const override { return c_.composite(x, y); }
  void set(int x, int y, uint32_t rgb) override {
    c_.opaqueRow(y)[x] = 0xFF000000u | rgb;
    c_.invertsRow(y)[x] = 0xFF000000u;
  }
  void mix(int x, int y, uint32_t p, int rop2) override {
    QRgb& o = c_.opaqueRow(y)[x];
    QRgb& inv = c_.invertsRow(y)[x];
    // Mixes that only flip bits of what lies below stay flips.
    uint32_t flip = 0;
    if (rop2 == gdi::R2_NOT)
      flip = 0xFFFFFF;
    else if (rop2 == gdi::R2_XORPEN)
      flip = p & 0xFFFFFF;
    else if (rop2 == gdi::R2_NOP)
      return;
    else if (rop2 == gdi::R2_COPYPEN)
      return set(x, y, p & 0xFFFFFF);
    if ((rop2 == gdi::R2_NOT || rop2 == gdi::R2_XORPEN) && qAlpha(o) == 0) {
      inv = 0xFF000000u | ((inv ^ flip) & 0xFFFFFF);
      return;
    }
    set(x, y, gdi::detail::mixPen(rop2, p, get(x, y)));
  }
  void changed(const QRect& area) override { c_.layerChanged(area, true); }

private:
  ContainerImpl& c_;
};

int64_t areaOf(const QRect& r) {
  return r.isEmpty() ? 0 : int64_t{r.width()} * r.height();
}

// The smallest rectangle holding both; inline, as it runs for every line and
// box drawn.
QRect unite(const QRect& a, const QRect& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return QRect(QPoint(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
               QPoint(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

// Whether two rectangles overlap or share an edge.
bool touch(const QRect& a, const QRect& b) {
  return a.left() <= b.right() + 1 && b.left() <= a.right() + 1 && a.top() <= b.bottom() + 1 &&
         b.top() <= a.bottom() + 1;
}

// Containers with repaint requests not yet handed to Qt, and the application
// whose event queue carries the call that hands them over (none when no call
// is on its way, or when that application has gone with the call).
struct RepaintQueue {
  std::vector<ContainerImpl*> waiting;
  QPointer<QObject> postedTo;
  bool flushing = false;
};

RepaintQueue& repaintQueue() {
  static RepaintQueue queue;
  return queue;
}

} // namespace

void flushRepaints() {
  RepaintQueue& q = repaintQueue();
  // A box with a region hands its requests to its container, which may then
  // wait in turn: they are all handed over in this one pass.
  q.flushing = true;
  while (!q.waiting.empty()) {
    const std::vector<ContainerImpl*> waiting = std::move(q.waiting);
    q.waiting.clear();
    for (ContainerImpl* c : waiting)
      c->flushRepaint();
  }
  q.flushing = false;
  q.postedTo = nullptr;
}

ContainerImpl::~ContainerImpl() {
  auto& waiting = repaintQueue().waiting;
  waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
  if (dc) gdi::detail::releaseCanvasDC(dc);
}

QRect ContainerImpl::clientRect() const {
  // The client area in whole pixels (what clientPixelWidth and Height give).
  const QWidget* client = widget.data();
  return QRect(0, 0, std::max(1, client ? client->width() : 0),
               std::max(1, client ? client->height() : 0));
}

QImage ContainerImpl::pictureView() const {
  const std::shared_ptr<Bitmap>& b = owner->GetPicture().bitmap();
  return b ? b->view() : QImage();
}

void ContainerImpl::ensurePersistent() {
  const QRect client = clientRect();
  const int w = client.width(), h = client.height();
  if (persistent && persistent->width() == w && persistent->height() == h) return;
  auto fresh = std::make_shared<Bitmap>(w, h, 32, false);
  fresh->fill(displayRgb(owner->BackColor()));
  if (!owner->GetPicture().empty()) {
    QImage view = fresh->view();
    QPainter p(&view);
    p.drawImage(0, 0, pictureView());
    p.end();
    takePictureFine(*fresh, client);
  }
  if (persistent) {
    // A resized image keeps what it showed where it still reaches, and is no
    // fresh one; what the resize adds shows the back colour and the picture,
    // as a fresh image does.
    drawnOn = true;
    const QRect kept = client & QRect(0, 0, persistent->width(), persistent->height());
    const size_t bytes = static_cast<size_t>(kept.width()) * 4;
    for (int y = 0; y < kept.height(); ++y)
      std::memcpy(fresh->row(y), persistent->row(y), bytes);
    if (const int s = fresh->fineScale(); s > 0 && persistent->fineScale() == s) {
      QPainter p(&fresh->fineImage());
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(QPoint(0, 0), persistent->fineImage(), QRect(QPoint(0, 0), kept.size() * s));
    } else {
      fresh->fineStale(kept);
    }
  }
  persistent = std::move(fresh);
  persistentView = persistent->view();
  shown = QImage();
  shownStale = QRect(0, 0, w, h);
  shownFine = QImage();
  if (hasLayer) {
    QImage o(w, h, QImage::Format_ARGB32), i(w, h, QImage::Format_RGB32);
    o.fill(0);
    i.fill(0xFF000000u);
    QPainter po(&o);
    po.setCompositionMode(QPainter::CompositionMode_Source);
    po.drawImage(0, 0, opaque);
    po.end();
    QPainter pi(&i);
    pi.drawImage(0, 0, inverts);
    pi.end();
    opaque = o;
    inverts = i;
    layerAllocated();
  } else {
    opaque = QImage();
    inverts = QImage();
    opaqueBits = invertsBits = nullptr;
  }
}

void ContainerImpl::layerAllocated() {
  // Neither image is shared, so taking their bits copies nothing; the pointers
  // stay good until the images are replaced, which calls this again.
  opaqueBits = opaque.bits();
  invertsBits = inverts.bits();
  layerStride = opaque.bytesPerLine();
}

bool ContainerImpl::showsOnlyBackground() const {
  return !hasLayer && !drawnOn;
}

void ContainerImpl::resetPersistent() {
  const QRect client = clientRect();
  drawnOn = false;
  if (persistent) {
    ensurePersistent();
    persistent->fill(displayRgb(owner->BackColor()));
    if (!owner->GetPicture().empty()) {
      QImage view = persistent->view();
      QPainter p(&view);
      p.drawImage(0, 0, pictureView());
      p.end();
      takePictureFine(*persistent, client);
    }
  }
  changed(client);
}

void ContainerImpl::takePictureFine(Bitmap& image, const QRect& area) const {
  // The picture's fine pixels over the part it covers, the back colour's
  // around them, so the image shows the picture as sharp as it was drawn.
  const std::shared_ptr<Bitmap>& picture = owner->GetPicture().bitmap();
  const int s = picture ? picture->fineScale() : 0;
  const QRect covered =
      area & QRect(0, 0, picture ? picture->width() : 0, picture ? picture->height() : 0);
  if (s < 2 || covered.isEmpty()) return;
  QImage fine(image.width() * s, image.height() * s, QImage::Format_RGB32);
  fine.fill(QColor::fromRgb(displayRgb(owner->BackColor())));
  QPainter p(&fine);
  p.drawImage(covered.topLeft() * s, picture->fineView(),
              QRect(covered.topLeft() * s, covered.size() * s));
  p.end();
  image.setFine(s, fine);
}

void ContainerImpl::screenScaleChanged() {
  if (persistent && !drawnOn && !owner->GetPicture().empty())
    resetPersistent();
  else
    changed(clientRect());
}

void ContainerImpl::clientResized() {
  // A box with no image of its own shows its back colour and picture over
  // whatever it covers now.
  if (persistent) ensurePersistent();
}

void ContainerImpl::clearLayer() {
  if (!hasLayer) return;
  hasLayer = false;
  // Only where the layer was drawn does the window change; its buffers stay
  // for the next drawing and are wiped there.
  layerChanged(layerUsed, false);
}

void ContainerImpl::ensureLayer() {
  ensurePersistent();
  if (hasLayer) return;
  const QSize size(persistent->width(), persistent->height());
  if (opaque.size() != size) {
    opaque = QImage(size, QImage::Format_ARGB32);
    opaque.fill(0);
    inverts = QImage(size, QImage::Format_RGB32);
    inverts.fill(0xFF000000u);
    layerAllocated();
  } else {
    const QRect used = layerUsed & QRect(QPoint(0, 0), size);
    for (int y = used.top(); y <= used.bottom(); ++y) {
      QRgb* o = opaqueRow(y) + used.left();
      QRgb* inv = invertsRow(y) + used.left();
      std::fill(o, o + used.width(), 0u);
      std::fill(inv, inv + used.width(), 0xFF000000u);
    }
  }
  layerUsed = QRect();
  hasLayer = true;
}

uint32_t ContainerImpl::composite(int x, int y) const {
  uint32_t v = persistent->pixel(x, y);
  if (!hasLayer) return v;
  const QRgb o = opaqueRow(y)[x];
  if (qAlpha(o)) v = o & 0xFFFFFF;
  return v ^ (invertsRow(y)[x] & 0xFFFFFF);
}

void ContainerImpl::composeRow(QRgb* out, int y, int left, int right) const {
  const QRgb* p = reinterpret_cast<const QRgb*>(persistent->row(y));
  auto copy = [&](int from, int to) {
    for (int x = from; x <= to; ++x)
      out[x] = 0xFF000000u | p[x];
  };
  // Outside the part the layer was drawn on, the image shows as it is.
  const QRect drawn = layerUsed & QRect(left, y, right - left + 1, 1);
  if (drawn.isEmpty()) return copy(left, right);
  copy(left, drawn.left() - 1);
  const QRgb* o = opaqueRow(y);
  const QRgb* inv = invertsRow(y);
  for (int x = drawn.left(); x <= drawn.right(); ++x) {
    // Without branches, so that the compiler runs it on whole vectors.
    const uint32_t mask = 0u - static_cast<uint32_t>((o[x] >> 24) != 0);
    const uint32_t v = (o[x] & mask) | (p[x] & ~mask);
    out[x] = 0xFF000000u | ((v ^ inv[x]) & 0xFFFFFF);
  }
  copy(drawn.right() + 1, right);
}

const QImage& ContainerImpl::displayImage() {
  ensurePersistent();
  if (!hasLayer) return persistentView;
  const QRect all(QPoint(0, 0), persistentView.size());
  if (shown.size() != all.size()) {
    shown = QImage(all.size(), QImage::Format_RGB32);
    shownStale = all;
  }
  const QRect r = shownStale & all;
  shownStale = QRect();
  uchar* const shownBits = shown.bits();
  const qsizetype shownStride = shown.bytesPerLine();
  for (int y = r.top(); y <= r.bottom(); ++y)
    composeRow(reinterpret_cast<QRgb*>(shownBits + y * shownStride), y, r.left(), r.right());
  return shown;
}

QImage ContainerImpl::displayFine(int s) {
  ensurePersistent();
  if (persistent->fineScale() != s) return QImage();
  // Handed out, not kept: a copy of it held on would make the next drawing
  // on the image copy all its fine pixels.
  if (!hasLayer) return persistent->fineView();
  const QImage base = persistent->fineView();
  if (shownFine.size() != base.size()) {
    shownFine = QImage(base.size(), QImage::Format_RGB32);
    shownFineStale = QRect(QPoint(0, 0), persistentView.size());
  }
  const QRect r = shownFineStale & QRect(QPoint(0, 0), persistentView.size());
  shownFineStale = QRect();
  // As displayImage, a device pixel at a time: the layer's pixels cover
  // blocks, its inversions invert each device pixel of theirs.
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const QRgb* o = opaqueRow(y);
    const QRgb* inv = invertsRow(y);
    for (int dy = 0; dy < s; ++dy) {
      const QRgb* p = reinterpret_cast<const QRgb*>(base.constScanLine(y * s + dy));
      QRgb* out = reinterpret_cast<QRgb*>(shownFine.scanLine(y * s + dy));
      for (int x = r.left(); x <= r.right(); ++x) {
        for (int dx = 0; dx < s; ++dx) {
          const int fx = x * s + dx;
          const uint32_t v = qAlpha(o[x]) ? o[x] : p[fx];
          out[fx] = 0xFF000000u | ((v ^ inv[x]) & 0xFFFFFF);
        }
      }
    }
  }
  return shownFine;
}

namespace {

// The device pixels of one pixel where a painter draws: 1 unless the device
// has a whole number of them, 2 or more.
int wholeScaleOf(const QPainter& painter) {
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const int s = static_cast<int>(std::lround(ratio));
  return s >= 2 && std::abs(ratio - s) < 1e-6 ? s : 1;
}

// Draws the part of a fine image (s device pixels to a pixel) that shows
// over an area of pixels: one image pixel to one device pixel.
void drawFine(QPainter& painter, const QRect& area, const QImage& fine, int s) {
  painter.drawImage(QRectF(area), fine,
                    QRectF(area.x() * s, area.y() * s, area.width() * s, area.height() * s));
}

// Inside a clip of many rectangles Qt draws an image or a fill as one span per
// row and rectangle, and hands 96 spans or more to its worker threads, whose
// wake-ups cost far more than the copying. So what covers an area goes in
// bands of fewer spans (a band is a row of the area's bounds, whole width);
// the clip itself stays, since changing it costs more still.
template <class Draw> void inBands(const QRegion& area, Draw draw) {
  constexpr int kMaxSpans = 95;
  const QRect bounds = area.boundingRect();
  if (area.rectCount() == 1) { // a clip of one rectangle: a plain copy
    draw(bounds);
    return;
  }
  auto band = [&](int top, int bottom) {
    draw(QRect(bounds.left(), top, bounds.width(), bottom - top + 1));
  };
  int chunkTop = bounds.top(), spans = 0;
  const auto rects = area.begin();
  const qsizetype count = area.rectCount();
  for (qsizetype i = 0; i < count;) {
    // Rectangles of one band share their top and bottom.
    const int top = rects[i].top(), bottom = rects[i].bottom();
    qsizetype k = 0;
    while (i + k < count && rects[i + k].top() == top)
      ++k;
    i += k;
    const int perRow = static_cast<int>(std::min<qsizetype>(k, kMaxSpans));
    for (int y = top; y <= bottom;) {
      const int rows = std::min(bottom - y + 1, std::max(1, (kMaxSpans - spans) / perRow));
      if (spans + rows * perRow > kMaxSpans) {
        band(chunkTop, y - 1);
        chunkTop = y;
        spans = 0;
        continue;
      }
      spans += rows * perRow;
      y += rows;
    }
  }
  band(chunkTop, bounds.bottom());
}

// Fills a rectangle of an image of four-byte pixels with one pixel value.
void fillRows(uchar* bits, qsizetype stride, const QRect& rect, QRgb pixel) {
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
    std::fill(row + rect.left(), row + rect.right() + 1, pixel);
  }
}

// A widget's paint on Qt's raster backing store, whose pixels are written
// here straight, row by row: the same pixels a copy or fill through the
// painter gives, without its clip spans, blend set-up and per-call costs,
// which were most of a colour change's repaint.
DirectPixels directPixels(QPainter& painter, const QRegion& area) {
  QPaintEngine* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping() ||
      painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
    return {};
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return {};
  auto* image = static_cast<QImage*>(device);
  // Pixels of four bytes, one to a pixel, where Qt copies an image's bits as
  // they are and an opaque colour is the colour with an alpha of 255.
  if ((image->format() != QImage::Format_RGB32 &&
       image->format() != QImage::Format_ARGB32_Premultiplied) ||
      image->devicePixelRatio() != 1.0 || !image->isDetached())
    return {};
  const QTransform t = painter.deviceTransform();
  if (t.type() > QTransform::TxTranslate) return {};
  const QPoint origin(static_cast<int>(std::lround(t.dx())), static_cast<int>(std::lround(t.dy())));
  if (origin.x() != t.dx() || origin.y() != t.dy()) return {};
  // Where the painter may draw: the area, inside the engine's own clip (the
  // region Qt repaints) and the image.
  QRegion writable = area.translated(origin);
  const QRegion system = engine->systemClip();
  if (!system.isEmpty() && system != writable) writable &= system;
  if (!image->rect().contains(writable.boundingRect())) writable &= image->rect();
  return {image, origin, std::move(writable)};
}

} // namespace

void ContainerImpl::paintPlain(QPainter& painter, const QRegion& area, const DirectPixels* direct) {
  const QRect client = clientRect();
  const QColor back = QColor::fromRgb(displayRgb(owner->BackColor()));
  const bool pictured = !owner->GetPicture().empty();
  const QImage picture = pictured ? pictureView() : QImage();
  const QRect pictureShows = client & picture.rect();
  if (direct && direct->image) {
    // The picture's pixels copied where it shows, the back colour around it.
    const QRgb fill = back.rgb();
    uchar* const bits = direct->image->bits();
    const qsizetype stride = direct->image->bytesPerLine();
    for (const QRect& rect : direct->writable) {
      const QRect part = rect.translated(-direct->origin) & client;
      if (part.isEmpty()) continue;
      const QRect covered = pictured ? part & pictureShows : QRect();
      for (int y = part.top(); y <= part.bottom(); ++y) {
        QRgb* out =
            reinterpret_cast<QRgb*>(bits + (y + direct->origin.y()) * stride) + direct->origin.x();
        if (covered.isEmpty() || y < covered.top() || y > covered.bottom()) {
          std::fill(out + part.left(), out + part.right() + 1, fill);
          continue;
        }
        std::fill(out + part.left(), out + covered.left(), fill);
        std::memcpy(out + covered.left(),
                    reinterpret_cast<const QRgb*>(picture.constScanLine(y)) + covered.left(),
                    static_cast<size_t>(covered.width()) * sizeof(QRgb));
        std::fill(out + covered.right() + 1, out + part.right() + 1, fill);
      }
    }
    return;
  }
  // Where a pixel is several device pixels, the picture as drawn for them.
  const int s = wholeScaleOf(painter);
  const QImage fine = pictured && s > 1 && owner->GetPicture().bitmap()->fineScale() == s
                          ? owner->GetPicture().bitmap()->fineView()
                          : QImage();
  inBands(area, [&](const QRect& band) {
    const QRect part = band & client;
    if (part.isEmpty()) return;
    const QRect covered = pictured ? part & pictureShows : QRect();
    // The picture covers its part: only the rest needs the back colour.
    if (covered != part) painter.fillRect(part, back);
    if (covered.isEmpty()) return;
    if (fine.isNull())
      painter.drawImage(covered.topLeft(), picture, covered);
    else
      drawFine(painter, covered, fine, s);
  });
}

void ContainerImpl::paint(QPainter& painter, const QRegion& area, const DirectPixels* direct) {
  if (area.isEmpty()) return;
  if (const std::optional<DevicePaint> at = devicePaintOf(painter))
    return paintOnDevicePixels(painter, *at, area);
  // A picture of another depth is converted once, into the image, rather than
  // on every paint.
  const Picture& picture = owner->GetPicture();
  if (!persistent && !hasLayer &&
      (picture.empty() || (picture.bitCount() == 32 && !picture.bitmap()->bottomUp())))
    return paintPlain(painter, area, direct);
  if (direct && direct->image) {
    // What displayImage shows, written where it is shown: the image's rows as
    // they are, or with the layer over them, with no copy kept in `shown`.
    ensurePersistent();
    const QRect all(QPoint(0, 0), persistentView.size());
    uchar* const bits = direct->image->bits();
    const qsizetype stride = direct->image->bytesPerLine();
    for (const QRect& rect : direct->writable) {
      const QRect part = rect.translated(-direct->origin) & all;
      for (int y = part.top(); y <= part.bottom(); ++y) {
        QRgb* out =
            reinterpret_cast<QRgb*>(bits + (y + direct->origin.y()) * stride) + direct->origin.x();
        if (hasLayer)
          composeRow(out, y, part.left(), part.right());
        else
          std::memcpy(out + part.left(),
                      reinterpret_cast<const QRgb*>(persistent->row(y)) + part.left(),
                      static_cast<size_t>(part.width()) * sizeof(QRgb));
      }
    }
    return;
  }
  if (const int s = wholeScaleOf(painter); s > 1) {
    const QImage fine = displayFine(s);
    if (!fine.isNull()) {
      inBands(area, [&](const QRect& band) { drawFine(painter, band, fine, s); });
      return;
    }
  }
  const QImage& image = displayImage();
  inBands(area, [&](const QRect& band) { painter.drawImage(band.topLeft(), image, band); });
}

QImage ContainerImpl::deviceImage(const DevicePaint& at, const QRect& device) {
  const Picture& picture = owner->GetPicture();
  if (persistent ||
      (!picture.empty() && (picture.bitCount() != 32 || picture.bitmap()->bottomUp()))) {
    // The image and its fine pixels; a picture of another depth is converted
    // once, into the image.
    ensurePersistent();
    return gdi::detail::resampleToDevice(
        persistentView, persistent->fineScale() == 2 ? persistent->fineView() : QImage(), 2, device,
        at.gx, at.gy);
  }
  // No image made yet: the back colour, and the picture over it.
  QImage out(device.size(), QImage::Format_RGB32);
  out.fill(QColor::fromRgb(displayRgb(owner->BackColor())));
  if (picture.empty()) return out;
  const std::shared_ptr<Bitmap>& bitmap = picture.bitmap();
  const QRect covered =
      device & devicePixelsOf(at, clientRect() & QRect(0, 0, bitmap->width(), bitmap->height()));
  if (covered.isEmpty()) return out;
  const QImage resampled = gdi::detail::resampleToDevice(
      pictureView(), bitmap->fineScale() == 2 ? bitmap->fineView() : QImage(), 2, covered, at.gx,
      at.gy);
  QPainter p(&out);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(covered.topLeft() - device.topLeft(), resampled);
  return out;
}

void ContainerImpl::layerOverDevicePixels(QImage& pixels, const DevicePaint& at,
                                          const QRect& device) const {
  // Each device pixel takes its pixel's drawing on the layer, or keeps what
  // lies below inverted by its inversions, as displayFine does at a whole
  // scale.
  const QRect used = layerUsed & QRect(0, 0, opaque.width(), opaque.height());
  if (used.isEmpty()) return;
  std::vector<int> columns;
  columns.reserve(static_cast<size_t>(device.width()));
  for (int c = device.left(); c <= device.right(); ++c)
    columns.push_back(at.gx.pixelAt(c));
  uchar* const bits = pixels.bits();
  const qsizetype stride = pixels.bytesPerLine();
  for (int r = device.top(); r <= device.bottom(); ++r) {
    const int y = at.gy.pixelAt(r);
    if (y < used.top() || y > used.bottom()) continue;
    const QRgb* o = opaqueRow(y);
    const QRgb* inv = invertsRow(y);
    QRgb* out = reinterpret_cast<QRgb*>(bits + (r - device.top()) * stride);
    for (size_t i = 0; i < columns.size(); ++i) {
      const int x = columns[i];
      if (x < used.left() || x > used.right()) continue;
      const uint32_t v = qAlpha(o[x]) ? o[x] : out[i];
      out[i] = 0xFF000000u | ((v ^ inv[x]) & 0xFFFFFF);
    }
  }
}

void ContainerImpl::paintOnDevicePixels(QPainter& painter, const DevicePaint& at,
                                        const QRegion& area) {
  const QRect client = clientRect();
  if (!persistent && !hasLayer && owner->GetPicture().empty()) {
    // The back colour alone, which Qt fills on the device grid (a swatch).
    const QColor back = QColor::fromRgb(displayRgb(owner->BackColor()));
    inBands(area, [&](const QRect& band) {
      if (const QRect part = band & client; !part.isEmpty()) painter.fillRect(part, back);
    });
    return;
  }
  constexpr int64_t kMostKept = 1 << 22; // device pixels, 16 MB
  const QRect whole = devicePixelsOf(at, client);
  const bool keep = int64_t{whole.width()} * whole.height() <= kMostKept;
  if (keep) {
    if (deviceView.size() != whole.size() || deviceViewX.scale != at.gx.scale ||
        deviceViewX.origin != at.gx.origin || deviceViewY.scale != at.gy.scale ||
        deviceViewY.origin != at.gy.origin) {
      deviceView = QImage(whole.size(), QImage::Format_RGB32);
      deviceViewStale = client;
      deviceViewX = at.gx;
      deviceViewY = at.gy;
    }
    if (const QRect stale = deviceViewStale & client; !stale.isEmpty()) {
      const QRect device = devicePixelsOf(at, stale);
      const QImage made = deviceImage(at, device);
      const QPoint to = device.topLeft() - whole.topLeft();
      for (int y = 0; y < made.height(); ++y)
        std::memcpy(deviceView.scanLine(to.y() + y) + to.x() * 4, made.constScanLine(y),
                    static_cast<size_t>(made.width()) * 4);
    }
    deviceViewStale = QRect();
  } else {
    deviceView = QImage();
  }
  inBands(area, [&](const QRect& band) {
    const QRect part = band & client;
    if (part.isEmpty()) return;
    const QRect device = devicePixelsOf(at, part);
    const bool layered = hasLayer && layerUsed.intersects(part);
    if (keep && !layered) {
      drawDevicePixels(painter, at, device.topLeft(), deviceView,
                       device.translated(-whole.topLeft()));
      return;
    }
    QImage pixels =
        keep ? deviceView.copy(device.translated(-whole.topLeft())) : deviceImage(at, device);
    if (layered) layerOverDevicePixels(pixels, at, device);
    drawDevicePixels(painter, at, device.topLeft(), pixels);
  });
}

void ContainerImpl::changed(const QRect& area) {
  deviceViewStale = unite(deviceViewStale, area);
  layerChanged(area, false);
}

void ContainerImpl::layerChanged(const QRect& area, bool drawn) {
  if (drawn) layerUsed = unite(layerUsed, area);
  shownStale = unite(shownStale, area);
  shownFineStale = unite(shownFineStale, area);
  requestRepaint(area);
}

void ContainerImpl::requestRepaint(const QRect& area) {
  // A hidden box is painted whole when it is shown (the brightness bar's
  // one-colour source takes a hundred colours on every change).
  if (area.isEmpty() || !widget || !widget->isVisible()) return;
  if (pendingArea.isEmpty()) {
    pendingArea = area;
    RepaintQueue& q = repaintQueue();
    q.waiting.push_back(this);
    if (q.flushing) return; // handed over in the pass under way
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
      flushRepaints();
    } else if (!q.postedTo) {
      q.postedTo = app;
      QMetaObject::invokeMethod(
          app, [] { flushRepaints(); }, Qt::QueuedConnection);
    }
    return;
  }
  const QRect merged = unite(pendingArea, area);
  if (!touch(pendingArea, area) && areaOf(merged) > areaOf(pendingArea) + areaOf(area) + 256) {
    // Apart: what lies between them would be painted for nothing (labels a
    // few pixels apart are text laid out again), a second request costs less.
    repaintNow(pendingArea);
    pendingArea = area;
    return;
  }
  pendingArea = merged;
}

void ContainerImpl::flushRepaint() {
  const QRect area = pendingArea;
  pendingArea = QRect();
  repaintNow(area);
}

void ContainerImpl::repaintNow(const QRect& area) {
  QWidget* w = widget.data();
  if (!w || area.isEmpty() || !w->isVisible()) return;
  QWidget* parent = w->parentWidget();
  if (parent && !w->mask().isEmpty()) {
    // A box with a region is repainted through its container: Qt then works
    // with rectangles, where the region's many would make each of its own
    // region sums slow; and with the container's other requests, merged as
    // they are, so that swatches side by side go as one rectangle.
    const QRect inParent = area.intersected(w->rect()).translated(w->pos());
    if (Container* host = containerOfWidget(parent))
      of(*host).requestRepaint(inParent);
    else
      parent->update(inParent);
    return;
  }
  w->update(area);
}

// --- windowless controls ---------------------------------------------------------

void ContainerImpl::addLight(Control* c) {
  c->lightSlot_ = static_cast<int32_t>(light.size());
  light.push_back(Light{QRect(), c});
}

void ContainerImpl::removeLight(Control* c) {
  if (c->lightSlot_ < 0) return;
  Light& entry = light[static_cast<size_t>(c->lightSlot_)];
  if (c->Visible()) requestRepaint(entry.rect);
  entry.control = nullptr;
  c->lightSlot_ = -1;
  ++lightHoles;
  while (!light.empty() && !light.back().control) {
    light.pop_back();
    --lightHoles;
  }
  if (lightHoles > 64 && lightHoles * 2 > light.size()) compactLight();
}

void ContainerImpl::compactLight() {
  size_t kept = 0;
  for (const Light& entry : light) {
    if (!entry.control) continue;
    entry.control->lightSlot_ = static_cast<int32_t>(kept);
    light[kept++] = entry;
  }
  light.resize(kept);
  lightHoles = 0;
}

void ContainerImpl::raiseLight(Control* c) {
  const size_t slot = static_cast<size_t>(c->lightSlot_);
  if (slot + 1 == light.size()) return; // in front already
  const Light entry = light[slot];
  light[slot].control = nullptr;
  ++lightHoles;
  c->lightSlot_ = static_cast<int32_t>(light.size());
  light.push_back(entry);
  if (lightHoles > 64 && lightHoles * 2 > light.size()) compactLight();
}

void ContainerImpl::lowerLight(Control* c) {
  const size_t slot = static_cast<size_t>(c->lightSlot_);
  const Light entry = light[slot];
  light.erase(light.begin() + static_cast<ptrdiff_t>(slot));
  light.insert(light.begin(), entry);
  for (size_t i = 0; i <= slot; ++i)
    if (light[i].control) light[i].control->lightSlot_ = static_cast<int32_t>(i);
}

void ContainerImpl::moveLight(Control* c, const QRect& to) {
  QRect& rect = light[static_cast<size_t>(c->lightSlot_)].rect;
  if (rect == to) return;
  if (c->Visible()) {
    requestRepaint(rect);
    requestRepaint(to);
  }
  rect = to;
}

Control* ContainerImpl::lightAt(QPoint p) const {
  for (auto it = light.rbegin(); it != light.rend(); ++it) {
    if (!it->control || !it->rect.contains(p)) continue;
    if (it->control->Visible() && it->control->takesMouse()) return it->control;
  }
  return nullptr;
}

namespace {

// Qt's raster engine keeps a clip that was switched off and reuses it, still
// off, for the next region set with ReplaceClip, which is then ignored:
// switched on first, the region counts.
void clipTo(QPainter& painter, const QRegion& region) {
  painter.setClipping(true);
  painter.setClipRegion(region, Qt::ReplaceClip);
}

} // namespace

void ContainerImpl::paintLight(QPainter& painter, const QRegion& area, QWidget* within) {
  if (light.empty() || area.isEmpty()) return;
  const QRect bounds = area.boundingRect();
  const bool oneRect = area.rectCount() == 1;
  for (const Light& entry : light) {
    if (!entry.control || !entry.rect.intersects(bounds) || !entry.control->Visible()) continue;
    // A repaint of scattered parts (a form under its shaped swatches) leaves
    // out the controls between them: a label's text is laid out anew each time.
    if (!oneRect && !area.intersects(entry.rect)) continue;
    // Clipped to its rectangle, as a window of its own would be. The
    // painter's state is set back by hand: saving it costs an allocation,
    // and each control sets the pen, brush and font it draws with.
    if (within) {
      clipTo(painter, within->mask());
      clipToFineMask(painter, within);
      painter.setClipRect(entry.rect, Qt::IntersectClip);
    }
    painter.translate(entry.rect.topLeft());
    if (!within) painter.setClipRect(QRect(QPoint(0, 0), entry.rect.size()), Qt::ReplaceClip);
    entry.control->render(painter, false);
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.translate(-entry.rect.topLeft());
  }
}

void ContainerImpl::paintAll(QPainter& painter, const QRegion& area) {
  const DirectPixels direct =
      wholeScaleOf(painter) == 1 ? directPixels(painter, area) : DirectPixels{};
  paint(painter, area, &direct);
  paintLight(painter, area);
  const QRect bounds = area.boundingRect();
  for (const Shaped& shaped : shapedChildren) {
    QWidget* w = shaped.widget.data();
    if (!w || w->isHidden() || !w->geometry().intersects(bounds)) continue;
    const QRect r = w->geometry();
    if (!area.intersects(r)) continue;
    ContainerImpl& box = *shaped.box;
    if (box.paintSwatch(painter, w, r.topLeft(), direct)) continue;
    const QRegion part = (area & r).translated(-r.topLeft());
    painter.translate(r.topLeft());
    // Its region, and its outline in device pixels where it has one.
    clipTo(painter, w->mask());
    clipToFineMask(painter, w);
    box.paint(painter, part);
    box.paintLight(painter, part, w);
    painter.setClipping(false);
    painter.translate(-r.topLeft());
  }
}

bool ContainerImpl::paintSwatch(QPainter& painter, QWidget* w, QPoint at,
                                const DirectPixels& direct) {
  // The hexagon swatches take a colour on every change of the current colour;
  // a region made a clip each time cost more than blending this picture,
  // whose pixels are the colour's inside the region and untouched outside.
  if (persistent || hasLayer || !light.empty()) return false;
  // A box showing its picture (a round button beside the swatches) is drawn
  // so only where its pixels can be written straight.
  const Picture& picture = owner->GetPicture();
  const bool pictured = !picture.empty();
  if (pictured && (!direct.image || picture.bitCount() != 32 || picture.bitmap()->bottomUp()))
    return false;
  if (wholeScaleOf(painter) != 1 || !painter.paintEngine() ||
      painter.paintEngine()->type() != QPaintEngine::Raster ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
      painter.deviceTransform().type() > QTransform::TxTranslate || hasFineMaskAt(w, painter))
    return false;
  const QRegion region = w->mask();
  if (swatchSize != w->size() || swatchRegion != region) {
    swatchSize = w->size();
    swatchRegion = region;
    swatchInside = region & QRect(QPoint(0, 0), swatchSize);
    swatch = QImage();
  }
  if (pictured) {
    // Its picture and back colour where the paint covers its region.
    const QPoint origin = at + direct.origin;
    const DirectPixels inside{direct.image, origin,
                              swatchInside.translated(origin) & direct.writable};
    paintPlain(painter, QRegion(), &inside);
    return true;
  }
  const QRgb colour = 0xFF000000u | displayRgb(owner->BackColor());
  if (direct.image) {
    // The region's pixels take the colour where the paint covers them, the
    // rest stays as it is.
    uchar* const bits = direct.image->bits();
    const qsizetype stride = direct.image->bytesPerLine();
    const QRect place(at + direct.origin, swatchSize);
    for (const QRect& part : direct.writable) {
      const QRect covered = part & place;
      if (covered.isEmpty()) continue;
      const bool whole = covered == place;
      for (const QRect& rect : swatchInside) {
        const QRect cell = rect.translated(place.topLeft());
        fillRows(bits, stride, whole ? cell : cell & covered, colour);
      }
    }
    return true;
  }
  if (swatch.isNull()) {
    swatch = QImage(swatchSize, QImage::Format_ARGB32_Premultiplied);
    swatchColour = 0;
  }
  if (swatchColour != colour) {
    // Outside the region the picture stays transparent: only its inside
    // takes the new colour.
    if (swatchColour == 0) swatch.fill(0);
    uchar* const bits = swatch.bits();
    const qsizetype stride = swatch.bytesPerLine();
    for (const QRect& rect : swatchInside)
      fillRows(bits, stride, rect, colour);
    swatchColour = colour;
  }
  painter.drawImage(at, swatch);
  return true;
}

namespace {

// The picture box whose widget this is, if it is one.
Container* pictureBoxOf(QWidget* w) {
  auto* cw = dynamic_cast<ControlWidget*>(w);
  return cw ? dynamic_cast<Container*>(cw->control()) : nullptr;
}

} // namespace

void ContainerImpl::reviewShapedChildren() {
  QWidget* host = widget.data();
  if (!host) return;
  // Back to front: a box is drawn here when every shown widget below it that
  // it meets is drawn here too, as Qt draws its own widgets over the
  // container's paint.
  std::vector<Shaped> drawn;
  std::vector<QRect> apart; // shown widgets below that Qt draws itself
  holdsShaped = false;
  for (QObject* o : host->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow()) continue;
    Container* box = pictureBoxOf(w);
    const bool shaped = box && !w->mask().isEmpty();
    holdsShaped = holdsShaped || shaped;
    const bool here = shaped && box->children().empty() &&
                      std::none_of(apart.begin(), apart.end(),
                                   [&](const QRect& r) { return r.intersects(w->geometry()); });
    if (here)
      drawn.push_back(Shaped{w, &of(*box)});
    else if (!w->isHidden())
      apart.push_back(w->geometry());
    if (!box) continue;
    ContainerImpl& impl = of(*box);
    if (impl.paintedByParent == here) continue;
    impl.paintedByParent = here;
    w->setUpdatesEnabled(!here);
    if (!w->isHidden()) host->update(w->geometry());
  }
  shapedChildren = std::move(drawn);
}

void updatePaintsOpaque(QWidget* w) {
  // A box with a region lets its container show through, and is left out of
  // what Qt counts as covered for the same reason as above.
  Container* box = pictureBoxOf(w);
  if (!box) return;
  w->setAttribute(Qt::WA_OpaquePaintEvent, w->mask().isEmpty());
  ContainerImpl& impl = ContainerImpl::of(*box);
  if (w->mask().isEmpty() && !impl.paintedByParent) return;
  // The container shows the new outline; Qt would have the box show it.
  if (impl.paintedByParent && !w->isHidden()) w->parentWidget()->update(w->geometry());
  if (Container* host = containerOfWidget(w->parentWidget()))
    ContainerImpl::of(*host).reviewShapedChildren();
}

void windowedChildLeaving(Control& c) {
  QWidget* w = c.widget();
  auto* box = dynamic_cast<Container*>(&c);
  if (!w || !box || !ContainerImpl::of(*box).paintedByParent || w->isHidden()) return;
  if (QWidget* host = w->parentWidget()) host->update(w->geometry());
}

void windowedChildChanged(Control& c, const QRect& before) {
  QWidget* w = c.widget();
  Container* host = w ? containerOfWidget(w->parentWidget()) : nullptr;
  if (!host) return;
  ContainerImpl& container = ContainerImpl::of(*host);
  // Qt repaints for a widget that goes, moves or changes size through the
  // widget itself, which a box drawn by its container no longer does.
  auto* box = dynamic_cast<Container*>(&c);
  const bool drawnHere = box && ContainerImpl::of(*box).paintedByParent;
  if (drawnHere) {
    if (QWidget* hostWidget = container.widget.data()) {
      hostWidget->update(before);
      if (!w->isHidden()) hostWidget->update(w->geometry());
    }
  }
  if (container.holdsShaped || drawnHere || !w->mask().isEmpty()) container.reviewShapedChildren();
}

gdi::detail::Target& ContainerImpl::drawTarget() {
  ensurePersistent();
  if (owner->AutoRedraw()) {
    if (!persistentTarget) persistentTarget = std::make_unique<PersistentTarget>(*this);
    return *persistentTarget;
  }
  ensureLayer();
  if (!layerTarget) layerTarget = std::make_unique<LayerTarget>(*this);
  return *layerTarget;
}

Bitmap* ContainerImpl::persistentBitmap() {
  ensurePersistent();
  return persistent.get();
}

uint32_t ContainerImpl::penColor() const {
  return displayRgb(owner->ForeColor());
}
int ContainerImpl::penWidth() const {
  return owner->DrawWidth();
}
int ContainerImpl::drawMode() const {
  return owner->DrawMode();
}

void ContainerImpl::printInto(gdi::detail::Target& target, bool children) {
  QImage canvas = displayImage().copy();
  if (children) {
    QPainter p(&canvas);
    owner->renderChildrenForPrint(p);
  }
  const int w = std::min(target.width(), canvas.width());
  const int h = std::min(target.height(), canvas.height());
  for (int y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    for (int x = 0; x < w; ++x)
      target.set(x, y, line[x] & 0xFFFFFF);
  }
  target.changed(QRect(0, 0, w, h));
}

} // namespace forms::detail
