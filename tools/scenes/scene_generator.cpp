// Draws the decorator's eight scenes and writes, for each room N:
//   roomN.dat     an archive (the skin archive's format) of "room", the room
//                 picture, and "facet0".."facetK", the 8-bit facet pictures
//   roomN@2x.dat  the same pictures drawn at twice the size, for screens of
//                 two device pixels to a pixel: the scene drawn again at that
//                 scale, each facet's picture in the facet's own colour table
//                 and covering exactly the blocks of its pixels, so that it
//                 fills the same outline and is recoloured the same way
//   roomN_K.rgn   the outline of facet K as region data
// With a second folder every picture is also written there as a PNG, with
// each facet recoloured once, to look at.
//
//   scene_generator <out-folder> [<png-folder>]
//
// A facet picture is the drawing's pixels of that facet, reduced to at most
// 256 colours by median cut over those pixels alone, so its colour table
// holds the facet's own shades; pixels outside the facet are index 0.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "huewright/core/rooms.h"
#include "tools/scenes/scene_drawing.h"
#include "tools/skin/region_rows.h"
#include "tools/skin/skin_archive.h"

namespace {

std::string pngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Median cut: the box with the widest channel range is split at its median
// along that channel until there are 256 boxes or none can be split.
std::vector<QRgb> medianCut(std::vector<QRgb> pixels) {
  struct Box {
    size_t begin, end;
  };
  auto channel = [](QRgb c, int k) { return k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c); };
  auto widest = [&](const Box& b, int& range) {
    int best = 0;
    range = -1;
    for (int k = 0; k < 3; ++k) {
      int lo = 255, hi = 0;
      for (size_t i = b.begin; i < b.end; ++i) {
        lo = std::min(lo, channel(pixels[i], k));
        hi = std::max(hi, channel(pixels[i], k));
      }
      if (hi - lo > range) range = hi - lo, best = k;
    }
    return best;
  };
  std::vector<Box> boxes{{0, pixels.size()}};
  while (boxes.size() < 256) {
    int bestRange = 0, bestChannel = 0;
    size_t bestBox = boxes.size();
    for (size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].end - boxes[b].begin < 2) continue;
      int range;
      const int k = widest(boxes[b], range);
      if (range > bestRange) bestRange = range, bestChannel = k, bestBox = b;
    }
    if (bestBox == boxes.size()) break;
    const Box b = boxes[bestBox];
    std::sort(pixels.begin() + static_cast<long>(b.begin),
              pixels.begin() + static_cast<long>(b.end),
              [&](QRgb x, QRgb y) { return channel(x, bestChannel) < channel(y, bestChannel); });
    const size_t mid = (b.begin + b.end) / 2;
    boxes[bestBox].end = mid;
    boxes.push_back({mid, b.end});
  }
  std::vector<QRgb> palette;
  for (const Box& b : boxes) {
    if (b.end == b.begin) continue;
    long r = 0, g = 0, bl = 0;
    for (size_t i = b.begin; i < b.end; ++i)
      r += qRed(pixels[i]), g += qGreen(pixels[i]), bl += qBlue(pixels[i]);
    const long n = static_cast<long>(b.end - b.begin);
    palette.push_back(
        qRgb(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(bl / n)));
  }
  return palette;
}

// The index of the colour of a table nearest to a colour, the channels
// weighted as the eye weighs them; remembered per colour.
class Nearest {
public:
  explicit Nearest(QList<QRgb> table) : table_(std::move(table)) {}
  uchar operator()(QRgb c) {
    c |= 0xFF000000;
    auto found = known_.find(c);
    if (found != known_.end()) return found->second;
    int best = 0, bestDistance = 1 << 30;
    for (qsizetype i = 0; i < table_.size(); ++i) {
      const int dr = qRed(c) - qRed(table_[i]), dg = qGreen(c) - qGreen(table_[i]),
                db = qBlue(c) - qBlue(table_[i]);
      const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      if (distance < bestDistance) bestDistance = distance, best = static_cast<int>(i);
    }
    return known_.emplace(c, static_cast<uchar>(best)).first->second;
  }

private:
  QList<QRgb> table_;
  std::unordered_map<QRgb, uchar> known_;
};

// A facet's picture at `scale` device pixels to a pixel of the facet map, in
// a given colour table: the colours of the drawing at that scale over the
// blocks of the facet's pixels, index 0 elsewhere.
QImage facetPictureIn(const QImage& facets, const QImage& colour, int facet, int scale,
                      const QList<QRgb>& table) {
  QImage out(facets.width() * scale, facets.height() * scale, QImage::Format_Indexed8);
  out.setColorTable(table);
  Nearest nearest(table);
  for (int y = 0; y < out.height(); ++y) {
    uchar* row = out.scanLine(y);
    const uchar* inFacet = facets.constScanLine(y / scale);
    const QRgb* colours = reinterpret_cast<const QRgb*>(colour.constScanLine(y));
    for (int x = 0; x < out.width(); ++x)
      row[x] = inFacet[x / scale] == facet + 1 ? nearest(colours[x]) : 0;
  }
  return out;
}

QImage facetPicture(const scenes::Drawing& d, int facet) {
  const int w = d.colour.width(), h = d.colour.height();
  std::vector<QRgb> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (d.facets.constScanLine(y)[x] == facet + 1)
        pixels.push_back(d.colour.pixel(x, y) | 0xFF000000);
  std::vector<QRgb> palette = medianCut(pixels);
  if (palette.empty()) palette.push_back(qRgb(255, 255, 255));
  return facetPictureIn(d.facets, d.colour, facet, 1, QList<QRgb>(palette.begin(), palette.end()));
}

std::vector<regions::Rect> facetOutline(const QImage& facets, int facet) {
  return regions::bandedRectsOfSpans(0, facets.height(), [&](int y) {
    std::vector<regions::Span> spans;
    const uchar* row = facets.constScanLine(y);
    for (int x = 0; x < facets.width();) {
      if (row[x] != facet + 1) {
        ++x;
        continue;
      }
      const int left = x;
      while (x < facets.width() && row[x] == facet + 1)
        ++x;
      spans.push_back({left, x});
    }
    return spans;
  });
}

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: scene_generator <out-folder> [<png-folder>]\n");
    return 1;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString pngs = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  QDir().mkpath(out);
  if (!pngs.isEmpty()) QDir().mkpath(pngs);
  for (int room = 1; room <= huewright::kRoomCount; ++room) {
    const huewright::RoomInfo& info = huewright::roomInfo(room);
    const scenes::Drawing d = scenes::drawScene(room, info.facetWidth, info.facetHeight);
    const scenes::Drawing fine = scenes::drawScene(room, info.facetWidth, info.facetHeight, 2);
    const QImage roomPicture =
        d.colour.copy(1, 1, info.roomWidth, info.roomHeight).convertToFormat(QImage::Format_RGB32);
    const QImage roomTwice = fine.colour.copy(2, 2, 2 * info.roomWidth, 2 * info.roomHeight)
                                 .convertToFormat(QImage::Format_RGB32);
    std::vector<std::pair<std::string, std::string>> entries{{"room", pngBytes(roomPicture)}};
    std::vector<std::pair<std::string, std::string>> twice{{"room", pngBytes(roomTwice)}};
    const QString stem = out + "/room" + QString::number(room);
    for (int facet = 0; facet < info.facets; ++facet) {
      const std::vector<regions::Rect> rects = facetOutline(d.facets, facet);
      if (rects.empty()) {
        std::fprintf(stderr, "room %d: facet %d (%s) is nowhere in the drawing\n", room, facet,
                     info.names[static_cast<size_t>(facet)]);
        return 1;
      }
      const QImage picture = facetPicture(d, facet);
      entries.emplace_back("facet" + std::to_string(facet), pngBytes(picture));
      twice.emplace_back(
          "facet" + std::to_string(facet),
          pngBytes(facetPictureIn(d.facets, fine.colour, facet, 2, picture.colorTable())));
      if (!skin::writeFile((stem + "_" + QString::number(facet) + ".rgn").toStdString(),
                           regions::regionData(rects))) {
        std::fprintf(stderr, "cannot write the outline of room %d facet %d\n", room, facet);
        return 1;
      }
      if (!pngs.isEmpty())
        picture.save(pngs + "/room" + QString::number(room) + "_facet" + QString::number(facet) +
                     ".png");
    }
    if (!skin::writeFile((stem + ".dat").toStdString(), skin::writeArchive(entries)) ||
        !skin::writeFile((stem + "@2x.dat").toStdString(), skin::writeArchive(twice))) {
      std::fprintf(stderr, "cannot write the pictures of room %d\n", room);
      return 1;
    }
    if (!pngs.isEmpty()) {
      roomPicture.save(pngs + "/room" + QString::number(room) + ".png");
      roomTwice.save(pngs + "/room" + QString::number(room) + "@2x.png");
    }
  }
  return 0;
}
