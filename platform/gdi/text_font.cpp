#include "platform/gdi/text_font.h"

#include <QString>
#include <cmath>

namespace gdi::detail {

QFont runtimeFont(const std::string& name, double points, bool bold, bool italic, bool underline) {
  QString family = QString::fromStdString(name);
  const QString lower = family.toLower();
  if (lower.isEmpty() || lower == "ms sans serif" || lower == "arial" || lower == "tahoma" ||
      lower == "verdana")
    family = "DejaVu Sans";
  else if (lower == "lucida console" || lower == "courier new" || lower == "courier")
    family = "DejaVu Sans Mono";
  else if (lower == "times new roman")
    family = "DejaVu Serif";
  QFont font(family);
  // Pixel size at 96 dots per inch, whatever the display reports.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))));
  font.setBold(bold);
  font.setItalic(italic);
  font.setUnderline(underline);
  font.setStyleStrategy(QFont::NoSubpixelAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

QFont defaultFont() {
  return runtimeFont("MS Sans Serif", 8.25, false, false, false);
}

} // namespace gdi::detail
