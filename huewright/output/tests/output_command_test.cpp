// The export list's output button end to end: the choice dialog, the save
// dialog and the printer dialog scripted, the document, the picture and the
// printed pages read back.

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "huewright/output/export_rtf.h"
#include "huewright/output/output_choice_window.h"
#include "huewright/output/print_preview_window.h"
#include "huewright/output/printer_select_window.h"
#include "huewright/output/tests/printing_steps.h"
#include "huewright/shell/tests/program_fixture.h"
#include "platform/forms/internal.h"
#include "platform/gdi/bitmap.h"
#include "platform/print/printer.h"
#include "platform/print/testing/pdf_reader.h"
#include "platform/print/testing/private_scheduler.h"
#include "platform/system/desktop.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;
namespace fs = std::filesystem;
using print::testing::PrivateScheduler;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int32_t entryColourOf(int i) {
  return (i * 37 % 256) | ((255 - i * 5 % 256) << 8) | ((i * 91 % 256) << 16);
}

class OutputCommand : public ProgramTest {
protected:
  void TearDown() override {
    outputChoiceWindow().reset();
    printerSelectWindow().reset();
    ProgramTest::TearDown();
  }

  Form1& startWith(int count) {
    Form1& f = start();
    exportListState.exportCount = static_cast<int16_t>(count);
    exportListState.exportColors.assign(static_cast<size_t>(count) + 1, 0);
    exportListState.exportNames.assign(static_cast<size_t>(count) + 1, std::string());
    for (int i = 0; i < count; ++i) {
      exportListState.exportColors[static_cast<size_t>(i)] = entryColourOf(i);
      exportListState.exportNames[static_cast<size_t>(i)] = "Colour " + std::to_string(i);
    }
    f.rebuildExportList();
    return f;
  }

  // Presses and releases the output button; choose is done in Form4.
  void output(Form1& f, const std::function<void(Form4&)>& choose) {
    onNextModal([choose](Form& d) { choose(static_cast<Form4&>(d)); });
    press(f.Image15(0), vbLeftButton, 5, 5);
    release(f.Image15(1), vbLeftButton, 5, 5);
    processEvents();
  }
};

TEST_F(OutputCommand, ClosingTheChoiceOutputsNothingAndRestoresTheButton) {
  Form1& f = startWith(2);
  bool pressedDuringDialog = false;
  output(f, [&](Form4& d) {
    pressedDuringDialog = f.Image15(1).Visible() && !f.Image15(0).Visible();
    keyTap(d, vbKeyEscape);
  });
  EXPECT_TRUE(pressedDuringDialog);
  EXPECT_TRUE(f.Image15(0).Visible());
  EXPECT_FALSE(f.Image15(1).Visible());
  EXPECT_FALSE(outputState.rtfChosen || outputState.printChosen || outputState.imageChosen);
}

TEST_F(OutputCommand, DocumentGoesWhereTheSaveDialogSays) {
  Form1& f = startWith(2);
  FileDialogScript files;
  MessageBoxScript boxes;
  files.choose((root / "list").string());
  output(f, [](Form4& d) { click(d.Picture2(0), 5, 5); });
  ASSERT_EQ(files.shown().size(), 1u);
  EXPECT_TRUE(files.shown()[0].save);
  EXPECT_EQ(files.shown()[0].filter, "Rich Text File (*.rtf)|*.rtf");
  EXPECT_EQ(files.shown()[0].initDir, userData().string()); // never the program folder
  const std::string doc = readFile(root / "list.rtf");
  EXPECT_NE(doc.find("{\\f60\\fs16 Colour 1 "), std::string::npos);
  EXPECT_EQ(outputState.rtfFileTitle, "list.rtf");
  EXPECT_TRUE(boxes.shown().empty());

  // An existing file, and Cancel on the question: it stays as it was.
  std::ofstream(root / "old.rtf") << "old";
  files.choose((root / "old.rtf").string());
  boxes.answer(vbCancel);
  output(f, [](Form4& d) { click(d.Picture2(0), 5, 5); });
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].prompt, "Overwrite Existing file?");
  EXPECT_EQ(readFile(root / "old.rtf"), "old");
  EXPECT_EQ(files.shown().at(1).initDir, root.string()); // where the last one chose

  // A cancelled dialog: no file, no question.
  output(f, [](Form4& d) { click(d.Picture2(0), 5, 5); });
  EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(OutputCommand, PictureHoldsTitleAndRows) {
  Form1& f = startWith(3);
  FileDialogScript files;
  MessageBoxScript boxes;
  files.choose((root / "page.PNG").string(), 2);
  output(f, [](Form4& d) { click(d.Picture4(0), 5, 5); });
  ASSERT_EQ(files.shown().size(), 1u);
  EXPECT_EQ(files.shown()[0].filterIndex, 1);
  EXPECT_EQ(files.shown()[0].initDir, userData().string());
  EXPECT_EQ(files.shown()[0].filter,
            "Jpg (*.jpg)|*.jpg|Png (*.png)|*.png|Tif (*.tif)|*.tif|Bmp (*.bmp)|*.bmp");
  const fs::path file = root / "page.png";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_TRUE(boxes.shown().empty());
  FreeImage_Initialise(FALSE);
  FIBITMAP* image = FreeImage_Load(FIF_PNG, file.c_str(), 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(FreeImage_GetWidth(image), 505u);
  EXPECT_EQ(FreeImage_GetHeight(image), 119u);
  for (int i = 0; i < 3; ++i) {
    RGBQUAD q;
    // The middle of entry i's swatch, rows counted from the bottom.
    FreeImage_GetPixelColor(image, 374 + 54, 119 - 1 - (17 * i + 44 + 7), &q);
    const int32_t c = entryColourOf(i);
    EXPECT_EQ(q.rgbRed, c & 255) << i;
    EXPECT_EQ(q.rgbGreen, (c >> 8) & 255) << i;
    EXPECT_EQ(q.rgbBlue, (c >> 16) & 255) << i;
  }
  FreeImage_Unload(image);
  FreeImage_DeInitialise();
  EXPECT_FALSE(f.exportPage.Label17.exists(1)) << "the row slots are removed again";

  // Cancel on the overwrite question leaves the picture as it was.
  const std::string before = readFile(file);
  files.choose(file.string(), 2);
  boxes.answer(vbCancel);
  output(f, [](Form4& d) { click(d.Picture4(0), 5, 5); });
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].prompt, "Image already exists, overwrite it?");
  EXPECT_EQ(boxes.shown()[0].title, "Warning");
  EXPECT_EQ(boxes.shown()[0].buttons, vbOKCancel | vbInformation | vbDefaultButton2);
  EXPECT_EQ(readFile(file), before);
  EXPECT_EQ(files.shown().at(1).initDir, root.string());
}

class OutputPrintout : public OutputCommand {
protected:
  void SetUp() override {
    OutputCommand::SetUp();
    useOfficeQueue();
  }
  // Output through the printer dialog, left with OK or Cancel.
  void print(Form1& f, bool ok) {
    output(f, [ok](Form4& d) { choosePrinting(d, ok); });
  }
};

// 53 entries on US Letter: 52 rows on the first page, the last on a second
// page of its own, each page a job; rows sit where the printed layout says.
TEST_F(OutputPrintout, PagesAreJobsOfFiftyTwoRows) {
  Form1& f = startWith(53);
  MessageBoxScript boxes;
  print(f, true);
  EXPECT_TRUE(boxes.shown().empty());
  const auto documents = PrivateScheduler::shared().waitForJobDocuments(2);
  ASSERT_EQ(documents.size(), 2u);
  const auto first = print::testing::renderPage(documents[0], 96);
  const auto second = print::testing::renderPage(documents[1], 96);
  ASSERT_EQ(first.width, 816);
  ASSERT_EQ(second.width, 816);
  // The printable area starts 24 pixels in; swatches are 108 wide at left 429.
  auto swatch = [](const print::testing::PageRaster& page, int row) {
    return page.pixel(24 + 429 + 54, 24 + 17 * row + 84 + 7);
  };
  auto rgb = [](int32_t c) {
    return static_cast<uint32_t>(((c & 255) << 16) | (c & 0xFF00) | ((c >> 16) & 255));
  };
  EXPECT_TRUE(print::testing::near(swatch(first, 0), rgb(entryColourOf(0))));
  EXPECT_TRUE(print::testing::near(swatch(first, 51), rgb(entryColourOf(51))));
  EXPECT_TRUE(print::testing::near(swatch(second, 0), rgb(entryColourOf(52))));
  EXPECT_TRUE(print::testing::near(swatch(second, 1), 0xFFFFFF));
  EXPECT_FALSE(f.exportPage.Label17.exists(1));
}

// A queue whose own default paper is A4: the dialog offers A4 and, with no
// other choice made, the list prints on A4.
TEST_F(OutputPrintout, TheQueuesOwnPaperIsPreselectedAndPrintedOn) {
  PrivateScheduler& s = PrivateScheduler::shared();
  s.reset();
  ASSERT_TRUE(s.addQueue("Atelier", true, {}, {}, {"PageSize=A4"}));
  print::SetPrinter(print::Printer());
  Form1& f = startWith(3);
  std::string paper;
  output(f, [&paper](Form4& d) {
    choosePrinting(d, true,
                   [&paper](frmPrinterSelect& p) { paper = p.cboPrinterSelect(1).Text(); });
  });
  EXPECT_EQ(paper, "A4");
  const auto documents = s.waitForJobDocuments(1);
  ASSERT_EQ(documents.size(), 1u);
  const print::testing::PdfInfo info = print::testing::readPdfInfo(documents[0]);
  EXPECT_EQ(info.pages, 1);
  EXPECT_NEAR(info.width, 595, 0.5);
  EXPECT_NEAR(info.height, 842, 0.5);
}

TEST_F(OutputPrintout, CancelOrAnEmptyListPrintsNothing) {
  Form1& f = startWith(2);
  print(f, false);
  EXPECT_TRUE(outputState.printCancelled);
  startWith(0);
  print(f, true);
  // Jobs are in the scheduler's spool once EndDoc returns: none came.
  EXPECT_TRUE(PrivateScheduler::shared().waitForJobDocuments(0).empty());
}

class PrintPreview : public OutputPrintout {
protected:
  void TearDown() override {
    printPreviewWindow().reset();
    OutputPrintout::TearDown();
  }
  // Opens the preview from the printer dialog, runs the action in it, then
  // leaves the printer dialog with Cancel.
  void preview(Form1& f, const std::function<void(Form6&)>& action) {
    output(f, [action](Form4& d) {
      onNextModal([action](Form& dialog) {
        auto& p = static_cast<frmPrinterSelect&>(dialog);
        onNextModal([action](Form& shown) { action(static_cast<Form6&>(shown)); });
        press(p.Picture6(0), vbLeftButton, 5, 5);
        release(p.Picture6(1), vbLeftButton, 5, 5);
        click(p.Picture2(0), 5, 5);
      });
      click(d.Picture3(0), 5, 5);
    });
  }
};

// US Letter: two pages for 53 entries, fitted, zoomed, paged and printed.
TEST_F(PrintPreview, PagesAreFittedZoomedPagedAndPrinted) {
  Form1& f = startWith(53);
  MessageBoxScript boxes;
  struct Seen {
    int16_t last = -1;
    bool arrows = false;
    float left = 0, top = 0, width = 0, height = 0;
    bool barsHidden = false;
    int32_t max1 = 0, value1 = 0, max2 = 0, value2 = 0;
    float zoomedTop = 0, zoomedLeft = 0, backWidth = 0;
    bool barsHiddenAgain = false;
    int16_t afterNext = -1, afterSecondNext = -1;
    std::string textAfterNext, textAfterNine;
    int16_t afterThree = -1;
  } seen;
  preview(f, [&seen](Form6& p) {
    seen.last = p.lastPageIndex;
    seen.arrows = p.Picture8(0).Visible() && p.Picture8(1).Visible();
    seen.left = p.Image1.Left();
    seen.top = p.Image1.Top();
    seen.width = p.Image1.Width();
    seen.height = p.Image1.Height();
    seen.barsHidden = !p.gl1.Visible() && !p.gl2.Visible();
    click(p.Picture4(0), 13, 13);
    seen.max1 = p.gl1.Visible() ? p.gl1.Max() : -1;
    seen.value1 = p.gl1.Value();
    seen.max2 = p.gl2.Visible() ? p.gl2.Max() : -1;
    seen.value2 = p.gl2.Value();
    seen.zoomedTop = p.Image1.Top();
    seen.zoomedLeft = p.Image1.Left();
    click(p.Picture5(0), 13, 13);
    seen.backWidth = p.Image1.Width();
    seen.barsHiddenAgain = !p.gl1.Visible() && !p.gl2.Visible();
    press(p.Picture8(0), vbLeftButton, 3, 3);
    seen.afterNext = p.currentPageIndex;
    seen.textAfterNext = p.Text1.Text();
    press(p.Picture8(0), vbLeftButton, 3, 3);
    seen.afterSecondNext = p.currentPageIndex;
    p.Text1.setText("9");
    focus(p.Text1);
    keyDown(p, vbKeyReturn);
    seen.afterThree = p.currentPageIndex;
    seen.textAfterNine = p.Text1.Text();
    click(p.Picture3(0), 10, 10);
    keyTap(p, vbKeyEscape);
  });
  EXPECT_EQ(seen.last, 1);
  EXPECT_TRUE(seen.arrows);
  EXPECT_NEAR(seen.width, 337.7, 0.1);
  EXPECT_NEAR(seen.height, 437, 0.01);
  EXPECT_NEAR(seen.left, 12.2, 0.1);
  EXPECT_NEAR(seen.top, -1.5, 0.01);
  EXPECT_TRUE(seen.barsHidden);
  EXPECT_EQ(seen.max1, 87);
  EXPECT_EQ(seen.value1, 44);
  EXPECT_EQ(seen.max2, 42);
  EXPECT_EQ(seen.value2, 21);
  EXPECT_EQ(seen.zoomedTop, -44);
  EXPECT_EQ(seen.zoomedLeft, -21);
  EXPECT_NEAR(seen.backWidth, seen.width, 1);
  EXPECT_TRUE(seen.barsHiddenAgain);
  EXPECT_EQ(seen.afterNext, 1);
  EXPECT_EQ(seen.textAfterNext, "2");
  EXPECT_EQ(seen.afterSecondNext, 1) << "no page after the last";
  EXPECT_EQ(seen.afterThree, 0);
  EXPECT_EQ(seen.textAfterNine, "1");
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_TRUE(outputState.printCancelled) << "the printer dialog was left with Cancel";
  // Print in the preview: every page a job of its own.
  const auto documents = PrivateScheduler::shared().waitForJobDocuments(2);
  ASSERT_EQ(documents.size(), 2u);
  const auto second = print::testing::renderPage(documents[1], 96);
  ASSERT_EQ(second.width, 816);
  EXPECT_TRUE(print::testing::near(second.pixel(24 + 429 + 54, 24 + 84 + 7),
                                   static_cast<uint32_t>(((entryColourOf(52) & 255) << 16) |
                                                         (entryColourOf(52) & 0xFF00) |
                                                         ((entryColourOf(52) >> 16) & 255))));
}

// The page as the test's own averaging makes it: each pixel of w x h the mean of the part of
// the page it covers, page pixels weighted by how much of them it covers; with nearest, the one
// page pixel under its centre.
QImage shrunk(const QImage& page, int w, int h, bool nearest) {
  QImage out(w, h, QImage::Format_RGB32);
  const double sx = static_cast<double>(page.width()) / w;
  const double sy = static_cast<double>(page.height()) / h;
  const auto cover = [](double from, double to, int i) {
    return std::max(0.0, std::min(to, i + 1.0) - std::max(from, static_cast<double>(i)));
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (nearest) {
        out.setPixel(
            x, y, page.pixel(static_cast<int>((x + 0.5) * sx), static_cast<int>((y + 0.5) * sy)));
        continue;
      }
      double sum[3] = {0, 0, 0}, total = 0;
      for (int py = static_cast<int>(y * sy);
           py < std::min(page.height(), static_cast<int>(std::ceil((y + 1) * sy))); ++py)
        for (int px = static_cast<int>(x * sx);
             px < std::min(page.width(), static_cast<int>(std::ceil((x + 1) * sx))); ++px) {
          const double weight = cover(y * sy, (y + 1) * sy, py) * cover(x * sx, (x + 1) * sx, px);
          const QRgb c = page.pixel(px, py);
          sum[0] += weight * qRed(c), sum[1] += weight * qGreen(c), sum[2] += weight * qBlue(c);
          total += weight;
        }
      out.setPixel(x, y,
                   qRgb(static_cast<int>(std::lround(sum[0] / total)),
                        static_cast<int>(std::lround(sum[1] / total)),
                        static_cast<int>(std::lround(sum[2] / total))));
    }
  return out;
}

// Pixels of the picture shown that differ from the reference by more than 8 levels (rounding)
// in some channel.
int farPixels(const Snapshot& shown, const QImage& reference) {
  int far = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      const uint32_t a = shown.pixel(x, y);
      const QRgb b = reference.pixel(x, y);
      if (std::max({std::abs(static_cast<int>(a >> 16 & 255) - qRed(b)),
                    std::abs(static_cast<int>(a >> 8 & 255) - qGreen(b)),
                    std::abs(static_cast<int>(a & 255) - qBlue(b))}) > 8)
        ++far;
    }
  return far;
}

// One page (52 rows on US Letter): no page arrows, and the page fitted into the view is
// averaged down so that its rows can be read; zoomed to its own size or more it is drawn from
// its own pixels.
TEST_F(PrintPreview, ASinglePageIsShownShrunkByAveragingWithoutArrows) {
  Form1& f = startWith(52);
  int16_t last = -1;
  bool arrowsHidden = false, ownPixelsWhenLarge = false;
  Snapshot fitted, zoomed;
  QImage page;
  preview(f, [&](Form6& p) {
    last = p.lastPageIndex;
    arrowsHidden = !p.Picture8(0).Visible() && !p.Picture8(1).Visible();
    page = p.Picture9[0].bitmap()->toImage();
    fitted = grab(p.Image1);
    click(p.Picture4(0), 13, 13);
    zoomed = grab(p.Image1);
    for (int i = 0; i < 4; ++i)
      click(p.Picture4(0), 13, 13);
    ownPixelsWhenLarge = p.Image1.GetPicture() == p.Picture9[0];
    keyTap(p, vbKeyEscape);
  });
  EXPECT_EQ(last, 0);
  EXPECT_TRUE(arrowsHidden);
  EXPECT_TRUE(ownPixelsWhenLarge);
  ASSERT_EQ(page.width(), 816);
  for (const Snapshot* shown : {&fitted, &zoomed}) {
    SCOPED_TRACE(shown->width);
    ASSERT_GT(shown->width, 300);
    ASSERT_LT(shown->width, page.width());
    const int averaged = farPixels(*shown, shrunk(page, shown->width, shown->height, false));
    const int sampled = farPixels(*shown, shrunk(page, shown->width, shown->height, true));
    const int all = shown->width * shown->height;
    EXPECT_LT(averaged, all / 1000) << "far from the averaged page";
    // The rows' fine lines make sampling a poor picture of the page: the case means something.
    EXPECT_GT(sampled, all / 50);
  }
}

// The page follows the pointer pixel for pixel while the button is held, and
// stays where it was left once the button is up.
TEST_F(PrintPreview, ThePageFollowsTheCursorUntilTheRelease) {
  Form1& f = startWith(3);
  // The pointer moved to (x, y) of the preview window, as a user moves it.
  auto pointTo = [](Form6& p, float x, float y) {
    const QPoint global = p.impl().window->mapToGlobal(QPoint(int(x), int(y)));
    sys::SetCursorPos(global.x(), global.y());
    move(p, x, y);
  };
  const std::pair<float, float> steps[] = {{10, 7}, {30, 27}, {-25, 40}}; // from the press
  std::vector<std::pair<float, float>> moved, expected;
  std::pair<float, float> afterRelease, afterLooseMove;
  bool panningAfterRelease = true;
  preview(f, [&](Form6& p) {
    const float left = p.Image1.Left(), top = p.Image1.Top();
    const float x = std::floor(9 + left + 50), y = std::floor(30 + top + 50);
    pointTo(p, x, y);
    press(p, vbLeftButton, x, y);
    for (const auto& [dx, dy] : steps) {
      pointTo(p, x + dx, y + dy);
      moved.push_back({p.Image1.Left(), p.Image1.Top()});
      expected.push_back({left + dx, top + dy});
    }
    release(p, vbLeftButton, x + steps[2].first, y + steps[2].second);
    afterRelease = {p.Image1.Left(), p.Image1.Top()};
    panningAfterRelease = p.panActive;
    pointTo(p, x + 60, y + 60); // no button held
    afterLooseMove = {p.Image1.Left(), p.Image1.Top()};
    keyTap(p, vbKeyEscape);
  });
  ASSERT_EQ(moved.size(), 3u);
  for (size_t i = 0; i < moved.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(moved[i], expected[i]);
  }
  EXPECT_EQ(afterRelease, expected.back());
  EXPECT_FALSE(panningAfterRelease);
  EXPECT_EQ(afterLooseMove, expected.back());
}

// With no printer installed the dialog and the preview say so, and OK
// prints nothing.
TEST_F(PrintPreview, WithoutPrintersTheDialogAndThePreviewSaySo) {
  PrivateScheduler& s = PrivateScheduler::shared();
  s.reset();
  print::SetPrinter(print::Printer());
  Form1& f = startWith(3);
  std::string status;
  bool saysSo = false, noPage = false;
  output(f, [&](Form4& d) {
    onNextModal([&](Form& dialog) {
      auto& p = static_cast<frmPrinterSelect&>(dialog);
      status = p.lblPrinterSelect(5).Caption();
      onNextModal([&](Form& shown) {
        auto& v = static_cast<Form6&>(shown);
        saysSo = v.noPrinterLabel.Visible() && v.noPrinterLabel.Caption() == kNoPrinterText;
        noPage = v.Picture9.empty();
        keyTap(v, vbKeyEscape);
      });
      press(p.Picture6(0), vbLeftButton, 5, 5);
      release(p.Picture6(1), vbLeftButton, 5, 5);
      click(p.Picture1(0), 5, 5);
    });
    click(d.Picture3(0), 5, 5);
  });
  EXPECT_EQ(status, kNoPrinterText);
  EXPECT_TRUE(saysSo);
  EXPECT_TRUE(noPage);
  EXPECT_FALSE(outputState.printCancelled);
  EXPECT_TRUE(s.waitForJobDocuments(0).empty());
}

TEST_F(PrintPreview, EmptyListOpensAnEmptyView) {
  Form1& f = startWith(0);
  bool empty = false;
  preview(f, [&empty](Form6& p) {
    empty = p.Picture9.empty() && p.Text1.Text() == "1";
    empty = empty && !p.noPrinterLabel.Visible(); // a printer is there
    press(p.Picture8(0), vbLeftButton, 3, 3);
    click(p.Picture3(0), 10, 10);
    press(p.Picture1, vbLeftButton, 3, 3);
  });
  EXPECT_TRUE(empty);
  EXPECT_FALSE(printPreviewWindow().isLoaded());
  EXPECT_TRUE(PrivateScheduler::shared().waitForJobDocuments(0).empty());
}

} // namespace
} // namespace huewright::testing
