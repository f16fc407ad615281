// The document is laid out on characters (code points), so that a name with
// letters beyond ASCII keeps its column; such letters and the three RTF
// specials are escaped when the line is written, as a reader expects them.

#include "huewright/output/export_rtf.h"

#include <algorithm>
#include <cmath>

#include "huewright/colour/color_converter.h"
#include "huewright/colour/color_text.h"
#include "huewright/colour/export_formats.h"
#include "huewright/lists/export_text.h"
#include "huewright/shell/shell_state.h"
#include "platform/gdi/gdi.h"
#include "platform/system/files.h"

namespace huewright {

namespace {

constexpr const char* kCrLf = "\r\n";

// The code points of UTF-8 text; a byte that starts no valid sequence stands
// for itself.
std::vector<char32_t> codePoints(const std::string& text) {
  std::vector<char32_t> out;
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many continuation bytes should follow: 0xC3 announces one, 0xE2 two,
    // 0xF0 three. The masks on the next line strip the length marker and keep the lead byte's own
    // bits.
    const size_t extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra == 3 ? (b & 0x07u) : extra == 2 ? (b & 0x0Fu) : extra == 1 ? (b & 0x1Fu) : b;
    bool valid = true;
    for (size_t k = 1; k <= extra; ++k) {
      const bool inside = i + k < text.size();
      const auto n = inside ? static_cast<unsigned char>(text[i + k]) : 0;
      // Text that ends inside a sequence counts as broken, just like a following byte that is not
      // of the form 10xxxxxx.
      if (!inside || (n & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      // Each continuation byte adds six bits: 0xC3 0xA9 starts as 3 and becomes (3 << 6) | 0x29 =
      // 0xE9.
      c = (c << 6) | (n & 0x3Fu);
    }
    out.push_back(valid ? c : b);
    // After a broken sequence only its first byte is consumed, so the bytes behind it are examined
    // afresh and none is lost.
    i += valid ? extra + 1 : 1;
  }
  return out;
}

// Text as RTF takes it: \ { } escaped, anything beyond ASCII as \uN?.
std::string rtfText(const std::vector<char32_t>& text) {
  std::string out;
  for (char32_t c : text) {
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x10000) {
      out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
    } else {
      // Code points above 0xFFFF go out as a surrogate pair: U+1F600 leaves v = 0xF600, which
      // gives 0xD83D and 0xDE00, written as -10179 and -8704.
      const char32_t v = c - 0x10000;
      out += "\\u" + std::to_string(static_cast<int16_t>(0xD800 + (v >> 10))) + "?";
      out += "\\u" + std::to_string(static_cast<int16_t>(0xDC00 + (v & 0x3FF))) + "?";
    }
  }
  return out;
}

} // namespace

int32_t exportLineWidth(const std::vector<ExportEntry>& entries, int16_t format) {
  // With no entries this stays 0 and the width is the format's extra room alone.
  size_t longest = 0;
  for (const ExportEntry& e : entries)
    longest = std::max(longest, characterCount(e.name));
  return static_cast<int32_t>(longest) + exportFieldExtra(format);
}

std::string exportRtfCodeText(int32_t colour, int32_t index, int16_t format) {
  const ExportFormat* f = findExportFormat(format);
  // An unknown format gives an empty text, so the document still lists the names.
  return f ? exportLiteral(*f, ColorConverter(), colour, index) : std::string();
}

std::string exportRtfDocument(const std::vector<ExportEntry>& entries, int16_t format,
                              const std::string& header, int32_t boxX) {
  const ColorConverter converter;
  const int32_t width = exportLineWidth(entries, format);
  std::string doc;
  // RTF ignores bare line breaks between its control words; the paragraphs come from the \par
  // words, not from these line ends.
  auto line = [&doc](const std::string& text) { doc += text + kCrLf; };
  line("{\\rtf1");
  line("\\margl720\\margr720\\margt720\\margb893");
  line("{\\fonttbl");
  line("{\\f60\\fmodern\\fcharset0\\fprq1{\\*\\panose 020b0609040504020204}Lucida Console;}}");
  line("{\\f60\\b\\fs24\\ul " + rtfText(codePoints(header)) + "\\par\\par\\plain");
  for (size_t i = 0; i < entries.size(); ++i) {
    const int32_t c = entries[i].colour;
    // The name from column 1, the colour text ending one column short of W.
    std::vector<char32_t> row(static_cast<size_t>(width), U' ');
    const std::vector<char32_t> name = codePoints(entries[i].name);
    // A name longer than the row is cut. The colour text is laid over the row afterwards, so it
    // wins where the two would overlap.
    std::copy_n(name.begin(), std::min(name.size(), row.size()), row.begin());
    const std::vector<char32_t> code =
        codePoints(exportRtfCodeText(c, static_cast<int32_t>(i), format));
    // With width 20 and a code of 7 characters, start is 12: the code fills columns 12 to 18 and
    // column 19 stays blank. A code too long for the row makes start negative and loses its
    // leading characters, not its end.
    const auto start = static_cast<ptrdiff_t>(width) - static_cast<ptrdiff_t>(code.size()) - 1;
    for (size_t k = 0; k < code.size(); ++k)
      if (start + static_cast<ptrdiff_t>(k) >= 0) row[static_cast<size_t>(start) + k] = code[k];
    line("\\par");
    line("{\\f60\\fs16 " + rtfText(row) + "}");
    line("{\\*\\do\\dobxmargin\\dobypara\\dodhgt0\\dprect\\dproundr");
    line("\\dpx" + std::to_string(boxX) +
         "\\dpy0\\dpxsize1000\\dpysize200\\dpfillfgcr255\\dpfillfgcg255\\dpfillfgcb255"
         "\\dpfillbgcr" +
         std::to_string(converter.red(c)) + "\\dpfillbgcg" + std::to_string(converter.green(c)) +
         "\\dpfillbgcb" + std::to_string(converter.blue(c)) +
         "\\dpfillpat1\\dplinew15\\dplinecor0\\dplinecog0\\dplinecob0}");
    line("\\par");
  }
  line("\\par }}");
  return doc;
}

int32_t exportRtfBoxX(int32_t lineWidth) {
  constexpr int32_t kUnmeasured = 8000, kLargest = 32767;
  // A negative width is raised to 0 first, since converted to size_t it would ask for an enormous
  // string.
  const std::string bees(static_cast<size_t>(std::max(lineWidth, 0)), 'B');
  const gdi::HDC dc = gdi::GetDC(nullptr);
  gdi::SIZE size;
  const bool measured =
      dc && gdi::GetTextExtentPoint32A(dc, bees.c_str(), static_cast<int>(bees.size()), &size);
  if (dc) gdi::ReleaseDC(nullptr, dc);
  if (!measured) return kUnmeasured;
  // The position is a 16-bit number: a line too wide for it puts the boxes
  // as far right as it reaches.
  const double x = std::nearbyint(15.0 * size.cx + 500);
  // At 15 twips to the pixel, 500 pixels give 15 * 500 + 500 = 8000, and from 2152 pixels on the
  // limit applies. The limit is taken while the value is still a double, so the conversion stays
  // in range.
  return static_cast<int32_t>(std::min<double>(x, kLargest));
}

bool writeExportRtf(std::string* error) {
  std::vector<ExportEntry> entries;
  for (int16_t i = 0; i < exportCount; ++i) {
    const auto k = static_cast<size_t>(i);
    // Colours or names fewer than exportCount are filled up with 0 and an empty name instead of
    // being read past their end.
    entries.push_back({k < exportColors.size() ? exportColors[k] : 0,
                       k < exportNames.size() ? exportNames[k] : std::string()});
  }
  const int32_t x = exportRtfBoxX(exportLineWidth(entries, exportFormat));
  // Folder and title are joined as they stand, so rtfFolder has to end with its own separator.
  return sys::writeFileAtomically(rtfFolder + rtfFileTitle,
                                  exportRtfDocument(entries, exportFormat, exportHeaderText, x),
                                  error);
}

} // namespace huewright
