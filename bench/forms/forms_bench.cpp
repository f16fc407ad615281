// The form runtime at the sizes the program allows, measured on a private Xvfb
// so that every repaint really reaches an X server:
//  - a palette of 32768 colours loaded and shown on the palette page, against
//    one of 100 (CPU of this process until the event queue is empty);
//  - an export list of 1927 entries (the palette-to-list button), against 100;
//  - the heap each palette swatch and each export row holds;
//  - one wheel step of the export list and of the palette grid at those sizes,
//    against the 2 ms a smooth scroll allows;
//  - the program's start-up, to its main window mapped, with 1927 entries
//    stored against none (the program started afresh each time).
// Each case runs several times, the sides of a ratio interleaved, and keeps
// its best. Every ratio is a cost: the lower the better, and each work name
// carries its target.

#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "huewright/lists/palette_file.h"
#include "huewright/shell/main_window.h"
#include "huewright/shell/program.h"
#include "huewright/shell/shell_state.h"
#include "platform/forms/private_display.h"
#include "platform/forms/runtime.h"
#include "platform/forms/testing.h"
#include "platform/system/settings.h"

// Last: its macros clash with Qt.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace huewright;
namespace fs = std::filesystem;

constexpr int kRounds = 5;
constexpr int kScrollSteps = 60;
constexpr int kStartRounds = 7;
constexpr int kLargestList = 1927;
constexpr int kLargestPalette = 32768;

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Bytes the heap hands out now, large blocks (mapped on their own) included.
double heapBytes() {
  malloc_trim(0);
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks) + static_cast<double>(m.hblkhd);
}

RGBLong colourOf(int i) {
  return static_cast<RGBLong>((static_cast<uint32_t>(i) * 2654435761u) & 0xFFFFFF);
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A palette of n colours, named, in the program's Palettes folder.
void writePalette(const fs::path& folder, const std::string& name, int n) {
  std::vector<RGBLong> colours;
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    colours.push_back(colourOf(i));
    names.push_back("Colour " + std::to_string(i));
  }
  writeFile(folder / name, paletteFileText(colours));
  writeFile(folder / paletteNameFile(name), colourNameFileText(names));
}

// Runs every event due, the repaints and their trip to the X server included.
void settle() {
  for (int i = 0; i < 3; ++i)
    forms::testing::processEvents();
}

struct Cost {
  double cpu = 1e30, wall = 1e30, heap = 0;
  void keepBest(double c, double w) {
    cpu = std::min(cpu, c);
    wall = std::min(wall, w);
  }
};

template <class Fn> Cost measure(Fn fn) {
  Cost c;
  const double heap0 = heapBytes();
  const double cpu0 = cpuSeconds(), wall0 = wallSeconds();
  fn();
  settle();
  c.cpu = cpuSeconds() - cpu0;
  c.wall = wallSeconds() - wall0;
  c.heap = heapBytes() - heap0;
  return c;
}

void ratio(const char* work, const char* baseline, double value) {
  std::printf("ratio %s vs %s: %.3f\n", work, baseline, value);
}

// --- the program started afresh, to its main window mapped ---------------------

// A store with n export entries, in its own configuration folder.
fs::path storeWithEntries(const fs::path& root, int n) {
  const fs::path config = root / ("config-" + std::to_string(n));
  fs::create_directories(config);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  sys::reloadSettings();
  {
    sys::SettingsBatch batch("huewright");
    sys::SaveSetting("huewright", "Settings", "colexportsnum", std::to_string(n));
    for (int i = 0; i < n; ++i) {
      sys::SaveSetting("huewright", "Colors", "colexports(" + std::to_string(i) + ")",
                       std::to_string(colourOf(i)));
      sys::SaveSetting("huewright", "Colors", "expNames(" + std::to_string(i) + ")",
                       "Colour " + std::to_string(i));
    }
  }
  return config;
}

bool isMainWindow(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.width < 700) return false;
  char* name = nullptr;
  if (!XFetchName(d, w, &name) || !name) return false;
  const bool match = std::string(name) == "Huewright";
  XFree(name);
  return match;
}

// Seconds from starting the program to its main window being mapped.
double startUpSeconds(const fs::path& home, const fs::path& config) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return -1;
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  const double start = wallSeconds();
  const pid_t child = fork();
  if (child == 0) {
    setenv("HUEWRIGHT_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    execl(HW_PROGRAM, HW_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  double mapped = -1;
  while (mapped < 0 && wallSeconds() - start < 30) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MapNotify && isMainWindow(d, e.xmap.window)) mapped = wallSeconds() - start;
    }
    if (mapped < 0) usleep(200);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(d);
  return mapped;
}

} // namespace

int main(int argc, char** argv) {
  if (!forms::testing::startPrivateXvfb("1280x1024x24")) {
    std::fprintf(stderr, "bench_forms: Xvfb did not start\n");
    return 1;
  }
  const fs::path root = fs::temp_directory_path() / ("hw-bench-forms-" + std::to_string(getpid()));
  // Qt wants a private runtime folder of its own.
  fs::create_directories(root / "runtime");
  fs::permissions(root / "runtime", fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  // The program's folder as installed beside it (region files, palettes), without the program.
  const fs::path home = root / "program";
  fs::create_directories(home);
  for (const auto& e : fs::directory_iterator(fs::path(HW_PROGRAM).parent_path()))
    if (e.path() != fs::path(HW_PROGRAM))
      fs::copy(e.path(), home / e.path().filename(), fs::copy_options::recursive);
  fs::create_directories(home / "Palettes");
  for (int n : {100, kLargestList, kLargestPalette})
    writePalette(home / "Palettes", "bench" + std::to_string(n) + ".pal", n);
  writePalette(home / "Palettes", "start.pal", 216);

  // Start-up first, before this process grows.
  const fs::path none = storeWithEntries(root, 0), full = storeWithEntries(root, kLargestList);
  double startNone = 1e30, startFull = 1e30;
  for (int round = 0; round < kStartRounds; ++round) {
    startNone = std::min(startNone, startUpSeconds(home, none));
    startFull = std::min(startFull, startUpSeconds(home, full));
  }
  if (startNone <= 0 || startFull <= 0) {
    std::fprintf(stderr, "bench_forms: the program's main window was not mapped\n");
    return 1;
  }

  fs::create_directories(root / "config");
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("HUEWRIGHT_HOME", home.c_str(), 1);
  setenv("HW_TEST_XVFB", "1", 1); // message boxes answer themselves
  sys::reloadSettings();
  forms::Application app(argc, argv);
  endProgram = [] {};
  forms::testing::TestClock clock;
  Form1& f = mainWindow();
  f.Show();
  auto loadPalette = [&](const std::string& name) {
    f.LoadPalette(name);
    clock.advance(50); // the loader's timer
  };
  loadPalette("start.pal");
  f.clickTab(2);
  settle();

  Cost palette[2], list[2];
  const int paletteSizes[2] = {100, kLargestPalette}, listSizes[2] = {100, kLargestList};
  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < 2; ++k) {
      loadPalette("start.pal");
      settle();
      const Cost c =
          measure([&] { loadPalette("bench" + std::to_string(paletteSizes[k]) + ".pal"); });
      palette[k].keepBest(c.cpu, c.wall);
      palette[k].heap = c.heap;
    }
    for (int k = 0; k < 2; ++k) {
      loadPalette("bench" + std::to_string(listSizes[k]) + ".pal");
      f.clearExportList();
      settle();
      const Cost c = measure([&] { f.appendPaletteToExportList(); });
      list[k].keepBest(c.cpu, c.wall);
      list[k].heap = c.heap;
    }
  }

  // Scrolling at the limits: wheel notches down the whole way and back.
  auto scrollCost = [&](forms::ScrollBar& bar) {
    Cost best;
    for (int round = 0; round < kRounds; ++round) {
      for (int direction : {-1, 1}) {
        const Cost c = measure([&] {
          for (int i = 0; i < kScrollSteps; ++i) {
            bar.userWheel(direction);
            settle();
          }
        });
        best.keepBest(c.cpu / kScrollSteps, c.wall / kScrollSteps);
      }
    }
    return best;
  };
  loadPalette("bench" + std::to_string(kLargestList) + ".pal");
  f.clearExportList();
  f.appendPaletteToExportList();
  loadPalette("bench" + std::to_string(kLargestPalette) + ".pal");
  settle();
  const Cost listScroll = scrollCost(f.gl2);
  const Cost gridScroll = scrollCost(f.glvScroll);

  std::printf("palette loaded and shown, 100 colours     %8.2f ms CPU %8.2f ms wall\n",
              palette[0].cpu * 1e3, palette[0].wall * 1e3);
  std::printf("palette loaded and shown, 32768 colours   %8.2f ms CPU %8.2f ms wall\n",
              palette[1].cpu * 1e3, palette[1].wall * 1e3);
  std::printf("export list loaded and shown, 100 entries  %8.2f ms CPU %8.2f ms wall\n",
              list[0].cpu * 1e3, list[0].wall * 1e3);
  std::printf("export list loaded and shown, 1927 entries %8.2f ms CPU %8.2f ms wall\n",
              list[1].cpu * 1e3, list[1].wall * 1e3);
  const double perSwatch = (palette[1].heap - palette[0].heap) / (kLargestPalette - 100);
  const double perRow = (list[1].heap - list[0].heap) / (kLargestList - 100);
  std::printf("heap per palette swatch %8.0f bytes, per export row %8.0f bytes\n", perSwatch,
              perRow);
  std::printf("wheel step, export list at 1927 entries   %8.3f ms CPU %8.3f ms wall\n",
              listScroll.cpu * 1e3, listScroll.wall * 1e3);
  std::printf("wheel step, palette grid at 32768 colours %8.3f ms CPU %8.3f ms wall\n",
              gridScroll.cpu * 1e3, gridScroll.wall * 1e3);
  std::printf("start-up to the main window mapped: none stored %.3f s, 1927 stored %.3f s\n",
              startNone, startFull);

  ratio("palette of 32768 colours loaded and shown, CPU cost (target at most 3)", "100 colours",
        palette[1].cpu / palette[0].cpu);
  ratio("export list of 1927 entries loaded and shown, CPU cost (target at most 3)", "100 entries",
        list[1].cpu / list[0].cpu);
  ratio("start-up with 1927 stored entries to the main window mapped, time (target at most 1.15)",
        "none stored", startFull / startNone);
  ratio("heap per palette swatch (target at most 1)", "1 KB", perSwatch / 1024);
  ratio("heap per export row (target at most 1)", "1 KB", perRow / 1024);
  ratio("wheel step of the export list at 1927 entries, time (target at most 1)", "2 ms",
        listScroll.wall / 2e-3);
  ratio("wheel step of the palette grid at 32768 colours, time (target at most 1)", "2 ms",
        gridScroll.wall / 2e-3);

  unloadMainWindow();
  settle();
  fs::remove_all(root);
  return 0;
}
