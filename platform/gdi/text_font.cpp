#include "platform/gdi/text_font.h"

#include <QString>
#include <cmath>
#include <vector>

namespace gdi::detail {

namespace {

QFont makeFont(const std::string& name, double points, bool bold, bool italic, bool underline) {
  QString family = QString::fromStdString(name);
  const QString lower = family.toLower();
  // The windows were laid out for these faces' widths; the Liberation faces keep the same
  // advance widths, so every caption fits the box it was drawn for.
  if (lower.isEmpty() || lower == "ms sans serif" || lower == "arial" || lower == "tahoma" ||
      lower == "verdana")
    family = "Liberation Sans";
  else if (lower == "lucida console" || lower == "courier new" || lower == "courier")
    family = "Liberation Mono";
  else if (lower == "times new roman")
    family = "Liberation Serif";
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

struct CachedFont {
  std::string name;
  double points;
  bool bold, italic, underline;
  QFont font;
};

} // namespace

QFont runtimeFont(const std::string& name, double points, bool bold, bool italic, bool underline) {
  // Labels draw with their font on every repaint; a font made once keeps its
  // resolved glyph engine, where a new one would look it up again. Drawing
  // happens on the UI thread only; the cache is never destroyed, so no font
  // outlives the application object at exit.
  static std::vector<CachedFont>& cache = *new std::vector<CachedFont>();
  for (const CachedFont& c : cache)
    if (c.points == points && c.bold == bold && c.italic == italic && c.underline == underline &&
        c.name == name)
      return c.font;
  if (cache.size() >= 32) cache.clear();
  cache.push_back(
      {name, points, bold, italic, underline, makeFont(name, points, bold, italic, underline)});
  return cache.back().font;
}

QFont defaultFont() {
  return runtimeFont("MS Sans Serif", 8.25, false, false, false);
}

} // namespace gdi::detail
