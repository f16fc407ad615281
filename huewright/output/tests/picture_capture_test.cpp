/*
 * Captures and prints a small hidden page box and checks the outcome by reading single pixels
 * back. Capture builds and loads a new PageForm for each test, and PrintCapture adds a scheduler
 * without queues, so a test that needs a printer adds one itself. The capture tests look at the
 * picture the box holds afterwards. The print tests look at the message boxes shown, or at the job
 * documents rendered to pixels again.
 */
#include "huewright/output/picture_capture.h"

#include <gtest/gtest.h>

#include "platform/forms/form.h"
#include "platform/forms/runtime.h"
#include "platform/forms/testing.h"
#include "platform/gdi/bitmap.h"
#include "platform/print/printer.h"
#include "platform/print/testing/pdf_reader.h"
#include "platform/print/testing/private_scheduler.h"

namespace huewright {
namespace {

using print::testing::PrivateScheduler;

// A form with a hidden page box: a label and a filled rounded rectangle on a
// white background, as the output pages are built.
class PageForm : public forms::Form {
public:
  // The swatch covers x 70 to 110 and y 30 to 50 of the page, so (90, 40) is its centre and (115,
  // 55) is bare background. The tests read these two points.
  PageForm() {
    setBorderStyle(0);
    setScaleMode(forms::vbPixels);
    setClientSizePixels(300, 200);
    Page.Move(10, 10, 120, 60);
    Page.setBackColor(0xFFFFFF);
    Page.setVisible(false);
    Title.Move(4, 4, 100, 16);
    Title.setBackStyle(forms::vbTransparent);
    Title.setForeColor(0x000000);
    Title.setCaption("WWWWWWWW");
    Swatch.Move(70, 30, 40, 20);
    Swatch.setShape(forms::vbShapeRoundedRectangle);
    Swatch.setFillStyle(forms::vbFSSolid);
    // Colours set on controls have red in the low byte, while bitmap pixels have it in the high
    // byte. This red is therefore read back as 0xFF0000.
    Swatch.setFillColor(0x0000FF);
  }
  // The page is declared before the label and the swatch because members are built in this order
  // and both take it as their container.
  forms::PictureBox Page{*this, "Page"};
  forms::Label Title{Page, "Title"};
  forms::Shape Swatch{Page, "Swatch"};
};

class Capture : public ::testing::Test {
protected:
  void SetUp() override {
    form_ = std::make_unique<PageForm>();
    form_->Load();
  }
  void TearDown() override { form_->unloadedByRuntime(); }
  std::unique_ptr<PageForm> form_;
};

// Counts the pixels whose blue byte is below half, with x1 and y1 left out. Black text counts, and
// so would the red swatch or a green fill, so the area has to be chosen to leave those out.
int darkPixels(const gdi::Picture& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if ((p.bitmap()->pixel(x, y) & 0xFF) < 0x80) ++n;
  return n;
}

TEST_F(Capture, HiddenBoxGivesAPictureWithItsChildren) {
  PageForm& f = *form_;
  CapturePictureBox(f.Page, 0, 0);
  const gdi::Picture picture = f.Page.GetPicture();
  ASSERT_FALSE(picture.empty());
  EXPECT_EQ(picture.Width(), 120);
  EXPECT_EQ(picture.Height(), 60);
  EXPECT_GT(darkPixels(picture, 4, 4, 100, 20), 20) << "the label's text";
  EXPECT_EQ(picture.bitmap()->pixel(90, 40), 0xFF0000u) << "the swatch's fill";
  EXPECT_EQ(picture.bitmap()->pixel(115, 55), 0xFFFFFFu) << "the background";
  EXPECT_FALSE(f.Page.AutoRedraw());
  // The persistent image is painted over; the picture keeps what was captured.
  EXPECT_EQ(f.Page.Image().bitmap()->pixel(90, 40), 0xFFFFFFu);
  EXPECT_EQ(f.Page.GetPicture().bitmap()->pixel(90, 40), 0xFF0000u);
}

TEST_F(Capture, PositionIsIgnoredAndABareBoxGivesItsOwnDrawing) {
  PageForm& f = *form_;
  CapturePictureBox(f.Page, 0, 0);
  const gdi::Picture atOrigin = f.Page.GetPicture();
  CapturePictureBox(f.Page, 300, 99);
  // Compares the whole images, so a shift by even one pixel would show.
  EXPECT_EQ(atOrigin.bitmap()->toImage(), f.Page.GetPicture().bitmap()->toImage());

  f.Title.setVisible(false);
  f.Swatch.setVisible(false);
  // AutoRedraw goes on before the line is drawn, so that the drawing is kept in the box's
  // persistent image, from where the capture can take it.
  f.Page.setAutoRedraw(true);
  f.Page.Line(forms::Pt(0, 0), forms::Pt(9, 9), 0x00FF00, forms::BF);
  CapturePictureBox(f.Page, 0, 0);
  EXPECT_TRUE(f.Page.AutoRedraw()) << "kept as it was";
  const gdi::Picture bare = f.Page.GetPicture();
  EXPECT_EQ(bare.bitmap()->pixel(5, 5), 0x00FF00u);
  // Starts at x 20, clear of the green square, which would count as dark. A swatch still drawn
  // although hidden would be counted here.
  EXPECT_EQ(darkPixels(bare, 20, 0, 120, 60), 0);
}

class PrintCapture : public Capture {
protected:
  void SetUp() override {
    Capture::SetUp();
    PrivateScheduler& s = PrivateScheduler::shared();
    ASSERT_EQ(s.error(), "");
    s.reset();
    print::SetPrinter(print::Printer());
  }
};

TEST_F(PrintCapture, NoPrinterShowsPrinterErrorAndLeavesAutoRedrawOn) {
  forms::testing::MessageBoxScript boxes;
  EXPECT_FALSE(printerAnswers());
  PrintPictureBox(form_->Page, 0, 0);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].title, "Printer Error!");
  EXPECT_EQ(boxes.shown()[0].buttons, forms::vbOKOnly);
  EXPECT_EQ(boxes.shown()[0].prompt.rfind("Problem getting printer information", 0), 0u);
  // After a failed print AutoRedraw stays on, whereas the successful calls in the next test leave
  // it off.
  EXPECT_TRUE(form_->Page.AutoRedraw());
}

// Two calls are two jobs of one page, each with the page at the printable
// area's corner.
TEST_F(PrintCapture, EachCallPrintsOnePageJob) {
  ASSERT_TRUE(PrivateScheduler::shared().addQueue("Office", true));
  forms::testing::MessageBoxScript boxes;
  EXPECT_TRUE(printerAnswers());
  PrintPictureBox(form_->Page, 0, 0);
  PrintPictureBox(form_->Page, 0, 0);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_FALSE(form_->Page.AutoRedraw());
  const auto documents = PrivateScheduler::shared().waitForJobDocuments(2);
  ASSERT_EQ(documents.size(), 2u);
  for (const std::string& d : documents) {
    EXPECT_EQ(print::testing::readPdfInfo(d).pages, 1);
    // At 96 dpi one pixel of the rendered page is one pixel of the box. The swatch's centre (90,
    // 40) is thus expected at (114, 64), and 816 is the width of 8.5 inches.
    const print::testing::PageRaster page = print::testing::renderPage(d, 96);
    ASSERT_EQ(page.width, 816);
    // The test printer's printable area starts 24 pixels in at 96 dpi.
    EXPECT_TRUE(print::testing::near(page.pixel(24 + 90, 24 + 40), 0xFF0000));
    EXPECT_TRUE(print::testing::near(page.pixel(24 + 115, 24 + 55), 0xFFFFFF));
  }
}

} // namespace
} // namespace huewright
