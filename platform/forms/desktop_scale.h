#pragma once
// The desktop's scale, as this program takes it: what Qt itself learns of the
// screen (QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS set by the user or the
// desktop, and the screen's logical DPI, on X11 the desktop's Xft.dpi), as
// Qt's own programs beside it take it: 1.25, 1.5 and 1.75 as they are. Every
// window keeps its layout in logical pixels, and the device grid (see
// gdi's DeviceGrid) says which device pixels each pixel covers.
//
// GDK_SCALE is not read: it is GTK's own, desktops that scale tell X11
// programs through Xft.dpi as well (which would double the scale where both
// are set), and Qt's programs beside ours ignore it too.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace forms::detail {

// A variable's value, or null when it is not set.
using EnvironmentReader = std::function<const char*(const char*)>;
// A variable to set to a value, or to unset (no value).
using EnvironmentChange = std::pair<std::string, std::optional<std::string>>;

// What to change in the environment before Qt starts: QT_SCALE_FACTOR and
// each factor of QT_SCREEN_SCALE_FACTORS kept between 1 and 12 (a value that
// is no number is dropped); a factor in that range stays as it was written.
std::vector<EnvironmentChange> scaleEnvironment(const EnvironmentReader& get);

// A factor as kept: at least 1 and at most 12; nothing for text that is not a
// positive number.
std::optional<double> scaleFactor(const std::string& text);

} // namespace forms::detail
