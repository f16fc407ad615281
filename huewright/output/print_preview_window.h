#pragma once
// Form6: the print preview, opened from the printer dialog. At opening it
// lays the export list out page by page on a hidden surface in the printed
// layout, keeps a picture of every page, and shows one at a time: fitted
// first, zoomed by 1.2 a click, scrolled, dragged, paged; Print sends every
// kept page to the printer as a job of its own.

#include <memory>
#include <vector>

#include "huewright/output/export_list_page.h"
#include "huewright/window/dib_section_region.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/scroll_bar.h"
#include "platform/gdi/gdi.h"

namespace huewright {

class Form6 : public forms::Form {
public:
  Form6();
  void Form_Load() override;
  void Form_Unload(int16_t& Cancel) override;
  void Form_KeyDown(int16_t& KeyCode, int16_t Shift) override;
  void Form_MouseDown(int16_t Button, int16_t Shift, float X, float Y) override;

  forms::PictureBox Picture6{*this, "Picture6"};
  forms::PictureBox Picture7{Picture6, "Picture7"};
  forms::Image Image1{Picture7, "Image1"};
  forms::ScrollBar gl1{Picture6, "gl1"};
  forms::ScrollBar gl2{Picture6, "gl2"};
  forms::PictureBox Picture1{*this, "Picture1"};
  forms::ControlArray<forms::PictureBox> Picture2{*this, "Picture2", {0, 1}};
  forms::ControlArray<forms::PictureBox> Picture3{*this, "Picture3", {0, 1}};
  forms::ControlArray<forms::PictureBox> Picture4{*this, "Picture4", {0, 1}};
  forms::ControlArray<forms::PictureBox> Picture5{*this, "Picture5", {0, 1}};
  forms::ControlArray<forms::PictureBox> Picture8{*this, "Picture8", {0, 1}};
  forms::TextBox Text1{*this, "Text1"};
  // Shown in the view in place of a page when no printer is installed.
  forms::Label noPrinterLabel{Picture7, "noPrinterLabel"};
  // The page surface with its title and rows (Label17, Label1, Shape5).
  ExportListPage surface{*this, "Picture81", "Label1", 130, 179};
  // The kept page pictures, page p at index p.
  std::vector<gdi::Picture> Picture9;

  int16_t lastPageIndex = 0;
  int16_t currentPageIndex = 0;
  int16_t rowsOnPage = 0;
  double verticalScrollRatio = 0.5;
  double horizontalScrollRatio = 0.5;
  bool panActive = false;
  gdi::POINT panStartCursor, panCursor;
  float panStartLeft = 0, panStartTop = 0;
  std::unique_ptr<cDIBSectionRegion> zoomInRegions[2], zoomOutRegions[2];

  void zoom(double factor);
  void showPage(int16_t index);

private:
  void shapeZoomButton(forms::PictureBox& button, std::unique_ptr<cDIBSectionRegion>& region);
  void makePages();
  void firstView();
  void showPagePicture();
  void printPages();
  void enterPage();
  void scrolled(forms::ScrollBar& bar, bool vertical);
};

forms::FormRef<Form6>& printPreviewWindow();

} // namespace huewright
