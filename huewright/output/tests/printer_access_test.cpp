/*
 * Checks the functions that read and write a printer's papers, bins, device mode and status. The
 * fixture resets the private scheduler to the single queue "Office", so values written by one test
 * do not reach the next. The tests outside it need no queue and pass their input directly. Results
 * differ in sense: GetPaperAndBinLists returns False when it succeeds, GetPrinterInfo returns
 * True.
 */
#include "huewright/output/printer_access.h"

#include <gtest/gtest.h>

#include "platform/forms/runtime.h"
#include "platform/forms/testing.h"
#include "platform/print/testing/private_scheduler.h"

namespace huewright {
namespace {

using print::testing::PrivateScheduler;

class PrinterAccess : public ::testing::Test {
protected:
  void SetUp() override {
    PrivateScheduler& s = PrivateScheduler::shared();
    ASSERT_EQ(s.error(), "");
    s.reset();
    ASSERT_TRUE(s.addQueue("Office", true, "Office laser"));
  }
};

TEST_F(PrinterAccess, ListsPapersAndBinsWithTheCurrentOnes) {
  // Begins with an old entry to show that the lists are replaced and not added to.
  std::vector<std::string> paperNames{"stale"}, binNames;
  std::vector<int16_t> paperIds, binIds;
  std::vector<PaperSize> sizes;
  int16_t paper = -1, bin = -1;
  ASSERT_FALSE(
      GetPaperAndBinLists("Office", paperNames, paperIds, sizes, paper, binNames, binIds, bin));
  // Entry 0 of each list is blank, so the real ones count from 1. The current paper below is an id
  // and not an index: 1 is US Letter, which stands at index 2.
  EXPECT_EQ(paperNames, (std::vector<std::string>{"", "A4", "US Letter", "US Legal"}));
  EXPECT_EQ(paperIds, (std::vector<int16_t>{0, 9, 1, 5}));
  ASSERT_EQ(sizes.size(), 4u);
  // Sizes are in tenths of a millimetre: 215.9 by 279.4 mm is 8.5 by 11 inches.
  EXPECT_EQ(sizes[2].width, 2159);
  EXPECT_EQ(sizes[2].height, 2794);
  EXPECT_EQ(binNames, (std::vector<std::string>{"", "Upper", "Manual"}));
  EXPECT_EQ(binIds, (std::vector<int16_t>{0, 1, 4}));
  EXPECT_EQ(paper, 1);
  EXPECT_EQ(bin, 1);
  EXPECT_TRUE(
      GetPaperAndBinLists("office", paperNames, paperIds, sizes, paper, binNames, binIds, bin))
      << "device names are compared with their letter case";
}

TEST(SlotNames, ANameFillingItsSlotKeepsEveryCharacter) {
  // The first of the two slots is full and has no terminator, so reading must stop at 24
  // characters or it would run on into the "B". Slot 2 would start at 48, the buffer's end.
  std::vector<char> buffer(2 * 24, 0);
  std::fill_n(buffer.begin(), 24, 'A');
  buffer[24] = 'B';
  EXPECT_EQ(nameInSlot(buffer, 0, 24), std::string(24, 'A'));
  EXPECT_EQ(nameInSlot(buffer, 1, 24), "B");
  EXPECT_EQ(nameInSlot(buffer, 2, 24), "") << "beyond the buffer";
}

TEST_F(PrinterAccess, DeviceModeFieldsReadAndWrite) {
  struct Case {
    int16_t field;
    int16_t value;
  };
  // A field that is not handled, as 3 here, reads as 0, and so does any field of an unknown
  // printer.
  const Case reads[] = {
      {DM_ORIENTATION, 1}, {DM_PAPERSIZE, 1}, {DM_DEFAULTSOURCE, 1}, {DM_COPIES, 1},
      {DM_SCALE, 100},     {DM_COLLATE, 0},   {DM_COLOR, 2},         {3, 0}};
  for (const Case& c : reads) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(GetDevModeValue("Office", c.field), c.value);
  }
  EXPECT_EQ(GetDevModeValue("Nowhere", DM_ORIENTATION), 0);

  EXPECT_FALSE(SetDevModeValue("Office", DM_ORIENTATION, 2)) << "False: the spooler took it";
  EXPECT_FALSE(SetDevModeValue("Office", DM_PAPERSIZE, 5));
  EXPECT_FALSE(SetDevModeValue("Office", DM_DEFAULTSOURCE, 4));
  EXPECT_FALSE(SetDevModeValue("Office", DM_COPIES, 7));
  EXPECT_EQ(GetDevModeValue("Office", DM_ORIENTATION), 2);
  EXPECT_EQ(GetDevModeValue("Office", DM_PAPERSIZE), 5);
  EXPECT_EQ(GetDevModeValue("Office", DM_DEFAULTSOURCE), 4);
  EXPECT_EQ(GetDevModeValue("Office", DM_COPIES), 1) << "copies are not written";
  // An unknown printer gives False as well, and so did the copies, which stayed at 1. The result
  // alone does not tell that a value was stored; only reading it back does.
  EXPECT_FALSE(SetDevModeValue("Nowhere", DM_ORIENTATION, 2));
}

TEST_F(PrinterAccess, PrinterInfoAndStatus) {
  forms::testing::MessageBoxScript boxes;
  std::string name = "kept", status = "x", port = "x", comment = "x";
  ASSERT_TRUE(GetPrinterInfo("Office", name, status, port, comment));
  EXPECT_EQ(name, "Office");
  EXPECT_EQ(status, "Ready");
  EXPECT_EQ(port, "file://" + PrivateScheduler::shared().folder() + "/out/Office.pdf");
  EXPECT_EQ(comment, "Office laser");
  EXPECT_TRUE(boxes.shown().empty());

  name = "kept";
  // For an unknown printer the name passed in is left alone, but the status is emptied.
  EXPECT_FALSE(GetPrinterInfo("Nowhere", name, status, port, comment));
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(status, "");

  ASSERT_TRUE(PrivateScheduler::shared().pauseQueue("Office"));
  // A paused printer still counts as found. Its state goes into the message box, and the status
  // text stays empty.
  ASSERT_TRUE(GetPrinterInfo("Office", name, status, port, comment));
  EXPECT_EQ(status, "");
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].prompt, "Printer reports: \r\nPaused");
}

TEST(PrinterStatus, BitsBecomeLinesOfAWarningBox) {
  struct Case {
    int32_t status;
    const char* text; // the status text afterwards
    const char* box;  // the box's text, empty for none
  };
  // 0x90 is 0x10 and 0x80 together and gives two lines, the lower bit first. Zero and negative
  // values mean "Ready". A bit without a text, as 0x800000, shows no box and leaves the text as it
  // was.
  const Case cases[] = {
      {0, "Ready", ""},
      {-5, "Ready", ""},
      {0x90, "before", "Printer reports: \r\nPaper Out\r\nOffline"},
      {0x8000, "before", "Printer reports: \r\nInitializing"},
      {0x400000, "before", "Printer reports: \r\nDoor Open"},
      {0x800000, "before", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Made anew for each case, so the count of boxes below is that of this case alone.
    forms::testing::MessageBoxScript boxes;
    std::string text = "before";
    PrinterStatusText(text, c.status);
    EXPECT_EQ(text, c.text);
    if (*c.box) {
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(boxes.shown()[0].prompt, c.box);
      EXPECT_EQ(boxes.shown()[0].title, "Printer Select");
      EXPECT_EQ(boxes.shown()[0].buttons, forms::vbExclamation | forms::vbOKOnly);
    } else {
      EXPECT_TRUE(boxes.shown().empty());
    }
  }
}

TEST(PointerToString, ReadsUpToTheTerminatorOrTheLimit) {
  EXPECT_EQ(PointerToString("Hello", 128), "Hello");
  EXPECT_EQ(PointerToString("Hello", 3), "Hel");
  EXPECT_EQ(PointerToString(nullptr, 128), "");
}

} // namespace
} // namespace huewright
