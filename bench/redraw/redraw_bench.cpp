// The main window's redraw chain, on a private Xvfb so that every repaint
// really reaches an X server.
//
// First, the CPU of one pointer event of a drag, ours against Qt's own
// QColorDialog doing the same drag in the same run: across a slider strip
// (the dialog's brightness strip) and across the hue/saturation wheel (the
// dialog's hue/saturation field). Each event is the event itself, the colour
// change, every view repainted and the repaint handed to the X server; the
// same number of moves goes to each side, over distinct points.
//
// Then the time from a change of the current colour to every view of it
// repainted and handed to the X server (refreshColorViews and the window's
// own repaint), per slider model, against a peer that draws the same pixels
// with QPainter as a Qt program shows them: a window on the same X server
// with a widget per view, each drawn in its paint event and asked to repaint
// after every change, so that both sides pay for putting pixels on a window.
// The views are the sixteen harmony swatches, the current colour, the
// brightness bar's 101 bands and its marker, the three strips of 256 columns
// with their markers, the axes view with its box and markers, the wheel with
// its marker, and the five read-outs and three value boxes. The peer's
// drawing alone, into images, is printed beside it; so is each member of our
// chain on its own.
//
// Every ratio is our speed over the peer's: above 1 ours is faster. It runs at
// scale 1, or at the scale QT_SCALE_FACTOR asks for (1.5 or 2, say), both
// sides alike.

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_timer.h"
#include "huewright/colour/color_converter.h"
#include "huewright/colour/mixer_page.h"
#include "huewright/core/program_state.h"
#include "huewright/shell/program.h"
#include "huewright/window/main_window.h"
#include "platform/forms/private_display.h"
#include "platform/forms/runtime.h"
#include "platform/forms/testing.h"

namespace {

using namespace huewright;
namespace fs = std::filesystem;

constexpr int kChanges = 200;
constexpr int kMoves = 240; // pointer events of one drag
constexpr int kRuns = 5;    // of each member of the chain
constexpr int kRounds = 11; // of the peer and every case, interleaved

RGBLong colourOf(int i) {
  return (i * 2654435761u) & 0xFFFFFF;
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double secondsOf(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double cpuOf(const std::function<void()>& run) {
  const double start = cpuSeconds();
  run();
  return cpuSeconds() - start;
}

void settle() {
  for (int i = 0; i < 2; ++i)
    forms::testing::processEvents();
}

// A drag through the window system: press at the first point, a move to each
// of the others, release at the last; every event handled before the next.
void drag(QWindow* window, const std::vector<QPoint>& path) {
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, path.front());
  settle();
  for (size_t i = 1; i < path.size(); ++i) {
    QTest::mouseMove(window, path[i]);
    settle();
  }
  QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, path.back());
  settle();
}

// kMoves + 1 distinct points: there and back along a line inside `area`.
std::vector<QPoint> stroke(QWidget* w, QPoint from, QPoint to) {
  std::vector<QPoint> path;
  const int legs = 4;
  for (int i = 0; i <= kMoves; ++i) {
    const double t = static_cast<double>(i) / kMoves * legs;
    const double f = std::fmod(t, 2.0) <= 1.0 ? std::fmod(t, 2.0) : 2.0 - std::fmod(t, 2.0);
    const QPoint local(static_cast<int>(std::lround(from.x() + f * (to.x() - from.x()))),
                       static_cast<int>(std::lround(from.y() + f * (to.y() - from.y()))) +
                           (i % 2)); // never the same point twice in a row
    path.push_back(w->mapTo(w->window(), local));
  }
  return path;
}

// Points on a circle about a centre, kMoves + 1 of them.
std::vector<QPoint> circle(QWidget* w, QPoint centre, int radius) {
  std::vector<QPoint> path;
  for (int i = 0; i <= kMoves; ++i) {
    const double a = 2 * M_PI * i / kMoves * 1.5;
    const QPoint local(centre.x() + static_cast<int>(std::lround(radius * std::cos(a))),
                       centre.y() + static_cast<int>(std::lround(radius * std::sin(a))));
    path.push_back(w->mapTo(w->window(), local));
  }
  return path;
}

QWidget* childOfClass(QWidget* top, const char* className) {
  for (QWidget* w : top->findChildren<QWidget*>())
    if (std::string(w->metaObject()->className()).find(className) != std::string::npos) return w;
  return nullptr;
}

// What the peer of a colour change shows: every view of the mixer page, each
// drawn with QPainter from the colour alone, into a painter whose origin is
// the view's corner.
struct PeerViews {
  // Where each view stands in the window, and its size.
  static constexpr int kViews = 9;
  static constexpr QRect kPlaces[kViews] = {
      {398, 23, 256, 20},   {398, 63, 256, 20},   {398, 103, 256, 20},
      {629, 167, 20, 202},  {66, 118, 134, 450},  {248, 390, 96, 35},
      {218, 167, 190, 190}, {403, 154, 222, 222}, {251, 435, 120, 160}};
  // The part of a view's rectangle that its drawing covers.
  static QRegion drawnArea(int view) {
    if (view != 4) return QRect(QPoint(0, 0), kPlaces[view].size());
    QRegion swatches;
    for (int i = 0; i < 16; ++i)
      swatches += QRect((i % 3) * 44, (i / 3) * 52, i <= 10 ? 42 : 50, i <= 10 ? 37 : 50);
    return swatches;
  }
  QImage cubePicture{190, 190, QImage::Format_RGB32}, wheelPicture{222, 222, QImage::Format_RGB32};
  ColorConverter cc;
  RGBLong c = 0;
  HSBLong hsb = 0;
  int ch[3] = {0, 0, 0};
  PeerViews() {
    cubePicture.fill(0x202020);
    wheelPicture.fill(0x404040);
  }
  void setColour(RGBLong colour) {
    c = colour;
    hsb = cc.RGBToHSB(c);
    ch[0] = cc.red(c);
    ch[1] = cc.green(c);
    ch[2] = cc.blue(c);
  }
  QColor qc(RGBLong v) const { return QColor(cc.red(v), cc.green(v), cc.blue(v)); }
  void draw(int view, QPainter& p) const {
    if (view < 3) {
      for (int i = 0; i < 256; ++i) {
        int v[3] = {ch[0], ch[1], ch[2]};
        v[view] = i;
        p.fillRect(i, 0, 2, 20, QColor(v[0], v[1], v[2]));
      }
      p.setCompositionMode(QPainter::RasterOp_NotDestination);
      p.drawLine(ch[view], 0, ch[view], 19);
    } else if (view == 3) {
      for (int b = 100; b >= 0; --b)
        p.fillRect(0, 200 - 2 * b, 20, 2,
                   qc(cc.HSBToRGB(cc.HSBToLong(cc.Hue(hsb), cc.Saturation(hsb), b))));
      p.setCompositionMode(QPainter::RasterOp_NotDestination);
      const int y = 200 - 2 * cc.Brightness(hsb);
      p.drawLine(0, y, 19, y);
    } else if (view == 4) {
      for (int i = 0; i < 16; ++i) {
        const int h = (cc.Hue(hsb) + 22 * i) % 360;
        p.fillRect((i % 3) * 44, (i / 3) * 52, i <= 10 ? 42 : 50, i <= 10 ? 37 : 50,
                   qc(cc.HSBToRGB(cc.HSBToLong(h, cc.Saturation(hsb), cc.Brightness(hsb)))));
      }
    } else if (view == 5) {
      p.fillRect(0, 0, 96, 35, qc(c));
    } else if (view == 6) {
      p.drawImage(0, 0, cubePicture);
      p.setPen(Qt::white);
      const QPoint o(102, 109), r(0, -ch[0] * 101 / 255), g(-ch[1] * 76 / 255, ch[1] * 38 / 255),
          b(ch[2] * 76 / 255, ch[2] * 39 / 255);
      const QPoint box[] = {o + b, o + b + r, o + r, o + g + r, o + g, o + g + b, o + b};
      p.drawPolyline(box, 7);
      p.drawLine(o + g + b, o + g + b + r);
      p.drawLine(o + g + r, o + g + b + r);
      p.drawLine(o + g + b + r, o + b + r);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(Qt::white, 2));
      for (const QPoint& m : {o + r, o + g, o + b}) {
        p.setBrush(Qt::red);
        p.drawEllipse(QRectF(m.x() - 5, m.y() - 5, 10, 10));
      }
    } else if (view == 7) {
      p.drawImage(0, 0, wheelPicture);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(Qt::black, 2));
      const double a = cc.Hue(hsb) * M_PI / 180;
      p.drawEllipse(QRectF(106 + cc.Saturation(hsb) * std::cos(a),
                           106 - cc.Saturation(hsb) * std::sin(a), 10, 10));
    } else {
      p.fillRect(0, 0, 120, 160, QColor(0x40, 0x40, 0x40));
      p.setPen(QColor(0xC0, 0xC0, 0xC0));
      const std::string lines[8] = {
          cc.RGBAsString(c), cc.HSBAsString(hsb),   "C0 M0 Y0 K0",         "BF7F30",
          std::to_string(c), std::to_string(ch[0]), std::to_string(ch[1]), std::to_string(ch[2])};
      for (int i = 0; i < 8; ++i)
        p.drawText(QRect(0, 20 * i, 120, 16), Qt::AlignCenter, QString::fromStdString(lines[i]));
    }
  }
};

// The peer's drawing alone: each view into an image of its own, and those onto
// a window-sized image; no window, no X server.
struct ImagePeer {
  PeerViews views;
  QImage images[PeerViews::kViews];
  QImage target{706, 603, QImage::Format_RGB32};
  ImagePeer() {
    for (int v = 0; v < PeerViews::kViews; ++v)
      images[v] = QImage(PeerViews::kPlaces[v].size(), QImage::Format_RGB32);
  }
  void change(RGBLong c) {
    views.setColour(c);
    for (int v = 0; v < PeerViews::kViews; ++v) {
      QPainter p(&images[v]);
      views.draw(v, p);
    }
    QPainter t(&target);
    for (int v = 0; v < PeerViews::kViews; ++v)
      t.drawImage(PeerViews::kPlaces[v].topLeft(), images[v]);
    bench::keep(target);
  }
  void changes() {
    for (int n = 0; n < kChanges; ++n)
      change(colourOf(n));
  }
};

// The peer as a Qt program puts it on the screen: a window with a widget per
// view, each drawn by the same code in its paint event, all of them asked to
// repaint after a change and shown through the same event loop and X server
// as ours.
struct WindowPeer {
  struct View : QWidget {
    View(WindowPeer& peer, int index, QWidget* parent)
        : QWidget(parent), peer_(peer), index_(index) {
      setGeometry(PeerViews::kPlaces[index]);
      setAttribute(Qt::WA_OpaquePaintEvent); // every pixel drawn, as ours
    }
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      peer_.views.draw(index_, p);
      ++peer_.paints;
    }
    WindowPeer& peer_;
    int index_;
  };
  PeerViews views;
  QWidget window;
  std::vector<View*> children;
  long paints = 0;
  WindowPeer() {
    window.setFixedSize(706, 603);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    window.setPalette(pal);
    for (int v = 0; v < PeerViews::kViews; ++v)
      children.push_back(new View(*this, v, &window));
  }
  void change(RGBLong c) {
    views.setColour(c);
    for (View* v : children)
      v->update();
    settle();
  }
  void changes() {
    for (int n = 0; n < kChanges; ++n)
      change(colourOf(n));
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void ratio(const char* work, const char* baseline, double value) {
  std::printf("ratio %s vs %s: %.3f\n", work, baseline, value);
}

} // namespace

int main(int argc, char** argv) {
  if (!forms::testing::startPrivateXvfb("1440x1280x24")) {
    std::fprintf(stderr, "bench_redraw: Xvfb did not start\n");
    return 1;
  }
  const fs::path home = fs::temp_directory_path() / ("hw-bench-" + std::to_string(::getpid()));
  fs::create_directories(home / "config");
  fs::create_directories(home / "runtime");
  fs::permissions(home / "runtime", fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("HUEWRIGHT_HOME", home.c_str(), 1);
  setenv("HW_TEST_XVFB", "1", 1); // message boxes answer themselves
  forms::Application app(argc, argv);
  endProgram = [] {};
  // A run that finds something wrong ends as one that does not: the main
  // window goes while the application it was made in is still there.
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "bench_redraw: %s\n", what);
    unloadMainWindow();
    settle();
    std::filesystem::remove_all(home);
    return 1;
  };
  Form1& f = mainWindow();
  f.Show();
  f.clickTab(1);
  settle();

  // The peer of the drags: Qt's own colour dialog, beside the main window.
  QColorDialog dialog;
  dialog.setOption(QColorDialog::NoButtons);
  dialog.move(720, 0);
  dialog.show();
  (void)QTest::qWaitForWindowExposed(&dialog);
  settle();
  QWidget* field = childOfClass(&dialog, "QColorPicker");
  QWidget* strip = childOfClass(&dialog, "QColorLuminancePicker");
  if (!field || !strip) return fail("the colour dialog's field and strip were not found");
  QWindow* ours = f.containerWidget()->windowHandle();
  QWindow* theirs = dialog.windowHandle();
  QWidget* stripWidget = f.Picture19.widget();
  QWidget* wheelWidget = f.mixerPage.Picture3.widget();
  const std::vector<QPoint> ourStrip = stroke(stripWidget, QPoint(2, 5), QPoint(253, 5));
  const std::vector<QPoint> theirStrip =
      stroke(strip, QPoint(strip->width() / 2, 6), QPoint(strip->width() / 2, strip->height() - 6));
  const std::vector<QPoint> ourWheel = circle(wheelWidget, QPoint(111, 111), 60);
  const std::vector<QPoint> theirWheel =
      circle(field, QPoint(field->width() / 2, field->height() / 2),
             std::min(field->width(), field->height()) / 2 - 8);

  // `bench_redraw --only <case>` repeats one case of ours, for a profiler:
  // strip, wheel, or change (a colour change in the RGB model), and how many
  // times (44 unless said).
  if (argc >= 3 && std::string(argv[1]) == "--only") {
    const std::string only = argv[2];
    const int times = argc >= 4 ? std::atoi(argv[3]) : 4 * kRounds;
    f.clickModelButton(1);
    settle();
    for (int round = 0; round < times; ++round) {
      if (only == "strip") drag(ours, ourStrip);
      if (only == "wheel") drag(ours, ourWheel);
      if (only == "change")
        for (int n = 0; n < kChanges; ++n) {
          f.adoptColor(colourOf(n));
          settle();
        }
    }
    unloadMainWindow();
    settle();
    std::filesystem::remove_all(home);
    return 0;
  }

  // Rounds of the peers and every case of ours, one after the other; each keeps
  // its best. On a shared machine a quiet moment then serves both sides of a
  // ratio, where timing each side in a block of its own would not.
  // The peer of a colour change, below the main window, and its drawing alone.
  WindowPeer peer;
  peer.window.move(0, 640);
  peer.window.show();
  (void)QTest::qWaitForWindowExposed(&peer.window);
  settle();
  ImagePeer peerDrawing;
  double peerDrawingBest = 1e30;
  const char* models[3] = {"RGB", "HSB", "CMYK"};
  double best[5] = {1e30, 1e30, 1e30, 1e30, 1e30}; // peer, three models, one colour change
  double drags[4] = {1e30, 1e30, 1e30, 1e30};      // ours strip, theirs strip, ours wheel, theirs
  // The two sides of a drag run back to back, so each round's ratio sees one
  // moment of a shared machine; the ratio quoted is the median of the rounds'.
  std::vector<double> stripRatios, wheelRatios;
  for (int round = 0; round < kRounds; ++round) {
    f.clickModelButton(1);
    settle();
    const double cost[4] = {
        cpuOf([&] { drag(ours, ourStrip); }), cpuOf([&] { drag(theirs, theirStrip); }),
        cpuOf([&] { drag(ours, ourWheel); }), cpuOf([&] { drag(theirs, theirWheel); })};
    for (int k = 0; k < 4; ++k)
      drags[k] = std::min(drags[k], cost[k]);
    stripRatios.push_back(cost[0] / cost[1]);
    wheelRatios.push_back(cost[2] / cost[3]);
    const long paintsBefore = peer.paints;
    best[0] = std::min(best[0], secondsOf([&] { peer.changes(); }));
    if (peer.paints - paintsBefore != static_cast<long>(kChanges) * PeerViews::kViews)
      return fail("the peer window painted a view more or less than once a change");
    peerDrawingBest = std::min(peerDrawingBest, secondsOf([&] { peerDrawing.changes(); }));
    for (int16_t model = 1; model <= 3; ++model) {
      f.clickModelButton(model);
      settle();
      best[model] = std::min(best[model], secondsOf([&] {
                               for (int n = 0; n < kChanges; ++n) {
                                 f.adoptColor(colourOf(n));
                                 settle();
                               }
                             }));
    }
  }
  f.clickModelButton(1);
  settle();

  auto perEvent = [](double seconds, int events) { return seconds / events * 1e6; };
  const double peerChange = perEvent(best[0], kChanges);
  // The peer window shows what its drawing alone draws, pixel for pixel, where
  // a view draws and no later view lies over it; on a screen of another scale
  // (QT_SCALE_FACTOR) the window holds device pixels its drawing has not.
  if (const QImage shown = QGuiApplication::primaryScreen()
                               ->grabWindow(peer.window.winId())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
      shown.devicePixelRatio() == 1) {
    for (int v = 0; v < PeerViews::kViews; ++v) {
      const QRect place = PeerViews::kPlaces[v];
      QRegion seen = PeerViews::drawnArea(v).translated(place.topLeft()) & place;
      for (int later = v + 1; later < PeerViews::kViews; ++later)
        seen -= PeerViews::kPlaces[later];
      for (const QRect& r : seen)
        for (int y = r.top(); y <= r.bottom(); ++y)
          for (int x = r.left(); x <= r.right(); ++x)
            if (shown.pixel(x, y) != peerDrawing.images[v].pixel(x - place.x(), y - place.y()))
              return fail("the peer window shows a view unlike its drawing");
    }
  }
  std::printf("peer: every view drawn with QPainter and shown     %8.1f us per change\n",
              peerChange);
  std::printf("  the same drawing into images alone, no window   %8.1f us per change\n",
              perEvent(peerDrawingBest, kChanges));
  for (int model = 1; model <= 3; ++model)
    std::printf("colour change to every view repainted, %-4s       %8.1f us per change\n",
                models[model - 1], perEvent(best[model], kChanges));
  std::printf("slider drag, CPU per pointer event, best of the rounds: ours %8.1f us, QColorDialog "
              "%8.1f us\n",
              perEvent(drags[0], kMoves + 2), perEvent(drags[1], kMoves + 2));
  std::printf("wheel drag, CPU per pointer event, best of the rounds:  ours %8.1f us, QColorDialog "
              "%8.1f us\n",
              perEvent(drags[2], kMoves + 2), perEvent(drags[3], kMoves + 2));

  struct Member {
    const char* name;
    std::function<void()> run;
  };
  const Member members[] = {
      {"drawOthers", [&] { f.drawOthers(); }},
      {"drawBrightness", [&] { f.mixerPage.drawBrightness(); }},
      {"findRGBPositions", [&] { f.mixerPage.findRGBPositions(); }},
      {"findHSpositions", [&] { f.mixerPage.findHSpositions(); }},
      {"findBPositions", [&] { f.mixerPage.findBPositions(); }},
      {"drawSquare", [&] { f.mixerPage.drawSquare(); }},
      {"paintSliders", [&] { f.paintSliders(); }},
      {"fillText", [&] { f.fillText(); }},
  };
  for (const Member& m : members) {
    const double s = bench::bestSeconds(kRuns, [&] {
      for (int n = 0; n < kChanges; ++n) {
        colourState.currentRGB = colourOf(n);
        colourState.currentHSB = ColorConverter().RGBToHSB(colourState.currentRGB);
        m.run();
      }
    });
    std::printf("  %-18s %8.1f us per run, before the repaint\n", m.name, perEvent(s, kChanges));
  }
  settle();

  // As every benchmark against a peer: our speed over the peer's, above 1 ours is
  // faster. Speed here is pointer events (or colour changes) per CPU second.
  ratio("slider drag, pointer events per CPU second (at least 1)", "QColorDialog's luminance strip",
        1 / median(stripRatios));
  ratio("wheel drag, pointer events per CPU second (at least 1)",
        "QColorDialog's hue/saturation field", 1 / median(wheelRatios));
  for (int model = 1; model <= 3; ++model) {
    const std::string work =
        std::string("colour change to every view repainted, ") + models[model - 1] + " model";
    ratio(work.c_str(), "the same views drawn with QPainter on a window", best[0] / best[model]);
  }
  dialog.hide();
  peer.window.hide();
  unloadMainWindow();
  settle();
  std::filesystem::remove_all(home);
  return 0;
}
