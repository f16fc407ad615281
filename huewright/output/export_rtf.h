#pragma once
// The RTF document of the export list: a fixed-width listing in Lucida
// Console under an underlined bold title, one line per entry (its name on the
// left, its colour text in the export format on the right) with a rounded
// box in the entry's colour beside each line.

#include <cstdint>
#include <string>
#include <vector>

#include "huewright/core/program_state.h"

namespace huewright {

struct ExportEntry {
  int32_t colour = 0;
  std::string name;
};

// The entries' line width in characters: the longest name plus the room the
// format's colour texts need.
int32_t exportLineWidth(const std::vector<ExportEntry>& entries, int16_t format);
// The colour text of entry index in the document's own forms.
std::string exportRtfCodeText(int32_t colour, int32_t index, int16_t format);
// The whole document, CR LF after every line; boxX is the boxes' distance
// from the left margin in twips.
std::string exportRtfDocument(const std::vector<ExportEntry>& entries, int16_t format,
                              const std::string& header, int32_t boxX);
// The boxes' position for a line width: the width of that many "B"s in the
// runtime's default font, in twips, plus 500; 8000 when it cannot be
// measured, and never beyond 32767.
int32_t exportRtfBoxX(int32_t lineWidth);

// Writes the export list (exportListState) as outputState.rtfFolder +
// rtfFileTitle, through a temporary file: false, with the reason, when it
// could not be written (the old file then stays as it was).
bool writeExportRtf(std::string* error = nullptr);

} // namespace huewright
