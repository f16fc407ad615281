// One recolour of a facet as the decorator does it on every drop, menu choice
// and undo: the working copy's colour table taken back from the source
// (CopyPalette), recoloured (Colorize) and the picture drawn onto the facet's
// 32-bit drawing (PaintPicture). The peer does the least that makes the same
// picture: the same 256 colours recoloured into a table, and every pixel of
// the 8-bit picture looked up in it into a 32-bit image. Both run in
// interleaved rounds (the median counts); the pixels of the two drawings are
// compared after the last recolour.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <vector>

#include "bench/bench_timer.h"
#include "huewright/core/program_state.h"
#include "huewright/decorator/colorize.h"
#include "huewright/decorator/dib_section_256.h"

namespace {

using namespace huewright;

constexpr int kW = 298, kH = 224, kRecolours = 200, kRuns = 9;

// A facet picture: shading across and down, 256 grey-brown shades.
QImage facetImage() {
  QImage img(kW, kH, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < 256; ++i)
    table.push_back(qRgb(i, i * 9 / 10, i * 7 / 10));
  img.setColorTable(table);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      img.scanLine(y)[x] = static_cast<uchar>((x * 255 / kW + y * 255 / kH) / 2);
  return img;
}

int32_t colourOf(int i) {
  return static_cast<int32_t>((i * 2654435761u) & 0xFFFFFF);
}

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QImage source = facetImage();
  const ColorConverter cc;

  // Ours: the two bitmaps of a facet and a 32-bit target as the facet box.
  cDIBSection256 original, recolored;
  gdi::BITMAPINFO info{};
  info.bmiHeader.biWidth = kW;
  info.bmiHeader.biHeight = kH;
  info.bmiHeader.biBitCount = 8;
  for (int i = 0; i < 256; ++i) {
    const QRgb c = source.color(i);
    info.bmiColors[i] = gdi::RGBQUAD{uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c)), 0};
  }
  void* bits = nullptr;
  gdi::HBITMAP handle =
      gdi::CreateDIBSection(nullptr, &info, gdi::DIB_RGB_COLORS, &bits, nullptr, 0);
  for (int y = 0; y < kH; ++y)
    std::copy_n(source.constScanLine(kH - 1 - y), kW,
                static_cast<uint8_t*>(bits) + y * ((kW + 3) & ~3));
  const gdi::Picture picture = gdi::PictureFromHandle(handle);
  original.CreateFromPicture(picture);
  recolored.Create(kW, kH);
  recolored.LoadPictureBlt(original.hdc());
  gdi::BITMAPINFO targetInfo{};
  targetInfo.bmiHeader.biWidth = kW;
  targetInfo.bmiHeader.biHeight = kH;
  targetInfo.bmiHeader.biBitCount = 32; // as a picture box's persistent image
  gdi::HDC targetDC = gdi::CreateCompatibleDC(nullptr);
  gdi::HBITMAP target =
      gdi::CreateDIBSection(targetDC, &targetInfo, gdi::DIB_RGB_COLORS, nullptr, nullptr, 0);
  gdi::SelectObject(targetDC, target);
  decoratorState.colorizeBrightnessFactor = 1.35;

  // The peer's picture: the 8-bit rows as the bitmap holds them, bottom row first.
  const int stride = (kW + 3) & ~3;
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * kH);
  std::copy_n(static_cast<const uint8_t*>(bits), pixels.size(), pixels.begin());
  std::vector<uint32_t> peerTarget(static_cast<size_t>(kW) * kH);
  const QList<QRgb> sourceTable = source.colorTable();
  const std::vector<std::vector<double>> rounds = bench::interleaved(
      kRuns,
      {[&] {
         for (int n = 0; n < kRecolours; ++n) {
           const HSBLong hsb = cc.RGBToHSB(colourOf(n));
           recolored.CopyPalette(original);
           recolored.Colorize(static_cast<int16_t>(cc.Hue(hsb)),
                              static_cast<int16_t>(cc.Saturation(hsb)),
                              static_cast<int16_t>(cc.Brightness(hsb) - 75));
           recolored.PaintPicture(targetDC);
         }
       },
       [&] {
         uint32_t table[256];
         for (int n = 0; n < kRecolours; ++n) {
           const HSBLong hsb = cc.RGBToHSB(colourOf(n));
           const int16_t k = colorizeShift(static_cast<int16_t>(cc.Brightness(hsb) - 75), 1.35);
           for (int i = 0; i < 256; ++i) {
             const QRgb c = sourceTable[i];
             const gdi::RGBQUAD q = colorizeEntry(
                 cc, gdi::RGBQUAD{uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c)), 0},
                 static_cast<int16_t>(cc.Hue(hsb)), static_cast<int16_t>(cc.Saturation(hsb)), k);
             table[i] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
           }
           for (int y = 0; y < kH; ++y) {
             const uint8_t* row = pixels.data() + static_cast<size_t>(kH - 1 - y) * stride;
             uint32_t* out = peerTarget.data() + static_cast<size_t>(y) * kW;
             for (int x = 0; x < kW; ++x)
               out[x] = table[row[x]];
           }
           bench::keep(peerTarget[0]);
         }
       }});

  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const gdi::COLORREF ours = gdi::GetPixel(targetDC, x, y);
      const QRgb peer = peerTarget[static_cast<size_t>(y) * kW + x];
      if (int(ours & 0xFF) != qRed(peer) || int((ours >> 8) & 0xFF) != qGreen(peer) ||
          int((ours >> 16) & 0xFF) != qBlue(peer)) {
        std::printf("recolour: pixel %d,%d differs from the table lookup's\n", x, y);
        return 1;
      }
    }

  const double ours = bench::median(rounds[0]) / kRecolours * 1e6;
  const double peer = bench::median(rounds[1]) / kRecolours * 1e6;
  std::printf("recolour of a %dx%d facet: ours %.1f us, 256-entry table lookup %.1f us\n", kW, kH,
              ours, peer);
  bench::printRatio("facet-recolour", "table-lookup", rounds[0], rounds[1]);
  return 0;
}
