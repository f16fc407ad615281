// The decorator's colour-list button end to end: the choice dialog, the save
// and printer dialogs scripted, the saved picture and the printed page read
// back at the places of the layout.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <filesystem>
#include <fstream>

#include "huewright/decorator/colour_list_page.h"
#include "huewright/output/output_choice_window.h"
#include "huewright/output/printer_select_window.h"
#include "huewright/output/tests/printing_steps.h"
#include "huewright/shell/tests/program_fixture.h"
#include "platform/gdi/text_font.h"
#include "platform/print/printer.h"
#include "platform/print/testing/pdf_reader.h"
#include "platform/print/testing/private_scheduler.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;
namespace fs = std::filesystem;
using print::testing::PrivateScheduler;

// Runs the colour-list button as a user would: decorated() colours facets by dropping a swatch on
// their boxes, output() presses the button with the dialog's answer already queued, and
// swatchPixel() reads a facet's colour back from the saved page.
class ColourListPage : public ProgramTest {
protected:
  // The two dialog windows are held outside the fixture, so they are dropped here, before the base
  // class takes its own part down, and do not carry over into the next test.
  void TearDown() override {
    outputChoiceWindow().reset();
    printerSelectWindow().reset();
    ProgramTest::TearDown();
  }

  // The room with facet i coloured (i * 0x0B1D29 + 0x102030) where colour(i).
  Form1& decorated(int16_t room, bool (*coloured)(int16_t)) {
    Form1& f = startInRoom(room);
    for (int16_t i = 0; i < facetCountOfRoom(); ++i) {
      if (!coloured(i)) continue;
      // Picture33(0) is the drag source: the facet takes the back colour it has at the moment of
      // the drop, so the colour must be set first.
      f.Picture33(0).setBackColor(facetColourOf(i));
      f.decoratorPage.Picture3000_DragDrop(i, f.Picture33(0), 0, 0);
    }
    return f;
  }
  // Facets get different colours, so a block drawn in the wrong slot is noticed: facet 0 has
  // 0x102030 and facet 1 has 0x1B3D59.
  static int32_t facetColourOf(int16_t i) { return (0x0B1D29 * i + 0x102030) & 0xFFFFFF; }

  // Presses the colour-list button; choose is done in Form4.
  static void output(Form1& f, const std::function<void(Form4&)>& choose) {
    // Must be queued before the click, because the dialog is modal and would hold up whatever
    // follows.
    onNextModal([choose](Form& d) { choose(static_cast<Form4&>(d)); });
    press(f.decoratorPage.Image57(0), vbRightButton, 5, 5);
    // The release goes to Image57(1), not to the picture that was pressed; when the run is over
    // the tests expect Image57(0) to be visible again.
    release(f.decoratorPage.Image57(1), vbRightButton, 5, 5);
    processEvents();
  }
  static void saveAsPicture(Form1& f) {
    // The expectations inside run while the dialog is open; the click on Picture4 is what leads on
    // to the save dialog.
    output(f, [](Form4& d) {
      EXPECT_FALSE(d.Picture2(0).Visible());
      EXPECT_EQ(d.Picture3(0).Top(), 76);
      EXPECT_EQ(d.Picture4(0).Top(), 110);
      click(d.Picture4(0), 5, 5);
    });
  }
  // Samples a point 170 to the right of the slot's corner and 8 below it: slot 0 at (278, 50) is
  // read at (448, 58). The mask removes the alpha byte that QImage::pixel returns.
  static uint32_t swatchPixel(const QImage& page, int16_t i, float margin = 0) {
    const FacetSlot& s = kFacetSlots[static_cast<size_t>(i)];
    return page.pixel(static_cast<int>(s.left + margin + 110 + 60), static_cast<int>(s.top + 8)) &
           0xFFFFFF;
  }
};

TEST_F(ColourListPage, PictureOfRoomFourHoldsEveryFacetInItsSlot) {
  Form1& f = decorated(4, [](int16_t i) { return i != 3; });
  FileDialogScript files;
  MessageBoxScript boxes;
  const fs::path file = root / "hall.png";
  // The second argument is the file type picked in the dialog: in these tests 2 goes with .png, 1
  // with .jpg and 4 with .bmp.
  files.choose(file.string(), 2);
  saveAsPicture(f);
  ASSERT_EQ(files.shown().size(), 1u);
  // The dialog opens with type 1 selected, although the script then picks 2.
  EXPECT_EQ(files.shown()[0].filterIndex, 1);
  EXPECT_TRUE(boxes.shown().empty());
  QImage page(QString::fromStdString(file.string()));
  ASSERT_EQ(page.width(), 520);
  ASSERT_EQ(page.height(), 720);
  // Facet 3 was left without a colour, and its swatch must be white. rgbPixel converts from red in
  // the low byte to the image's order with red on top.
  for (int16_t i = 0; i < 12; ++i)
    EXPECT_EQ(swatchPixel(page, i), rgbPixel(i == 3 ? 0xFFFFFF : facetColourOf(i))) << i;
  EXPECT_EQ(page.pixel(200, 711) & 0xFFFFFF, 0u); // the lower rule
  EXPECT_EQ(page.pixel(200, 26) & 0xFFFFFF, 0u);  // the upper rule
  // The snapshot shows the room as drawn: facet 0 (the ceiling) in its colour's hue.
  const QColor ceiling = QColor::fromRgb(page.pixel(5 + 118, 47 + 8));
  const QColor applied = QColor::fromRgb(rgbPixel(facetColourOf(0)));
  // Only the hue is compared, with some tolerance, because recolouring keeps the shades of the
  // picture and so a pixel's brightness differs from the applied colour.
  EXPECT_NEAR(ceiling.hsvHue(), applied.hsvHue(), 6);
  EXPECT_TRUE(f.decoratorPage.Image57(0).Visible());
  EXPECT_FALSE(f.decoratorPage.Image57(1).Visible());
  EXPECT_FALSE(f.roomPage.Shape6.exists(1)) << "blocks 1 and up are removed again";
  // Block 0 is kept after the export and holds facet 0's texts again, not those of the last facet.
  EXPECT_EQ(f.roomPage.label(41)(0).Caption(), "Ceiling");
  const fs::path shots = DECORATOR_SHOTS;
  fs::create_directories(shots);
  fs::copy_file(file, shots / "colour-list.png", fs::copy_options::overwrite_existing);
}

TEST_F(ColourListPage, BlocksShowTheBoxesColoursUndoneOrNone) {
  Form1& f = decorated(5, [](int16_t i) { return i == 1; });
  f.Picture33(0).setBackColor(0x0000FF);
  f.decoratorPage.Picture3000_DragDrop(0, f.Picture33(0), 0, 0);
  // Dropped over the red so that the single undo has an earlier colour to return to; facet 1,
  // coloured before both drops, must not change.
  f.Picture33(0).setBackColor(0x00FF00);
  f.decoratorPage.Picture3000_DragDrop(0, f.Picture33(0), 0, 0);
  f.decoratorPage.popFacetUndo(); // the box shows red again, and red is stored again
  FileDialogScript files;
  const fs::path file = root / "cottage.png";
  files.choose(file.string(), 2);
  saveAsPicture(f);
  QImage page(QString::fromStdString(file.string()));
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(swatchPixel(page, 0), 0xFF0000u);
  EXPECT_EQ(swatchPixel(page, 1), rgbPixel(facetColourOf(1)));
  EXPECT_EQ(swatchPixel(page, 2), 0xFFFFFFu);
  EXPECT_EQ(swatchPixel(page, 8), 0xFFFFFFu); // no block under the disclaimer
  RoomColorListPage& p = f.roomPage;
  const char* red[10] = {"255", "0", "0", "0", "100", "100", "0%", "100%", "100%", "0%"};
  // The label numbers have gaps: 24 to 26 show red, green and blue, 30 to 32 hue, saturation and
  // brightness, and 37 to 40 the four inks.
  const int labels[10] = {24, 25, 26, 30, 31, 32, 37, 38, 39, 40};
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(p.label(labels[k])(0).Caption(), red[k]) << labels[k];
  EXPECT_EQ(p.label(41)(0).Caption(), "Shingles");
  // The stored colour has red in its low byte, so this is the same red that the saved picture
  // gives as 0xFF0000.
  EXPECT_EQ(decoratorState.facetColors[0], 0x0000FF);
}

// Labels clip their text at their right edge: every caption of a block, and
// the widest values, fit their labels in the labels' own font.
TEST_F(ColourListPage, EveryBlockTextFitsItsLabel) {
  Form1& f = decorated(4, [](int16_t) { return true; });
  RoomColorListPage& p = f.roomPage;
  p.fillBlock(0, "Window Trim", 0x808080); // "128" and "50%" among the widest values
  for (int n = 21; n <= 41; ++n) {
    Label& label = p.label(n)(0);
    SCOPED_TRACE(::testing::Message() << "Label" << n << " " << label.Caption());
    const QFont font = gdi::detail::runtimeFont(label.FontName(), label.FontSize(),
                                                label.FontBold(), label.FontItalic(), false);
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(QString::fromStdString(label.Caption())),
              label.pixelWidth());
  }
}

TEST_F(ColourListPage, NameTakesTheChosenFormatsExtensionAndAsksBeforeReplacing) {
  Form1& f = decorated(1, [](int16_t) { return true; });
  FileDialogScript files;
  MessageBoxScript boxes;
  // The name says .png but type 1 is chosen, so the file has to appear as kitchen.jpg and under no
  // other name.
  files.choose((root / "kitchen.png").string(), 1);
  saveAsPicture(f);
  const fs::path jpeg = root / "kitchen.jpg";
  ASSERT_TRUE(fs::exists(jpeg));
  EXPECT_FALSE(fs::exists(root / "kitchen.png"));
  {
    std::ifstream in(jpeg, std::ios::binary);
    // FF D8 are the first two bytes of a JPEG, which shows that the content follows the chosen
    // type and not just the name.
    EXPECT_EQ(in.get(), 0xFF);
    EXPECT_EQ(in.get(), 0xD8);
  }
  // The temporary stream closes at the end of this statement, so the three bytes are on disk
  // before the export looks for the file. A size still 3 after Cancel shows that the file was left
  // alone.
  std::ofstream(root / "old.bmp") << "old";
  files.choose((root / "old.bmp").string(), 4);
  boxes.answer(vbCancel);
  saveAsPicture(f);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].prompt, "Image already exists, overwrite it?");
  EXPECT_EQ(boxes.shown()[0].title, "Warning");
  // vbDefaultButton2 makes Cancel the default, so pressing Enter does not replace the file.
  EXPECT_EQ(boxes.shown()[0].buttons, vbOKCancel | vbInformation | vbDefaultButton2);
  EXPECT_EQ(fs::file_size(root / "old.bmp"), 3u);
  files.choose((root / "old.bmp").string(), 4);
  boxes.answer(vbOK);
  saveAsPicture(f);
  EXPECT_EQ(QImage(QString::fromStdString((root / "old.bmp").string())).width(), 520);

  // A cancelled save dialog or a closed choice writes nothing.
  files.cancel();
  saveAsPicture(f);
  output(f, [](Form4& d) { d.Unload(); });
  // Both questions came from the two saves over old.bmp; the cancelled save and the closed choice
  // add none.
  EXPECT_EQ(boxes.shown().size(), 2u);
  EXPECT_TRUE(f.decoratorPage.Image57(0).Visible());
}

// Takes the same button through to the printer: ok decides whether the printer dialog is confirmed
// or cancelled.
class ColourListPrintout : public ColourListPage {
protected:
  void SetUp() override {
    ColourListPage::SetUp();
    useOfficeQueue();
  }
  static void print(Form1& f, bool ok) {
    output(f, [ok](Form4& d) {
      choosePrinting(d, ok, [](frmPrinterSelect& p) {
        EXPECT_FALSE(p.Picture3(0).Visible()) << "no preview for this page";
      });
    });
  }
};

// US Letter is 816 pixels wide and more than 720 tall: two columns centred
// by a margin of 149, one job.
TEST_F(ColourListPrintout, LetterPageIsOneJobInTwoColumns) {
  Form1& f = decorated(4, [](int16_t) { return true; });
  MessageBoxScript boxes;
  print(f, true);
  EXPECT_TRUE(boxes.shown().empty());
  const auto documents = PrivateScheduler::shared().waitForJobDocuments(1);
  ASSERT_EQ(documents.size(), 1u);
  // At 96 dots per inch the 8.5 inches of a Letter page are 816 pixels, so layout positions serve
  // as pixel positions.
  const auto page = print::testing::renderPage(documents[0], 96);
  ASSERT_EQ(page.width, 816);
  // The printable area starts 24 pixels in.
  for (int16_t i : {0, 7, 8, 11}) {
    const FacetSlot& s = kFacetSlots[static_cast<size_t>(i)];
    // For facet 0 this reads x = 24 + 278 + 149 + 170 = 621 and y = 24 + 50 + 8 = 82, the same
    // spot in the block as swatchPixel takes.
    EXPECT_TRUE(print::testing::near(
        page.pixel(24 + static_cast<int>(s.left) + 149 + 170, 24 + static_cast<int>(s.top) + 8),
        rgbPixel(facetColourOf(i))))
        << i;
  }
  EXPECT_TRUE(outputState.hidePreviewButton);
  EXPECT_FALSE(f.roomPage.Shape6.exists(1));
}

TEST_F(ColourListPrintout, CancelPrintsNothing) {
  Form1& f = decorated(2, [](int16_t) { return true; });
  print(f, false);
  EXPECT_TRUE(outputState.printCancelled);
  EXPECT_TRUE(PrivateScheduler::shared().waitForJobDocuments(0).empty());
  EXPECT_TRUE(f.decoratorPage.Image57(0).Visible());
}

} // namespace
} // namespace huewright::testing
