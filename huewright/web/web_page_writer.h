#pragma once
// The web page files: an XHTML content page for each frame a layout shows,
// carrying that frame's colours, and the HTML frameset entry page
// "<prefix>Index.htm" that puts them together. The pages are composed in
// memory as ASCII text with CR LF after every line; each file is written
// through a temporary file and renamed over the old one, so a failed write
// leaves the old file as it was.

#include <cstdint>
#include <string>

#include "huewright/web/frame_colors.h"
#include "huewright/web/frame_layout.h"

namespace huewright {

// The content page of a frame with that frame's colours.
std::string framePageText(PageFrame frame, const FrameColorSet& colours);
// The entry page of a framed layout (1, 2 or 3), its frame sources behind
// baseName; empty for any other layout.
std::string framesetIndexText(int16_t layout, const std::string& baseName);
// baseName as it stands in a frame source: a relative address whose every
// byte outside letters, digits and "-._~!$'()*+,;=@" is percent-encoded, so
// any file-name prefix gives a working address and well-formed markup.
std::string frameSourcePrefix(const std::string& baseName);

// Writes the page set of one layout. Each writer writes one file,
// webPageFolder + webPageBaseName + its name, and returns false when that
// file could not be written (failedFile and error say which and why).
class WebPageWriter {
public:
  std::string webPageFolder;   // ends with a separator
  std::string webPageBaseName; // may be empty
  int16_t frameLayout = layoutTopLeftMain;
  FrameColors frameColors;

  bool writeLeftFrame();
  bool writeTopFrame();
  bool writeMainFrame(); // "Index.htm" in layout 0, "MainFrame.htm" otherwise
  bool writeFramesetTopLeft();
  bool writeFramesetLeft();
  bool writeFramesetTop();
  // The writers of frameLayout in order, up to the first that fails; a value
  // that is no layout writes nothing. The number of files written is kept.
  bool writeWebPages();

  int pagesWritten() const { return pagesWritten_; }
  const std::string& failedFile() const { return failedFile_; }
  const std::string& error() const { return error_; }

private:
  bool writePage(const char* name, const std::string& text);
  int pagesWritten_ = 0;
  std::string failedFile_, error_;
};

} // namespace huewright
