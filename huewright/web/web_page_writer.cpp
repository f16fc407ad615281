/*
 * Builds the HTML frame pages and the frameset index from the preview's colours and writes them as
 * files. A frame page is a head carrying one frame's colours plus a fixed sample body, while the
 * index refers to the frame pages by relative links. The caller sets folder, base name, layout and
 * colours on WebPageWriter and then calls writeWebPages, which picks the pages for the layout and
 * sends them through writePage. That step counts a written page or records the failing path and
 * its reason for the caller to read afterwards.
 */
#include "huewright/web/web_page_writer.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "huewright/colour/color_text.h"
#include "platform/system/files.h"

namespace huewright {

namespace {

// Every line, the last one included, ends in CR LF.
std::string joinLines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

// Gives the digits alone; the "#" stands in the page text around each call.
std::string hex(RGBLong colour) {
  return colorToHexRGB(colour);
}

// Ends with the body tag still open, so a body text that closes both body and html must follow.
// The paragraph colour is used twice: for the P rule and as the body's default text colour.
std::string framePageHead(const char* title, const FrameColorSet& c) {
  return joinLines({
      R"(<?xml version="1.0" encoding="iso-8859-1"?>)",
      R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" )"
      R"("http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">)",
      R"(<html xmlns="http://www.w3.org/1999/xhtml">)",
      "<head>",
      std::string("<title>") + title + "</title>",
      R"(<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1" />)",
      R"(<STYLE type="text/css">)",
      "H1 { color: #" + hex(c.heading1Color) + " }",
      "H2 { color: #" + hex(c.heading2Color) + " }",
      "P { color: #" + hex(c.paragraphColor) + " }",
      "</STYLE>",
      "</head>",
      R"(<body bgcolor="#)" + hex(c.backgroundColor) + R"(" text="#)" + hex(c.paragraphColor) +
          R"(" link="#)" + hex(c.linkColor) + R"(" vlink="#)" + hex(c.visitedLinkColor) +
          R"(" alink="#)" + hex(c.activeLinkColor) + R"(">)",
  });
}

// Like the other two bodies, it starts inside the body tag opened by framePageHead and closes body
// and html itself.
const char* const kLeftFrameBody[] = {
    R"(<table width="111%" height="100%" border="0" cellpadding="0" cellspacing="0">)",
    "<tr>",
    "<td><h1>Header 1</h1></td>",
    "</tr>",
    "<tr>",
    "<td><h2>Header 2</h2></td>",
    "</tr>",
    "<tr>",
    "<td><p><b>Lorem ipsum dolor sit amet, consectetuer adipiscing elit, sed diam",
    "nonummy nibh euismod tincidunt ut laoreet dolore magna aliquam erat volutpat.",
    "Ut wisi enim ad minim veniam, quis nostrud exerci tation</b></p></td>",
    "</tr>",
    "<tr>",
    R"(<td><a href="%22%22"><b>Link 1</b></a></td>)",
    "</tr>",
    "<tr>",
    R"(<td><a href="%22%22"><b>Link 2</b></a></td>)",
    "</tr>",
    "<tr>",
    R"(<td><a href="%22%22"><b>Link 3</b></a></td>)",
    "</tr>",
    "</table>",
    "</body>",
    "</html>",
};

const char* const kTopFrameBody[] = {
    R"(<table width="100%" height="100%" border="0" cellpadding="0" cellspacing="0">)",
    "<tr>",
    R"(<td width="56%"><h1>Header 1</h1></td>)",
    R"(<td width="27%"><h2>Header 2</h2></td>)",
    R"(<td width="17%" rowspan="2"><div align="right"><a href="%22%22"><b>Link 1</b></a><br />)",
    R"(<a href="%22%22"><b>Link 2</b></a><br />)",
    R"(<a href="%22%22"><b>Link 3</b></a></div></td>)",
    "</tr>",
    "<tr>",
    R"(<td colspan="2"><p><b>Lorem ipsum dolor sit amet, consectetuer adipiscing elit,)",
    "sed diam nonummy nibh euismod tincidunt ut laoreet dolore magna aliquam",
    "erat volutpat. Ut wisi enim ad minim veniam, quis nostrud exerci tation",
    "ullamcorper suscipit lobortis nisl ut aliquip ex ea commodo consequat.",
    "Duis autem vel eum</b></p></td>",
    "</tr>",
    "</table>",
    "</body>",
    "</html>",
};

const char* const kMainFrameBody[] = {
    R"(<table width="100%" height="100%" border="0" cellpadding="0" cellspacing="0">)",
    R"(<tr valign="top">)",
    R"(<td height="54"><h1>Heading1</h1>)",
    "</td>",
    R"(<td width="50%"><h2>Heading2</h2></td>)",
    "</tr>",
    "<tr>",
    R"(<td height="244"><p><b>Lorem ipsum dolor sit amet, consectetuer adipiscing elit,)",
    "sed diam nonummy nibh euismod tincidunt ut laoreet dolore magna aliquam",
    "erat volutpat. Ut wisi enim ad minim veniam, quis nostrud exerci tation",
    "ullamcorper suscipit lobortis nisl ut aliquip ex ea commodo consequat.",
    "Duis autem vel eum iriure dolor in hendrerit in vulputate velit esse molestie",
    "consequat, vel illum dolore eu feugiat nulla facilisis at vero eros et",
    "consectetuer adipiscing elit, sed diam </b></p></td>",
    "<td>&nbsp;</td>",
    "</tr>",
    "<tr>",
    R"(<td colspan="2" align="right" valign="bottom"><p align="right"><a href="%22%22"><b>Link)",
    "1</b></a><br />",
    R"(<a href="%22%22"><b>Link 2</b></a><br />)",
    R"(<a href="%22%22"><b>Link3</b></a></p>)",
    R"(<p align="right">&nbsp;</p></td>)",
    "</tr>",
    "</table>",
    "</body>",
    "</html>",
};

// The array's length is deduced, so lines can be added to a body without keeping a count. Line
// ends are CR LF, as in joinLines, so head and body match.
template <size_t N> std::string bodyText(const char* const (&lines)[N]) {
  std::string text;
  for (const char* line : lines)
    text += std::string(line) + "\r\n";
  return text;
}

// Leaves the html tag open; framesetTail closes it after the framesets.
std::string framesetHead() {
  return joinLines({
      R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Frameset//EN" )"
      R"("http://www.w3.org/TR/html4/frameset.dtd">)",
      "<html>",
      "<head>",
      "<title>huewright Generated Webpage</title>",
      R"(<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">)",
      "</head>",
  });
}

std::string framesetTail() {
  return joinLines({"<noframes><body>", "</body></noframes>", "</html>"});
}

} // namespace

// Percent-encodes the base name for use in a src attribute: "my site" becomes "my%20site". Quotes,
// "&", "%", "/" and ":" are encoded too, so the name can neither end the attribute nor be read as
// a path or a scheme. The files on disk keep the name as typed.
std::string frameSourcePrefix(const std::string& baseName) {
  static const char kKept[] = "-._~!$'()*+,;=@";
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because a negative char would be invalid for isalnum and would give a negative index
  // into kDigits.
  for (const unsigned char c : baseName) {
    // isalnum depends on the locale and may accept bytes from 0x80 up; the second test sends those
    // to the encoding branch.
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c != 0 && std::strchr(kKept, c) != nullptr) {
      out += static_cast<char>(c);
    } else {
      // High half first, then low: "&" is 0x26, giving digits 2 and 6, so "%26".
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

std::string framePageText(PageFrame frame, const FrameColorSet& colours) {
  switch (frame) {
  case frameLeft:
    return framePageHead("LeftFrame", colours) + bodyText(kLeftFrameBody);
  case frameTop:
    return framePageHead("TopFrame", colours) + bodyText(kTopFrameBody);
  case frameMain:
    return framePageHead("MainFrame", colours) + bodyText(kMainFrameBody);
  }
  // Reached only by a value that is none of the three frames.
  return std::string();
}

// The file names in the src attributes must match those the WebPageWriter methods pass to
// writePage, or the index would point at pages that do not exist.
std::string framesetIndexText(int16_t layout, const std::string& baseName) {
  const std::string base = frameSourcePrefix(baseName);
  const std::string top =
      R"(<frame src=")" + base + R"(TopFrame.htm" name="topFrame" scrolling="NO" noresize >)";
  const std::string left =
      R"(<frame src=")" + base + R"(LeftFrame.htm" name="leftFrame" scrolling="NO" noresize>)";
  const std::string main = R"(<frame src=")" + base + R"(MainFrame.htm" name="mainFrame">)";
  switch (layout) {
  // Frames fill the rows and columns in the order listed: top takes the 20% row, and the nested
  // frameset splits the 80% row into left and main.
  case layoutTopLeftMain:
    return framesetHead() +
           joinLines(
               {R"(<frameset rows="20%,80%" cols="*" frameborder="NO" border="0" framespacing="0">)",
                top,
                R"(<frameset rows="*" cols="20%,80%" framespacing="0" frameborder="NO" border="0">)",
                left, main, "</frameset>", "</frameset>"}) +
           framesetTail();
  case layoutLeftMain:
    return framesetHead() +
           joinLines({R"(<frameset cols="20%,80%" frameborder="NO" border="0" framespacing="0">)",
                      left, main, "</frameset>"}) +
           framesetTail();
  case layoutTopMain:
    return framesetHead() +
           joinLines({R"(<frameset rows="20%,75%" frameborder="NO" border="0" framespacing="0">)",
                      top, main, "</frameset>"}) +
           framesetTail();
  // The main-only layout lands here too: it has no frameset, since its main page is itself the
  // index.
  default:
    return std::string();
  }
}

// The three parts are joined with nothing between them, so a non-empty folder must end in a
// separator. Base name "Temp" and "Index.htm" give "TempIndex.htm".
bool WebPageWriter::writePage(const char* name, const std::string& text) {
  const std::string path = webPageFolder + webPageBaseName + name;
  std::string why;
  if (!sys::writeFileAtomically(path, text, &why)) {
    failedFile_ = path;
    error_ = why;
    return false;
  }
  ++pagesWritten_;
  return true;
}

bool WebPageWriter::writeLeftFrame() {
  return writePage("LeftFrame.htm", framePageText(frameLeft, frameColors[frameLeft]));
}

bool WebPageWriter::writeTopFrame() {
  return writePage("TopFrame.htm", framePageText(frameTop, frameColors[frameTop]));
}

bool WebPageWriter::writeMainFrame() {
  // With no frameset to open, the main page takes the index's name, so the file to open ends in
  // "Index.htm" for all four layouts.
  return writePage(frameLayout == layoutMainOnly ? "Index.htm" : "MainFrame.htm",
                   framePageText(frameMain, frameColors[frameMain]));
}

bool WebPageWriter::writeFramesetTopLeft() {
  return writePage("Index.htm", framesetIndexText(layoutTopLeftMain, webPageBaseName));
}

bool WebPageWriter::writeFramesetLeft() {
  return writePage("Index.htm", framesetIndexText(layoutLeftMain, webPageBaseName));
}

bool WebPageWriter::writeFramesetTop() {
  return writePage("Index.htm", framesetIndexText(layoutTopMain, webPageBaseName));
}

// Stops at the first page that fails, so failedFile_ and error_ describe that page. The index
// comes last: if a frame page fails, the index is not touched, though frame pages written before
// it stay. For top and main, a failure at MainFrame.htm leaves pagesWritten_ at 1.
bool WebPageWriter::writeWebPages() {
  pagesWritten_ = 0;
  failedFile_.clear();
  error_.clear();
  switch (frameLayout) {
  case layoutMainOnly:
    return writeMainFrame();
  case layoutTopMain:
    return writeTopFrame() && writeMainFrame() && writeFramesetTop();
  case layoutLeftMain:
    return writeLeftFrame() && writeMainFrame() && writeFramesetLeft();
  case layoutTopLeftMain:
    return writeTopFrame() && writeLeftFrame() && writeMainFrame() && writeFramesetTopLeft();
  default:
    // An unknown layout writes nothing and is no failure; callers tell it apart by a page count of
    // 0.
    return true;
  }
}

} // namespace huewright
