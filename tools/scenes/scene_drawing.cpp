// The scenes are built from faces in world space (metres, y up) and drawn in
// three passes at twice the final size: the faces' materials in their own
// planes (a projective map from texture space onto the face), a buffer of
// which face covers each pixel, and a lighting pass that finds each pixel's
// point on its face and lights it by the scene's sun, lamps, contact shadows
// and the darkening of inside corners. The picture is then halved, which
// smooths every edge; the facet map is read from the face buffer.

#include "tools/scenes/scene_drawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace scenes {
namespace {

// Points, directions and plain offsets share this one type. World space has x to the right, y up
// and z ahead of a camera whose yaw and pitch are zero, which is how the interiors look down their
// rooms.
struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
double dot(V3 a, V3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The result stands at right angles to both inputs, and swapping them turns it round. render()
// relies on the direction being perpendicular but not on its sign, since it turns each normal
// towards the camera afterwards.
V3 cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(V3 a) {
  return std::sqrt(dot(a, a));
}
// A zero vector comes back unchanged instead of being divided by its zero length, so a degenerate
// face or direction yields zeros rather than NaN.
V3 unit(V3 a) {
  const double l = length(a);
  return l > 0 ? a * (1 / l) : a;
}

// Each value picks one branch of drawPattern(), so a new pattern needs a branch there too. View
// also has a meaning outside that switch: window() makes a pane with it unlit.
enum class Pattern {
  Plain,
  Stucco,
  Planks,
  Tiles,
  Panels,
  Shingles,
  Siding,
  Bricks,
  Carpet,
  Rug,
  Wicker,
  Cushion,
  Grass,
  Glass,
  View,
  Wood,
  Metal,
  Painting,
  Path,
  Dark
};

// Not every pattern reads all of this. Plain, Stucco, Rug, Cushion and Grass ignore scale, while
// View and Painting cover the base colour completely with colours of their own.
struct Material {
  QColor colour;
  Pattern pattern = Pattern::Plain;
  double scale = 0.2; // metres per unit of the pattern (a plank, a tile, a door ...)
};

// World points go through toView() and project() to reach the picture, and ray() goes the other
// way. A positive yaw turns the view towards +x and a positive pitch raises it. The two directions
// must stay exact inverses, because the lighting pass finds its points with ray() on faces that
// were placed with project().
struct Camera {
  V3 pos;
  double yaw = 0, pitch = 0, focal = 1; // focal in pixels of the drawing
  double cx = 0, cy = 0;

  // Yaw is undone first, about the vertical axis, and then pitch, about the camera's own sideways
  // axis. The z of the result is the depth along the line of sight, not the distance from the
  // camera.
  V3 toView(V3 p) const {
    const V3 d = p - pos;
    const double cyw = std::cos(yaw), syw = std::sin(yaw);
    const double x1 = d.x * cyw - d.z * syw, z1 = d.x * syw + d.z * cyw;
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    return {x1, d.y * cp - z1 * sp, d.y * sp + z1 * cp};
  }
  // Perspective division: with a focal of 500, a point 1 m to the right at a depth of 2 m lands
  // 250 pixels right of cx. The y term is subtracted because picture rows count downwards while y
  // points up.
  QPointF project(V3 p) const {
    const V3 v = toView(p);
    // Room faces begin at z = 0, about where the camera stands, so some corners lie beside or
    // behind it. Holding the depth at 1 cm prevents a division by zero and a change of sign that
    // would mirror such a corner to the opposite side of the picture.
    const double z = std::max(v.z, 0.01);
    return {cx + focal * v.x / z, cy - focal * v.y / z};
  }
  // Builds the direction through a pixel at depth 1, then takes off pitch and yaw in the reverse
  // order of toView(). The pixel must be in the same scale as focal, cx and cy, so render() calls
  // this while its enlarged camera is in place.
  V3 ray(double px, double py) const {
    const V3 v{(px - cx) / focal, -(py - cy) / focal, 1};
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const double y = v.y * cp + v.z * sp, z1 = -v.y * sp + v.z * cp;
    const double cyw = std::cos(yaw), syw = std::sin(yaw);
    return unit({v.x * cyw + z1 * syw, y, -v.x * syw + z1 * cyw});
  }
};

// Unlit faces keep the colours they were painted with: the lighting pass skips them. Sprites and
// the view behind a window are of this kind, as they bring their own shading.
enum class Kind { Lit, Unlit };

// The outline in pts and the texture frame are separate, so an outline may cover just a part of
// its frame, as a strip of wall or a gable triangle does. The frame also supplies the plane and
// the normal used for lighting, so u and v must not be parallel.
struct Face {
  std::vector<V3> pts;
  V3 o, u, v; // the texture frame: the pattern spans o .. o + u + v
  Material m;
  // The number of the region in the facet map, stored there as facet + 1. The value -1 therefore
  // becomes 0, the same as a pixel with no face, for parts that belong to no region.
  int facet = -1;
  Kind kind = Kind::Lit;
  // A sprite draws itself in screen space instead (plants, lamps, trees).
  std::function<void(QPainter&, const Camera&, bool silhouette)> sprite;
};

// The light falls off as 1 / (1 + (d / range)²), so range is the distance at which half the
// strength is left, not a limit where the light ends. Lamps are not drawn and nothing blocks them.
struct Lamp {
  V3 pos;
  QColor colour;
  double strength, range;
};

// The footprint is a rectangle in x and z. Inside it the light is multiplied by 1 - strength, and
// the darkening fades out over softness metres beyond its edge. Softness must not be zero, since
// smoothstep() divides by it.
struct Shadow { // a soft darkening of the floor or ground around a footprint
  double x0, z0, x1, z1, softness, strength;
};

// A scene function sets the camera first, then adds faces from the back to the front, and render()
// paints them in that order. There is no depth test: a face covers whatever was added before it,
// however far away it is. Moving a call in a scene function can thus change what hides what.
class Scene {
public:
  // Focal and centre are in pixels of the final picture until render() enlarges them for its own
  // use. The position must be set before box() is called, because box() drops the sides turned
  // away from it.
  Camera cam;
  std::vector<Face> faces;
  std::vector<Lamp> lamps;
  std::vector<Shadow> shadows;
  // Points from the scene towards the sun, not along its rays. The sun casts no shadows between
  // faces: how bright a face gets depends on its angle to this direction alone.
  V3 sun = unit({-0.4, 0.8, -0.5});
  QColor sunColour{255, 248, 235};
  double sunStrength = 0.35, ambient = 0.55;
  bool interior = true;
  V3 roomMin, roomMax; // inside corners darken (interiors)
  // Painted under all faces, in pixels of the enlarged drawing. Where it is empty, the plain dark
  // fill of the canvas shows wherever no face lies.
  std::function<void(QPainter&, int w, int h)> background;

  // The corners must go round the outline. The pattern's frame starts at a, with its u along a-b
  // and its v along a-d, so boards and courses run parallel to the first edge given. Starting the
  // same rectangle at another corner turns or flips its pattern.
  void quad(V3 a, V3 b, V3 c, V3 d, Material m, int facet, Kind kind = Kind::Lit) {
    faces.push_back(Face{{a, b, c, d}, a, b - a, d - a, m, facet, kind, {}});
  }
  // For outlines that are not rectangles: the caller gives the frame itself, and it should enclose
  // the outline, since the pattern is painted inside the frame and then cut to the outline.
  void poly(std::vector<V3> pts, V3 o, V3 u, V3 v, Material m, int facet) {
    faces.push_back(Face{std::move(pts), o, u, v, m, facet, Kind::Lit, {}});
  }
  // The callback is kept and run later by render(), twice: once for the colours and once as a
  // silhouette for the face buffer. It must therefore capture its values by copy. The face keeps
  // facet -1, so a plant in front of a wall cuts its shape out of the wall's region.
  void sprite(std::function<void(QPainter&, const Camera&, bool)> draw) {
    Face f;
    f.kind = Kind::Unlit;
    f.sprite = std::move(draw);
    faces.push_back(std::move(f));
  }
  // The faces of a box that the camera sees, farthest first.
  void box(V3 lo, V3 hi, Material m, int facet, Material top = {}, int topFacet = -2) {
    struct Side {
      V3 a, b, c, d;
      bool isTop;
    };
    // The four upright sides list their bottom edge first, so a pattern's u runs level and its v
    // runs up. That is what sets cupboard doors side by side and boards level on every one of
    // them.
    const Side sides[6] = {
        {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, false},
        {{hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, false},
        {{lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, false},
        {{hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, false},
        {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, true},
        {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, false},
    };
    std::vector<std::pair<double, const Side*>> seen;
    const V3 centre = (lo + hi) * 0.5;
    for (const Side& s : sides) {
      const V3 mid = (s.a + s.c) * 0.5;
      // The vector from the box's centre to the side's middle serves as the outward normal, so the
      // winding of the corners is of no account. For a box from x = 1.84 to 2.2 seen from x = 0.1,
      // the left side gives -0.18 * -1.74 > 0 and stays, while the right gives 0.18 * -2.1 < 0 and
      // goes.
      if (dot(mid - centre, cam.pos - mid) <= 0) continue; // faces away from the camera
      seen.push_back({length(cam.pos - mid), &s});
    }
    // The sides left do not overlap each other in the picture, as a box is convex, so this order
    // settles at most the pixels along their shared edges.
    std::sort(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (const auto& [distance, s] : seen) {
      // The default of -2 means that no top was given, and the top side then takes the box's own
      // material and number. It cannot be -1, because that is a real choice: a top that belongs to
      // no facet.
      const bool asTop = s->isTop && topFacet != -2;
      quad(s->a, s->b, s->c, s->d, asTop ? top : m, asTop ? topFacet : facet);
    }
  }
  // A wall rectangle o + s u^ + t v^ (0 <= s <= W, 0 <= t <= H) less its
  // openings, cut into strips.
  void wall(V3 o, V3 uDir, V3 vDir, double W, double H, const std::vector<QRectF>& openings,
            Material m, int facet) {
    // The wall is cut into columns at every left and right edge of an opening, so that within one
    // column the openings run the full width. Openings use x along the wall and y upwards, which
    // makes top() the lower edge and bottom() the upper one. They must lie within 0..W, or the
    // columns would reach past the wall.
    std::vector<double> cuts{0, W};
    for (const QRectF& r : openings) {
      cuts.push_back(r.left());
      cuts.push_back(r.right());
    }
    std::sort(cuts.begin(), cuts.end());
    // Windows standing above each other share their edges, and an end at 0 or W repeats a wall
    // end. Dropping equal cuts avoids columns of no width.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    const V3 U = unit(uDir), Vv = unit(vDir);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      // The column's middle decides which openings it crosses: the middle cannot fall on an edge,
      // as the edges are the cuts. In the kitchen's end wall, W = 4.4 with a window from 1.5 to
      // 2.9 gives the cuts 0, 1.5, 2.9, 4.4, and just the column with its middle at 2.2 has a
      // hole.
      const double s0 = cuts[i], s1 = cuts[i + 1], mid = (s0 + s1) / 2;
      std::vector<std::pair<double, double>> holes;
      for (const QRectF& r : openings)
        if (mid > r.left() && mid < r.right()) holes.push_back({r.top(), r.bottom()});
      // Sorted from the bottom up, so that the loop below can climb the column and fill the gaps
      // between holes.
      std::sort(holes.begin(), holes.end());
      double t = 0;
      auto strip = [&](double t0, double t1) {
        // Drops empty pieces: the one under a door that starts at the floor, and the negative
        // height that arises between overlapping holes.
        if (t1 - t0 < 1e-6) return;
        // Every strip carries the frame of the whole wall, not one of its own. The seed and the
        // pattern follow from the frame, so all strips draw the same boards or bricks and meet
        // without a visible seam. A frame per strip would restart the pattern at each window.
        Face f{{o + U * s0 + Vv * t0, o + U * s1 + Vv * t0, o + U * s1 + Vv * t1,
                o + U * s0 + Vv * t1},
               o,
               U * W,
               Vv * H,
               m,
               facet,
               Kind::Lit,
               {}};
        faces.push_back(std::move(f));
      };
      for (const auto& [h0, h1] : holes) {
        strip(t, h0);
        // Takes the higher of the two ends, so a low hole inside or overlapping a taller one does
        // not bring the wall back in front of it. With a hole from 1.1 to 2.2 in a wall 2.6 high,
        // the strips are 0 to 1.1 and 2.2 to 2.6.
        t = std::max(t, h1);
      }
      strip(t, H);
    }
  }
  // A window in a wall plane: the view behind it, a sash frame with a cross
  // of bars, and a casing around it standing out of the wall.
  void window(V3 o, V3 uDir, V3 vDir, V3 out, QRectF r, Material sash, int sashFacet,
              Material casing, int casingFacet, Material glass, int panesAcross = 2) {
    const V3 U = unit(uDir), Vv = unit(vDir), N = unit(out);
    // Wall coordinates: s along the wall, t up it, d out of it towards the viewer's side. Glass at
    // -0.05, sash at -0.03 and casing at 0.015 are added in that order, back to front, and the
    // whole window belongs after its wall.
    auto at = [&](double s, double t, double d) { return o + U * s + Vv * t + N * d; };
    const double l = r.left(), rt = r.right(), b = r.top(), tp = r.bottom();
    // A View pane is made unlit because it shows the outdoors, which the room's lamps and dark
    // corners must not touch. Other glass is lit like the wall around it. The pane belongs to no
    // facet.
    quad(at(l, b, -0.05), at(rt, b, -0.05), at(rt, tp, -0.05), at(l, tp, -0.05), glass, -1,
         glass.pattern == Pattern::View ? Kind::Unlit : Kind::Lit);
    const double f = 0.05, d = -0.03;
    auto bar = [&](double s0, double t0, double s1, double t1, double depth, Material m, int fc) {
      quad(at(s0, t0, depth), at(s1, t0, depth), at(s1, t1, depth), at(s0, t1, depth), m, fc);
    };
    bar(l, b, rt, b + f, d, sash, sashFacet);
    bar(l, tp - f, rt, tp, d, sash, sashFacet);
    bar(l, b, l + f, tp, d, sash, sashFacet);
    bar(rt - f, b, rt, tp, d, sash, sashFacet);
    bar(l, (b + tp) / 2 - 0.02, rt, (b + tp) / 2 + 0.02, d, sash, sashFacet);
    // Upright bars split the width evenly: 2 panes give one bar in the middle, 3 give bars at one
    // and two thirds, and 1 gives none.
    for (int k = 1; k < panesAcross; ++k) {
      const double s = l + (rt - l) * k / panesAcross;
      bar(s - 0.015, b, s + 0.015, tp, d, sash, sashFacet);
    }
    // The casing lies outside the opening and covers the edge of the wall. The head and the sill
    // run 9 cm past each side and so fill the corners; the side pieces stop at the opening's
    // height. The sill stands 1 cm further out than the rest.
    const double c = 0.09, e = 0.015;
    bar(l - c, tp, rt + c, tp + c, e, casing, casingFacet);
    bar(l - c, b - c * 0.8, rt + c, b, e + 0.01, casing, casingFacet);
    bar(l - c, b, l, tp, e, casing, casingFacet);
    bar(rt, b, rt + c, tp, e, casing, casingFacet);
  }
  // A gable roof whose ridge runs along x: slopes towards -z and +z, the
  // gable end at x0 (seen from the front left), fascia along the eaves and
  // the rake, soffit under the front eave.
  void gableRoof(double x0, double x1, double z0, double z1, double eave, double ridge, double over,
                 Material roof, int roofFacet, Material fascia, int fasciaFacet, Material soffit,
                 int soffitFacet, Material gable, int gableFacet, bool gableAtRight = false) {
    const double zm = (z0 + z1) / 2;
    // The overhang continues the slope downwards past the wall, so its edge lies lower than the
    // eave. For the cottage, (5.0 - 2.8) / 2.5 = 0.88, and an overhang of 0.35 puts that edge at
    // 2.8 - 0.308 = 2.492. z1 must be greater than z0, or the slope divides by zero.
    const double slope = (ridge - eave) / (zm - z0);
    const double ze0 = z0 - over, ye = eave - over * slope;
    const double ze1 = z1 + over;
    const double xa = x0 - over, xb = x1 + over;
    // Faces are painted in order, without depth. The camera, below the eaves
    // on the gable's side, sees of the back slope only the underside of its
    // overhang past the gable: that strip first, then the gable and the front
    // slope. The whole back slope would be painted over the walls below it.
    const double xg = gableAtRight ? x1 : x0, xr = gableAtRight ? xb : xa;
    quad({xr, ye, ze1}, {xg, ye, ze1}, {xg, ridge, zm}, {xr, ridge, zm}, soffit, soffitFacet);
    // The triangle's frame is the rectangle around it, from eave to ridge over the full depth, so
    // its boards or tiles lie level and are cut off by the slopes.
    poly({{xg, eave, z0}, {xg, eave, z1}, {xg, ridge, zm}}, {xg, eave, z1}, {0, 0, z0 - z1},
         {0, ridge - eave, 0}, gable, gableFacet);
    // The frame starts at the low edge and climbs to the ridge, so shingle courses run level and
    // are counted from the eave. The slope covers the overhang at both ends, whichever end has the
    // gable.
    quad({xa, ye, ze0}, {xb, ye, ze0}, {xb, ridge, zm}, {xa, ridge, zm}, roof, roofFacet);
    quad({xa, ye, ze0}, {xb, ye, ze0}, {xb, eave, z0}, {xa, eave, z0}, soffit, soffitFacet);
    const double fh = 0.16;
    quad({xa, ye - fh, ze0}, {xb, ye - fh, ze0}, {xb, ye, ze0}, {xa, ye, ze0}, fascia, fasciaFacet);
    // The rake boards along the gable's two edges.
    quad({xr, ye - fh, ze0}, {xr, ye, ze0}, {xr, ridge, zm}, {xr, ridge - fh, zm}, fascia,
         fasciaFacet);
    quad({xr, ridge - fh, zm}, {xr, ridge, zm}, {xr, ye, ze1}, {xr, ye - fh, ze1}, fascia,
         fasciaFacet);
  }

  Drawing render(int w, int h, int scale);
};

// ------------------------------------------------------------------ patterns

uint32_t seedOf(const Face& f) {
  // Built from the texture frame alone, so the same face gets the same speckles and boards on
  // every run, and the strips of one wall agree. Moving or resizing a face changes its random
  // pattern.
  const V3 s = f.o + f.u * 0.37 + f.v * 0.61;
  // The sum is made positive before the conversion, because turning a negative double into an
  // unsigned integer is undefined.
  return static_cast<uint32_t>(std::fabs(s.x * 7919 + s.y * 104729 + s.z * 1299709)) + 17;
}

// A factor below 1 darkens and one above 1 lightens, with each channel held within its range. The
// result is opaque whatever the alpha of c was, so callers that want transparency must set it
// afterwards.
QColor shade(QColor c, double factor) {
  return QColor::fromRgbF(std::clamp(c.redF() * factor, 0.0, 1.0),
                          std::clamp(c.greenF() * factor, 0.0, 1.0),
                          std::clamp(c.blueF() * factor, 0.0, 1.0));
}

// Speckles that make a flat colour read as a surface.
void noise(QPainter& p, std::mt19937& rnd, double W, double H, QColor base, int count, double size,
           double spread) {
  // Speckle tones lie evenly on both sides of the base, from 1 - spread to 1 + spread, so the
  // surface keeps its average colour. Callers derive count from the area, which keeps the density
  // equal on small and large faces.
  std::uniform_real_distribution<double> ux(0, W), uy(0, H), tone(1 - spread, 1 + spread);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < count; ++i) {
    QColor c = shade(base, tone(rnd));
    c.setAlphaF(0.5);
    p.setBrush(c);
    p.drawEllipse(QPointF(ux(rnd), uy(rnd)), size, size);
  }
}

// Ties pattern sizes to the world rather than to the picture: a plank of 0.16 m is 25.6 texture
// pixels wide at any distance or output scale, and the projective map does the rest.
constexpr double kTex = 160; // texture pixels per metre

// Paints a W by H rectangle in flat texture pixels. The caller has already set the map onto the
// face and the clip to its outline, so drawing past the edges is harmless, and several patterns
// count on that for their last row or column.
void drawPattern(QPainter& p, const Face& f, double W, double H) {
  std::mt19937 rnd(seedOf(f));
  std::uniform_real_distribution<double> u01(0, 1);
  const QColor base = f.m.colour;
  const double unitPx = f.m.scale * kTex;
  p.fillRect(QRectF(0, 0, W, H), base);
  switch (f.m.pattern) {
  case Pattern::Plain:
    noise(p, rnd, W, H, base, static_cast<int>(W * H / 60), 1.2, 0.04);
    break;
  case Pattern::Stucco:
    noise(p, rnd, W, H, base, static_cast<int>(W * H / 25), 1.4, 0.08);
    break;
  // Each row starts up to eight units left of the face and lays boards of 6 to 12 units, so the
  // joints of neighbouring rows do not line up. At a scale of 0.16 the boards are 0.96 to 1.92 m
  // long. The extra row covers a remainder at the far edge.
  case Pattern::Planks: { // boards along u, seams across v
    const int rows = static_cast<int>(H / unitPx) + 1;
    for (int r = 0; r < rows; ++r) {
      const double y = r * unitPx;
      double x = -u01(rnd) * unitPx * 8;
      while (x < W) {
        const double len = unitPx * (6 + 6 * u01(rnd));
        const QColor board = shade(base, 0.9 + 0.18 * u01(rnd));
        p.fillRect(QRectF(x, y, len, unitPx), board);
        p.setPen(QPen(shade(board, 0.88), 1.2));
        for (int g = 0; g < 3; ++g) {
          const double gy = y + unitPx * (0.2 + 0.6 * u01(rnd));
          QPainterPath grain(QPointF(x, gy));
          grain.cubicTo(x + len * 0.3, gy + unitPx * 0.12, x + len * 0.6, gy - unitPx * 0.12,
                        x + len, gy);
          p.drawPath(grain);
        }
        p.setPen(QPen(shade(base, 0.55), 1.5));
        p.drawLine(QPointF(x, y), QPointF(x, y + unitPx));
        x += len;
      }
      p.setPen(QPen(shade(base, 0.5), 1.6));
      p.drawLine(QPointF(0, y), QPointF(W, y));
    }
    break;
  }
  // All tiles are filled before any joint is drawn; in a single pass, the next tile would cover
  // half of the joint beside it. The joints are 6% of a tile wide, but at least 1.5 pixels so that
  // small tiles keep theirs.
  case Pattern::Tiles: {
    for (double y = 0; y < H; y += unitPx)
      for (double x = 0; x < W; x += unitPx) {
        const QColor tile = shade(base, 0.93 + 0.1 * u01(rnd));
        QLinearGradient g(x, y, x + unitPx, y + unitPx);
        g.setColorAt(0, shade(tile, 1.06));
        g.setColorAt(1, shade(tile, 0.95));
        p.fillRect(QRectF(x, y, unitPx, unitPx), g);
      }
    p.setPen(QPen(shade(base, 0.72), std::max(1.5, unitPx * 0.06)));
    for (double y = 0; y <= H; y += unitPx)
      p.drawLine(QPointF(0, y), QPointF(W, y));
    for (double x = 0; x <= W; x += unitPx)
      p.drawLine(QPointF(x, 0), QPointF(x, H));
    break;
  }
  case Pattern::Panels: { // cupboard doors side by side along u
    // The scale is a wished-for door width, rounded so that whole doors fill the face. A cupboard
    // front 3.98 m long at 0.55 gives 7.24, so 7 doors of about 0.57 m. A narrow end of 0.36 m
    // still gets one door.
    const int doors = std::max(1, static_cast<int>(std::lround(W / unitPx)));
    // The margin follows the smaller side of a door, so that the inset panel keeps a positive size
    // on both wide and tall doors.
    const double dw = W / doors, m = std::min(dw, H) * 0.14;
    noise(p, rnd, W, H, base, static_cast<int>(W * H / 80), 1.0, 0.03);
    for (int d = 0; d < doors; ++d) {
      const QRectF door(d * dw, 0, dw, H);
      p.setPen(QPen(shade(base, 0.45), 2.2));
      p.setBrush(Qt::NoBrush);
      p.drawRect(door.adjusted(1, 1, -1, -1));
      const QRectF panel = door.adjusted(m, m, -m, -m);
      QLinearGradient g(panel.topLeft(), panel.bottomRight());
      g.setColorAt(0, shade(base, 1.07));
      g.setColorAt(1, shade(base, 0.94));
      p.fillRect(panel, g);
      p.setPen(QPen(shade(base, 1.18), 1.6));
      p.drawLine(panel.topLeft(), panel.topRight());
      p.drawLine(panel.topLeft(), panel.bottomLeft());
      p.setPen(QPen(shade(base, 0.7), 1.6));
      p.drawLine(panel.bottomLeft(), panel.bottomRight());
      p.drawLine(panel.topRight(), panel.bottomRight());
      // A knob near the door's meeting edge.
      const double kx = d % 2 == 0 ? door.right() - m * 0.55 : door.left() + m * 0.55;
      p.setPen(Qt::NoPen);
      p.setBrush(shade(base, 0.5));
      p.drawEllipse(QPointF(kx, H * 0.5), std::max(2.0, m * 0.22), std::max(2.0, m * 0.22));
    }
    break;
  }
  case Pattern::Shingles: { // courses down v, tabs along u
    const double course = unitPx, tab = unitPx * 1.6;
    int r = 0;
    for (double y = 0; y < H; y += course, ++r) {
      // Every second course starts half a tab to the left, outside the face, which staggers the
      // gaps like laid shingles.
      for (double x = -(r % 2) * tab / 2; x < W; x += tab) {
        const QColor c = shade(base, 0.82 + 0.3 * u01(rnd));
        p.fillRect(QRectF(x, y, tab, course), c);
        p.setPen(QPen(shade(base, 0.55), 1.4));
        p.drawLine(QPointF(x, y), QPointF(x, y + course));
      }
      // A shadow over the first 35% of the course, drawn after its tabs so that it darkens them
      // all alike and sets each course off from the one before.
      QLinearGradient g(0, y, 0, y + course * 0.35);
      g.setColorAt(0, QColor(0, 0, 0, 90));
      g.setColorAt(1, QColor(0, 0, 0, 0));
      p.fillRect(QRectF(0, y, W, course * 0.35), g);
    }
    break;
  }
  case Pattern::Siding: { // lap boards along u, a shadow under each
    for (double y = 0; y < H; y += unitPx) {
      QLinearGradient g(0, y, 0, y + unitPx);
      // The dark stop is at the start of each board. On walls whose v points up, as those built by
      // wall() do here, that is the board's lower edge.
      g.setColorAt(0, shade(base, 0.78));
      g.setColorAt(0.18, shade(base, 1.04));
      g.setColorAt(1, shade(base, 0.96));
      p.fillRect(QRectF(0, y, W, unitPx), g);
    }
    noise(p, rnd, W, H, base, static_cast<int>(W * H / 90), 1.0, 0.04);
    break;
  }
  case Pattern::Bricks: {
    // A brick is 0.32 times as high as it is long, both including the joint: at 0.22 m that is
    // about 7 cm. The mortar is painted first as one sheet, and each brick is drawn smaller by
    // half a joint on every side, so the joints are simply what stays uncovered.
    const double bw = unitPx, bh = unitPx * 0.32, mortar = std::max(1.2, bh * 0.16);
    p.fillRect(QRectF(0, 0, W, H), shade(QColor(0xc8, 0xc0, 0xb4), 1.0));
    int r = 0;
    for (double y = 0; y < H; y += bh, ++r)
      for (double x = -(r % 2) * bw / 2; x < W; x += bw)
        p.fillRect(QRectF(x + mortar / 2, y + mortar / 2, bw - mortar, bh - mortar),
                   shade(base, 0.8 + 0.35 * u01(rnd)));
    break;
  }
  case Pattern::Carpet:
    noise(p, rnd, W, H, base, static_cast<int>(W * H / 6), 0.9, 0.12);
    break;
  case Pattern::Rug: {
    noise(p, rnd, W, H, base, static_cast<int>(W * H / 8), 0.9, 0.1);
    // The border width comes from the shorter side, and both rings are inset by multiples of it: b
    // on each side for the broad one, 1.9 b for the thin light one, hence 3.8 b off the width and
    // height.
    const double b = std::min(W, H) * 0.08;
    p.setPen(QPen(shade(base, 0.72), b * 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(b, b, W - 2 * b, H - 2 * b));
    p.setPen(QPen(shade(base, 1.15), b * 0.18));
    p.drawRect(QRectF(b * 1.9, b * 1.9, W - 3.8 * b, H - 3.8 * b));
    break;
  }
  case Pattern::Wicker: {
    const double s = unitPx;
    for (double y = 0; y < H; y += s)
      for (double x = 0; x < W; x += s) {
        // Squares alternate like a chessboard between a gradient running across and one running
        // down. Light middles with dark edges in turning directions read as strands passing over
        // and under.
        const bool across = (static_cast<int>(x / s) + static_cast<int>(y / s)) % 2 == 0;
        QLinearGradient g(x, y, across ? x : x + s, across ? y + s : y);
        g.setColorAt(0, shade(base, 0.75));
        g.setColorAt(0.5, shade(base, 1.12));
        g.setColorAt(1, shade(base, 0.75));
        p.fillRect(QRectF(x, y, s, s), g);
      }
    break;
  }
  case Pattern::Cushion: {
    noise(p, rnd, W, H, base, static_cast<int>(W * H / 20), 1.0, 0.06);
    // A translucent layer from white in the middle to black at the rim, laid over the speckles so
    // that they stay visible while the flat face seems to bulge.
    QRadialGradient g(W / 2, H / 2, std::max(W, H) * 0.7);
    g.setColorAt(0, QColor(255, 255, 255, 40));
    g.setColorAt(1, QColor(0, 0, 0, 70));
    p.fillRect(QRectF(0, 0, W, H), g);
    p.setPen(QPen(shade(base, 0.7), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 2, W - 4, H - 4), 6, 6);
    break;
  }
  case Pattern::Grass: {
    std::uniform_real_distribution<double> ux(0, W), uy(0, H);
    // The number of blades follows the area in texture space, not the size in the picture. The
    // lawn of 80 by 54 m is 12800 by 8640 texture pixels and so gets about 9.2 million blades,
    // which makes its size matter for the running time.
    for (int i = 0; i < W * H / 12; ++i) {
      const QPointF a(ux(rnd), uy(rnd));
      p.setPen(QPen(shade(base, 0.75 + 0.45 * u01(rnd)), 1.4));
      p.drawLine(a, a + QPointF(u01(rnd) * 3 - 1.5, -4));
    }
    break;
  }
  case Pattern::Path:
    noise(p, rnd, W, H, base, static_cast<int>(W * H / 10), 1.6, 0.14);
    break;
  case Pattern::Glass: {
    QLinearGradient g(0, 0, W, H);
    g.setColorAt(0, shade(base, 1.25));
    g.setColorAt(0.45, base);
    g.setColorAt(1, shade(base, 0.8));
    p.fillRect(QRectF(0, 0, W, H), g);
    p.setPen(QPen(QColor(255, 255, 255, 110), std::max(2.0, W * 0.06)));
    p.drawLine(QPointF(W * 0.15, H), QPointF(W * 0.75, 0));
    p.setPen(QPen(QColor(255, 255, 255, 60), std::max(1.0, W * 0.03)));
    p.drawLine(QPointF(W * 0.45, H), QPointF(W * 1.0, H * 0.15));
    break;
  }
  case Pattern::View: { // sky, distant hills and trees, seen through glass
    QLinearGradient sky(0, 0, 0, H);
    sky.setColorAt(0, QColor(0x8e, 0xc1, 0xe8));
    sky.setColorAt(0.65, QColor(0xd9, 0xec, 0xf6));
    p.fillRect(QRectF(0, 0, W, H), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9c, 0xb8, 0x8c));
    QPainterPath hills(QPointF(0, H));
    hills.lineTo(0, H * 0.7);
    hills.cubicTo(W * 0.3, H * 0.55, W * 0.6, H * 0.8, W, H * 0.62);
    hills.lineTo(W, H);
    p.drawPath(hills);
    for (int t = 0; t < 5; ++t) {
      const double x = W * (0.1 + 0.2 * t + 0.05 * u01(rnd)), r = W * (0.05 + 0.04 * u01(rnd));
      // The product is taken before the remainder, so 20 * t % 40 alternates between 0 and 20, and
      // the trees alternate between two greens with red parts of 0x5b and 0x6f.
      p.setBrush(QColor(0x5b + 20 * t % 40, 0x86, 0x4e));
      p.drawEllipse(QPointF(x, H * 0.78 - r), r, r * 1.3);
    }
    // A thin white veil over the finished view makes it paler than the room, as if seen through
    // glass.
    p.setBrush(QColor(255, 255, 255, 50));
    p.drawRect(QRectF(0, 0, W, H));
    break;
  }
  case Pattern::Wood: {
    for (double x = 0; x < W; x += 3) {
      p.setPen(QPen(shade(base, 0.9 + 0.2 * u01(rnd)), 2));
      p.drawLine(QPointF(x, 0), QPointF(x + 2 * u01(rnd), H));
    }
    break;
  }
  case Pattern::Metal: {
    QLinearGradient g(0, 0, W, 0);
    g.setColorAt(0, shade(base, 0.8));
    g.setColorAt(0.5, shade(base, 1.2));
    g.setColorAt(1, shade(base, 0.85));
    p.fillRect(QRectF(0, 0, W, H), g);
    break;
  }
  // The base colour is covered entirely: a brown frame of 8% on each side, then an invented
  // landscape within it. Scenes can therefore pass any colour for it.
  case Pattern::Painting: {
    p.fillRect(QRectF(0, 0, W, H), QColor(0x4a, 0x3a, 0x2a));
    const QRectF c(W * 0.08, H * 0.08, W * 0.84, H * 0.84);
    QLinearGradient g(c.topLeft(), c.bottomLeft());
    g.setColorAt(0, QColor(0xf2, 0xc9, 0x8a));
    g.setColorAt(1, QColor(0x7a, 0x9e, 0xb8));
    p.fillRect(c, g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3f, 0x6e, 0x5a));
    QPainterPath hill(c.bottomLeft());
    hill.cubicTo(c.left() + c.width() * 0.3, c.top() + c.height() * 0.4, c.left() + c.width() * 0.6,
                 c.bottom(), c.right(), c.top() + c.height() * 0.6);
    hill.lineTo(c.bottomRight());
    p.drawPath(hill);
    p.setBrush(QColor(0xfa, 0xee, 0xc8));
    p.drawEllipse(QPointF(c.left() + c.width() * 0.7, c.top() + c.height() * 0.3), c.width() * 0.08,
                  c.width() * 0.08);
    break;
  }
  // Nothing is added to the flat fill from above, not even speckles, which suits the narrow gaps
  // under the cupboards.
  case Pattern::Dark:
    break;
  }
}

// ------------------------------------------------------------------ render

double smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Paints every face into two canvases of the same size, one with colours and one with face
// numbers, then lights the colours with the help of the numbers. The facet map comes out at w by h
// whatever the scale, while the colour picture grows with it.
Drawing Scene::render(int w, int h, int scale) {
  const int S = 2 * scale; // drawn at twice the size, halved at the end
  const int W = w * S, H = h * S;
  // The camera was set up for a picture of w by h, so focal and centre grow by S to suit the
  // larger canvas; position and angles do not depend on pixels. The original is put back at the
  // end, so a second render() of the same scene does not enlarge it twice.
  Camera c = cam;
  c.focal *= S;
  c.cx *= S;
  c.cy *= S;
  const Camera saved = cam;
  cam = c;

  QImage albedo(W, H, QImage::Format_ARGB32);
  albedo.fill(QColor(0x30, 0x30, 0x30));
  // Holds the number of the topmost face at each pixel, counted from 1 so that 0 can mean none.
  // The numbers are stored as plain 24-bit colours, which is what lets a QPainter write them.
  QImage ids(W, H, QImage::Format_RGB32);
  ids.fill(0);
  {
    QPainter pa(&albedo), pi(&ids);
    pa.setRenderHint(QPainter::Antialiasing);
    // Must stay off: a smoothed edge would mix two numbers into a third one, and that pixel would
    // then be lit and labelled as some unrelated face.
    pi.setRenderHint(QPainter::Antialiasing, false);
    if (background) background(pa, W, H);
    for (size_t k = 0; k < faces.size(); ++k) {
      const Face& f = faces[k];
      const QColor id = QColor::fromRgb(static_cast<QRgb>(k + 1));
      // Pen and brush for the silhouette are set here, outside the callback. A sprite must draw
      // its silhouette with them as they are, since setting a colour of its own would write a
      // false face number.
      if (f.sprite) {
        f.sprite(pa, cam, false);
        pi.setPen(Qt::NoPen);
        pi.setBrush(id);
        f.sprite(pi, cam, true);
        continue;
      }
      QPolygonF shape;
      for (const V3& p : f.pts)
        shape << cam.project(p);
      QPainterPath clip;
      clip.addPolygon(shape);
      clip.closeSubpath();
      // Texture size in pixels, at least 2 each way, so that thin trims do not shrink to a frame
      // without area.
      const double tw = std::max(2.0, length(f.u) * kTex), th = std::max(2.0, length(f.v) * kTex);
      QTransform t;
      const QPolygonF frame{cam.project(f.o), cam.project(f.o + f.u), cam.project(f.o + f.u + f.v),
                            cam.project(f.o + f.v)};
      const QPolygonF square{QPointF(0, 0), QPointF(tw, 0), QPointF(tw, th), QPointF(0, th)};
      // Finds the perspective map from the texture rectangle to the projected frame. If the four
      // points allow none, the pattern is left out, but the face still enters the number buffer
      // below.
      if (QTransform::quadToQuad(square, frame, t)) {
        pa.save();
        // The clip is given in canvas pixels, so it has to be set before the transform; afterwards
        // the same path would be read as texture coordinates. The save and restore around it keep
        // both from affecting the next face.
        pa.setClipPath(clip);
        pa.setTransform(t);
        drawPattern(pa, f, tw, th);
        pa.restore();
      }
      pi.setPen(Qt::NoPen);
      // The number is drawn from the same projected outline that clips the colours, so the two
      // canvases agree on which face is on top, apart from the softened edge pixels.
      pi.setBrush(id);
      pi.drawPolygon(shape);
    }
  }

  // Lighting, pixel by pixel.
  const V3 sunDir = unit(sun);
  // A pixel's number names its face, and the ray through the pixel meets that face's plane at the
  // world point being lit. No search through the faces is needed, as painting has already settled
  // which one is visible.
  for (int y = 0; y < H; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(albedo.scanLine(y));
    const QRgb* idLine = reinterpret_cast<const QRgb*>(ids.constScanLine(y));
    for (int x = 0; x < W; ++x) {
      // The mask removes the alpha byte that this format keeps filled; what is left is the face's
      // index plus one.
      const int k = static_cast<int>(idLine[x] & 0xFFFFFF) - 1;
      if (k < 0 || faces[static_cast<size_t>(k)].kind == Kind::Unlit) continue;
      const Face& f = faces[static_cast<size_t>(k)];
      V3 n = unit(cross(f.u, f.v));
      // Turns the normal to the viewer's side, so callers may list corners in either direction and
      // a surface seen from either side is still lit.
      if (dot(n, cam.pos - f.o) < 0) n = n * -1;
      const V3 dir = cam.ray(x + 0.5, y + 0.5);
      const double denom = dot(n, dir);
      // The ray runs along the plane and meets it nowhere; such a pixel keeps its unlit colour
      // instead of dividing by nearly zero.
      if (std::fabs(denom) < 1e-9) continue;
      // Distance along the ray to the plane: the height of the plane over the camera, measured
      // along n, divided by how fast the ray closes on it.
      const V3 P = cam.pos + dir * (dot(n, f.o - cam.pos) / denom);
      double r = ambient, g = ambient, b = ambient;
      // Surfaces turned away from the sun get none of it instead of a negative amount that would
      // eat into the ambient light.
      const double sd = std::max(0.0, dot(n, sunDir)) * sunStrength;
      r += sd * sunColour.redF(), g += sd * sunColour.greenF(), b += sd * sunColour.blueF();
      for (const Lamp& l : lamps) {
        const V3 toL = l.pos - P;
        const double d = length(toL);
        // Dividing by d turns the dot product into the cosine of the angle. Straight below the
        // kitchen's first lamp, with strength 0.9 and range 2.4, a surface 2.4 m away gets 0.9 /
        // (1 + 1) = 0.45.
        const double e =
            std::max(0.0, dot(n, toL) / d) * l.strength / (1 + (d / l.range) * (d / l.range));
        r += e * l.colour.redF(), g += e * l.colour.greenF(), b += e * l.colour.blueF();
      }
      double occlusion = 1;
      for (const Shadow& s : shadows) {
        // Contact shadows belong to the ground. The 3 cm allowance takes in rugs and paths laid a
        // few millimetres above it, while table tops and the upper parts of walls stay clear.
        if (P.y > 0.03) continue;
        // How far the point lies outside the footprint in x, zero within it; dz does the same in
        // z, and together they give the distance to the nearest edge or corner.
        const double dx = std::max({s.x0 - P.x, 0.0, P.x - s.x1});
        const double dz = std::max({s.z0 - P.z, 0.0, P.z - s.z1});
        // With strength 0.45 and softness 0.35, a point in the footprint keeps 0.55 of its light,
        // one 0.175 m outside keeps 1 - 0.45 * 0.5 = 0.775, and one beyond 0.35 m keeps all.
        // Overlapping shadows multiply, so their order is of no account.
        occlusion *= 1 - s.strength * (1 - smoothstep(0, s.softness, std::sqrt(dx * dx + dz * dz)));
      }
      if (interior) {
        // Distances to both side walls, the floor, the ceiling and the end wall. The wall at the
        // camera's back is not among them; the last entry is so large that its term vanishes.
        const double planes[6] = {P.x - roomMin.x, roomMax.x - P.x, P.y - roomMin.y,
                                  roomMax.y - P.y, roomMax.z - P.z, 1e9};
        // A point lies at distance 0 from its own wall, and the 1 cm limit leaves that wall out,
        // or every surface would darken itself all over. Near a corner the neighbouring wall takes
        // away up to 22%, at 0.3 m still about 8%.
        for (double d : planes)
          if (d > 0.01) occlusion *= 1 - 0.22 * std::exp(-d / 0.3);
      }
      const QRgb a = line[x];
      // Sun, ambient and lamps can add up to more than 1, so bright channels are cut off at 255
      // rather than wrapping round.
      line[x] = qRgb(std::clamp(static_cast<int>(qRed(a) * r * occlusion), 0, 255),
                     std::clamp(static_cast<int>(qGreen(a) * g * occlusion), 0, 255),
                     std::clamp(static_cast<int>(qBlue(a) * b * occlusion), 0, 255));
    }
  }

  Drawing out;
  // Averages blocks of 2 by 2 pixels. This happens after lighting, so that edges blend finished
  // colours and not raw paint with lit paint.
  out.colour = albedo.scaled(w * scale, h * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32);
  out.facets = QImage(w, h, QImage::Format_Grayscale8);
  for (int y = 0; y < h; ++y) {
    uchar* row = out.facets.scanLine(y);
    // Takes the single pixel at the middle of each S by S block. Face numbers name things, so they
    // are sampled and not averaged like the colours.
    const QRgb* idLine = reinterpret_cast<const QRgb*>(ids.constScanLine(y * S + S / 2));
    for (int x = 0; x < w; ++x) {
      const int k = static_cast<int>(idLine[x * S + S / 2] & 0xFFFFFF) - 1;
      // Facet numbers shift up by one so that 0 can stand for both background and parts without a
      // facet. Numbers up to 254 fit into the byte.
      row[x] = static_cast<uchar>(k < 0 ? 0 : faces[static_cast<size_t>(k)].facet + 1);
    }
  }
  cam = saved;
  return out;
}

// ------------------------------------------------------------------ sprites

// A leafy plant in a pot standing at p, h metres high.
void plant(Scene& s, V3 p, double h, QColor pot) {
  s.sprite([p, h, pot](QPainter& g, const Camera& c, bool silhouette) {
    const QPointF base = c.project(p), top = c.project(p + V3{0, h, 0});
    const double px = (base.y() - top.y()) / h; // pixels per metre here
    const QRectF potRect(base.x() - 0.12 * px, base.y() - 0.25 * px, 0.24 * px, 0.25 * px);
    QPainterPath leaves;
    // The leaves overlap. With the default rule, areas covered twice would become holes; the
    // winding rule fills their whole union.
    leaves.setFillRule(Qt::WindingFill);
    std::mt19937 rnd(static_cast<uint32_t>(p.x * 100 + p.z * 1000 + 7));
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < 14; ++i) {
      // Leaf centres spread up to 0.22 m to each side and from 2.5 cm above the projected top to
      // 27.5 cm below it. These are fixed sizes, so a taller plant gets a longer gap to its pot
      // and not a larger head.
      const QPointF centre(base.x() + u(rnd) * 0.22 * px,
                           top.y() + (0.25 + 0.3 * u(rnd)) * 0.5 * px);
      leaves.addEllipse(centre, 0.1 * px * (1.2 + 0.3 * u(rnd)), 0.06 * px * (1.2 + 0.3 * u(rnd)));
    }
    // Draws the same outline as below but leaves pen and brush alone, because they carry the face
    // number.
    if (silhouette) {
      g.drawPath(leaves);
      g.drawRect(potRect);
      return;
    }
    g.setPen(Qt::NoPen);
    QLinearGradient pg(potRect.topLeft(), potRect.topRight());
    pg.setColorAt(0, shade(pot, 1.15));
    pg.setColorAt(1, shade(pot, 0.7));
    g.setBrush(pg);
    g.drawRect(potRect);
    g.setBrush(QColor(0x2f, 0x5e, 0x2c));
    g.drawPath(leaves);
    // A lighter, partly transparent copy moved up and to the left leaves the dark leaves showing
    // at the lower right, which gives the plant some depth.
    g.setBrush(QColor(0x5c, 0x93, 0x45, 170));
    g.drawPath(leaves.translated(-0.02 * px, -0.03 * px));
  });
}

// A broad tree: trunk at p, crown of radius r at height h.
void tree(Scene& s, V3 p, double h, double r, QColor leaf) {
  s.sprite([p, h, r, leaf](QPainter& g, const Camera& c, bool silhouette) {
    const QPointF base = c.project(p), top = c.project(p + V3{0, h, 0});
    const double px = (base.y() - top.y()) / h;
    QPainterPath crown;
    crown.setFillRule(Qt::WindingFill);
    // Seeded from the position inside the callback, so the colour pass and the silhouette pass get
    // the same crown. A generator shared between calls would move on, and the two shapes would
    // differ.
    std::mt19937 rnd(static_cast<uint32_t>(std::fabs(p.x * 31 + p.z * 17)) + 3);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < 9; ++i)
      crown.addEllipse(QPointF(top.x() + u(rnd) * r * 0.6 * px, top.y() + u(rnd) * r * 0.4 * px),
                       r * 0.55 * px, r * 0.5 * px);
    const QRectF trunk(base.x() - 0.12 * px, top.y(), 0.24 * px, base.y() - top.y());
    if (silhouette) {
      g.drawRect(trunk);
      g.drawPath(crown);
      return;
    }
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0x5a, 0x44, 0x33));
    g.drawRect(trunk);
    QRadialGradient rg(top + QPointF(-r * 0.3 * px, -r * 0.3 * px), r * 1.3 * px);
    rg.setColorAt(0, shade(leaf, 1.3));
    rg.setColorAt(1, shade(leaf, 0.6));
    g.setBrush(rg);
    g.drawPath(crown);
  });
}

// A round bush on the ground at p.
void bush(Scene& s, V3 p, double r, QColor leaf) {
  s.sprite([p, r, leaf](QPainter& g, const Camera& c, bool silhouette) {
    const QPointF base = c.project(p), top = c.project(p + V3{0, r, 0});
    const double px = (base.y() - top.y()) / r;
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    shape.addEllipse(QPointF(base.x(), base.y() - r * 0.55 * px), r * 1.2 * px, r * 0.6 * px);
    shape.addEllipse(QPointF(base.x() - r * 0.5 * px, base.y() - r * 0.45 * px), r * 0.7 * px,
                     r * 0.5 * px);
    if (silhouette) {
      g.drawPath(shape);
      return;
    }
    QRadialGradient rg(QPointF(base.x() - r * 0.3 * px, base.y() - r * px), r * 1.6 * px);
    rg.setColorAt(0, shade(leaf, 1.3));
    rg.setColorAt(1, shade(leaf, 0.55));
    g.setPen(Qt::NoPen);
    g.setBrush(rg);
    g.drawPath(shape);
  });
}

// A hanging lamp: a cord from the ceiling and a glowing shade at p.
void pendant(Scene& s, V3 p, double ceiling) {
  s.sprite([p, ceiling](QPainter& g, const Camera& c, bool silhouette) {
    const QPointF at = c.project(p), top = c.project({p.x, ceiling, p.z});
    // Measured over 0.2 m downwards from p, the span in which the shade hangs, rather than along
    // the cord, whose length varies.
    const double px = (c.project({p.x, p.y - 0.2, p.z}).y() - at.y()) / 0.2;
    // This local path hides the function shade() for the rest of the callback, so the colours
    // below are written out instead of derived. The outline is 0.18 m wide at the top, 0.4 m at
    // the bottom and 0.16 m high.
    QPainterPath shade;
    shade.moveTo(at.x() - 0.09 * px, at.y());
    shade.lineTo(at.x() + 0.09 * px, at.y());
    shade.lineTo(at.x() + 0.2 * px, at.y() + 0.16 * px);
    shade.lineTo(at.x() - 0.2 * px, at.y() + 0.16 * px);
    shade.closeSubpath();
    if (silhouette) {
      g.drawPath(shade);
      // The cord becomes a rectangle two pixels wide, because the silhouette is drawn without a
      // pen and a line would leave nothing.
      g.drawRect(QRectF(at.x() - 1, top.y(), 2, at.y() - top.y()));
      return;
    }
    g.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
    g.drawLine(top, at);
    QLinearGradient lg(at, at + QPointF(0, 0.16 * px));
    lg.setColorAt(0, QColor(0x3a, 0x3f, 0x44));
    lg.setColorAt(1, QColor(0x6a, 0x70, 0x76));
    g.setPen(Qt::NoPen);
    g.setBrush(lg);
    g.drawPath(shade);
    QRadialGradient glow(at + QPointF(0, 0.17 * px), 0.16 * px);
    glow.setColorAt(0, QColor(255, 246, 214, 255));
    glow.setColorAt(1, QColor(255, 236, 190, 0));
    g.setBrush(glow);
    g.drawEllipse(at + QPointF(0, 0.17 * px), 0.16 * px, 0.07 * px);
  });
}

// A bowl of fruit standing at p.
void fruitBowl(Scene& s, V3 p) {
  s.sprite([p](QPainter& g, const Camera& c, bool silhouette) {
    const QPointF at = c.project(p);
    const double px = (at.y() - c.project(p + V3{0, 0.1, 0}).y()) / 0.1;
    QPainterPath bowl;
    bowl.moveTo(at.x() - 0.14 * px, at.y() - 0.07 * px);
    // The curve passes halfway between its control point and the rim, so the bowl's lowest point
    // lies 1 cm above p: (-0.07 + 0.05) / 2 = -0.01. Closing the path draws the flat rim.
    bowl.quadTo(at.x(), at.y() + 0.05 * px, at.x() + 0.14 * px, at.y() - 0.07 * px);
    bowl.closeSubpath();
    // Offsets in metres from the foot of the bowl, negative upwards as in the picture. The fruits
    // are drawn before the bowl, which then hides their lower parts so that they seem to lie in
    // it.
    const QPointF fruits[4] = {{-0.07, -0.1}, {0.0, -0.13}, {0.07, -0.1}, {0.03, -0.17}};
    const QColor colours[4] = {QColor(0xd9, 0x4a, 0x2b), QColor(0xe8, 0xb0, 0x2a),
                               QColor(0x8a, 0xb8, 0x3a), QColor(0xe0, 0x6b, 0x2a)};
    if (silhouette) {
      for (const QPointF& f : fruits)
        g.drawEllipse(at + f * px, 0.045 * px, 0.045 * px);
      g.drawPath(bowl);
      return;
    }
    g.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
      QRadialGradient rg(at + fruits[i] * px + QPointF(-0.015, -0.015) * px, 0.06 * px);
      rg.setColorAt(0, shade(colours[i], 1.3));
      rg.setColorAt(1, shade(colours[i], 0.7));
      g.setBrush(rg);
      g.drawEllipse(at + fruits[i] * px, 0.045 * px, 0.045 * px);
    }
    QLinearGradient bg(at + QPointF(-0.14, 0) * px, at + QPointF(0.14, 0) * px);
    bg.setColorAt(0, QColor(0xf4, 0xf1, 0xea));
    bg.setColorAt(1, QColor(0xa9, 0xa4, 0x9a));
    g.setBrush(bg);
    g.drawPath(bowl);
  });
}

// The sky of an exterior, with soft clouds.
void sky(Scene& s) {
  s.background = [](QPainter& g, int W, int H) {
    QLinearGradient sk(0, 0, 0, H * 0.6);
    sk.setColorAt(0, QColor(0x5f, 0x9e, 0xd6));
    sk.setColorAt(1, QColor(0xcf, 0xe6, 0xf5));
    g.fillRect(QRectF(0, 0, W, H), sk);
    g.setPen(Qt::NoPen);
    std::mt19937 rnd(5);
    std::uniform_real_distribution<double> u(0, 1);
    for (int c = 0; c < 4; ++c) {
      const QPointF at(W * (0.1 + 0.25 * c + 0.1 * u(rnd)), H * (0.08 + 0.12 * u(rnd)));
      for (int i = 0; i < 6; ++i) {
        QRadialGradient rg(at + QPointF(i * W * 0.02, -u(rnd) * H * 0.02), W * 0.05);
        rg.setColorAt(0, QColor(255, 255, 255, 200));
        rg.setColorAt(1, QColor(255, 255, 255, 0));
        g.setBrush(rg);
        g.drawEllipse(at + QPointF(i * W * 0.02, 0), W * 0.06, H * 0.035);
      }
    }
  };
}

// ------------------------------------------------------------------ materials

Material mat(int rgb, Pattern p = Pattern::Plain, double scale = 0.2) {
  return Material{QColor::fromRgb(static_cast<QRgb>(rgb)), p, scale};
}

// Materials shared by several scenes. The two kinds of glass differ in more than looks: windows
// with kViewGlass are seen from inside and stay unlit, while those with kDarkGlass are seen from
// outside and take the sun.
const Material kWhiteTrim = mat(0xf3f1ec, Pattern::Plain);
const Material kViewGlass = mat(0xffffff, Pattern::View);
const Material kDarkGlass = mat(0x3c4a58, Pattern::Glass);
const Material kSteel = mat(0xb9bec4, Pattern::Metal);
const Material kShadowGap = mat(0x2a2622, Pattern::Dark);

// Leaves yaw at zero, so interiors look straight down +z. The focal length is given as a share of
// the picture's width, which keeps the view the same at any size: 0.62 gives a horizontal angle of
// about 78 degrees.
void interiorCamera(Scene& s, int w, int h, V3 pos, double pitch, double focal) {
  s.cam.pos = pos;
  s.cam.pitch = pitch;
  s.cam.focal = focal * w;
  s.cam.cx = w / 2.0;
  s.cam.cy = h / 2.0;
}

// ------------------------------------------------------------------ scenes

// Room 1: a kitchen with cupboards on both sides and a window at the end.
void kitchen(Scene& s, int w, int h) {
  const double X = 2.2, Y = 2.6, Z = 5.2;
  interiorCamera(s, w, h, {0.1, 1.55, 0.05}, -0.06, 0.62);
  s.roomMin = {-X, 0, 0};
  s.roomMax = {X, Y, Z};
  // The first lamp lights the room from near the ceiling; the second, cooler one stands just
  // inside the end wall and passes for daylight from the window.
  s.lamps = {{{0, 2.2, 2.6}, QColor(255, 236, 205), 0.9, 2.4},
             {{0, 1.6, Z - 0.2}, QColor(230, 240, 255), 0.5, 2.0}};
  const Material wallM = mat(0xe9dcc4, Pattern::Plain), ceilingM = mat(0xf4f0e8);
  const Material floorM = mat(0xc9b79a, Pattern::Tiles, 0.45);
  const Material lowerM = mat(0xd8c3a0, Pattern::Panels, 0.55);
  const Material upperLeftM = mat(0xd8c3a0, Pattern::Panels, 0.55);
  const Material upperRightM = mat(0xd8c3a0, Pattern::Panels, 0.6);
  const Material counterM = mat(0xb9b4ab, Pattern::Stucco);
  const Material glassM = mat(0x9fb3bd, Pattern::Glass);
  s.quad({-X, Y, 0}, {X, Y, 0}, {X, Y, Z}, {-X, Y, Z}, ceilingM, 3);
  s.quad({-X, 0, 0}, {X, 0, 0}, {X, 0, Z}, {-X, 0, Z}, floorM, 1);
  // Measured along the wall from its left end at -X, not in world coordinates: 1.5 to 2.9 becomes
  // x = -0.7 to 0.7, the middle of the wall.
  const QRectF win(1.5, 1.1, 1.4, 1.1);
  s.wall({-X, 0, Z}, {1, 0, 0}, {0, 1, 0}, 2 * X, Y, {win}, wallM, 2);
  s.window({-X, 0, Z}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, win, kWhiteTrim, -1, kWhiteTrim, -1,
           kViewGlass, 3);
  s.quad({-X, 0, 0}, {-X, 0, Z}, {-X, Y, Z}, {-X, Y, 0}, wallM, 2);
  s.quad({X, 0, Z}, {X, 0, 0}, {X, Y, 0}, {X, Y, Z}, wallM, 2);
  // The back run under the window.
  s.box({-X, 0.1, Z - 0.6}, {X, 0.88, Z}, lowerM, 6);
  // The dark strip lies 5 cm behind the cupboard fronts and fills the 10 cm below them, so that
  // they appear to stand on a recessed base.
  s.box({-X, 0, Z - 0.55}, {X, 0.1, Z}, kShadowGap, -1);
  s.box({-X, 0.88, Z - 0.63}, {X, 0.92, Z}, counterM, 5, counterM, 5);
  fruitBowl(s, {0.5, 0.92, Z - 0.3});
  plant(s, {-0.2, 0.92, Z - 0.25}, 0.5, QColor(0xb5, 0x5a, 0x3c));
  // Left: upper cupboards with glass doors, lower cupboards and counter.
  s.shadows.push_back({-X, 0.6, -X + 0.65, Z, 0.35, 0.45});
  s.shadows.push_back({X - 0.65, 0.9, X, Z, 0.35, 0.45});
  s.box({-X, 1.45, 0.6}, {-X + 0.36, 2.35, Z - 0.62}, upperLeftM, 4);
  // Three panes set 5 mm in front of the cupboard, at z = 0.95 to 1.70, 2.20 to 2.95 and 3.45 to
  // 4.20. They have a facet number of their own.
  for (int d = 0; d < 3; ++d) {
    const double z0 = 0.95 + d * 1.25, z1 = z0 + 0.75;
    s.quad({-X + 0.365, 1.62, z1}, {-X + 0.365, 1.62, z0}, {-X + 0.365, 2.18, z0},
           {-X + 0.365, 2.18, z1}, glassM, 7);
  }
  s.box({-X, 0.1, 0.6}, {-X + 0.6, 0.88, Z - 0.6}, lowerM, 6);
  s.box({-X, 0.88, 0.55}, {-X + 0.64, 0.92, Z - 0.6}, counterM, 5, counterM, 5);
  // Right: tall upper cupboards, lower cupboards and counter.
  s.box({X - 0.36, 1.45, 0.9}, {X, 2.35, Z - 0.62}, upperRightM, 0);
  s.box({X - 0.6, 0.1, 0.9}, {X, 0.88, Z - 0.6}, lowerM, 6);
  s.box({X - 0.64, 0.88, 0.85}, {X, 0.92, Z - 0.6}, counterM, 5, counterM, 5);
  pendant(s, {0, 2.05, 2.8}, Y);
}

// Room 2: a sun room with a wicker sofa on a rug.
void sunRoom(Scene& s, int w, int h) {
  const double X = 2.4, Y = 2.6, Z = 5.0;
  interiorCamera(s, w, h, {0.2, 1.45, 0.1}, -0.12, 0.62);
  s.roomMin = {-X, 0, 0};
  s.roomMax = {X, Y, Z};
  s.sunStrength = 0.45;
  s.sun = unit({0.3, 0.7, -0.6});
  s.lamps = {{{0, 1.6, Z - 0.4}, QColor(255, 250, 235), 0.8, 2.6}};
  const Material wallM = mat(0xdfe4d6, Pattern::Plain),
                 floorM = mat(0xb58f66, Pattern::Planks, 0.16);
  const Material rugM = mat(0xc9a77c, Pattern::Rug), wickerM = mat(0xcfae78, Pattern::Wicker, 0.04);
  const Material cushionM = mat(0xe2d6c2, Pattern::Cushion);
  s.quad({-X, Y, 0}, {X, Y, 0}, {X, Y, Z}, {-X, Y, Z}, mat(0xf5f3ee), -1);
  s.quad({-X, 0, 0}, {X, 0, 0}, {X, 0, Z}, {-X, 0, Z}, floorM, 2);
  const QRectF w1(0.5, 0.9, 1.3, 1.35), w2(3.0, 0.9, 1.3, 1.35);
  s.wall({-X, 0, Z}, {1, 0, 0}, {0, 1, 0}, 2 * X, Y, {w1, w2}, wallM, 4);
  for (const QRectF& r : {w1, w2})
    s.window({-X, 0, Z}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, r, kWhiteTrim, -1, kWhiteTrim, -1,
             kViewGlass, 2);
  const QRectF side(1.4, 0.9, 1.5, 1.35);
  s.wall({-X, 0, 0}, {0, 0, 1}, {0, 1, 0}, Z, Y, {side}, wallM, 4);
  s.window({-X, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, side, kWhiteTrim, -1, kWhiteTrim, -1,
           kViewGlass, 2);
  s.quad({X, 0, Z}, {X, 0, 0}, {X, Y, 0}, {X, Y, Z}, wallM, 4);
  s.quad({X - 0.02, 1.1, 3.2}, {X - 0.02, 1.1, 2.2}, {X - 0.02, 1.8, 2.2}, {X - 0.02, 1.8, 3.2},
         mat(0x000000, Pattern::Painting), -1);
  // Laid 6 mm above the floor, well within the 3 cm limit of the contact shadows, so those of the
  // sofa and the table fall on the rug as well.
  s.quad({-1.7, 0.006, 1.6}, {1.7, 0.006, 1.6}, {1.7, 0.006, 4.1}, {-1.7, 0.006, 4.1}, rugM, 1);
  // The sofa against the back wall, a low table in front.
  const double z0 = Z - 1.05, z1 = Z - 0.15;
  s.shadows.push_back({-1.3, z0, 1.3, z1, 0.3, 0.5});
  s.shadows.push_back({-0.55, 2.6, 0.55, 3.2, 0.25, 0.45});
  // Back, seat, seat cushion, back cushions and then arms: each box covers parts of those before
  // it. The seat cushion shares its upper face with the seat and shows because it is added later.
  s.box({-1.3, 0.05, z1 - 0.2}, {1.3, 0.95, z1}, wickerM, 3);
  s.box({-1.3, 0.05, z0}, {1.3, 0.42, z1 - 0.2}, wickerM, 3);
  s.box({-1.3, 0.3, z0 + 0.15}, {1.3, 0.42, z1 - 0.2}, cushionM, 0);
  for (int k = 0; k < 3; ++k)
    s.box({-1.15 + k * 0.8, 0.42, z1 - 0.34}, {-0.45 + k * 0.8, 0.82, z1 - 0.2}, cushionM, 0);
  s.box({-1.5, 0.05, z0}, {-1.3, 0.66, z1}, wickerM, 3);
  s.box({1.3, 0.05, z0}, {1.5, 0.66, z1}, wickerM, 3);
  // The table's glass top gets -1 as its number on purpose, which takes it out of the facet that
  // the wicker sides belong to.
  s.box({-0.55, 0.05, 2.6}, {0.55, 0.42, 3.2}, wickerM, 3, mat(0xe6e1d6, Pattern::Glass), -1);
  plant(s, {1.9, 0, 4.3}, 1.2, QColor(0xd8, 0xd3, 0xc8));
  plant(s, {-2.0, 0, 1.4}, 0.9, QColor(0xb5, 0x5a, 0x3c));
}

// Room 3: a galley kitchen facing its long wall, a pantry at the side.
void galley(Scene& s, int w, int h) {
  const double X = 2.5, Y = 2.5, Z = 3.6;
  interiorCamera(s, w, h, {-0.2, 1.5, 0.0}, -0.1, 0.66);
  s.roomMin = {-X, 0, 0};
  s.roomMax = {X, Y, Z};
  s.lamps = {{{0, 2.2, 2.0}, QColor(255, 240, 215), 0.8, 2.2},
             {{0, 1.35, Z - 0.35}, QColor(255, 246, 225), 0.45, 1.0}};
  const Material wallM = mat(0xe6d3c0, Pattern::Plain);
  const Material topM = mat(0xcdd5d8, Pattern::Panels, 0.6),
                 bottomM = mat(0xcdd5d8, Pattern::Panels, 0.6);
  const Material sideM = mat(0xcdd5d8, Pattern::Panels, 0.45);
  const Material tileM = mat(0xdcdad2, Pattern::Tiles, 0.15),
                 counterM = mat(0xa89f93, Pattern::Stucco);
  s.quad({-X, Y, 0}, {X, Y, 0}, {X, Y, Z}, {-X, Y, Z}, mat(0xf3f1ec), -1);
  s.quad({-X, 0, 0}, {X, 0, 0}, {X, 0, Z}, {-X, 0, Z}, mat(0x8c8174, Pattern::Tiles, 0.5), -1);
  // Leaves out the band between counter and upper cupboards, which the next face fills with tiles.
  // The two must match: 3.6 m from -X is x = 1.1, the same as X - 1.4.
  s.wall({-X, 0, Z}, {1, 0, 0}, {0, 1, 0}, 2 * X, Y, {QRectF(0, 0.92, 3.6, 0.58)}, wallM, 5);
  s.quad({-X, 0.92, Z}, {X - 1.4, 0.92, Z}, {X - 1.4, 1.5, Z}, {-X, 1.5, Z}, tileM, 3);
  const QRectF win(1.6, 1.0, 1.3, 1.2);
  s.wall({-X, 0, 0}, {0, 0, 1}, {0, 1, 0}, Z, Y, {win}, wallM, 5);
  s.window({-X, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, win, kWhiteTrim, -1, kWhiteTrim, -1,
           kViewGlass, 2);
  s.quad({X, 0, Z}, {X, 0, 0}, {X, Y, 0}, {X, Y, Z}, wallM, 5);
  // Pantry cupboards standing at the right end of the run.
  s.shadows.push_back({-X, Z - 0.62, X - 1.4, Z, 0.3, 0.5});
  s.box({X - 1.4, 0, Z - 0.62}, {X, 2.3, Z}, sideM, 2);
  s.box({-X, 0.1, Z - 0.6}, {-0.45, 0.88, Z}, bottomM, 1);
  s.box({0.45, 0.1, Z - 0.6}, {X - 1.4, 0.88, Z}, bottomM, 1);
  s.box({-X, 0, Z - 0.55}, {X - 1.4, 0.1, Z}, kShadowGap, -1);
  s.box({-0.45, 0.05, Z - 0.62}, {0.45, 0.88, Z}, kSteel, -1);
  s.box({-X, 0.88, Z - 0.64}, {X - 1.4, 0.92, Z}, counterM, 4, counterM, 4);
  s.box({-X, 1.5, Z - 0.36}, {-0.55, 2.3, Z}, topM, 0);
  s.box({0.55, 1.5, Z - 0.36}, {X - 1.4, 2.3, Z}, topM, 0);
  s.box({-0.45, 1.75, Z - 0.45}, {0.45, 2.3, Z}, kSteel, -1);
  fruitBowl(s, {-1.4, 0.92, Z - 0.3});
  plant(s, {0.75, 0.92, Z - 0.25}, 0.45, QColor(0xe8, 0xe4, 0xda));
}

// Room 4: a room seen through to the next one, with a door and a window.
void hall(Scene& s, int w, int h) {
  const double X = 2.0, Y = 2.6, Zf = 4.2, Z = 7.4;
  interiorCamera(s, w, h, {0.0, 1.5, 0.0}, -0.04, 0.55);
  s.roomMin = {-X, 0, 0};
  // The bounds take in both rooms, so corner darkening follows the far wall at Z and not the
  // parting wall at Zf.
  s.roomMax = {X, Y, Z};
  s.lamps = {{{0, 2.3, 2.0}, QColor(255, 240, 215), 0.75, 2.6},
             {{0, 2.2, 6.0}, QColor(255, 246, 230), 0.6, 2.0}};
  s.sun = unit({-0.6, 0.5, -0.4});
  const Material wallR = mat(0xe4dccb), wallF = mat(0xded6c6), wallFar = mat(0xd6dccf);
  const Material wallL = mat(0xe4dccb), trim = mat(0xf4f2ed),
                 floorM = mat(0xc29a6b, Pattern::Planks, 0.14);
  const Material ceilingM = mat(0xf6f4ef);
  const QRectF doorway(1.35, 0, 1.3, 2.15);
  // The far room first.
  s.quad({-X, 0, Zf}, {X, 0, Zf}, {X, 0, Z}, {-X, 0, Z}, floorM, 11);
  s.quad({-X, Y, Zf}, {X, Y, Zf}, {X, Y, Z}, {-X, Y, Z}, ceilingM, 0);
  s.quad({-X, 0, Z}, {X, 0, Z}, {X, Y, Z}, {-X, Y, Z}, wallFar, 3);
  s.quad({-X, 0, Zf}, {-X, 0, Z}, {-X, Y, Z}, {-X, Y, Zf}, wallFar, 3);
  s.quad({X, 0, Z}, {X, 0, Zf}, {X, Y, Zf}, {X, Y, Z}, wallFar, 3);
  s.quad({-X, 0.001, Z - 0.02}, {X, 0.001, Z - 0.02}, {X, 0.12, Z - 0.02}, {-X, 0.12, Z - 0.02},
         trim, 7);
  s.quad({-0.5, 1.0, Z - 0.02}, {0.5, 1.0, Z - 0.02}, {0.5, 1.75, Z - 0.02}, {-0.5, 1.75, Z - 0.02},
         mat(0, Pattern::Painting), -1);
  plant(s, {1.3, 0, Z - 0.4}, 1.1, QColor(0xd8, 0xd3, 0xc8));
  // This room.
  s.quad({-X, 0, 0}, {X, 0, 0}, {X, 0, Zf}, {-X, 0, Zf}, floorM, 11);
  s.quad({-X, Y, 0}, {X, Y, 0}, {X, Y, Zf}, {-X, Y, Zf}, ceilingM, 0);
  s.wall({-X, 0, Zf}, {1, 0, 0}, {0, 1, 0}, 2 * X, Y, {doorway}, wallF, 2);
  // The doorway's casing and its reveal.
  const double l = -X + doorway.left(), r = -X + doorway.right(), t = doorway.bottom(), c = 0.1;
  // The two faces that line the doorway, 14 cm deep, which give the parting wall its thickness.
  // The casing follows, 2 cm in front of the wall.
  s.quad({l, 0, Zf}, {l, 0, Zf + 0.14}, {l, t, Zf + 0.14}, {l, t, Zf}, wallF, 2);
  s.quad({r, 0, Zf + 0.14}, {r, 0, Zf}, {r, t, Zf}, {r, t, Zf + 0.14}, wallF, 2);
  s.quad({l - c, 0, Zf - 0.02}, {l, 0, Zf - 0.02}, {l, t + c, Zf - 0.02}, {l - c, t + c, Zf - 0.02},
         trim, 4);
  s.quad({r, 0, Zf - 0.02}, {r + c, 0, Zf - 0.02}, {r + c, t + c, Zf - 0.02}, {r, t + c, Zf - 0.02},
         trim, 4);
  s.quad({l, t, Zf - 0.02}, {r, t, Zf - 0.02}, {r, t + c, Zf - 0.02}, {l, t + c, Zf - 0.02}, trim,
         4);
  // Left wall with its door, right wall with its window.
  const QRectF door(2.55, 0, 0.85, 2.05), win(2.3, 0.95, 1.45, 1.25);
  s.wall({-X, 0, 0}, {0, 0, 1}, {0, 1, 0}, Zf, Y, {door}, wallL, 10);
  // The door fills the hole left in the wall and stands 4 cm behind it, with its casing added
  // afterwards on the room's side.
  s.quad({-X - 0.04, 0, door.left()}, {-X - 0.04, 0, door.right()},
         {-X - 0.04, door.bottom(), door.right()}, {-X - 0.04, door.bottom(), door.left()},
         mat(0x9a6b43, Pattern::Panels, 0.9), -1);
  s.quad({-X + 0.02, 0, door.left() - c}, {-X + 0.02, 0, door.left()},
         {-X + 0.02, door.bottom() + c, door.left()},
         {-X + 0.02, door.bottom() + c, door.left() - c}, trim, 9);
  s.quad({-X + 0.02, 0, door.right()}, {-X + 0.02, 0, door.right() + c},
         {-X + 0.02, door.bottom() + c, door.right() + c},
         {-X + 0.02, door.bottom() + c, door.right()}, trim, 9);
  s.quad({-X + 0.02, door.bottom(), door.left()}, {-X + 0.02, door.bottom(), door.right()},
         {-X + 0.02, door.bottom() + c, door.right()}, {-X + 0.02, door.bottom() + c, door.left()},
         trim, 9);
  // This wall is measured from Zf towards the camera, so the window has to be mirrored: z = 2.3 to
  // 3.75 becomes 4.2 - 3.75 = 0.45 up to 1.9 along the wall. The window() call below needs the
  // same rectangle.
  s.wall({X, 0, Zf}, {0, 0, -1}, {0, 1, 0}, Zf, Y,
         {QRectF(Zf - win.right(), win.top(), win.width(), win.height())}, wallR, 1);
  s.window({X, 0, Zf}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0},
           QRectF(Zf - win.right(), win.top(), win.width(), win.height()), kWhiteTrim, -1, trim, 8,
           kViewGlass, 2);
  // Baseboards and crown moulding of this room.
  const double b = 0.12, e = 0.015;
  // The baseboard stops at the door's casing and goes on behind it: it ends at z = 2.45 and starts
  // again at 3.5. On the parting wall it leaves out the doorway in the same way.
  s.quad({-X + e, 0, 0}, {-X + e, 0, door.left() - c}, {-X + e, b, door.left() - c}, {-X + e, b, 0},
         trim, 6);
  s.quad({-X + e, 0, door.right() + c}, {-X + e, 0, Zf}, {-X + e, b, Zf},
         {-X + e, b, door.right() + c}, trim, 6);
  s.quad({X - e, 0, Zf}, {X - e, 0, 0}, {X - e, b, 0}, {X - e, b, Zf}, trim, 6);
  s.quad({-X, 0, Zf - e}, {l - c, 0, Zf - e}, {l - c, b, Zf - e}, {-X, b, Zf - e}, trim, 6);
  s.quad({r + c, 0, Zf - e}, {X, 0, Zf - e}, {X, b, Zf - e}, {r + c, b, Zf - e}, trim, 6);
  const double m = 0.1;
  s.quad({-X, Y - m, Zf - e}, {X, Y - m, Zf - e}, {X, Y, Zf - e}, {-X, Y, Zf - e}, trim, 5);
  s.quad({-X + e, Y - m, 0}, {-X + e, Y - m, Zf}, {-X + e, Y, Zf}, {-X + e, Y, 0}, trim, 5);
  s.quad({X - e, Y - m, Zf}, {X - e, Y - m, 0}, {X - e, Y, 0}, {X - e, Y, Zf}, trim, 5);
  s.shadows.push_back({1.55, 2.6, X, 3.4, 0.3, 0.35});
  plant(s, {1.8, 0, 3.0}, 0.8, QColor(0xb5, 0x5a, 0x3c));
}

// Sets the light as well as the camera, so a scene that wants another sun must set it after this
// call, as brickHouse() does. Turning interior off matters too: an exterior has no room bounds,
// and the corner darkening would use empty ones.
void exteriorCamera(Scene& s, int w, int h, V3 pos, double yaw, double pitch, double focal) {
  s.interior = false;
  s.ambient = 0.62;
  s.sunStrength = 0.5;
  s.sun = unit({-0.55, 0.75, -0.45});
  sky(s);
  s.cam.pos = pos;
  s.cam.yaw = yaw;
  s.cam.pitch = pitch;
  s.cam.focal = focal * w;
  s.cam.cx = w / 2.0;
  s.cam.cy = h / 2.0;
}

// Has to be the first face of an exterior, since everything else is painted over it. It starts at
// z = -14, behind all the exterior cameras, so the lawn reaches the lower edge of the picture.
void ground(Scene& s) {
  s.quad({-40, 0, -14}, {40, 0, -14}, {40, 0, 40}, {-40, 0, 40}, mat(0x7fa656, Pattern::Grass), -1);
}

// Room 5: a shingled cottage.
void cottage(Scene& s, int w, int h) {
  exteriorCamera(s, w, h, {-4.2, 1.7, -9.5}, 0.38, 0.05, 0.95);
  ground(s);
  tree(s, {6.5, 0, 7}, 5.5, 2.3, QColor(0x4f, 0x7d, 0x3a));
  tree(s, {-6.0, 0, 6}, 4.5, 2.0, QColor(0x5d, 0x8a, 0x40));
  const Material siding = mat(0xd9d2bf, Pattern::Siding, 0.16), frame = mat(0xf2efe6);
  const Material shingles = mat(0x8e8a84, Pattern::Shingles, 0.2);
  const double x0 = -3.5, x1 = 3.5, z0 = 0, z1 = 5, eave = 2.8, ridge = 5.0;
  s.shadows.push_back({x0, z0, x1, z1, 0.9, 0.35});
  s.quad({-0.6, 0.004, -6}, {0.6, 0.004, -6}, {0.6, 0.004, z0}, {-0.6, 0.004, z0},
         mat(0xbcae98, Pattern::Path), -1);
  // The gable end, then the front.
  const QRectF sideWin(1.8, 1.0, 1.2, 1.2);
  // Measured from the back corner towards the front, so the window at 1.8 to 3.0 along the wall
  // lies at z = 3.2 to 2.0.
  s.wall({x0, 0, z1}, {0, 0, -1}, {0, 1, 0}, z1 - z0, eave, {sideWin}, siding, 1);
  s.window({x0, 0, z1}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, sideWin, frame, 2, frame, 2, kDarkGlass);
  const QRectF w1(0.8, 1.0, 1.3, 1.2), door(3.05, 0, 0.95, 2.1), w2(4.9, 1.0, 1.3, 1.2);
  s.wall({x0, 0, z0}, {1, 0, 0}, {0, 1, 0}, x1 - x0, eave, {w1, door, w2}, siding, 1);
  for (const QRectF& r : {w1, w2})
    s.window({x0, 0, z0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, r, frame, 2, frame, 2, kDarkGlass);
  // The door stands 5 cm behind the front wall, in the hole left for it; its frame then covers the
  // edges from 2 cm in front.
  s.quad({x0 + door.left(), 0, z0 + 0.05}, {x0 + door.right(), 0, z0 + 0.05},
         {x0 + door.right(), door.bottom(), z0 + 0.05},
         {x0 + door.left(), door.bottom(), z0 + 0.05}, mat(0x6b3b2e, Pattern::Panels, 0.95), -1);
  for (double sx : {door.left() - 0.1, door.right()})
    s.quad({x0 + sx, 0, z0 - 0.02}, {x0 + sx + 0.1, 0, z0 - 0.02}, {x0 + sx + 0.1, 2.2, z0 - 0.02},
           {x0 + sx, 2.2, z0 - 0.02}, frame, 2);
  s.quad({x0 + door.left() - 0.1, 2.1, z0 - 0.02}, {x0 + door.right() + 0.1, 2.1, z0 - 0.02},
         {x0 + door.right() + 0.1, 2.2, z0 - 0.02}, {x0 + door.left() - 0.1, 2.2, z0 - 0.02}, frame,
         2);
  // Corner boards.
  s.quad({x0 - 0.02, 0, z0 - 0.02}, {x0 + 0.14, 0, z0 - 0.02}, {x0 + 0.14, eave, z0 - 0.02},
         {x0 - 0.02, eave, z0 - 0.02}, frame, 2);
  s.quad({x0 - 0.02, 0, z0 + 0.14}, {x0 - 0.02, 0, z0 - 0.02}, {x0 - 0.02, eave, z0 - 0.02},
         {x0 - 0.02, eave, z0 + 0.14}, frame, 2);
  s.quad({x1 - 0.14, 0, z0 - 0.02}, {x1 + 0.02, 0, z0 - 0.02}, {x1 + 0.02, eave, z0 - 0.02},
         {x1 - 0.14, eave, z0 - 0.02}, frame, 2);
  // Added after the walls, windows and corner boards, so that the overhang and its fascia cover
  // their upper ends. The slope's facet is 0, and the gable shares number 1 with the walls.
  s.gableRoof(x0, x1, z0, z1, eave, ridge, 0.35, shingles, 0, frame, 2, frame, 2, siding, 1);
  s.box({1.6, 3.6, 2.0}, {2.3, 5.8, 2.7}, mat(0x9c5a43, Pattern::Bricks, 0.22), -1);
  bush(s, {x0 + 0.6, 0, z0 - 0.5}, 0.6, QColor(0x4a, 0x7c, 0x37));
  bush(s, {x0 + 5.9, 0, z0 - 0.5}, 0.55, QColor(0x56, 0x86, 0x3d));
}

// Room 6: a two-storey house with a porch, shutters and a hipped roof.
void porchHouse(Scene& s, int w, int h) {
  exteriorCamera(s, w, h, {-6.5, 2.2, -12.5}, 0.36, 0.1, 0.9);
  ground(s);
  tree(s, {7.5, 0, 6}, 6.5, 2.6, QColor(0x4b, 0x78, 0x36));
  const Material wall = mat(0xe3dccb, Pattern::Siding, 0.15),
                 porchWall = mat(0xc9c1b2, Pattern::Stucco);
  const Material roof = mat(0x6c6a6a, Pattern::Shingles, 0.2), soffit = mat(0xf0ede6),
                 fascia = mat(0xf4f2ed);
  const Material trim = mat(0xf4f2ed), sash = mat(0xeeeae2),
                 shutters = mat(0x6f8a8e, Pattern::Panels, 0.42);
  const double x0 = -4, x1 = 4, z0 = 0, z1 = 6, top = 5.4;
  s.shadows.push_back({x0, z0 - 2, x1, z1, 0.9, 0.35});
  // The side wall, the front wall with its windows and shutters.
  const QRectF sideWins[2] = {QRectF(2.2, 0.9, 1.1, 1.3), QRectF(2.2, 3.5, 1.1, 1.3)};
  s.wall({x0, 0, z1}, {0, 0, -1}, {0, 1, 0}, z1 - z0, top, {sideWins[0], sideWins[1]}, wall, 1);
  for (const QRectF& r : sideWins)
    s.window({x0, 0, z1}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, r, sash, 0, trim, 6, kDarkGlass);
  std::vector<QRectF> fronts = {QRectF(1.0, 3.4, 1.2, 1.4), QRectF(3.4, 3.4, 1.2, 1.4),
                                QRectF(5.8, 3.4, 1.2, 1.4), QRectF(1.0, 0.9, 1.2, 1.4),
                                QRectF(5.8, 0.9, 1.2, 1.4), QRectF(3.5, 0, 1.0, 2.2)};
  s.wall({x0, 0, z0}, {1, 0, 0}, {0, 1, 0}, x1 - x0, top, fronts, wall, 1);
  // The first five openings are windows; the sixth is the doorway, which gets a door further down
  // instead. Reordering the list would put a window into the doorway.
  for (int k = 0; k < 5; ++k) {
    const QRectF& r = fronts[static_cast<size_t>(k)];
    s.window({x0, 0, z0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, r, sash, 0, trim, 6, kDarkGlass);
    // Shutters are 0.5 m wide and start 0.12 m from the opening on either side, which leaves the 9
    // cm casing free.
    for (double sx : {r.left() - 0.62, r.right() + 0.12})
      s.quad({x0 + sx, r.top(), z0 - 0.04}, {x0 + sx + 0.5, r.top(), z0 - 0.04},
             {x0 + sx + 0.5, r.bottom(), z0 - 0.04}, {x0 + sx, r.bottom(), z0 - 0.04}, shutters, 7);
  }
  s.quad({x0 + 3.5, 0, z0 + 0.05}, {x0 + 4.5, 0, z0 + 0.05}, {x0 + 4.5, 2.2, z0 + 0.05},
         {x0 + 3.5, 2.2, z0 + 0.05}, mat(0x7a2f2a, Pattern::Panels, 1.0), -1);
  // A hipped roof.
  const double o = 0.45, eaveY = top, ridgeY = top + 2.2, xa = x0 - o, xb = x1 + o, za = z0 - o,
               zb = z1 + o;
  // The ridge is 2.4 m shorter than the walls at each end, from x = -1.6 to 1.6, and the end
  // slopes lean in to meet it. The camera sees the left and the front slope, so just these two are
  // added.
  const double rx0 = x0 + 2.4, rx1 = x1 - 2.4, rz = (z0 + z1) / 2;
  s.poly({{xa, eaveY - 0.25, zb}, {xa, eaveY - 0.25, za}, {rx0, ridgeY, rz}},
         {xa, eaveY - 0.25, zb}, {0, 0, za - zb}, {rx0 - xa, ridgeY - eaveY, 0}, roof, 3);
  s.poly({{xa, eaveY - 0.25, za}, {xb, eaveY - 0.25, za}, {rx1, ridgeY, rz}, {rx0, ridgeY, rz}},
         {xa, eaveY - 0.25, za}, {xb - xa, 0, 0}, {0, ridgeY - eaveY, rz - za}, roof, 3);
  s.quad({xa, eaveY - 0.25, za}, {xb, eaveY - 0.25, za}, {x1, eaveY, z0}, {x0, eaveY, z0}, soffit,
         4);
  s.quad({xa, eaveY - 0.25, zb}, {xa, eaveY - 0.25, za}, {x0, eaveY, z0}, {x0, eaveY, z1}, soffit,
         4);
  s.quad({xa, eaveY - 0.43, za}, {xb, eaveY - 0.43, za}, {xb, eaveY - 0.25, za},
         {xa, eaveY - 0.25, za}, fascia, 5);
  s.quad({xa, eaveY - 0.43, zb}, {xa, eaveY - 0.43, za}, {xa, eaveY - 0.25, za},
         {xa, eaveY - 0.25, zb}, fascia, 5);
  // The porch: a low wall, posts and a shed roof.
  const double pz = z0 - 2.2, py = 2.7;
  s.box({x0 + 0.2, 0, pz}, {x1 - 0.2, 0.35, z0}, mat(0xb8ad9c, Pattern::Stucco), -1);
  // The low wall comes in two parts with a gap from 3.3 to 4.7 m along the front, in line with the
  // door at 3.5 to 4.5. The posts stand on it at both ends of each part.
  s.box({x0 + 0.2, 0.35, pz}, {x0 + 3.3, 1.0, pz + 0.25}, porchWall, 2, trim, 6);
  s.box({x0 + 4.7, 0.35, pz}, {x1 - 0.2, 1.0, pz + 0.25}, porchWall, 2, trim, 6);
  for (double px : {x0 + 0.2, x0 + 3.1, x0 + 4.7, x1 - 0.45})
    s.box({px, 1.0, pz}, {px + 0.25, py, pz + 0.25}, trim, 6);
  // The porch roof rises from 2.7 m at its front edge to 3.4 m at the house. It comes after the
  // posts so that it covers their tops, and it shares facet 3 with the main roof.
  s.quad({x0 - 0.1, py, pz - 0.3}, {x1 + 0.1, py, pz - 0.3}, {x1 + 0.1, py + 0.7, z0},
         {x0 - 0.1, py + 0.7, z0}, roof, 3);
  s.quad({x0 - 0.1, py - 0.2, pz - 0.3}, {x1 + 0.1, py - 0.2, pz - 0.3}, {x1 + 0.1, py, pz - 0.3},
         {x0 - 0.1, py, pz - 0.3}, fascia, 5);
  bush(s, {x0 + 1.2, 0, pz - 0.6}, 0.55, QColor(0x4a, 0x7c, 0x37));
  bush(s, {x1 - 1.0, 0, pz - 0.6}, 0.6, QColor(0x56, 0x86, 0x3d));
}

// Room 7: a house of brick below, siding above and a tile-hung gable.
void brickHouse(Scene& s, int w, int h) {
  exteriorCamera(s, w, h, {5.0, 1.9, -11.0}, -0.36, 0.08, 0.92);
  s.sun = unit({0.55, 0.75, -0.45});
  ground(s);
  tree(s, {-7.0, 0, 6}, 6.0, 2.5, QColor(0x4f, 0x7d, 0x3a));
  const Material siding = mat(0xcfd6d0, Pattern::Siding, 0.16),
                 brick = mat(0xa65a44, Pattern::Bricks, 0.22);
  const Material tiles = mat(0xcf9670, Pattern::Shingles, 0.12),
                 roof = mat(0x5d4f4a, Pattern::Shingles, 0.22);
  const Material trim = mat(0xf2efe8), fascia = mat(0xf2efe8), soffit = mat(0xe9e6df);
  const double x0 = -3.5, x1 = 3.5, z0 = 0, z1 = 6.5, floorY = 2.6, eave = 5.2, ridge = 7.4;
  s.shadows.push_back({x0, z0, x1, z1, 0.9, 0.35});
  // The gable end faces the camera on the right: x = x1.
  const QRectF low[2] = {QRectF(0.9, 0.8, 1.3, 1.3), QRectF(3.8, 0.8, 1.3, 1.3)};
  // These heights count from the ground, while the upper walls start at floorY. That is why the
  // same windows appear as 0.6 in the wall's openings and 3.2 here: 2.6 + 0.6 = 3.2. A change to
  // one needs the same change to the other.
  const QRectF high[2] = {QRectF(0.9, 3.2, 1.3, 1.3), QRectF(3.8, 3.2, 1.3, 1.3)};
  s.wall({x1, 0, z0}, {0, 0, 1}, {0, 1, 0}, z1 - z0, floorY, {QRectF(2.3, 0.8, 1.6, 1.3)}, brick,
         6);
  s.window({x1, 0, z0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, QRectF(2.3, 0.8, 1.6, 1.3), trim, 5, trim,
           5, kDarkGlass, 3);
  s.wall({x1, floorY, z0}, {0, 0, 1}, {0, 1, 0}, z1 - z0, eave - floorY,
         {QRectF(2.5, 0.6, 1.4, 1.3)}, siding, 0);
  s.window({x1, floorY, z0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, QRectF(2.5, 0.6, 1.4, 1.3), trim, 5,
           trim, 5, kDarkGlass);
  // A band 1 cm in front of the wall hides the line where brick and siding meet; the front wall
  // gets the same band at the same height.
  s.quad({x1 + 0.01, floorY - 0.04, z0}, {x1 + 0.01, floorY - 0.04, z1},
         {x1 + 0.01, floorY + 0.1, z1}, {x1 + 0.01, floorY + 0.1, z0}, trim, 5);
  // The front wall.
  s.wall({x0, 0, z0}, {1, 0, 0}, {0, 1, 0}, x1 - x0, floorY,
         {low[0], low[1], QRectF(2.6, 0, 1.0, 2.2)}, brick, 6);
  s.wall({x0, floorY, z0}, {1, 0, 0}, {0, 1, 0}, x1 - x0, eave - floorY,
         {QRectF(0.9, 0.6, 1.3, 1.3), QRectF(3.8, 0.6, 1.3, 1.3)}, siding, 0);
  for (const QRectF& r : low)
    s.window({x0, 0, z0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, r, trim, 5, trim, 5, kDarkGlass);
  for (const QRectF& r : high)
    s.window({x0, 0, z0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, r, trim, 5, trim, 5, kDarkGlass);
  s.quad({x0, floorY - 0.04, z0 - 0.01}, {x1, floorY - 0.04, z0 - 0.01},
         {x1, floorY + 0.1, z0 - 0.01}, {x0, floorY + 0.1, z0 - 0.01}, trim, 5);
  s.quad({x0 + 2.6, 0, z0 + 0.05}, {x0 + 3.6, 0, z0 + 0.05}, {x0 + 3.6, 2.2, z0 + 0.05},
         {x0 + 2.6, 2.2, z0 + 0.05}, mat(0x2f4a5c, Pattern::Panels, 1.0), -1);
  // The roof: its gable at the right end, hung with tiles.
  s.gableRoof(x0, x1, z0, z1, eave, ridge, 0.4, roof, 3, fascia, 2, soffit, 4, tiles, 1, true);
  bush(s, {x0 + 1.3, 0, z0 - 0.5}, 0.6, QColor(0x4a, 0x7c, 0x37));
  bush(s, {x1 + 0.6, 0, z0 + 1.0}, 0.55, QColor(0x56, 0x86, 0x3d));
}

// Room 8: a low bungalow with a wide gable roof.
void bungalow(Scene& s, int w, int h) {
  exteriorCamera(s, w, h, {-3.5, 1.6, -10.5}, 0.28, 0.03, 0.9);
  ground(s);
  tree(s, {7.0, 0, 7}, 5.0, 2.2, QColor(0x58, 0x86, 0x3c));
  tree(s, {-7.5, 0, 5}, 5.5, 2.4, QColor(0x4b, 0x78, 0x36));
  const Material walls = mat(0xe6d7b8, Pattern::Stucco), trim = mat(0xf3f0e9),
                 fascia = mat(0xf3f0e9);
  const Material roof = mat(0x7a4f3c, Pattern::Shingles, 0.22), sash = mat(0xece8df);
  const double x0 = -4.5, x1 = 4.5, z0 = 0, z1 = 6, eave = 2.7, ridge = 4.6;
  s.shadows.push_back({x0, z0, x1, z1, 0.9, 0.35});
  const QRectF side(2.3, 0.9, 1.4, 1.2);
  s.wall({x0, 0, z1}, {0, 0, -1}, {0, 1, 0}, z1 - z0, eave, {side}, walls, 1);
  s.window({x0, 0, z1}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, side, sash, 0, trim, 2, kDarkGlass);
  const std::vector<QRectF> openings = {QRectF(0.8, 0.9, 1.8, 1.2), QRectF(4.0, 0, 1.0, 2.1),
                                        QRectF(6.4, 0.9, 1.8, 1.2)};
  s.wall({x0, 0, z0}, {1, 0, 0}, {0, 1, 0}, x1 - x0, eave, openings, walls, 1);
  // The middle opening is the doorway and is passed over; it gets the door face below. Both
  // windows have three panes across.
  for (const QRectF& r : {openings[0], openings[2]})
    s.window({x0, 0, z0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, r, sash, 0, trim, 2, kDarkGlass, 3);
  s.quad({x0 + 4.0, 0, z0 + 0.05}, {x0 + 5.0, 0, z0 + 0.05}, {x0 + 5.0, 2.1, z0 + 0.05},
         {x0 + 4.0, 2.1, z0 + 0.05}, mat(0x3d5c48, Pattern::Panels, 1.0), -1);
  for (double sx : {3.9, 5.0})
    s.quad({x0 + sx, 0, z0 - 0.02}, {x0 + sx + 0.1, 0, z0 - 0.02}, {x0 + sx + 0.1, 2.2, z0 - 0.02},
           {x0 + sx, 2.2, z0 - 0.02}, trim, 2);
  s.quad({x0 + 3.9, 2.1, z0 - 0.02}, {x0 + 5.1, 2.1, z0 - 0.02}, {x0 + 5.1, 2.2, z0 - 0.02},
         {x0 + 3.9, 2.2, z0 - 0.02}, trim, 2);
  s.quad({x0 - 0.02, 0, z0 - 0.02}, {x0 + 0.14, 0, z0 - 0.02}, {x0 + 0.14, eave, z0 - 0.02},
         {x0 - 0.02, eave, z0 - 0.02}, trim, 2);
  s.quad({x1 - 0.14, 0, z0 - 0.02}, {x1 + 0.02, 0, z0 - 0.02}, {x1 + 0.02, eave, z0 - 0.02},
         {x1 - 0.14, eave, z0 - 0.02}, trim, 2);
  s.gableRoof(x0, x1, z0, z1, eave, ridge, 0.5, roof, 4, fascia, 3, trim, 2, walls, 1);
  s.quad({-0.5, 0.004, -6}, {0.5, 0.004, -6}, {0.5, 0.004, z0}, {-0.5, 0.004, z0},
         mat(0xb9ab95, Pattern::Path), -1);
  bush(s, {x0 + 1.6, 0, z0 - 0.5}, 0.55, QColor(0x4a, 0x7c, 0x37));
  bush(s, {x1 - 1.2, 0, z0 - 0.5}, 0.6, QColor(0x56, 0x86, 0x3d));
  plant(s, {x0 + 3.6, 0, z0 - 0.4}, 0.8, QColor(0x9c, 0x5a, 0x3c));
}

} // namespace

// Builds a fresh scene on every call and keeps nothing between calls, so the same arguments lead
// to the same layout and random patterns.
Drawing drawScene(int room, int w, int h, int scale) {
  // By room number; the bungalow stands first, for 8 and any number outside 1..7.
  using Draw = void (*)(Scene&, int, int);
  static constexpr Draw kRooms[] = {bungalow, kitchen, sunRoom,    galley,
                                    hall,     cottage, porchHouse, brickHouse};
  Scene s;
  // The range is checked before the table is used, so no number reaches past its end: 3 picks the
  // galley, while 0, 8 and -2 all pick the first entry.
  kRooms[room >= 1 && room <= 7 ? room : 0](s, w, h);
  return s.render(w, h, scale);
}

} // namespace scenes
