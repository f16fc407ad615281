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
// repainted (refreshColorViews and the window's own repaint), per slider
// model, against a peer that draws the same pixels with QPainter into images
// and those onto a window-sized image: the sixteen harmony swatches, the
// current colour, the brightness bar's 101 bands and its marker, the three
// strips of 256 columns with their markers, the axes view with its box and
// markers, the wheel with its marker, and the five read-outs and three value
// boxes. And each member of the chain on its own.
//
// Every ratio is our speed over the peer's: above 1 ours is faster.

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QPainter>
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

// The peer of a colour change: every view of the mixer page drawn with QPainter.
struct Peer {
  QImage strips[3], bar{20, 202, QImage::Format_RGB32}, swatches{134, 450, QImage::Format_RGB32},
      current{96, 35, QImage::Format_RGB32}, cube{190, 190, QImage::Format_RGB32},
      wheel{222, 222, QImage::Format_RGB32}, texts{120, 160, QImage::Format_RGB32},
      target{706, 603, QImage::Format_RGB32};
  QImage cubePicture{190, 190, QImage::Format_RGB32}, wheelPicture{222, 222, QImage::Format_RGB32};
  ColorConverter cc;
  Peer() {
    for (QImage& s : strips)
      s = QImage(256, 20, QImage::Format_RGB32);
    cubePicture.fill(0x202020);
    wheelPicture.fill(0x404040);
  }
  void change(RGBLong c) {
    const HSBLong hsb = cc.RGBToHSB(c);
    const int ch[3] = {cc.red(c), cc.green(c), cc.blue(c)};
    auto qc = [&](RGBLong v) { return QColor(cc.red(v), cc.green(v), cc.blue(v)); };
    for (int k = 0; k < 3; ++k) {
      QPainter p(&strips[k]);
      for (int i = 0; i < 256; ++i) {
        int v[3] = {ch[0], ch[1], ch[2]};
        v[k] = i;
        p.fillRect(i, 0, 2, 20, QColor(v[0], v[1], v[2]));
      }
      p.setCompositionMode(QPainter::RasterOp_NotDestination);
      p.drawLine(ch[k], 0, ch[k], 19);
    }
    {
      QPainter p(&bar);
      for (int b = 100; b >= 0; --b)
        p.fillRect(0, 200 - 2 * b, 20, 2,
                   qc(cc.HSBToRGB(cc.HSBToLong(cc.Hue(hsb), cc.Saturation(hsb), b))));
      p.setCompositionMode(QPainter::RasterOp_NotDestination);
      const int y = 200 - 2 * cc.Brightness(hsb);
      p.drawLine(0, y, 19, y);
    }
    {
      QPainter p(&swatches);
      for (int i = 0; i < 16; ++i) {
        const int h = (cc.Hue(hsb) + 22 * i) % 360;
        p.fillRect((i % 3) * 44, (i / 3) * 52, i <= 10 ? 42 : 50, i <= 10 ? 37 : 50,
                   qc(cc.HSBToRGB(cc.HSBToLong(h, cc.Saturation(hsb), cc.Brightness(hsb)))));
      }
    }
    current.fill(qc(c));
    {
      QPainter p(&cube);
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
    }
    {
      QPainter p(&wheel);
      p.drawImage(0, 0, wheelPicture);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(Qt::black, 2));
      const double a = cc.Hue(hsb) * M_PI / 180;
      p.drawEllipse(QRectF(106 + cc.Saturation(hsb) * std::cos(a),
                           106 - cc.Saturation(hsb) * std::sin(a), 10, 10));
    }
    {
      QPainter p(&texts);
      p.fillRect(texts.rect(), QColor(0x40, 0x40, 0x40));
      p.setPen(QColor(0xC0, 0xC0, 0xC0));
      const std::string lines[8] = {
          cc.RGBAsString(c), cc.HSBAsString(hsb),   "C0 M0 Y0 K0",         "BF7F30",
          std::to_string(c), std::to_string(ch[0]), std::to_string(ch[1]), std::to_string(ch[2])};
      for (int i = 0; i < 8; ++i)
        p.drawText(QRect(0, 20 * i, 120, 16), Qt::AlignCenter, QString::fromStdString(lines[i]));
    }
    QPainter t(&target);
    for (int k = 0; k < 3; ++k)
      t.drawImage(398, 23 + 40 * k, strips[k]);
    t.drawImage(629, 167, bar);
    t.drawImage(66, 118, swatches);
    t.drawImage(248, 390, current);
    t.drawImage(218, 167, cube);
    t.drawImage(403, 154, wheel);
    t.drawImage(251, 435, texts);
    bench::keep(target);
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
  if (!forms::testing::startPrivateXvfb("1280x1024x24")) {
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
  if (!field || !strip) {
    std::fprintf(stderr, "bench_redraw: the colour dialog's field and strip were not found\n");
    return 1;
  }
  QWindow* ours = f.containerWidget()->windowHandle();
  QWindow* theirs = dialog.windowHandle();
  QWidget* stripWidget = f.Picture19.widget();
  QWidget* wheelWidget = f.Picture3.widget();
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
  Peer peer;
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
    best[0] = std::min(best[0], secondsOf([&] { peer.changes(); }));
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
  std::printf("peer: every view drawn with QPainter into images   %8.1f us per change\n",
              peerChange);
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
      {"drawBrightness", [&] { f.drawBrightness(); }},
      {"findRGBPositions", [&] { f.findRGBPositions(); }},
      {"findHSpositions", [&] { f.findHSpositions(); }},
      {"findBPositions", [&] { f.findBPositions(); }},
      {"drawSquare", [&] { f.drawSquare(); }},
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
    ratio(work.c_str(), "the same views drawn with QPainter", best[0] / best[model]);
  }
  dialog.hide();
  unloadMainWindow();
  settle();
  std::filesystem::remove_all(home);
  return 0;
}
