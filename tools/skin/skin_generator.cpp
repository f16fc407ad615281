// Draws the skin of Huewright's windows: every design picture of the main
// window, the splash/About window, the options dialog, the eyedropper and
// the mixer's views, and the region data that shapes the main window and its
// hexagonal and round controls.
//
//   skin_generator <out-folder> [<png-folder>] [--icon-sizes=16,32,...]
//
// writes <out-folder>/skin.dat (the archive of named pictures, see
// skin_archive.h), skin@2x.dat (the same pictures drawn again at twice the
// size, for screens of two device pixels to a pixel: the same drawing code
// at that scale, not the small pictures enlarged), the five region files and
// the program's icon at each size given (huewright-<size>.png); with a second
// folder every picture is also written there as a PNG to look at.
//
// One look throughout: a dark graphite body on &H404040, recessed panels,
// buttons lettered in light grey that turn amber when selected. Pictures are
// named "<form>/<control>" or "<form>/<control>(<index>)"; a later page adds
// its pictures here under the same scheme.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "huewright/colour/export_formats.h"
#include "huewright/colour/mixer_views.h"
#include "huewright/core/rooms.h"
#include "huewright/shell/main_window_layout.h"
#include "tools/scenes/scene_drawing.h"
#include "tools/skin/region_rows.h"
#include "tools/skin/skin_archive.h"

namespace {

// The palette of the skin.
const QColor kBody(0x40, 0x40, 0x40);
const QColor kPanel(0x33, 0x33, 0x33);
const QColor kPanelDeep(0x2a, 0x2a, 0x2a);
const QColor kEdgeDark(0x1c, 0x1c, 0x1c);
const QColor kEdgeLight(0x5c, 0x5c, 0x5c);
const QColor kText(0xc8, 0xc8, 0xc8);
const QColor kTextDim(0x8c, 0x8c, 0x8c);
const QColor kAccent(0xf2, 0xc2, 0x4c);

// The tops of the ten paint wells in the main window.

// The scale the pictures are being drawn at: 1, then 2. Every picture is
// drawn in its own pixels; a canvas of scale 2 has twice as many each way.
int gScale = 1;

struct Archive {
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<QSize> sizes; // in the picture's own pixels
  QString pngFolder;

  void add(const std::string& name, const QImage& image) {
    sizes.push_back(image.deviceIndependentSize().toSize());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    entries.emplace_back(name, std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!pngFolder.isEmpty()) {
      QString file = QString::fromStdString(name);
      file.replace('/', '_').replace('(', '_').remove(')');
      if (gScale > 1) file += QString("@%1x").arg(gScale);
      image.save(pngFolder + "/" + file + ".png", "PNG");
    }
  }
};

QImage canvas(int w, int h, QColor fill = kBody) {
  QImage img(w * gScale, h * gScale, QImage::Format_ARGB32);
  img.setDevicePixelRatio(gScale);
  img.fill(fill);
  return img;
}

// The centre of device pixel i of a canvas, in the picture's own pixels.
double at(int i) {
  return (i + 0.5) / gScale;
}

QFont font(int pixelSize, bool bold = false) {
  QFont f("DejaVu Sans");
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

// HSB (0..360, 0..100, 0..100) to a colour, for the pictures only.
QColor hsb(double h, double s, double b) {
  h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0);
  return QColor::fromHsvF(static_cast<float>(h / 360.0), static_cast<float>(s / 100.0),
                          static_cast<float>(b / 100.0));
}

// A recessed panel: darker fill, shadow on the upper left, light on the
// lower right.
void inset(QPainter& p, QRectF r, double radius = 4, QColor fill = kPanel) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kEdgeLight);
  p.drawRoundedRect(r.adjusted(0, 0, 1, 1), radius, radius);
  p.setBrush(kEdgeDark);
  p.drawRoundedRect(r, radius, radius);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, fill.darker(112));
  g.setColorAt(1, fill);
  p.setBrush(g);
  p.drawRoundedRect(r.adjusted(1, 1, 0, 0), radius, radius);
  p.restore();
}

// A raised plate.
void plate(QPainter& p, QRectF r, double radius, QColor top, QColor bottom) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kEdgeDark);
  p.drawRoundedRect(r, radius, radius);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setBrush(g);
  p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
  p.setPen(QPen(QColor(255, 255, 255, 34), 1));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(r.left() + radius, r.top() + 1.5), QPointF(r.right() - radius, r.top() + 1.5));
  p.restore();
}

void text(QPainter& p, QRectF r, const QString& s, QColor c, const QFont& f,
          int flags = Qt::AlignCenter) {
  p.save();
  p.setFont(f);
  p.setPen(c);
  p.drawText(r, flags, s);
  p.restore();
}

enum class State { Normal, Pressed, Selected };

// A lettered picture button in one of its three states.
QImage button(int w, int h, const QString& caption, State state, int fontPx = 11) {
  QImage img = canvas(w, h, kBody);
  QPainter p(&img);
  const QRectF r(0, 0, w, h);
  switch (state) {
  case State::Normal:
    plate(p, r, 3, QColor(0x5a, 0x5a, 0x5a), QColor(0x45, 0x45, 0x45));
    text(p, r, caption, kText, font(fontPx, true));
    break;
  case State::Pressed:
    plate(p, r, 3, QColor(0x30, 0x30, 0x30), QColor(0x3c, 0x3c, 0x3c));
    text(p, r.translated(1, 1), caption, QColor(0xe8, 0xe8, 0xe8), font(fontPx, true));
    break;
  case State::Selected:
    plate(p, r, 3, QColor(0x3a, 0x3a, 0x3a), QColor(0x33, 0x33, 0x33));
    p.fillRect(QRectF(3, h - 3, w - 6, 1.5), kAccent);
    text(p, r, caption, kAccent, font(fontPx, true));
    break;
  }
  return img;
}

// A round button of the 27 x 27 pictures the round region shapes.
QImage roundButton(const std::function<void(QPainter&, QColor)>& glyph, bool pressed) {
  QImage img = canvas(27, 27, kBody);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(2, 0, 26, 26);
  p.setPen(Qt::NoPen);
  p.setBrush(kEdgeDark);
  p.drawEllipse(r);
  QRadialGradient g(r.center() + QPointF(-4, -5), 18);
  g.setColorAt(0, pressed ? QColor(0x3c, 0x3c, 0x3c) : QColor(0x6e, 0x6e, 0x6e));
  g.setColorAt(1, pressed ? QColor(0x2c, 0x2c, 0x2c) : QColor(0x44, 0x44, 0x44));
  p.setBrush(g);
  p.drawEllipse(r.adjusted(1.2, 1.2, -1.2, -1.2));
  p.translate(pressed ? 1 : 0, pressed ? 1 : 0);
  glyph(p, pressed ? kAccent : kText);
  return img;
}

void glyphText(QPainter& p, QColor c, const QString& s, int px) {
  text(p, QRectF(2, 0, 26, 26), s, c, font(px, true));
}

QImage arrow(bool up, bool pressed) {
  QImage img = canvas(9, 9, kBody);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(pressed ? kAccent : kText);
  QPolygonF tri;
  if (up)
    tri << QPointF(4.5, 1.5) << QPointF(8.2, 7.5) << QPointF(0.8, 7.5);
  else
    tri << QPointF(0.8, 1.5) << QPointF(8.2, 1.5) << QPointF(4.5, 7.5);
  p.drawPolygon(tri);
  return img;
}

// ---------------------------------------------------------------- shapes

// Each outline is given row by row at s device pixels to a pixel: row y of
// the device pixels, its span in device pixels, each edge where the shape's
// edge crosses the row's middle. At s = 1 they are the windows' own regions;
// at s = 2 the same shapes traced on the finer grid, for screens of scale 2.

// The main window's outline: a rounded rectangle over (4, 4)-(696, 596).
regions::Span windowRow(int y, int s) {
  const double r = 16;
  const double top = 4, bottom = 596, left = 4, right = 696;
  const double yc = (y + 0.5) / s;
  double d = 0;
  if (yc < top + r) d = top + r - yc;
  if (yc > bottom - r) d = yc - (bottom - r);
  const double inset = d > 0 ? r - std::sqrt(std::max(0.0, r * r - d * d)) : 0;
  return {static_cast<int>(std::lround(s * (left + inset))),
          static_cast<int>(std::lround(s * (right - inset)))};
}

// Swatches 0..10: hexagons with their points left and right, 42 x 37.
regions::Span hexRow(int y, int s) {
  const double d = std::abs((y + 0.5) / s - 18.5);
  const double inset = 10.5 * d / 18.5;
  return {static_cast<int>(std::lround(s * inset)),
          static_cast<int>(std::lround(s * (42 - inset)))};
}

// Swatches 11..15: upright hexagons over (7, 4)-(44, 45).
regions::Span hexvRow(int y, int s) {
  const double yc = (y + 0.5) / s;
  double hw = 18.5;
  if (yc < 14.25) hw = 18.5 * (yc - 4) / 10.25;
  if (yc > 34.75) hw = 18.5 * (45 - yc) / 10.25;
  int x0 = static_cast<int>(std::lround(s * (25.5 - hw)));
  int x1 = static_cast<int>(std::lround(s * (25.5 + hw)));
  if (x1 <= x0) x1 = x0 + 1;
  return {x0, x1};
}

// The harmony background panel: a long plate with corners cut at 45 degrees
// over (4, 3)-(136, 452).
regions::Span panelRow(int y, int s) {
  const double cut = 14, yc = (y + 0.5) / s;
  double inset = 0;
  if (yc - 3.5 < cut) inset = cut - (yc - 3.5);
  if (451.5 - yc < cut) inset = cut - (451.5 - yc);
  return {static_cast<int>(std::lround(s * (4 + inset))),
          static_cast<int>(std::lround(s * (136 - inset)))};
}

// Round buttons: a circle over (2, 0)-(28, 26).
regions::Span roundRow(int y, int s) {
  const double dy = (y + 0.5) / s - 13;
  const double hw = std::sqrt(std::max(0.0, 169 - dy * dy));
  return {static_cast<int>(std::lround(s * (15 - hw))),
          static_cast<int>(std::lround(s * (15 + hw)))};
}

// The outline over rows top..bottom of pixels, traced at the scale the
// pictures are being drawn at.
QPainterPath pathOfRows(int top, int bottom, regions::Span (*row)(int, int)) {
  QPainterPath path;
  for (int y = top * gScale; y < bottom * gScale; ++y) {
    const regions::Span s = row(y, gScale);
    path.addRect(QRectF(s.left, y, s.right - s.left, 1));
  }
  path = path.simplified();
  return QTransform::fromScale(1.0 / gScale, 1.0 / gScale).map(path);
}

// ------------------------------------------------------------- pictures

// A picture that lies at (left, top) on the panel: the panel's own pixels
// under it, its own body colour where it reaches past the panel's edge.
QImage onPanel(const QImage& panel, int left, int top, int w, int h) {
  QImage img = canvas(w, h, kPanel);
  QPainter p(&img);
  p.drawImage(QPointF(-left, -top), panel);
  return img;
}

// The colour cube seen from its black corner at (102, 109): red straight up
// (101 px), green down to the left (153 degrees, 85 px), blue down to the
// right (27 degrees, 85 px); each face adjacent to black shaded by the two
// channels it spans. Red is drawn exactly upright, as the box outline over
// it is, so the cube's left and right edges are straight pixel columns.
QImage colourCube(const QImage& panel) {
  QImage img = onPanel(panel, huewright::kCubeLeft, huewright::kCubeTop, 190, 190);
  const double k = 0.01747327;
  const QPointF c(102, 109);
  const QPointF R(0, -101);
  const QPointF G(85 * std::cos(153 * k), 85 * std::sin(153 * k));
  const QPointF B(85 * std::cos(27 * k), 85 * std::sin(27 * k));
  auto solve = [](QPointF u, QPointF v, QPointF q, double& a, double& b) {
    const double det = u.x() * v.y() - u.y() * v.x();
    a = (q.x() * v.y() - q.y() * v.x()) / det;
    b = (u.x() * q.y() - u.y() * q.x()) / det;
    return a >= 0 && b >= 0 && a <= 1 && b <= 1;
  };
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QPointF q(at(x) - c.x(), at(y) - c.y());
      double a, b;
      int r = -1, g = 0, bl = 0;
      if (solve(R, G, q, a, b)) {
        r = static_cast<int>(a * 255), g = static_cast<int>(b * 255);
      } else if (solve(R, B, q, a, b)) {
        r = static_cast<int>(a * 255), bl = static_cast<int>(b * 255);
      } else if (solve(G, B, q, a, b)) {
        r = 0, g = static_cast<int>(a * 255), bl = static_cast<int>(b * 255);
      }
      if (r >= 0) img.setPixelColor(x, y, QColor(r, g, bl));
    }
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(255, 255, 255), 1.2));
  for (QPointF axis : {R, G, B})
    p.drawLine(c, c + axis);
  text(p, QRectF(c.x() + 4, 2, 30, 12), "R", kText, font(10, true), Qt::AlignLeft);
  // The page shows the cube from x = 13 on (it lies at left -13).
  text(p, QRectF(16, 152, 14, 14), "G", kText, font(10, true), Qt::AlignLeft);
  text(p, QRectF(176, 160, 14, 14), "B", kText, font(10, true), Qt::AlignLeft);
  return img;
}

// The hue/saturation wheel: centre (111, 111), radius 100, hue counter-
// clockwise from red at the right, saturation rising outwards.
QImage wheel(const QImage& panel) {
  QImage img = onPanel(panel, huewright::kWheelLeft, huewright::kWheelTop, 222, 222);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kEdgeDark);
    p.drawEllipse(QPointF(111, 111), 105, 105);
    p.setBrush(QColor(0x55, 0x55, 0x55));
    p.drawEllipse(QPointF(111, 111), 103, 103);
  }
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const double dx = at(x) - 111, dy = at(y) - 111;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d > 101) continue;
      double a = std::atan2(-dy, dx) * 180 / M_PI;
      if (a < 0) a += 360;
      QColor col = hsb(a, std::min(100.0, d), 100);
      if (d > 100) { // blend the rim
        const double t = d - 100;
        QColor base(0x55, 0x55, 0x55);
        col = QColor::fromRgbF(static_cast<float>(col.redF() * (1 - t) + base.redF() * t),
                               static_cast<float>(col.greenF() * (1 - t) + base.greenF() * t),
                               static_cast<float>(col.blueF() * (1 - t) + base.blueF() * t));
      }
      img.setPixelColor(x, y, col);
    }
  }
  return img;
}

QImage hsbGradient(int which) {
  const int w = which == 1 ? 257 : 256;
  QImage img = canvas(w, 20);
  for (int x = 0; x < img.width(); ++x) {
    const double t = std::clamp(at(x) - 0.5, 0.0, w - 1.0) / 255.0;
    QColor c = which == 0   ? hsb(t * 360, 100, 100)
               : which == 1 ? hsb(t * 360, std::min(100.0, t * 100), 92)
                            : hsb(t * 360, 100, std::min(100.0, t * 100));
    for (int y = 0; y < img.height(); ++y)
      img.setPixelColor(x, y, c);
  }
  return img;
}

// The 32 x 32 cursor shown while a colour is dragged: a tilted swatch card.
QImage dragIcon() {
  QImage img = canvas(32, 32, Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(20, 20, 20), 1.5));
  const QColor cols[3] = {QColor(0xe0, 0x55, 0x3c), QColor(0xf2, 0xc2, 0x4c),
                          QColor(0x3c, 0x9c, 0xe0)};
  for (int i = 0; i < 3; ++i) {
    p.setBrush(cols[i]);
    p.drawRoundedRect(QRectF(5 + i * 5, 4 + i * 5, 16, 16), 3, 3);
  }
  p.setPen(QPen(Qt::white, 1.5));
  p.drawLine(QPointF(16, 12), QPointF(16, 20));
  p.drawLine(QPointF(12, 16), QPointF(20, 16));
  return img;
}

// The main window's background: body, title, and the recessed beds of every
// group of controls, at the places the window lays them out.
QImage mainBackground() {
  QImage img = canvas(700, 600, kBody);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath outline = pathOfRows(4, 596, windowRow);
  {
    QLinearGradient g(0, 0, 0, 600);
    g.setColorAt(0, QColor(0x4b, 0x4b, 0x4b));
    g.setColorAt(0.5, QColor(0x40, 0x40, 0x40));
    g.setColorAt(1, QColor(0x38, 0x38, 0x38));
    p.fillPath(outline, g);
    p.setPen(QPen(kEdgeDark, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5, 5, 690, 590), 15, 15);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.drawRoundedRect(QRectF(7, 7, 686, 586), 13, 13);
  }
  // Title with a small hexagon of hues.
  for (int i = 0; i < 6; ++i) {
    const double a = (i * 60 + 90) * M_PI / 180;
    QPolygonF hex;
    for (int k = 0; k < 6; ++k) {
      const double b = (k * 60) * M_PI / 180;
      hex << QPointF(31 + 11 * std::cos(a) + 5.5 * std::cos(b),
                     27 - 11 * std::sin(a) + 5.5 * std::sin(b));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(hsb(i * 60, 75, 92));
    p.drawPolygon(hex);
  }
  text(p, QRectF(50, 10, 170, 30), "Huewright", QColor(0xe6, 0xe6, 0xe6), font(24, true),
       Qt::AlignLeft | Qt::AlignVCenter);
  text(p, QRectF(52, 38, 170, 14), "COLOUR  MIXER  &  SCHEMER", kTextDim, font(8),
       Qt::AlignLeft | Qt::AlignVCenter);

  // Paint-well channel, its toggle's slot and the harmony bed with its
  // hexagon sockets and captions.
  inset(p, QRectF(13, 50, 36, 527), 5, kPanelDeep);
  // Empty sockets where the wells sit, so the channel reads as a shelf while
  // the wells are put away.
  for (double t : huewright::kWellTops)
    if (t + 45 <= 575) inset(p, QRectF(17, t - 2, 27, 47), 3, QColor(0x2e, 0x2e, 0x2e));
  inset(p, QRectF(63, 114, 140, 456), 6);
  auto socket = [&](double x, double y, bool upright) {
    QPainterPath path = upright ? pathOfRows(4, 45, hexvRow) : pathOfRows(0, 37, hexRow);
    path.translate(x, y);
    p.fillPath(path.translated(1, 1), QColor(0x50, 0x50, 0x50));
    p.fillPath(path.translated(-1, -1), kEdgeDark);
    p.fillPath(path, kPanelDeep);
  };
  for (int i = 0; i < static_cast<int>(std::size(huewright::kHarmonySwatches)); ++i)
    socket(huewright::kHarmonySwatches[i][0], huewright::kHarmonySwatches[i][1],
           i >= huewright::kFirstUprightSwatch);

  // Tab and tool buttons, the strip bed, the page frame.
  inset(p, QRectF(218, 22, 162, 113), 5, kPanelDeep);
  inset(p, QRectF(226, 134, 450, 256), 6, kPanelDeep);
  // Current colour, read-outs and their captions.
  inset(p, QRectF(245, 387, 102, 41), 3, kPanelDeep);
  const char* captions[5] = {"RGB", "HSB", "CMYK", "HEX", "DEC"};
  for (int i = 0; i < 5; ++i) {
    const double top = huewright::kReadOutTops[i];
    inset(p, QRectF(248, top - 3, 97, 22), 3, kPanelDeep);
    text(p, QRectF(204, top - 1, 40, 18), captions[i], kTextDim, font(9, true),
         Qt::AlignRight | Qt::AlignVCenter);
  }
  // Export list: its buttons, viewport, scroll bar and format buttons.
  inset(p, QRectF(372, 387, 300, 133), 5, kPanelDeep);
  text(p, QRectF(372, 522, 300, 14), "EXPORT LIST", kTextDim, font(8, true));
  // The round buttons' bed and their captions.
  inset(p, QRectF(388, 545, 102, 36), 17, kPanelDeep);
  const char* round[3] = {"Options", "Help", "Exit"};
  for (int i = 0; i < 3; ++i)
    text(p, QRectF(384 + 31 * i, 581, 44, 12), round[i], kTextDim, font(8));
  // A signature plate in the lower right corner.
  inset(p, QRectF(504, 545, 168, 36), 5, kPanelDeep);
  for (int i = 0; i < 12; ++i)
    p.fillRect(QRectF(514 + i * 12.5, 553, 11, 20), hsb(i * 30, 62, 88));
  return img;
}

QImage valuePanel(bool cmyk) {
  QImage img = canvas(312, 112, kBody);
  QPainter p(&img);
  inset(p, QRectF(0, 0, 312, 112), 6, kPanelDeep);
  if (!cmyk) {
    for (int top : {3, 43, 83})
      inset(p, QRectF(15, top - 2, 260, 24), 2, kEdgeDark);
  } else {
    const char* letters[4] = {"C", "M", "Y", "K"};
    const int tops[4] = {6, 31, 56, 81};
    for (int i = 0; i < 4; ++i) {
      inset(p, QRectF(15, tops[i] - 2, 261, 18), 2, kEdgeDark);
      text(p, QRectF(2, tops[i] - 1, 12, 16), letters[i], kText, font(11, true));
    }
  }
  return img;
}

QImage pagePanel(int w, int h, const QString& title) {
  QImage img = canvas(w, h, kPanel);
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, QColor(0x38, 0x38, 0x38));
  g.setColorAt(1, QColor(0x2f, 0x2f, 0x2f));
  p.fillRect(QRectF(0, 0, w, h), g);
  if (!title.isEmpty())
    text(p, QRectF(8, h - 18, w - 16, 14), title, QColor(0x5a, 0x5a, 0x5a), font(9, true),
         Qt::AlignRight | Qt::AlignVCenter);
  return img;
}

// The palette page: a deep bed for the swatch grid and its scroll bar, the
// fields of the palette's file name and of the picked colour's name.
QImage palettePage() {
  QImage img = pagePanel(424, 234, "PALETTE");
  QPainter p(&img);
  inset(p, QRectF(5, 5, 280, 215), 3, kPanelDeep);
  text(p, QRectF(290, 5, 108, 14), "palette file", kTextDim, font(9),
       Qt::AlignLeft | Qt::AlignVCenter);
  inset(p, QRectF(287, 21, 130, 20), 3, kEdgeDark);
  inset(p, QRectF(287, 47, 131, 20), 3, kEdgeDark);
  return img;
}

// The trash of the palette grid: a bin on the page's colour.
QImage trash() {
  QImage img = canvas(32, 28, QColor(0x33, 0x33, 0x33));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kTextDim, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(0x2a, 0x2a, 0x2a));
  QPainterPath bin;
  bin.moveTo(9, 8);
  bin.lineTo(11, 25);
  bin.lineTo(21, 25);
  bin.lineTo(23, 8);
  p.drawPath(bin);
  p.drawLine(QPointF(7, 6.5), QPointF(25, 6.5));
  p.drawLine(QPointF(13.5, 4), QPointF(18.5, 4));
  for (double x : {13.5, 16.0, 18.5})
    p.drawLine(QPointF(x, 11), QPointF(x, 22));
  return img;
}

void dialogBody(QPainter& p, int w, int h);

// Form7: the prompt above a sunken field for the name.
QImage colourNameBackground() {
  QImage img = canvas(179, 100, kBody);
  QPainter p(&img);
  dialogBody(p, 179, 100);
  text(p, QRectF(23, 9, 140, 16), "Enter Color Name:", kText, font(11, true),
       Qt::AlignLeft | Qt::AlignVCenter);
  inset(p, QRectF(20, 27, 138, 24), 3, kEdgeDark);
  return img;
}

// palchangedfrm: the question above its two buttons.
QImage paletteChangedBackground() {
  QImage img = canvas(170, 125, kBody);
  QPainter p(&img);
  dialogBody(p, 170, 125);
  const QColor cols[4] = {QColor(0xe0, 0x55, 0x3c), kAccent, QColor(0x5c, 0xb0, 0x5c),
                          QColor(0x3c, 0x9c, 0xe0)};
  for (int i = 0; i < 4; ++i)
    p.fillRect(QRectF(55 + i * 15, 14, 13, 13), cols[i]);
  text(p, QRectF(8, 34, 154, 18), "Palette has changed.", kText, font(12, true));
  text(p, QRectF(8, 54, 154, 18), "Save Changes?", kText, font(12, true));
  return img;
}

QImage mixerPage() {
  QImage img = pagePanel(440, 243, QString());
  QPainter p(&img);
  inset(p, QRectF(395, 26, 26, 206), 2, kEdgeDark);
  text(p, QRectF(386, 4, 44, 16), "BRT", kTextDim, font(9, true));
  text(p, QRectF(4, 4, 120, 16), "RGB CUBE", kTextDim, font(9, true), Qt::AlignLeft);
  // Above the wheel, as the other two views are captioned: below it the
  // wheel's rim would touch the caption.
  text(p, QRectF(190, 4, 190, 16), "HUE / SATURATION", kTextDim, font(9, true));
  return img;
}

QImage pickerPage() {
  QImage img = pagePanel(424, 248, QString());
  QPainter p(&img);
  inset(p, QRectF(2, 37, 416, 23), 2, kEdgeDark);
  inset(p, QRectF(2, 60, 416, 180), 2, kEdgeDark);
  return img;
}

// ------------------------------------------------- the web page designer

// The designer's teal, for the layout chosen under the mouse.
const QColor kTeal(0x3c, 0xb8, 0xac);

// The page picture: the preview on the left, the command column on the right
// with a bed under the undo button and one under the four page commands.
QImage webPage() {
  QImage img = pagePanel(424, 234, QString());
  QPainter p(&img);
  inset(p, QRectF(339, 13, 85, 30), 4, kPanelDeep);
  inset(p, QRectF(339, 131, 85, 97), 4, kPanelDeep);
  text(p, QRectF(339, 50, 82, 14), "WEB PAGE", kTextDim, font(9, true));
  text(p, QRectF(341, 68, 78, 56), "Drop colours on the frames and their texts", kTextDim, font(9),
       Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap);
  return img;
}

// The backdrop behind the frames: a dark screen bezel around the page area
// (the frames cover 14..342 x 4..227 of it).
QImage webBackdrop() {
  QImage img = canvas(351, 233, kPanel);
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, 233);
  g.setColorAt(0, QColor(0x38, 0x38, 0x38));
  g.setColorAt(1, QColor(0x2f, 0x2f, 0x2f));
  p.fillRect(QRectF(0, 0, 351, 233), g);
  inset(p, QRectF(11, 1, 334, 229), 3, kEdgeDark);
  return img;
}

// A small sketch of a frame layout, the letter of the layout in its main
// frame: grey when normal, teal when highlighted.
QImage layoutButton(bool top, bool left, const QString& letter, bool lit) {
  QImage img = canvas(143, 107, kPanel);
  QPainter p(&img);
  plate(p, QRectF(0, 0, 143, 107), 5, lit ? QColor(0x4a, 0x4a, 0x4a) : QColor(0x52, 0x52, 0x52),
        lit ? QColor(0x3a, 0x3a, 0x3a) : QColor(0x42, 0x42, 0x42));
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = lit ? kTeal : kTextDim;
  const QColor frameFill = lit ? QColor(0x2c, 0x4a, 0x47) : QColor(0x36, 0x36, 0x36);
  const QRectF page(12, 10, 119, 87);
  p.setPen(QPen(kEdgeDark, 1));
  p.setBrush(kPanelDeep);
  p.drawRect(page);
  QRectF main = page.adjusted(3, 3, -3, -3);
  p.setPen(QPen(ink, 1.2));
  p.setBrush(frameFill.lighter(lit ? 125 : 115));
  if (top) {
    const QRectF band(main.left(), main.top(), main.width(), 17);
    p.drawRect(band);
    main.setTop(band.bottom() + 3);
  }
  if (left) {
    const QRectF band(main.left(), main.top(), 22, main.height());
    p.drawRect(band);
    main.setLeft(band.right() + 3);
  }
  p.setBrush(frameFill);
  p.drawRect(main);
  text(p, main, letter, ink, font(34, true));
  return img;
}

// The layout pop-up: the four layout buttons on the left, a key to their
// letters on the right above the close button.
QImage layoutPopup() {
  QImage img = pagePanel(424, 234, QString());
  QPainter p(&img);
  inset(p, QRectF(4, 3, 302, 227), 5, kPanelDeep);
  text(p, QRectF(314, 10, 104, 18), "FRAME LAYOUT", kText, font(11, true), Qt::AlignLeft);
  const char* const keys[4] = {"main only", "top + main", "left + main", "top, left + main"};
  for (int i = 0; i < 4; ++i) {
    text(p, QRectF(314, 40 + 20 * i, 16, 16), QString(QChar('A' + i)), kTeal, font(11, true),
         Qt::AlignLeft | Qt::AlignVCenter);
    text(p, QRectF(330, 40 + 20 * i, 92, 16), keys[i], kTextDim, font(10),
         Qt::AlignLeft | Qt::AlignVCenter);
  }
  text(p, QRectF(314, 130, 104, 56), "Pick the frames of the page.", kTextDim, font(9),
       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
  return img;
}

void addPair(Archive& a, const std::string& control, int w, int h, const QString& caption,
             int fontPx);

void drawWebDesigner(Archive& a) {
  a.add("Form1/Picture48", webPage());
  a.add("Form1/Picture114", webBackdrop());
  a.add("Form1/Picture39", layoutPopup());
  const std::pair<const char*, const char*> commands[] = {{"Image34", "Undo"},
                                                          {"Image30", "Exportlist"},
                                                          {"Image31", "Preview"},
                                                          {"Image32", "Layout"},
                                                          {"Image33", "Save"}};
  for (const auto& [control, caption] : commands)
    addPair(a, std::string("Form1/") + control, 77, 22, caption, 10);
  addPair(a, "Form1/Image39", 72, 17, "Back", 9);
  const bool top[4] = {false, true, false, true}, left[4] = {false, false, true, true};
  for (int i = 0; i < 4; ++i) {
    const std::string name = "Form1/Image" + std::to_string(35 + i);
    const QString letter(QChar('A' + i));
    a.add(name + "(0)", layoutButton(top[i], left[i], letter, false));
    a.add(name + "(1)", layoutButton(top[i], left[i], letter, true));
  }
}

QImage wellsPanel() {
  QImage img = canvas(32, 523, kPanelDeep);
  QPainter p(&img);
  inset(p, QRectF(0, 0, 32, 523), 5, kPanelDeep);
  for (double t : huewright::kWellTops) {
    const double y = t - 52;
    if (y + 45 > 523) continue;
    inset(p, QRectF(1, y - 2, 29, 47), 3, kEdgeDark);
  }
  return img;
}

QImage verticalTab(const QString& caption, bool pressed) {
  QImage img = canvas(16, 62, kBody);
  QPainter p(&img);
  plate(p, QRectF(0, 0, 16, 62), 3, pressed ? QColor(0x30, 0x30, 0x30) : QColor(0x5a, 0x5a, 0x5a),
        pressed ? QColor(0x3c, 0x3c, 0x3c) : QColor(0x45, 0x45, 0x45));
  p.translate(8, 31);
  p.rotate(-90);
  text(p, QRectF(-31, -8, 62, 16), caption, pressed ? kAccent : kText, font(9, true));
  return img;
}

QImage sideButton(const std::function<void(QPainter&, QColor)>& glyph, bool pressed) {
  QImage img = canvas(16, 41, kBody);
  QPainter p(&img);
  plate(p, QRectF(0, 0, 16, 41), 3, pressed ? QColor(0x30, 0x30, 0x30) : QColor(0x5a, 0x5a, 0x5a),
        pressed ? QColor(0x3c, 0x3c, 0x3c) : QColor(0x45, 0x45, 0x45));
  p.setRenderHint(QPainter::Antialiasing);
  glyph(p, pressed ? kAccent : kText);
  return img;
}

QImage swatchSquare(QColor c) {
  QImage img = canvas(12, 12, c);
  QPainter p(&img);
  p.setPen(kEdgeDark);
  p.drawRect(0, 0, 11, 11);
  return img;
}

QImage closeMark(int w, int h, QColor back) {
  QImage img = canvas(w, h, back);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kText, 1.6));
  p.drawLine(QPointF(3, 2.5), QPointF(w - 3, h - 2.5));
  p.drawLine(QPointF(w - 3, 2.5), QPointF(3, h - 2.5));
  return img;
}

QImage splash() {
  QImage img = canvas(400, 300, kBody);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 400, 300);
  g.setColorAt(0, QColor(0x4a, 0x4a, 0x4a));
  g.setColorAt(1, QColor(0x2c, 0x2c, 0x2c));
  p.fillRect(img.rect(), g);
  p.setPen(QPen(kEdgeDark, 2));
  p.drawRect(QRectF(1, 1, 398, 298));
  p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
  p.drawRect(QRectF(3.5, 3.5, 393, 293));
  // A honeycomb of harmony hexagons.
  int n = 0;
  for (int row = 0; row < 5; ++row) {
    for (int col = 0; col < 5; ++col) {
      const double cx = 88 + col * 30 + (row % 2) * 15 - 60, cy = 70 + row * 26;
      const double dist = std::hypot(col - 2.0 + (row % 2) * 0.5, row - 2.0);
      if (dist > 2.4) continue;
      QPolygonF hex;
      for (int k = 0; k < 6; ++k) {
        const double b = (k * 60 + 30) * M_PI / 180;
        hex << QPointF(cx + 15.5 * std::cos(b), cy + 15.5 * std::sin(b));
      }
      p.setPen(QPen(kEdgeDark, 1.5));
      p.setBrush(hsb(n * 27.0, 55 + 10 * (n % 3), 92 - 6 * (n % 4)));
      p.drawPolygon(hex);
      ++n;
    }
  }
  text(p, QRectF(170, 78, 220, 44), "Huewright", QColor(0xee, 0xee, 0xee), font(38, true),
       Qt::AlignLeft | Qt::AlignVCenter);
  text(p, QRectF(174, 124, 220, 18), "Colour mixing and scheming", kAccent, font(13),
       Qt::AlignLeft | Qt::AlignVCenter);
  text(p, QRectF(174, 146, 220, 16), "Version 1.0", kTextDim, font(11),
       Qt::AlignLeft | Qt::AlignVCenter);
  p.fillRect(QRectF(20, 240, 360, 1), QColor(0x5a, 0x5a, 0x5a));
  text(p, QRectF(20, 246, 360, 16), "Mix, pick, keep and export colours.", kText, font(11),
       Qt::AlignLeft | Qt::AlignVCenter);
  return img;
}

// A dialog's body: a vertical shade and a dark frame.
void dialogBody(QPainter& p, int w, int h) {
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, QColor(0x4a, 0x4a, 0x4a));
  g.setColorAt(1, QColor(0x36, 0x36, 0x36));
  p.fillRect(QRectF(0, 0, w, h), g);
  p.setPen(QPen(kEdgeDark, 2));
  p.drawRect(QRectF(1, 1, w - 2, h - 2));
}

QImage optionsBackground() {
  QImage img = canvas(400, 290, kBody);
  QPainter p(&img);
  dialogBody(p, 400, 290);
  text(p, QRectF(14, 8, 300, 22), "Options", QColor(0xe6, 0xe6, 0xe6), font(16, true),
       Qt::AlignLeft | Qt::AlignVCenter);
  inset(p, QRectF(54, 46, 292, 48), 6, kPanelDeep);
  text(p, QRectF(47, 98, 300, 16), "Export list header", kText, font(11),
       Qt::AlignLeft | Qt::AlignVCenter);
  inset(p, QRectF(44, 114, 312, 26), 3, kEdgeDark);
  text(p, QRectF(20, 172, 136, 20), "Undo levels (10-50)", kText, font(11),
       Qt::AlignRight | Qt::AlignVCenter);
  inset(p, QRectF(156, 169, 46, 26), 3, kEdgeDark);
  return img;
}

QImage eyedropperBackground() {
  QImage img = canvas(166, 180, kBody);
  QPainter p(&img);
  dialogBody(p, 166, 180);
  text(p, QRectF(8, 3, 130, 16), "Eyedropper", kText, font(10, true),
       Qt::AlignLeft | Qt::AlignVCenter);
  inset(p, QRectF(6, 19, 154, 127), 2, kEdgeDark);
  inset(p, QRectF(99, 150, 59, 24), 2, kEdgeDark);
  return img;
}

QImage eyedropperButton(const QString& glyph, bool pressed) {
  QImage img = canvas(23, 23, kBody);
  QPainter p(&img);
  plate(p, QRectF(0, 0, 23, 23), 4, pressed ? QColor(0x30, 0x30, 0x30) : QColor(0x5a, 0x5a, 0x5a),
        pressed ? QColor(0x3c, 0x3c, 0x3c) : QColor(0x45, 0x45, 0x45));
  text(p, QRectF(pressed ? 1 : 0, pressed ? 1 : 0, 23, 23), glyph, pressed ? kAccent : kText,
       font(15, true));
  return img;
}

void addTriple(Archive& a, const std::string& control, int w, int h, const QString& caption,
               int fontPx = 11) {
  a.add("Form1/" + control + "(0)", button(w, h, caption, State::Normal, fontPx));
  a.add("Form1/" + control + "(1)", button(w, h, caption, State::Pressed, fontPx));
  a.add("Form1/" + control + "(2)", button(w, h, caption, State::Selected, fontPx));
}

void addPair(Archive& a, const std::string& control, int w, int h, const QString& caption,
             int fontPx = 10) {
  a.add(control + "(0)", button(w, h, caption, State::Normal, fontPx));
  a.add(control + "(1)", button(w, h, caption, State::Pressed, fontPx));
}

// ------------------------------------------------------------ decorator

const char* const kRoomTitles[8] = {"Kitchen", "Sun room",    "Galley kitchen", "Hallway",
                                    "Cottage", "Porch house", "Brick house",    "Bungalow"};

QImage decoratorPage() {
  QImage img = pagePanel(424, 234, "DECORATOR");
  QPainter p(&img);
  inset(p, QRectF(6, 2, 302, 228), 3, kEdgeDark); // the room picture's well
  text(p, QRectF(318, 86, 100, 14), "Drop to list", kTextDim, font(9, true));
  return img;
}

// The facet menu's drop target: a little list with a colour drop over it.
QImage facetTarget() {
  QImage img = canvas(25, 21, kPanel);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  plate(p, QRectF(0, 0, 25, 21), 3, QColor(0x5a, 0x5a, 0x5a), QColor(0x45, 0x45, 0x45));
  p.setPen(QPen(kText, 1.4));
  for (int i = 0; i < 3; ++i)
    p.drawLine(QPointF(5, 6.5 + 4 * i), QPointF(14, 6.5 + 4 * i));
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  QPainterPath drop(QPointF(19, 4));
  drop.cubicTo(QPointF(22.5, 9), QPointF(22.5, 14), QPointF(19, 14.5));
  drop.cubicTo(QPointF(15.5, 14), QPointF(15.5, 9), QPointF(19, 4));
  p.drawPath(drop);
  return img;
}

QImage menuItem(bool lit) {
  QImage img = canvas(101, 17, kPanelDeep);
  QPainter p(&img);
  if (lit) {
    QLinearGradient g(0, 0, 0, 17);
    g.setColorAt(0, QColor(0x6a, 0x58, 0x30));
    g.setColorAt(1, QColor(0x50, 0x42, 0x24));
    p.fillRect(QRectF(0, 0, 101, 17), g);
    p.fillRect(QRectF(0, 0, 3, 17), kAccent);
  } else {
    QLinearGradient g(0, 0, 0, 17);
    g.setColorAt(0, QColor(0x3c, 0x3c, 0x3c));
    g.setColorAt(1, QColor(0x30, 0x30, 0x30));
    p.fillRect(QRectF(0, 0, 101, 17), g);
  }
  p.setPen(kEdgeDark);
  p.drawLine(QPointF(0, 16.5), QPointF(101, 16.5));
  return img;
}

// A scene shrunk into a card with its title; lit, it takes the accent.
QImage sceneCard(const QImage& scene, int w, int h, const QString& title, bool lit) {
  QImage img = canvas(w, h, kPanel);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF frame(1, 1, w - 2, h - 2);
  p.setPen(Qt::NoPen);
  p.setBrush(lit ? kAccent : kEdgeDark);
  p.drawRoundedRect(frame, 4, 4);
  const QRectF picture = frame.adjusted(3, 3, -3, -19);
  p.drawImage(picture, scene.scaled(picture.size().toSize() * gScale, Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation));
  if (!lit) p.fillRect(picture, QColor(0, 0, 0, 40));
  QLinearGradient g(0, frame.bottom() - 18, 0, frame.bottom());
  g.setColorAt(0, lit ? QColor(0x4a, 0x40, 0x2a) : QColor(0x3a, 0x3a, 0x3a));
  g.setColorAt(1, lit ? QColor(0x3a, 0x32, 0x20) : QColor(0x2c, 0x2c, 0x2c));
  p.fillRect(QRectF(frame.left() + 3, frame.bottom() - 17, frame.width() - 6, 14), g);
  text(p, QRectF(frame.left(), frame.bottom() - 18, frame.width(), 16), title,
       lit ? kAccent : kText, font(10, true));
  return img;
}

QImage chooserBackground() {
  QImage img = pagePanel(424, 234, QString());
  QPainter p(&img);
  text(p, QRectF(16, 205, 290, 17), "Choose a room", kTextDim, font(11, true),
       Qt::AlignLeft | Qt::AlignVCenter);
  return img;
}

// The colour-list page's fixed pictures: a white panel with a soft shadow
// along its right and bottom edges, and the disclaimer in black on white.
QImage shadowFrame() {
  QImage img = canvas(248, 187, Qt::white);
  QPainter p(&img);
  for (int k = 0; k < 9; ++k) {
    const int alpha = 70 - k * 8;
    p.fillRect(QRectF(239 + k, 9 + k * 0.3, 1, 178 - k), QColor(0, 0, 0, alpha));
    p.fillRect(QRectF(9 + k * 0.3, 178 + k, 239 - k, 1), QColor(0, 0, 0, alpha));
  }
  p.setPen(QColor(0xb0, 0xb0, 0xb0));
  p.drawRect(QRectF(0.5, 0.5, 238, 177));
  return img;
}

QImage disclaimer() {
  QImage img = canvas(231, 113, Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::TextAntialiasing);
  const char* paragraphs[3] = {
      "Monitors and printers differ, and their hardware has limits: the colours on the screen "
      "or on this page may not show the finished colours accurately.",
      "The picture and the colour values on this page are a guide only, not absolutely correct.",
      "Obtain paint samples of the actual products for the listed colours before you choose "
      "and apply paint."};
  double top = 2;
  for (const char* paragraph : paragraphs) {
    QRectF bound;
    text(p, QRectF(2, top, 227, 60), paragraph, Qt::black, font(9),
         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    p.setFont(font(9));
    bound = p.boundingRect(QRectF(2, top, 227, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                           paragraph);
    top = bound.bottom() + 5;
  }
  return img;
}

void drawDecorator(Archive& a) {
  a.add("Form1/Image2", shadowFrame());
  a.add("Form1/Image3", disclaimer());
  a.add("Form1/Picture86", decoratorPage());
  addPair(a, "Form1/Image53", 77, 23, "Rooms", 10);
  addPair(a, "Form1/Image54", 76, 21, "Undo", 10);
  addPair(a, "Form1/Image55", 77, 23, "Load scheme", 9);
  addPair(a, "Form1/Image56", 77, 23, "Save scheme", 9);
  addPair(a, "Form1/Image57", 77, 23, "Colour list", 9);
  a.add("Form1/Picture107", facetTarget());
  a.add("Form1/Picture105", menuItem(false));
  a.add("Form1/Picture106", menuItem(true));
  a.add("Form1/Picture91", chooserBackground());
  addPair(a, "Form1/Picture96", 72, 17, "Close", 9);
  QImage scenesDrawn[8];
  for (int room = 1; room <= 8; ++room) {
    const huewright::RoomInfo& info = huewright::roomInfo(room);
    scenesDrawn[room - 1] =
        scenes::drawScene(room, info.facetWidth, info.facetHeight, gScale).colour;
    const std::string name = "Form1/Image" + std::to_string(44 + room);
    a.add(name + "(0)", sceneCard(scenesDrawn[room - 1], 144, 108, kRoomTitles[room - 1], false));
    a.add(name + "(1)", sceneCard(scenesDrawn[room - 1], 144, 108, kRoomTitles[room - 1], true));
  }
  a.add("Form1/Image44(0)", sceneCard(scenesDrawn[0], 144, 106, "Interiors", false));
  a.add("Form1/Image44(1)", sceneCard(scenesDrawn[0], 144, 106, "Interiors", true));
  a.add("Form1/Image43(0)", sceneCard(scenesDrawn[4], 144, 108, "Exteriors", false));
  a.add("Form1/Image43(1)", sceneCard(scenesDrawn[4], 144, 108, "Exteriors", true));
}

void drawMainWindow(Archive& a) {
  a.add("Form1/Background", mainBackground());
  a.add("Form1/DragIcon", dragIcon());
  // Tabs and tool buttons, three states each.
  const std::pair<const char*, const char*> tabs[] = {
      {"Image4", "Decorator"}, {"Image5", "Web Page"}, {"Image6", "Palette"},
      {"Image7", "Mixer"},     {"Image8", "Picker"},   {"Image9", "Eyedropper"},
      {"Image10", "Hue Grid"}, {"Image11", "RGB"},     {"Image12", "HSB"}};
  for (const auto& [name, caption] : tabs)
    addTriple(a, name, 75, 21, caption);
  addTriple(a, "Image13", 80, 21, "CMYK");
  // The picker's mode buttons.
  addTriple(a, "Image40", 110, 22, "Hue");
  addTriple(a, "Image41", 110, 22, "Saturation");
  addTriple(a, "Image42", 110, 22, "Brightness");
  // Round buttons: options, help, exit and the four harmony spinners.
  auto round = [&](const std::string& control, const std::function<void(QPainter&, QColor)>& g) {
    a.add("Form1/" + control + "(0)", roundButton(g, false));
    a.add("Form1/" + control + "(1)", roundButton(g, true));
  };
  round("Picture79", [](QPainter& p, QColor c) {
    p.setPen(QPen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(15, 13), 5, 5);
    for (int i = 0; i < 8; ++i) {
      const double angle = i * M_PI / 4;
      p.drawLine(QPointF(15 + 6.5 * std::cos(angle), 13 + 6.5 * std::sin(angle)),
                 QPointF(15 + 8.5 * std::cos(angle), 13 + 8.5 * std::sin(angle)));
    }
  });
  round("Picture52", [](QPainter& p, QColor c) { glyphText(p, c, "?", 15); });
  round("Picture53", [](QPainter& p, QColor c) {
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(8.5, 6.5, 13, 13), 120 * 16, 300 * 16);
    p.drawLine(QPointF(15, 4.5), QPointF(15, 12));
  });
  round("Picture29", [](QPainter& p, QColor c) { glyphText(p, c, "+", 16); });
  round("Picture30", [](QPainter& p, QColor c) { glyphText(p, c, "\u2212", 16); });
  round("Picture31", [](QPainter& p, QColor c) { glyphText(p, c, "S", 12); });
  round("Picture32", [](QPainter& p, QColor c) { glyphText(p, c, "B", 12); });
  // Value arrows: up pressed, down pressed, up normal, down normal.
  a.add("Form1/Picture58", arrow(true, true));
  a.add("Form1/Picture59", arrow(false, true));
  a.add("Form1/Picture60", arrow(true, false));
  a.add("Form1/Picture61", arrow(false, false));
  a.add("Form1/Picture24(0)", valuePanel(false));
  a.add("Form1/Picture24(1)", valuePanel(true));
  // Mixer views and fixed gradients.
  const QImage mixerPanel = mixerPage();
  a.add("Form1/Picture2", colourCube(mixerPanel));
  a.add("Form1/Picture3", wheel(mixerPanel));
  for (int i = 0; i < 3; ++i)
    a.add("Form1/Picture80(" + std::to_string(i) + ")", hsbGradient(i));
  // Pages.
  a.add("Form1/Picture7", mixerPanel);
  a.add("Form1/Picture8", pickerPage());
  a.add("Form1/Picture16", palettePage());
  a.add("Form1/Picture78", trash());
  a.add("Form1/Picture37", pagePanel(424, 234, QString())); // the preview fills it
  // Paint wells: panel, clear button and toggle.
  a.add("Form1/Picture27", wellsPanel());
  addPair(a, "Form1/Picture34", 32, 16, "Clear", 9);
  a.add("Form1/Image20(0)", verticalTab("Wells", false));
  a.add("Form1/Image20(1)", verticalTab("Wells", true));
  // Harmony backdrop toggle and presets.
  a.add("Form1/Image21(0)", button(66, 16, "Backdrop", State::Normal, 9));
  a.add("Form1/Image21(1)", button(66, 16, "Backdrop", State::Selected, 9));
  a.add("Form1/Picture35", swatchSquare(Qt::white));
  a.add("Form1/Picture36", swatchSquare(Qt::black));
  // Export list buttons.
  auto side = [&](const std::string& control, const std::function<void(QPainter&, QColor)>& g) {
    a.add("Form1/" + control + "(0)", sideButton(g, false));
    a.add("Form1/" + control + "(1)", sideButton(g, true));
  };
  side("Image14", [](QPainter& p, QColor c) { // copy: two sheets
    p.setPen(QPen(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3.5, 11.5, 7, 9));
    p.drawRect(QRectF(5.5, 14.5, 7, 9));
    text(p, QRectF(0, 27, 16, 12), "C", c, font(9, true));
  });
  side("Image15", [](QPainter& p, QColor c) { // output: a sheet with an arrow
    p.setPen(QPen(c, 1.3));
    p.drawLine(QPointF(8, 10), QPointF(8, 24));
    p.drawLine(QPointF(4, 20), QPointF(8, 24));
    p.drawLine(QPointF(12, 20), QPointF(8, 24));
    text(p, QRectF(0, 27, 16, 12), "O", c, font(9, true));
  });
  side("Image16", [](QPainter& p, QColor c) { // names
    text(p, QRectF(0, 6, 16, 14), "A", c, font(11, true));
    text(p, QRectF(0, 18, 16, 12), "a", c, font(10, true));
    text(p, QRectF(0, 27, 16, 12), "N", c, font(9, true));
  });
  for (int k = 0; k < huewright::kExportFormatCount; ++k) {
    const std::string idx = "(" + std::to_string(k) + ")";
    const char* caption = huewright::kExportFormats[k].caption;
    a.add("Form1/Image17" + idx, button(26, 15, caption, State::Normal, 8));
    a.add("Form1/Image18" + idx, button(26, 15, caption, State::Selected, 8));
  }
  addPair(a, "Form1/Image19", 26, 15, "Clr", 8);
  // The export list's transfer buttons, the palette commands and the palette menu's arrow.
  addPair(a, "Form1/Image24", 100, 20, "To export list", 9);
  addPair(a, "Form1/Image25", 100, 20, "From export list", 9);
  addPair(a, "Form1/Image26", 100, 20, "New palette", 9);
  addPair(a, "Form1/Image27", 100, 20, "Load palette", 9);
  addPair(a, "Form1/Image28", 100, 20, "Save palette as", 9);
  addPair(a, "Form1/Image29", 16, 16, "\u25be", 10);
  drawWebDesigner(a);
}

void drawOtherWindows(Archive& a) {
  a.add("Form7/Background", colourNameBackground());
  addPair(a, "Form7/Picture1", 55, 26, "OK", 11);
  addPair(a, "Form7/Picture2", 55, 26, "Cancel", 11);
  a.add("palchangedfrm/Background", paletteChangedBackground());
  addPair(a, "palchangedfrm/Picture1", 67, 27, "Ok", 11);
  addPair(a, "palchangedfrm/Picture2", 67, 27, "Cancel", 11);
  a.add("Form5/Background", splash());
  a.add("Form5/Picture1", closeMark(13, 12, QColor(0x3a, 0x3a, 0x3a)));
  a.add("Form3/Background", optionsBackground());
  addPair(a, "Form3/Picture1", 116, 36, "Load session", 11);
  addPair(a, "Form3/Picture2", 116, 36, "Save session", 11);
  a.add("Form3/Picture3(0)", button(166, 24, "Sliders: fixed gradients", State::Selected, 10));
  a.add("Form3/Picture3(1)", button(166, 24, "Sliders: live gradients", State::Normal, 10));
  a.add("Form3/Picture4", closeMark(12, 11, QColor(0x4a, 0x4a, 0x4a)));
  addPair(a, "Form3/Picture6", 100, 24, "About", 11);
  a.add("eyedropper1/Background", eyedropperBackground());
  const std::pair<const char*, const char*> buttons[] = {
      {"Picture2", "+"}, {"Picture3", "\u2212"}, {"Picture4", "?"}};
  for (const auto& [name, glyph] : buttons) {
    a.add(std::string("eyedropper1/") + name + "(0)", eyedropperButton(glyph, false));
    a.add(std::string("eyedropper1/") + name + "(1)", eyedropperButton(glyph, true));
  }
  a.add("eyedropper1/Picture5", closeMark(12, 11, QColor(0x48, 0x48, 0x48)));
}

// ---- The output windows: the output-choice dialog and the printer dialog.

// The title strip of a small dialog: the program's mark, its name and the
// dialog's own title.
void outputTitleStrip(QPainter& p, int w, const QString& title) {
  QLinearGradient g(0, 0, 0, 24);
  g.setColorAt(0, QColor(0x55, 0x55, 0x55));
  g.setColorAt(1, QColor(0x3c, 0x3c, 0x3c));
  p.fillRect(QRectF(2, 2, w - 4, 22), g);
  p.setPen(QPen(kEdgeDark, 1));
  p.drawLine(QPointF(2, 24.5), QPointF(w - 2, 24.5));
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 3; ++i) {
    p.setPen(Qt::NoPen);
    p.setBrush(hsb(i * 120.0 + 20, 0.7, 0.95));
    p.drawEllipse(QPointF(10 + (i % 2) * 6, 9 + (i / 2) * 6 + (i == 1 ? 2 : 0)), 3.2, 3.2);
  }
  p.restore();
  text(p, QRectF(24, 3, 90, 19), "Huewright", kText, font(11, true),
       Qt::AlignLeft | Qt::AlignVCenter);
  if (!title.isEmpty())
    text(p, QRectF(100, 3, w - 130, 19), title, kAccent, font(11, true),
         Qt::AlignLeft | Qt::AlignVCenter);
}

void outputGroup(QPainter& p, QRectF r, const QString& caption) {
  inset(p, r, 5, kPanel);
  text(p, QRectF(r.left() + 10, r.top() - 9, 120, 16), caption, kAccent, font(11, true),
       Qt::AlignLeft | Qt::AlignVCenter);
}

QImage outputChoiceBackground() {
  QImage img = canvas(165, 179, kBody);
  QPainter p(&img);
  dialogBody(p, 165, 179);
  outputTitleStrip(p, 165, QString());
  p.setPen(QPen(kTextDim, 1.4));
  p.drawLine(QPointF(148, 10), QPointF(154, 15));
  p.drawLine(QPointF(154, 10), QPointF(148, 15));
  text(p, QRectF(10, 34, 145, 22), "Export Colors To:", kText, font(12, true));
  inset(p, QRectF(38, 58, 98, 104), 6, kPanelDeep);
  return img;
}

QImage printerSelectBackground() {
  QImage img = canvas(465, 295, kBody);
  QPainter p(&img);
  dialogBody(p, 465, 295);
  outputTitleStrip(p, 465, "Select Printer");
  outputGroup(p, QRectF(10, 38, 445, 130), "Printer");
  const std::pair<const char*, double> printerRows[] = {
      {"Name", 51}, {"Status", 77}, {"Type", 98.3}, {"Where", 119.7}, {"Comment", 141}};
  for (const auto& [caption, y] : printerRows)
    text(p, QRectF(16, y, 56, 18), caption, kText, font(11), Qt::AlignRight | Qt::AlignVCenter);
  outputGroup(p, QRectF(10, 188, 295, 64), "Paper");
  text(p, QRectF(14, 202, 54, 21), "Size", kText, font(11), Qt::AlignRight | Qt::AlignVCenter);
  text(p, QRectF(14, 226, 54, 21), "Source", kText, font(11), Qt::AlignRight | Qt::AlignVCenter);
  outputGroup(p, QRectF(315, 188, 140, 64), "Orientation");
  text(p, QRectF(364, 202, 86, 20), "Portrait", kText, font(11), Qt::AlignLeft | Qt::AlignVCenter);
  text(p, QRectF(364, 220, 86, 20), "Landscape", kText, font(11), Qt::AlignLeft | Qt::AlignVCenter);
  return img;
}

QImage checkBox(bool ticked) {
  QImage img = canvas(13, 12, kPanel);
  QPainter p(&img);
  inset(p, QRectF(0, 0, 12, 11), 2, kPanelDeep);
  if (ticked) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kAccent, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(5.5, 8.5), QPointF(10, 2.5)}));
  }
  return img;
}

void drawOutputWindows(Archive& a) {
  a.add("Form4/Background", outputChoiceBackground());
  a.add("Form4/Picture1", closeMark(12, 11, QColor(0x50, 0x50, 0x50)));
  addPair(a, "Form4/Picture2", 80, 22, "Document", 11);
  addPair(a, "Form4/Picture3", 80, 22, "Printer", 11);
  addPair(a, "Form4/Picture4", 80, 22, "Picture", 11);

  a.add("frmPrinterSelect/Background", printerSelectBackground());
  addPair(a, "frmPrinterSelect/Picture1", 80, 21, "Ok", 11);
  addPair(a, "frmPrinterSelect/Picture2", 80, 21, "Cancel", 11);
  addPair(a, "frmPrinterSelect/Picture6", 80, 21, "Preview", 11);
  for (const char* box : {"frmPrinterSelect/Picture3", "frmPrinterSelect/Picture4"}) {
    a.add(std::string(box) + "(0)", checkBox(false));
    a.add(std::string(box) + "(1)", checkBox(true));
  }
  a.add("frmPrinterSelect/Picture5", closeMark(12, 11, QColor(0x50, 0x50, 0x50)));
}

QImage printPreviewBackground() {
  QImage img = canvas(399, 533, kBody);
  QPainter p(&img);
  dialogBody(p, 399, 533);
  outputTitleStrip(p, 399, "Print Preview");
  p.setPen(QPen(kTextDim, 1.4));
  p.drawLine(QPointF(386, 8), QPointF(392, 13));
  p.drawLine(QPointF(392, 8), QPointF(386, 13));
  inset(p, QRectF(7, 28, 385, 458), 3, kEdgeDark);
  p.fillRect(QRectF(9, 30, 381, 454), Qt::white);
  QLinearGradient strip(0, 490, 0, 531);
  strip.setColorAt(0, QColor(0x2c, 0x2c, 0x2c));
  strip.setColorAt(1, QColor(0x24, 0x24, 0x24));
  p.fillRect(QRectF(2, 490, 395, 41), strip);
  inset(p, QRectF(108, 496, 63, 26), 3, kPanelDeep);
  return img;
}

QImage pageArrow(bool next) {
  QImage img = canvas(14, 20, kPanelDeep);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kText);
  QPolygonF tri;
  if (next)
    tri << QPointF(4, 5) << QPointF(11, 10) << QPointF(4, 15);
  else
    tri << QPointF(10, 5) << QPointF(3, 10) << QPointF(10, 15);
  p.drawPolygon(tri);
  return img;
}

void drawPrintPreview(Archive& a) {
  a.add("Form6/Background", printPreviewBackground());
  a.add("Form6/Picture1", closeMark(12, 11, QColor(0x50, 0x50, 0x50)));
  addPair(a, "Form6/Picture2", 80, 21, "Cancel", 11);
  addPair(a, "Form6/Picture3", 80, 21, "Print", 11);
  for (const auto& [name, glyph] :
       {std::pair{"Form6/Picture4", "+"}, std::pair{"Form6/Picture5", "\u2212"}})
    for (int pressed : {0, 1})
      a.add(std::string(name) + "(" + std::to_string(pressed) + ")",
            roundButton([g = QString(glyph)](QPainter& p, QColor c) { glyphText(p, c, g, 15); },
                        pressed == 1));
  a.add("Form6/Picture8(0)", pageArrow(true));
  a.add("Form6/Picture8(1)", pageArrow(false));
}

// The program's icon: the harmony hexagons on a dark round tile, laid out on
// 256 units and drawn at each size asked for, so small icons are not blurred
// copies of the large one.
QImage icon(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 256.0, size / 256.0);
  p.setPen(QPen(kEdgeDark, 6));
  QLinearGradient g(0, 0, 0, 256);
  g.setColorAt(0, QColor(0x52, 0x52, 0x52));
  g.setColorAt(1, QColor(0x33, 0x33, 0x33));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);
  auto hex = [&](double cx, double cy, double r, QColor c) {
    QPolygonF poly;
    for (int k = 0; k < 6; ++k) {
      const double b = (k * 60 + 30) * M_PI / 180;
      poly << QPointF(cx + r * std::cos(b), cy + r * std::sin(b));
    }
    p.setPen(QPen(kEdgeDark, 4));
    p.setBrush(c);
    p.drawPolygon(poly);
  };
  hex(128, 128, 40, hsb(200, 45, 85));
  for (int i = 0; i < 6; ++i) {
    const double a = (i * 60 + 90) * M_PI / 180;
    hex(128 + 70 * std::cos(a), 128 - 70 * std::sin(a), 34, hsb(i * 60, 75, 95));
  }
  return img;
}

// "16,32,48" as sizes; empty on anything else.
std::vector<int> iconSizes(const QString& list) {
  std::vector<int> sizes;
  for (const QString& item : list.split(',')) {
    bool ok = false;
    const int size = item.toInt(&ok);
    if (!ok || size < 1 || size > 1024) return {};
    sizes.push_back(size);
  }
  return sizes;
}

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QStringList folders;
  std::vector<int> sizes;
  bool usable = true;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg.startsWith("--icon-sizes=")) {
      sizes = iconSizes(arg.mid(13));
      usable = usable && !sizes.empty();
    } else {
      folders << arg;
    }
  }
  if (!usable || folders.size() < 1 || folders.size() > 2) {
    std::fprintf(stderr,
                 "usage: skin_generator <out-folder> [<png-folder>] [--icon-sizes=16,32,...]\n");
    return 1;
  }
  const QString out = folders[0];
  QDir().mkpath(out);
  Archive archive;
  if (folders.size() > 1) {
    archive.pngFolder = folders[1];
    QDir().mkpath(archive.pngFolder);
  }
  auto drawAll = [](Archive& a) {
    drawMainWindow(a);
    drawDecorator(a);
    drawOtherWindows(a);
    drawOutputWindows(a);
    drawPrintPreview(a);
  };
  drawAll(archive);
  Archive twice;
  twice.pngFolder = archive.pngFolder;
  gScale = 2;
  drawAll(twice);
  gScale = 1;
  // Twice the size of the same picture, picture for picture: the program
  // shows one in place of the other.
  for (size_t i = 0; i < std::max(archive.entries.size(), twice.entries.size()); ++i) {
    if (i < archive.entries.size() && i < twice.entries.size() &&
        twice.entries[i].first == archive.entries[i].first && twice.sizes[i] == archive.sizes[i])
      continue;
    std::fprintf(stderr, "picture %zu: drawn at twice the size, it is not the same picture\n", i);
    return 1;
  }

  // Each outline as the windows' region, and traced again at twice the size
  // for screens of scale 2 ("name@2x.rgn"), the window's bounds twice as large.
  struct Block {
    const char* name;
    int top, bottom;
    regions::Span (*row)(int, int);
    regions::Rect bound;
  };
  const Block blocks[] = {
      {"hex", 0, 37, hexRow, {0, 0, 42, 37}},
      {"hexboxbk", 3, 452, panelRow, {4, 3, 136, 452}},
      {"hexv", 4, 45, hexvRow, {7, 4, 44, 45}},
      {"interface", 4, 596, windowRow, {4, 4, 696, 596}},
      {"roundbut", 0, 26, roundRow, {2, 0, 28, 26}},
  };
  for (const Block& b : blocks) {
    for (int s : {1, 2}) {
      const std::string file = std::string(b.name) + (s == 1 ? "" : "@2x") + ".rgn";
      const std::vector<regions::Rect> rects =
          regions::bandedRects(b.top * s, b.bottom * s, [&](int y) { return b.row(y, s); });
      const regions::Rect bound = regions::boundOf(rects);
      const regions::Rect want{b.bound.left * s, b.bound.top * s, b.bound.right * s,
                               b.bound.bottom * s};
      if (!(bound == want)) {
        std::fprintf(stderr, "%s: the outline's bounds (%d, %d, %d, %d) are not the window's\n",
                     file.c_str(), bound.left, bound.top, bound.right, bound.bottom);
        return 1;
      }
      if (!skin::writeFile((out + "/" + QString::fromStdString(file)).toStdString(),
                           regions::regionData(rects))) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
      }
    }
  }
  for (int size : sizes) {
    const QString name = QString("huewright-%1.png").arg(size);
    if (!icon(size).save(out + "/" + name, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", name.toLocal8Bit().constData());
      return 1;
    }
  }
  if (!skin::writeFile((out + "/skin.dat").toStdString(), skin::writeArchive(archive.entries)) ||
      !skin::writeFile((out + "/skin@2x.dat").toStdString(), skin::writeArchive(twice.entries))) {
    std::fprintf(stderr, "cannot write skin.dat and skin@2x.dat\n");
    return 1;
  }
  return 0;
}
