/*
 * Works out which of Qt's scale variables need correcting, without touching the environment
 * itself. scaleEnvironment reads each through the caller's function, has scaleFactor parse and
 * bound the numbers, and has written turn them back into text. Only a variable whose text would
 * differ yields a change.
 */
#include "platform/forms/desktop_scale.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace forms::detail {

namespace {

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A factor as text: as written where it was kept, its bound where it was not.
std::string written(const std::string& text, double factor) {
  // Parsed again to see whether bounding changed the number: "1.50" is still 1.5 and keeps its
  // spelling, while "0.5" was raised and comes out as "1".
  const std::optional<double> asWritten = [&]() -> std::optional<double> {
    char* end = nullptr;
    const std::string t = trimmed(text);
    const double v = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size() ? std::optional<double>(v) : std::nullopt;
  }();
  if (asWritten && *asWritten == factor) return text;
  std::ostringstream out;
  out << factor;
  return out.str();
}

} // namespace

std::optional<double> scaleFactor(const std::string& text) {
  const std::string t = trimmed(text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  // strtod sets errno on overflow but never clears it, so an old error would refuse a good number.
  errno = 0;
  const double value = std::strtod(t.c_str(), &end);
  // The end check refuses "2x"; strtod also reads "inf" and "nan", hence isfinite.
  if (errno != 0 || end != t.c_str() + t.size() || !std::isfinite(value) || value <= 0)
    return std::nullopt;
  // Nothing is smaller than its own pixels, and no screen needs more than twelve.
  return std::clamp(value, 1.0, 12.0);
}

std::vector<EnvironmentChange> scaleEnvironment(const EnvironmentReader& get) {
  std::vector<EnvironmentChange> changes;
  if (const char* global = get("QT_SCALE_FACTOR")) {
    const std::optional<double> factor = scaleFactor(global);
    if (!factor)
      changes.emplace_back("QT_SCALE_FACTOR", std::nullopt);
    else if (written(global, *factor) != global)
      changes.emplace_back("QT_SCALE_FACTOR", written(global, *factor));
  }
  if (const char* screens = get("QT_SCREEN_SCALE_FACTORS")) {
    // "2;1.5" by the screens' order, or "DP-1=2;HDMI-1=1.5" by their names.
    std::string kept, rest = screens;
    while (!rest.empty()) {
      const size_t end = rest.find(';');
      const std::string entry = rest.substr(0, end);
      rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
      // The name keeps its equals sign, so "DP-1=0.5" is put together again as "DP-1=1".
      const size_t equals = entry.rfind('=');
      const std::string name = equals == std::string::npos ? "" : entry.substr(0, equals + 1);
      const std::string value = equals == std::string::npos ? entry : entry.substr(equals + 1);
      const std::optional<double> factor = scaleFactor(value);
      if (!factor) continue;
      if (!kept.empty()) kept += ';';
      kept += name + written(value, *factor);
    }
    // Compared as a whole, so even a dropped trailing semicolon counts: "2;" becomes "2".
    if (kept.empty())
      changes.emplace_back("QT_SCREEN_SCALE_FACTORS", std::nullopt);
    else if (kept != screens)
      changes.emplace_back("QT_SCREEN_SCALE_FACTORS", kept);
  }
  return changes;
}

} // namespace forms::detail
