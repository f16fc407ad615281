#pragma once
// The desktop's scale, as this program takes it: what Qt itself learns of the
// screen (QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS set by the user or the
// desktop, and the screen's logical DPI, on X11 the desktop's Xft.dpi), each
// part rounded to a whole factor. Every window then keeps its layout in
// logical pixels, and each logical pixel is a whole block of device pixels,
// so skins, regions and GetPixel stay exact.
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

// What to change in the environment before Qt starts so that the scale it
// finds is whole: QT_SCALE_FACTOR and each factor of QT_SCREEN_SCALE_FACTORS
// rounded (a half up, never below 1; a value that is no number is dropped),
// and the factor Qt takes from the screen's DPI rounded likewise.
std::vector<EnvironmentChange> wholeScaleEnvironment(const EnvironmentReader& get);

// A factor rounded as above: nearest whole number, a half up, at least 1;
// nothing for text that is not a positive number.
std::optional<int> wholeFactor(const std::string& text);

} // namespace forms::detail
