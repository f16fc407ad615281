// The export list's rows as the shell lays them out: at start-up, after a
// session is loaded and after the Delete key removed an entry. Rows are 17
// pixels apart on Picture67, which moves inside the 108-pixel viewport
// Picture62; gl2 scrolls it.

#include <algorithm>
#include <cmath>

#include "huewright/colour/color_text.h"
#include "huewright/shell/main_window.h"
#include "huewright/shell/shell_state.h"

namespace huewright {

namespace {
// Gives each export entry a row of three controls that share its index: a text label, a colour
// label and a separator line. layoutExportRow() has to run before formatExports(), which passes
// over a row whose labels do not exist. The entries themselves are in exportColors and
// exportNames, exportCount says how many of them are in use, and updateExportScroll() must follow
// a change of that count.
constexpr int32_t kRowPitch = 17;
constexpr int32_t kViewportHeight = 108;
constexpr int32_t kHighlightText = 0xFFFFFF;
} // namespace

// The row's own text forms (shorter than the printed list's).
void Form1::formatExports(int16_t& row) {
  const size_t k = static_cast<size_t>(row);
  // A row without an entry or without its labels is passed over quietly, so nothing is indexed out
  // of range.
  if (row < 0 || k >= exportColors.size() || !Label12.exists(row) || !Label200.exists(row)) return;
  const int32_t c = exportColors[k];
  if (exportShowsNames) {
    Label12(row).setCaption(k < exportNames.size() ? exportNames[k] : std::string());
  } else {
    std::string text;
    switch (exportFormat) {
    case fmtRGB:
      text = mainConverter.RGBAsString(c);
      break;
    case fmtHSB:
      text = mainConverter.HSBAsString(mainConverter.RGBToHSB(c));
      break;
    case fmtCMYK:
      // The figures come back through the shared cmykPercent, so it has to be read before another
      // conversion fills it.
      mainConverter.RGBtoCMYK5(c);
      text = "C:" + std::to_string(cmykPercent.C) + " M:" + std::to_string(cmykPercent.M) +
             " Y:" + std::to_string(cmykPercent.Y) + " K:" + std::to_string(cmykPercent.K);
      break;
    case fmtAmpHex:
      text = "&H00" + colorToHexBGR(c);
      break;
    case fmtColorref:
      text = "0x00" + colorToHexBGR(c);
      break;
    case fmtJava:
      text = "java.awt.Color(" + mainConverter.RGBAsString(c) + ");";
      break;
    case fmtHTML:
      text = "#" + colorToHexRGB(c);
      break;
    case fmtDecimal:
      text = std::to_string(c);
      break;
    default:
      // An unknown format number leaves the text the row already shows.
      text = Label12(row).Caption();
      break;
    }
    Label12(row).setCaption(text);
  }
  // Text and background get the same colour, so this label shows as a plain block.
  Label200(row).setBackColor(c);
  Label200(row).setForeColor(c);
}

void Form1::layoutExportRow(int16_t k) {
  // Row 0 is taken to exist already; only the rows above it are loaded here and unloaded later.
  if (k > 0) {
    if (!Label12.exists(k)) Label12.Load(k);
    if (!Label200.exists(k)) Label200.Load(k);
    if (!Line1.exists(k)) Line1.Load(k);
  }
  const float top = static_cast<float>(kRowPitch * k);
  Label12(k).setTop(top);
  Label200(k).setTop(top);
  Line1(k).setX1(2);
  // The line runs 3 pixels above its row: row 2 has its top at 34 and its line at 31.
  Line1(k).setY1(top - 3);
  Line1(k).setX2(251);
  Line1(k).setY2(top - 3);
  Label12(k).setVisible(true);
  Label200(k).setVisible(true);
  Line1(k).setVisible(true);
}

void Form1::unloadExportRows() {
  for (int16_t k : Label12.indexes())
    if (k > 0) Label12.Unload(k);
  for (int16_t k : Label200.indexes())
    if (k > 0) Label200.Unload(k);
  for (int16_t k : Line1.indexes())
    if (k > 0) Line1.Unload(k);
}

// The content's height and the bar's range are the rows' own: 17 pixels an
// entry less the viewport, and the rows never stay scrolled past their end.
void Form1::updateExportScroll() {
  const int32_t h = kRowPitch * exportCount;
  Picture67.setHeight(static_cast<float>(h));
  if (h < kViewportHeight) {
    gl2.setVisible(false);
    Picture67.setTop(0);
    gl2.setValue(0);
    return;
  }
  gl2.setVisible(true);
  // Seven entries take 119 pixels, which leaves 11 to scroll in a viewport of 108; six take 102
  // and have returned above.
  const int32_t range = h - static_cast<int32_t>(Picture62.Height());
  if (range > 0) {
    gl2.setMax(range);
    gl2.setLargeChange(kViewportHeight);
    gl2.setSmallChange(1);
  }
  // Deleting from 11 entries scrolled to -79 leaves 170 pixels and a range of 62, so the top is
  // pulled back to -62 and the bar set to 62.
  const float top = std::clamp(Picture67.Top(), static_cast<float>(-std::max(range, 0)), 0.0f);
  Picture67.setTop(top);
  gl2.setValue(static_cast<int32_t>(std::lround(-top)));
}

void Form1::removeExportEntry() {
  if (exportCount <= 0) return;
  // Stops at exportCount - 2 because each step reads entry k + 1. A negative selection counts as
  // row 0.
  for (int16_t i = std::max<int16_t>(selectedExportRow, 0); i <= exportCount - 2; ++i) {
    const size_t k = static_cast<size_t>(i);
    exportColors[k] = exportColors[k + 1];
    exportNames[k] = exportNames[k + 1];
  }
  const int16_t last = static_cast<int16_t>(exportCount - 1);
  // Entries shift but rows stay put, so the last row is the one to go, whichever entry was
  // removed. Row 0 is only hidden.
  if (last > 0) {
    Label12.Unload(last);
    Label200.Unload(last);
    Line1.Unload(last);
  } else {
    Label12(0).setVisible(false);
    Label200(0).setVisible(false);
  }
  exportCount = last;
  if (exportCount == 0) {
    updateExportScroll();
    return;
  }
  if (selectedExportRow >= 0 && selectedExportRow < exportCount) {
    Label12(selectedExportRow).setForeColor(kHighlightText);
  } else {
    Label12(static_cast<int16_t>(exportCount - 1)).setForeColor(kHighlightText);
    highlightedExportRow = static_cast<int16_t>(exportCount - 1);
  }
  // The rows still show the colours from before the shift, so each is written again.
  for (int16_t i = 0; i < exportCount; ++i)
    formatExports(i);
  updateExportScroll();
}

} // namespace huewright
