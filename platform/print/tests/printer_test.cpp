// Printer objects printing for real: jobs go to a private scheduler, and the
// documents it keeps are read back with poppler.

#include "platform/print/printer.h"

#include <gtest/gtest.h>

#include <QImage>

#include "platform/gdi/bitmap.h"
#include "platform/print/spooler.h"
#include "platform/print/testing/pdf_reader.h"
#include "platform/print/testing/private_scheduler.h"
#include "platform/vbrt/runtime_error.h"

namespace print {
namespace {

using testing::PrivateScheduler;

class Printing : public ::testing::Test {
protected:
  void SetUp() override {
    PrivateScheduler& s = PrivateScheduler::shared();
    ASSERT_EQ(s.error(), "");
    s.reset();
    SetPrinter(Printer());
    ASSERT_TRUE(s.addQueue("Office", true, "Office laser"));
    ASSERT_TRUE(s.addQueue("Studio", false));
  }
};

// A 40 x 20 picture: red with a blue right half.
gdi::Picture testPicture() {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 0));
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x)
      image.setPixel(x, y, qRgb(0, 0, 255));
  return gdi::Picture(gdi::detail::Bitmap::fromImage(image));
}

int raisedNumber(const std::function<void()>& action) {
  try {
    action();
  } catch (const vbrt::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

// Makes the queue's defaults landscape A4 from the manual tray, as the
// printer dialog does.
void chooseLandscapeA4Manual(const char* name) {
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterA(name, &h, nullptr));
  DEVMODEA dm{};
  ASSERT_EQ(DocumentPropertiesA(nullptr, h, name, &dm, nullptr, DM_OUT_BUFFER), 1);
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm.dmPaperSize = 9;
  dm.dmDefaultSource = 4;
  DWORD needed = 0;
  GetPrinterA(h, 2, nullptr, 0, &needed);
  std::vector<uint8_t> info(needed);
  ASSERT_TRUE(GetPrinterA(h, 2, info.data(), needed, &needed));
  reinterpret_cast<PRINTER_INFO_2A*>(info.data())->pDevMode = &dm;
  ASSERT_TRUE(SetPrinterA(h, 2, info.data(), 0));
  ClosePrinter(h);
}

TEST_F(Printing, PrintersAreTheQueuesAndTheDefaultIsCurrent) {
  const PrinterCollection all = Printers();
  ASSERT_EQ(all.Count(), 2);
  EXPECT_EQ(all(0).DeviceName(), "Office");
  EXPECT_EQ(all(1).DeviceName(), "Studio");
  EXPECT_EQ(all(1).Port(), "file://" + PrivateScheduler::shared().folder() + "/out/Studio.pdf");
  EXPECT_EQ(raisedNumber([&] { all(2); }), vbrt::kSubscriptOutOfRange);
  EXPECT_EQ(CurrentPrinter().DeviceName(), "Office");
  SetPrinter(all(1));
  EXPECT_EQ(CurrentPrinter().DeviceName(), "Studio");
  SetPrinter(Printer());
  EXPECT_EQ(CurrentPrinter().DeviceName(), "Office");
}

TEST_F(Printing, NoPrinterMeansProblemGettingPrinterInformation) {
  PrivateScheduler::shared().reset();
  EXPECT_TRUE(CurrentPrinter().isNothing());
  EXPECT_EQ(raisedNumber([] { CurrentPrinter().DeviceName(); }), kPrinterInfoError);
  EXPECT_EQ(raisedNumber([] { CurrentPrinter().Print(); }), kPrinterInfoError);
}

TEST_F(Printing, PageSizeFollowsPaperAndOrientation) {
  EXPECT_EQ(CurrentPrinter().Width(), 12240.0f);
  EXPECT_EQ(CurrentPrinter().Height(), 15840.0f);
  chooseLandscapeA4Manual("Office");
  EXPECT_EQ(CurrentPrinter().Width(), 16840.0f);
  EXPECT_EQ(CurrentPrinter().Height(), 11900.0f);
}

// Each EndDoc is one job of one page; the picture sits at the printable
// area's corner at its own size (40 pixels are 40/96 inch).
TEST_F(Printing, EachDocumentIsAJobWithThePictureAtTheCorner) {
  Printer& p = CurrentPrinter();
  for (int page = 0; page < 2; ++page) {
    p.Print();
    p.PaintPicture(testPicture(), 0, 0);
    p.EndDoc();
  }
  const auto documents = PrivateScheduler::shared().waitForJobDocuments(2);
  ASSERT_EQ(documents.size(), 2u);
  const testing::PdfInfo info = testing::readPdfInfo(documents[0]);
  EXPECT_EQ(info.pages, 1);
  EXPECT_NEAR(info.width, 612, 0.5);
  EXPECT_NEAR(info.height, 792, 0.5);
  // The test printer's margins are 18 points at the left and top: 24 pixels at 96 dpi.
  const testing::PageRaster page = testing::renderPage(documents[1], 96);
  ASSERT_EQ(page.width, 816);
  EXPECT_TRUE(testing::near(page.pixel(26, 26), 0xFF0000)) << std::hex << page.pixel(26, 26);
  EXPECT_TRUE(testing::near(page.pixel(24 + 38, 24 + 18), 0x0000FF));
  EXPECT_TRUE(testing::near(page.pixel(24 + 42, 30), 0xFFFFFF));
  EXPECT_TRUE(testing::near(page.pixel(20, 30), 0xFFFFFF));
  EXPECT_TRUE(testing::near(page.pixel(30, 24 + 22), 0xFFFFFF));
}

TEST_F(Printing, JobTakesPaperTrayAndOrientationFromTheDefaults) {
  chooseLandscapeA4Manual("Office");
  Printer& p = CurrentPrinter();
  p.PaintPicture(testPicture(), 1440, 720);
  p.EndDoc();
  const auto documents = PrivateScheduler::shared().waitForJobDocuments(1);
  ASSERT_EQ(documents.size(), 1u);
  const testing::PdfInfo info = testing::readPdfInfo(documents[0]);
  EXPECT_NEAR(info.width, 842, 1);
  EXPECT_NEAR(info.height, 595, 1);
  const auto ids = PrivateScheduler::shared().jobIds();
  const auto attributes = PrivateScheduler::shared().jobAttributes(ids.back());
  EXPECT_EQ(attributes.at("media"), "iso_a4_210x297mm");
  EXPECT_EQ(attributes.at("media-source"), "manual");
  // One inch right and half an inch down from the printable corner; turned
  // landscape, the corner lies 18 points from the left and 18 from the top.
  const testing::PageRaster page = testing::renderPage(documents[0], 96);
  ASSERT_EQ(page.width, 1123);
  EXPECT_TRUE(testing::near(page.pixel(24 + 96 + 2, 24 + 48 + 2), 0xFF0000));
  EXPECT_TRUE(testing::near(page.pixel(24 + 96 - 3, 24 + 48 + 2), 0xFFFFFF));
}

TEST_F(Printing, RefusedJobsRaisePrinterError) {
  Printer studio = Printers()(1);
  studio.Print();
  ASSERT_TRUE(PrivateScheduler::shared().removeQueue("Studio"));
  EXPECT_EQ(raisedNumber([&] { studio.EndDoc(); }), kPrinterError);
  EXPECT_EQ(raisedNumber([&] { studio.Print(); }), kPrinterError);
  EXPECT_EQ(raisedNumber([] { CurrentPrinter().PaintPicture(gdi::Picture(), 0, 0); }),
            vbrt::kInvalidPicture);
  CurrentPrinter().EndDoc(); // nothing open: nothing happens
  EXPECT_TRUE(PrivateScheduler::shared().waitForJobDocuments(0).empty());
}

} // namespace
} // namespace print
