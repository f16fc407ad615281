// The main window's redraw chain, headless: the time from a change of the
// current colour to every view of it repainted (refreshColorViews and the
// window's own repaint), per slider model; the time of one mouse move of a
// drag across a slider strip (the event, the colour change, the whole chain
// and the repaint); and each member of the chain on its own. The peer is the
// same pixels drawn straight with QPainter into images (three strips of 256
// columns and the 101 bands of the brightness bar), the least any toolkit
// drawing of these views can cost; the ratios say what the runtime's drawing
// model adds on top.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "bench/bench_timer.h"
#include "huewright/colour/mixer_state.h"
#include "huewright/shell/main_window.h"
#include "huewright/shell/program.h"
#include "platform/forms/runtime.h"
#include "platform/forms/testing.h"

namespace {

using namespace huewright;

constexpr int kChanges = 200;
constexpr int kRuns = 5;    // of each member of the chain
constexpr int kRounds = 15; // of the peer and every case, interleaved

RGBLong colourOf(int i) {
  return (i * 2654435761u) & 0xFFFFFF;
}

double perEvent(double seconds, int events) {
  return seconds / events * 1e6;
}

// The peer: the strips' gradients and the bar's bands into images, then the
// images drawn onto a target as a window repaint would.
struct Peer {
  QImage strips[3], bar{20, 202, QImage::Format_RGB32}, target{700, 600, QImage::Format_RGB32};
  ColorConverter cc;
  Peer() {
    for (QImage& s : strips)
      s = QImage(256, 20, QImage::Format_RGB32);
  }
  void changes() {
    for (int n = 0; n < kChanges; ++n) {
      const RGBLong c = colourOf(n);
      for (int k = 0; k < 3; ++k) {
        QPainter p(&strips[k]);
        for (int i = 0; i < 256; ++i) {
          const int ch[3] = {cc.red(c), cc.green(c), cc.blue(c)};
          int v[3] = {ch[0], ch[1], ch[2]};
          v[k] = i;
          p.fillRect(i, 0, 2, 20, QColor(v[0], v[1], v[2]));
        }
      }
      const HSBLong hsb = cc.RGBToHSB(c);
      {
        QPainter p(&bar);
        for (int b = 100; b >= 0; --b) {
          const RGBLong band = cc.HSBToRGB(cc.HSBToLong(cc.Hue(hsb), cc.Saturation(hsb), b));
          p.fillRect(0, 200 - 2 * b, 20, 2, QColor(cc.red(band), cc.green(band), cc.blue(band)));
        }
      }
      QPainter t(&target);
      for (int k = 0; k < 3; ++k)
        t.drawImage(398, 23 + 40 * k, strips[k]);
      t.drawImage(629, 167, bar);
      bench::keep(target);
    }
  }
};

double secondsOf(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("hw-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home / "config");
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("HUEWRIGHT_HOME", home.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  forms::Application app(argc, argv);
  endProgram = [] {};
  Form1& f = mainWindow();
  f.Show();
  forms::testing::processEvents();

  // Rounds of the peer and every case of ours, one after the other; each keeps
  // its best round. On a shared machine a quiet moment then serves both sides
  // of a ratio, where timing each side in a block of its own would not.
  Peer peer;
  const char* models[3] = {"RGB", "HSB", "CMYK"};
  double best[5] = {1e30, 1e30, 1e30, 1e30, 1e30}; // peer, three models, drag
  for (int round = 0; round < kRounds; ++round) {
    best[0] = std::min(best[0], secondsOf([&] { peer.changes(); }));
    for (int16_t model = 1; model <= 3; ++model) {
      f.clickModelButton(model);
      forms::testing::processEvents();
      best[model] = std::min(best[model], secondsOf([&] {
                               for (int n = 0; n < kChanges; ++n) {
                                 f.adoptColor(colourOf(n));
                                 forms::testing::processEvents();
                               }
                             }));
    }
    f.clickModelButton(1);
    forms::testing::processEvents();
    best[4] = std::min(best[4], secondsOf([&] {
                         forms::testing::press(f.Picture19, forms::vbLeftButton, 0, 5);
                         for (int x = 1; x < 256; ++x)
                           forms::testing::move(f.Picture19, static_cast<float>(x), 5);
                         forms::testing::release(f.Picture19, forms::vbLeftButton, 255, 5);
                       }));
  }
  const double peerChange = perEvent(best[0], kChanges);
  std::printf("peer: strips and bar straight into images      %8.1f us per change\n", peerChange);
  for (int model = 1; model <= 3; ++model) {
    const double us = perEvent(best[model], kChanges);
    std::printf("colour change to every view repainted, %-4s   %8.1f us per change  (%.1fx peer)\n",
                models[model - 1], us, us / peerChange);
  }
  const double move = perEvent(best[4], 255);
  std::printf("slider drag, one mouse move (RGB)              %8.1f us per event  (%.1fx peer)\n",
              move, move / peerChange);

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
        currentRGB = colourOf(n);
        currentHSB = ColorConverter().RGBToHSB(currentRGB);
        m.run();
      }
    });
    std::printf("  %-18s %8.1f us per run\n", m.name, perEvent(s, kChanges));
  }
  unloadMainWindow();
  std::filesystem::remove_all(home);
  return 0;
}
