// The web page designer's page: its design, wiring and places, the preview's
// frames and sample texts with their colour drops and the undo button, the
// layout pop-up and the four layout operations, saving the pages and
// previewing them in the browser, and the preview's colours added to the
// export list. What needs no window (the layouts' places, the pages' text, the
// entries' names) is huewright/web's.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "huewright/core/program_state.h"
#include "huewright/lists/file_dialog.h"
#include "huewright/resources/skin_pictures.h"
#include "huewright/web/frame_layout.h"
#include "huewright/web/web_page.h"
#include "huewright/web/web_page_writer.h"
#include "huewright/window/main_window.h"
#include "huewright/window/skin_controls.h"
#include "platform/forms/runtime.h"
#include "platform/system/desktop.h"
#include "platform/system/files.h"

namespace huewright {

using namespace forms;

namespace {

// The same paragraph in all three frames (two blanks after "scelerisque.").
const char* const kParagraph =
    "Paragraph Text: Lorem ipsum dolor sit amet, consectetuer adipiscing elit. Nam odio. "
    "Quisque sem nunc, ucibus sit amet, aliquam sed, commodo ut, justo. Vivamus scelerisque.  "
    "Aenean rutrum viverra orci. urabitur in tellus. Fusce ornare. In aliquet rutrum lacus. Ut "
    "dignissim interdum ligula. upendisse augue mauris";

constexpr int kShowNormal = 5; // SW_SHOW

} // namespace

// --- Design, wiring and places ----------------------------------------------------

WebPage::WebPage(Form1& owner) : Picture37{owner, "Picture37"}, form(owner) {}

PictureBox& Form1::webFrame() {
  return webPage.Picture37;
}

void WebPage::design() {
  const Picture dragCursor = skinPicture("Form1/DragIcon");
  Picture37.Move(0, 0, 424, 234);
  Picture37.setPicture(skinPicture("Form1/Picture37"));
  Picture48.Move(0, 0, 424, 234);
  Picture48.setPicture(skinPicture("Form1/Picture48"));
  Picture114.Move(-9, -1, 351, 233);
  Picture114.setPicture(skinPicture("Form1/Picture114"));
  for (int16_t k = 0; k < kPageFrames; ++k) {
    Picture47(k).setDragMode(vbAutomatic);
    Picture47(k).setDragIcon(dragCursor);
  }
  // Where the frames overlap, the top frame lies above the left one, which
  // lies above the main frame.
  Picture47(2).ZOrder(0);
  Picture47(1).ZOrder(0);
  const float sizes[6] = {18, 13.5f, 8.25f, 8.25f, 8.25f, 8.25f};
  for (int r = roleHeading1; r < kFrameRoles; ++r) {
    for (int16_t k = 0; k < kPageFrames; ++k) {
      Label& text = previewText(static_cast<PageFrame>(k), static_cast<FrameRole>(r));
      if (k > 0) text.setContainer(Picture47(k));
      text.setBackStyle(vbTransparent);
      text.setFontName("MS Sans Serif");
      text.setFontBold(true);
      text.setFontSize(sizes[r - 1]);
      text.setDragMode(vbAutomatic);
      text.setDragIcon(dragCursor);
      const bool link = r >= roleLink;
      text.setAlignment(link && k == frameMain ? vbRightJustify : vbLeftJustify);
    }
  }
  for (int16_t k = 0; k < kPageFrames; ++k) {
    const bool narrow = k == frameLeft;
    Label1(k).setCaption(narrow ? "H1" : "Heading1");
    Label5(k).setCaption(narrow ? "H2" : "Heading2");
    Label6(k).setCaption(kParagraph);
    label7(k).setCaption("link");
    Label8(k).setCaption("active link");
    Label9(k).setCaption("visited link");
  }
  // The design shows all three frames; the stored layout replaces this at
  // start-up.
  for (const ElementPlace& p : elementPlaces(layoutTopLeftMain))
    previewElement(p.frame, p.role).Move(p.left, p.top, p.width, p.height);
  for (auto* b : {&Image34, &Image30, &Image31, &Image32, &Image33})
    designImageButton(*b, "Form1");
  Picture39.Move(0, 0, 424, 234);
  Picture39.setPicture(skinPicture("Form1/Picture39"));
  Picture39.setScaleMode(vbTwips);
  Picture39.setVisible(false);
  for (auto* b : {&Image35, &Image36, &Image37, &Image38, &Image39})
    designImageButton(*b, "Form1");
}

// The places the load handler gives the page and its buttons (the pop-up's in
// its twips).
void WebPage::layOut() {
  Picture37.Move(249, 147);
  Picture37.setVisible(false);
  Picture39.Move(0, 0);
  Picture39.setVisible(false);
  Picture48.Move(0, 0);
  for (auto [b, left, top] : {std::tuple{&Image34, 343.0f, 17.0f},
                              {&Image30, 343.0f, 135.0f},
                              {&Image31, 344.0f, 157.0f},
                              {&Image32, 344.0f, 179.0f},
                              {&Image33, 344.0f, 202.0f},
                              {&Image35, 135.0f, 105.0f},
                              {&Image36, 2370.0f, 105.0f},
                              {&Image37, 135.0f, 1785.0f},
                              {&Image38, 2370.0f, 1785.0f},
                              {&Image39, 4935.0f, 2955.0f}})
    for (int16_t i : b->indexes())
      (*b)(i).Move(left, top);
}

void WebPage::wireEvents() {
  auto on = [this](auto handler) {
    return [this, handler](auto&&... args) { (this->*handler)(args...); };
  };
  // A drag of the window from the page's background.
  for (PictureBox* page : {&Picture37, &Picture48}) {
    page->MouseDown = [this](int16_t, int16_t, float, float) {
      form.closePaletteChooser();
      moveWindowByCaption(form);
    };
  }
  Image34.MouseDown = on(&WebPage::Image34_MouseDown);
  Image34.MouseUp = on(&WebPage::Image34_MouseUp);
  // Every element of the preview is a drop target of the same rule.
  for (int r = roleHeading1; r < kFrameRoles; ++r) {
    ControlArray<Label>* texts = &previewTexts(static_cast<FrameRole>(r));
    texts->DragDrop = [this, texts](int16_t Index, Control& Source, float, float) {
      dropPreviewColor((*texts)(Index), Source);
    };
  }
  Picture47.DragDrop = [this](int16_t Index, Control& Source, float, float) {
    dropPreviewColor(Picture47(Index), Source);
  };
  Image32.MouseDown = on(&WebPage::Image32_MouseDown);
  Image32.MouseUp = on(&WebPage::Image32_MouseUp);
  ControlArray<ImageControl>* const layouts[4] = {&Image35, &Image36, &Image37, &Image38};
  for (int16_t layout = layoutMainOnly; layout <= layoutTopLeftMain; ++layout) {
    ControlArray<ImageControl>* b = layouts[layout];
    b->MouseDown = [this, b, layout](int16_t, int16_t, int16_t, float, float) {
      layoutPressed(layout, *b);
    };
    b->MouseMove = [this, b](int16_t, int16_t, int16_t, float, float) { layoutHovered(*b); };
  }
  Image35.MouseUp = on(&WebPage::image35_MouseUp);
  Image36.MouseUp = on(&WebPage::image36_MouseUp);
  Image37.MouseUp = on(&WebPage::image37_MouseUp);
  Image38.MouseUp = on(&WebPage::image38_MouseUp);
  Picture39.MouseMove = on(&WebPage::Picture39_MouseMove);
  Image39.MouseDown = on(&WebPage::Image39_MouseDown);
  Image39.MouseUp = on(&WebPage::Image39_MouseUp);
  Image33.MouseDown = on(&WebPage::Image33_MouseDown);
  Image31.MouseDown = on(&WebPage::Image31_MouseDown);
  Image30.MouseDown = on(&WebPage::Image30_MouseDown);
  Image30.MouseUp = on(&WebPage::Image30_MouseUp);
}

// --- The preview's colours ---------------------------------------------------------

ControlArray<Label>& WebPage::previewTexts(FrameRole role) {
  ControlArray<Label>* const texts[6] = {&Label1, &Label5, &Label6, &label7, &Label8, &Label9};
  return *texts[role - roleHeading1];
}

Label& WebPage::previewText(PageFrame frame, FrameRole role) {
  return previewTexts(role)(frame);
}

Control& WebPage::previewElement(PageFrame frame, FrameRole role) {
  if (role == roleBackground) return Picture47(frame);
  return previewText(frame, role);
}

// A frame keeps its colour as its background, a sample text as its text
// colour: the colour a drag of that element carries.
FrameColors WebPage::previewColors() {
  FrameColors colours;
  for (int k = 0; k < kPageFrames; ++k)
    for (int r = 0; r < kFrameRoles; ++r)
      colours[k][static_cast<FrameRole>(r)] =
          dragSourceColor(previewElement(static_cast<PageFrame>(k), static_cast<FrameRole>(r)));
  return colours;
}

void WebPage::dropPreviewColor(Control& target, Control& source) {
  const int32_t colour = takeDropColor(source);
  if (!isValidDropColor(colour)) return;
  form.pushUndo(target);
  target.setProperty(isLabel(target) ? "ForeColor" : "BackColor", colour);
}

// The undo button takes back the last colour drop, as Ctrl+Z does
// (Form1::popUndo).
void WebPage::Image34_MouseDown(int16_t, int16_t, int16_t, float, float) {
  form.closePaletteChooser();
  showButton(Image34, 1);
}

void WebPage::Image34_MouseUp(int16_t, int16_t, int16_t, float, float) {
  form.popUndo();
  showButton(Image34, 0);
}

// --- Frame layouts -----------------------------------------------------------------

void WebPage::clickLayoutButton(int16_t layout) {
  switch (layout) {
  case layoutMainOnly:
    image35_MouseUp(0, 1, 0, 1, 1);
    break;
  case layoutTopMain:
    image36_MouseUp(0, 1, 0, 1, 1);
    break;
  case layoutLeftMain:
    image37_MouseUp(0, 1, 0, 1, 1);
    break;
  case layoutTopLeftMain:
    image38_MouseUp(0, 1, 0, 1, 1);
    break;
  default:
    break; // no layout: the preview stays as it is
  }
}

// The layout operation: it lays out the preview for its own layout, whatever
// frameLayout holds (the press, or the caller, set that).
void WebPage::layOutFrames(int16_t layout, ControlArray<ImageControl>& button) {
  Picture114.Move(-9, -1);
  showButton(button, 0);
  Picture39.setVisible(false);
  for (int16_t k = 0; k < kPageFrames; ++k)
    Picture47(k).setVisible(frameShown(layout, static_cast<PageFrame>(k)));
  for (const ElementPlace& p : elementPlaces(layout))
    previewElement(p.frame, p.role).Move(p.left, p.top, p.width, p.height);
}

void WebPage::image35_MouseUp(int16_t, int16_t, int16_t, float, float) {
  layOutFrames(layoutMainOnly, Image35);
}
void WebPage::image36_MouseUp(int16_t, int16_t, int16_t, float, float) {
  layOutFrames(layoutTopMain, Image36);
}
void WebPage::image37_MouseUp(int16_t, int16_t, int16_t, float, float) {
  layOutFrames(layoutLeftMain, Image37);
}
void WebPage::image38_MouseUp(int16_t, int16_t, int16_t, float, float) {
  layOutFrames(layoutTopLeftMain, Image38);
}

void WebPage::layoutPressed(int16_t layout, ControlArray<ImageControl>& button) {
  form.closePaletteChooser();
  webState.frameLayout = layout;
  showButton(button, 1);
}

// The button under the mouse highlighted, the other three normal.
void WebPage::layoutHovered(ControlArray<ImageControl>& button) {
  for (auto* b : {&Image35, &Image36, &Image37, &Image38})
    showButton(*b, b == &button ? 1 : 0);
}

// Over the pop-up's background every layout button shows its normal picture,
// which lies above the highlighted one.
void WebPage::Picture39_MouseMove(int16_t, int16_t, float, float) {
  form.closePaletteChooser();
  for (auto* b : {&Image35, &Image36, &Image37, &Image38})
    (*b)(0).setVisible(true);
}

void WebPage::Image32_MouseDown(int16_t, int16_t, int16_t, float, float) {
  form.closePaletteChooser();
  showButton(Image32, 1);
}

void WebPage::Image32_MouseUp(int16_t, int16_t, int16_t, float, float) {
  showButton(Image32, 0);
  showButton(Image39, 0);
  Picture39.setVisible(true);
}

void WebPage::Image39_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showButton(Image39, 1);
  form.closePaletteChooser();
}

void WebPage::Image39_MouseUp(int16_t, int16_t, int16_t, float, float) {
  Picture39.setVisible(false);
  Picture48.Move(0, 0);
  Picture48.setVisible(true);
}

// --- Saving and previewing the pages -----------------------------------------------

WebPageWriter WebPage::webPageWriter() {
  WebPageWriter writer;
  writer.webPageFolder = webPageFolder;
  writer.webPageBaseName = webPageBaseName;
  writer.frameLayout = webState.frameLayout;
  writer.frameColors = previewColors();
  return writer;
}

// True when pages were written; a page that could not be written is reported.
bool WebPage::writeWebPages() {
  WebPageWriter writer = webPageWriter();
  if (writer.writeWebPages()) return writer.pagesWritten() > 0;
  MsgBox("The web page " + writer.failedFile() + " could not be written: " + writer.error() +
             ". Any earlier file of that name is kept.",
         vbExclamation);
  return false;
}

void WebPage::Image33_MouseDown(int16_t, int16_t, int16_t, float, float) {
  form.closePaletteChooser();
  showButton(Image33, 1);
  form.CD1.DialogTitle = "Save Html File(s) As";
  if (!chooseUserFile(form.CD1, FileKind::WebPages, "Html (*.htm)|*.htm", true).empty()) {
    const size_t titleLength = std::min(form.CD1.FileTitle.size(), form.CD1.FileName.size());
    webPageFolder = form.CD1.FileName.substr(0, form.CD1.FileName.size() - titleLength);
    webPageBaseName = form.CD1.FileTitle;
    const std::string ending = ".htm"; // "mysite.HTM" stays the prefix as typed
    if (webPageBaseName.size() >= ending.size() &&
        webPageBaseName.compare(webPageBaseName.size() - ending.size(), ending.size(), ending) == 0)
      webPageBaseName.resize(webPageBaseName.size() - ending.size());
    std::error_code ec;
    const bool exists = std::filesystem::exists(webPageFolder + webPageBaseName + "Index.htm", ec);
    if (!exists || MsgBox("Overwrite Existing file?", vbOKCancel, AppTitle()) != vbCancel)
      writeWebPages();
  }
  webPageBaseName.clear();
  webPageFolder.clear();
  showButton(Image33, 0);
}

// The preview's Temp pages go to the user's data folder: the program's folder
// belongs to the install, which nothing writes into while the program runs.
void WebPage::Image31_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showButton(Image31, 1);
  form.Refresh();
  webPageBaseName = "Temp";
  webPageFolder = sys::makeUserFolder("") + "/";
  if (writeWebPages()) {
    const std::string page = webPageFolder + webPageBaseName + "Index.htm";
    if (sys::ShellExecuteA(form.hWnd(), "open", page.c_str(), nullptr, nullptr, kShowNormal) <= 32)
      MsgBox("No program could be started to show " + page + ".", vbExclamation);
  }
  showButton(Image31, 0);
  form.closePaletteChooser();
}

// --- The preview's colours to the export list --------------------------------------

void WebPage::Image30_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showButton(Image30, 1);
}

// The whole block or nothing: a block that would take the list past its
// limit is refused before any row is touched, so every entry keeps its row.
void WebPage::Image30_MouseUp(int16_t, int16_t, int16_t, float, float) {
  try {
    const std::vector<PreviewEntry> entries =
        previewExportEntries(webState.frameLayout, previewColors());
    if (exportListState.exportCount + static_cast<int>(entries.size()) <= kMaxExportEntries) {
      form.unloadExportRows();
      for (const PreviewEntry& entry : entries) {
        makeRoomForEntry(exportListState.exportCount);
        exportListState.exportColors[static_cast<size_t>(exportListState.exportCount)] =
            entry.colour;
        exportListState.exportNames[static_cast<size_t>(exportListState.exportCount)] = entry.name;
        ++exportListState.exportCount;
      }
      form.rebuildExportList();
    }
  } catch (const std::exception&) {
    // Whatever failed, the button comes back.
  }
  showButton(Image30, 0);
}

} // namespace huewright
