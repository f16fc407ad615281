// The form runtime at the sizes the program allows, measured on a private Xvfb
// so that every repaint really reaches an X server.
//
// The program itself is started afresh for each case, with its settings
// holding what the case needs, and watched from here until it is idle (its
// threads' CPU time standing still): the time until its main window is
// mapped, the CPU it spent until idle, and the memory it then holds.
//  - a palette of 32768 colours loaded and shown on the palette page, against
//    one of 100;
//  - an export list of 1927 entries restored and shown, against 100;
//  - start-up with 1927 stored entries, against none;
//  - start-up with a settings file of 30000 sections, against none stored;
//  - the memory each palette swatch and each export row adds.
// In this process, with the main window: the same loads and their heap, and
// one wheel step of the export list and of the palette grid at those sizes,
// against the 2 ms a smooth scroll allows.
// Each case runs several times, the sides of a ratio interleaved: a program
// start keeps the medians of its rounds, a step in this process its best.
// Every ratio here is a cost against a baseline of ours, not a speed against
// a peer: the lower the better, and each work name says so and carries its
// target.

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

#include "huewright/core/program_state.h"
#include "huewright/lists/palette_file.h"
#include "huewright/lists/palette_page.h"
#include "huewright/shell/program.h"
#include "huewright/window/main_window.h"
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
constexpr int kStoredSections = 30000;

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

// --- the program started afresh, watched until idle -----------------------------

// A store in its own configuration folder: n export entries, the palette and
// the page shown at start.
fs::path storeFor(const fs::path& root, const std::string& name, int entries,
                  const std::string& palette, int page) {
  fs::path config = root / ("config-" + name);
  fs::create_directories(config);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  sys::reloadSettings();
  {
    sys::SettingsBatch batch("huewright");
    sys::SaveSetting("huewright", "Settings", "PaletteName", palette);
    sys::SaveSetting("huewright", "Settings", "Mixmode", std::to_string(page));
    sys::SaveSetting("huewright", "Settings", "colexportsnum", std::to_string(entries));
    for (int i = 0; i < entries; ++i) {
      sys::SaveSetting("huewright", "Colors", "colexports(" + std::to_string(i) + ")",
                       std::to_string(colourOf(i)));
      sys::SaveSetting("huewright", "Colors", "expNames(" + std::to_string(i) + ")",
                       "Colour " + std::to_string(i));
    }
  }
  return config;
}

// The same store with n more sections of one key each after its own, as other
// programs' or earlier versions' sections may lie in a settings file.
void addSections(const fs::path& config, int n) {
  std::ofstream out(config / "huewright" / "settings", std::ios::binary | std::ios::app);
  for (int i = 0; i < n; ++i)
    out << "[Section " << i << "]\nkey=" << i << "\n";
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

// The CPU time of every thread of a process so far, in seconds.
double processCpuSeconds(pid_t pid) {
  double total = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    double ns = 0;
    if (in >> ns) total += ns * 1e-9;
  }
  return total;
}

double residentBytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) * 1024;
  return 0;
}

struct Run {
  double mapped = -1; // seconds from the start to the main window mapped
  double cpu = 0;     // seconds of CPU until idle
  double resident = 0;
};

// Starts the program with that store and watches it until it has been idle
// for a while: its CPU time grew by less than 1 ms in 300 ms.
Run runProgram(const fs::path& home, const fs::path& config) {
  Run run;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return run;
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
  while (run.mapped < 0 && wallSeconds() - start < 60) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MapNotify && isMainWindow(d, e.xmap.window)) run.mapped = wallSeconds() - start;
    }
    if (run.mapped < 0) usleep(200);
  }
  double last = processCpuSeconds(child), quietSince = wallSeconds();
  while (run.mapped >= 0 && wallSeconds() - start < 120) {
    usleep(20000);
    const double now = processCpuSeconds(child);
    if (now - last >= 1e-3) {
      last = now;
      quietSince = wallSeconds();
    } else if (wallSeconds() - quietSince >= 0.3) {
      run.cpu = now;
      run.resident = residentBytes(child);
      break;
    }
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(d);
  return run;
}

// The program's runs of one case, one per round; its figures are their
// medians.
struct Rounds {
  std::vector<Run> runs;
  static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  double of(double Run::*field) const {
    std::vector<double> v;
    for (const Run& r : runs)
      v.push_back(r.*field);
    return median(v);
  }
  bool ok() const {
    for (const Run& r : runs)
      if (r.mapped < 0 || r.cpu <= 0) return false;
    return !runs.empty();
  }
};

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

  // The program's runs first, before this process grows.
  enum { kNone, kList100, kListFull, kPalette100, kPaletteFull, kSections, kCases };
  const fs::path stores[kCases] = {
      storeFor(root, "none", 0, "start.pal", 1),
      storeFor(root, "list-100", 100, "start.pal", 1),
      storeFor(root, "list-full", kLargestList, "start.pal", 1),
      storeFor(root, "palette-100", 0, "bench100.pal", 2),
      storeFor(root, "palette-full", 0, "bench" + std::to_string(kLargestPalette) + ".pal", 2),
      storeFor(root, "sections", 0, "start.pal", 1)};
  addSections(stores[kSections], kStoredSections);
  Rounds rounds[kCases];
  for (int round = 0; round < kStartRounds; ++round)
    for (int k = 0; k < kCases; ++k)
      rounds[k].runs.push_back(runProgram(home, stores[k]));
  for (const Rounds& r : rounds)
    if (!r.ok()) {
      std::fprintf(stderr,
                   "bench_forms: the program's main window was not mapped, or never idle\n");
      return 1;
    }
  Run runs[kCases];
  for (int k = 0; k < kCases; ++k)
    runs[k] = {rounds[k].of(&Run::mapped), rounds[k].of(&Run::cpu), rounds[k].of(&Run::resident)};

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
    f.palettePage.LoadPalette(name);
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
      const Cost c = measure([&] { f.palettePage.appendPaletteToExportList(); });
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
  f.palettePage.appendPaletteToExportList();
  loadPalette("bench" + std::to_string(kLargestPalette) + ".pal");
  settle();
  const Cost listScroll = scrollCost(f.gl2);
  const Cost gridScroll = scrollCost(f.palettePage.glvScroll);

  const char* names[kCases] = {"nothing stored",           "100 export entries",
                               "1927 export entries",      "palette of 100 colours",
                               "palette of 32768 colours", "30000 settings sections"};
  std::printf("the program started with ...      mapped after   CPU until idle   resident\n");
  for (int k = 0; k < kCases; ++k)
    std::printf("  %-26s %9.3f s %12.1f ms %9.1f MB\n", names[k], runs[k].mapped, runs[k].cpu * 1e3,
                runs[k].resident / 1048576);
  std::printf("in the running program: palette loaded and shown  %8.2f ms CPU (100)  %8.2f ms "
              "(32768); heap per swatch %.0f bytes\n",
              palette[0].cpu * 1e3, palette[1].cpu * 1e3,
              (palette[1].heap - palette[0].heap) / (kLargestPalette - 100));
  std::printf("in the running program: export list loaded and shown %6.2f ms CPU (100) %8.2f ms "
              "(1927); heap per row %.0f bytes\n",
              list[0].cpu * 1e3, list[1].cpu * 1e3,
              (list[1].heap - list[0].heap) / (kLargestList - 100));
  std::printf("wheel step, export list at 1927 entries   %8.3f ms CPU %8.3f ms wall\n",
              listScroll.cpu * 1e3, listScroll.wall * 1e3);
  std::printf("wheel step, palette grid at 32768 colours %8.3f ms CPU %8.3f ms wall\n",
              gridScroll.cpu * 1e3, gridScroll.wall * 1e3);

  const double perSwatch =
      (runs[kPaletteFull].resident - runs[kPalette100].resident) / (kLargestPalette - 100);
  const double perRow = (runs[kListFull].resident - runs[kList100].resident) / (kLargestList - 100);
  ratio("palette of 32768 colours loaded and shown, CPU until idle, a cost: lower is better, at "
        "most 3",
        "100 colours", runs[kPaletteFull].cpu / runs[kPalette100].cpu);
  ratio("export list of 1927 entries loaded and shown, CPU until idle, a cost: lower is better, at "
        "most 3",
        "100 entries", runs[kListFull].cpu / runs[kList100].cpu);
  ratio("start-up with 1927 stored entries to the main window mapped, a time: lower is better, at "
        "most 1.15",
        "none stored", runs[kListFull].mapped / runs[kNone].mapped);
  ratio("start-up with 30000 settings sections, CPU until idle, a cost: lower is better, at most "
        "1.15",
        "none stored", runs[kSections].cpu / runs[kNone].cpu);
  ratio("memory per palette swatch, lower is better, at most 1", "1 KB", perSwatch / 1024);
  ratio("memory per export row, lower is better, at most 1", "1 KB", perRow / 1024);
  ratio("wheel step of the export list at 1927 entries, a time: lower is better, at most 1", "2 ms",
        listScroll.wall / 2e-3);
  ratio("wheel step of the palette grid at 32768 colours, a time: lower is better, at most 1",
        "2 ms", gridScroll.wall / 2e-3);

  unloadMainWindow();
  settle();
  fs::remove_all(root);
  return 0;
}
