#include "platform/forms/desktop_scale.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace forms::detail {

namespace {

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::optional<int> wholeFactor(const std::string& text) {
  const std::string t = trimmed(text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(t.c_str(), &end);
  if (errno != 0 || end != t.c_str() + t.size() || !std::isfinite(value) || value <= 0)
    return std::nullopt;
  // Nothing is smaller than its own pixels, and no screen needs more than twelve.
  return std::clamp(static_cast<int>(std::floor(std::min(value, 12.0) + 0.5)), 1, 12);
}

std::vector<EnvironmentChange> wholeScaleEnvironment(const EnvironmentReader& get) {
  std::vector<EnvironmentChange> changes;
  if (const char* global = get("QT_SCALE_FACTOR")) {
    const std::optional<int> factor = wholeFactor(global);
    if (!factor)
      changes.emplace_back("QT_SCALE_FACTOR", std::nullopt);
    else if (std::to_string(*factor) != global)
      changes.emplace_back("QT_SCALE_FACTOR", std::to_string(*factor));
  }
  if (const char* screens = get("QT_SCREEN_SCALE_FACTORS")) {
    // "2;1.5" by the screens' order, or "DP-1=2;HDMI-1=1.5" by their names.
    std::string rounded, rest = screens;
    while (!rest.empty()) {
      const size_t end = rest.find(';');
      const std::string entry = rest.substr(0, end);
      rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
      const size_t equals = entry.rfind('=');
      const std::string name = equals == std::string::npos ? "" : entry.substr(0, equals + 1);
      const std::optional<int> factor =
          wholeFactor(equals == std::string::npos ? entry : entry.substr(equals + 1));
      if (!factor) continue;
      if (!rounded.empty()) rounded += ';';
      rounded += name + std::to_string(*factor);
    }
    if (rounded.empty())
      changes.emplace_back("QT_SCREEN_SCALE_FACTORS", std::nullopt);
    else if (rounded != screens)
      changes.emplace_back("QT_SCREEN_SCALE_FACTORS", rounded);
  }
  // The factor of the screen's DPI (192 dpi is 2, 144 dpi rounds to 2, 120 to 1).
  const char* policy = get("QT_SCALE_FACTOR_ROUNDING_POLICY");
  if (!policy || std::string(policy) != "Round")
    changes.emplace_back("QT_SCALE_FACTOR_ROUNDING_POLICY", "Round");
  return changes;
}

} // namespace forms::detail
