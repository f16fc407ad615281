// The output-choice dialog and the printer dialog, driven through the
// runtime's test input inside their modal loops. Each is opened from inside a
// handler, as the program opens them, so a window that unloads itself is
// ended only once its opener has returned.

#include <gtest/gtest.h>

#include <QFontMetrics>

#include "huewright/output/output_choice_window.h"
#include "huewright/output/printer_access.h"
#include "huewright/output/printer_select_window.h"
#include "platform/forms/internal.h"
#include "platform/forms/runtime.h"
#include "platform/forms/testing.h"
#include "platform/gdi/text_font.h"
#include "platform/print/testing/private_scheduler.h"

namespace huewright {
namespace {

using namespace forms;
namespace ft = forms::testing;
using print::testing::PrivateScheduler;

// The choice flags and the window belong to the whole process, not to a test. SetUp clears the
// flags and TearDown drops the window, otherwise a choice made or a button moved in one test would
// still be there in the next.
class OutputChoice : public ::testing::Test {
protected:
  void SetUp() override {
    outputState.rtfChosen = outputState.printChosen = outputState.imageChosen = false;
  }
  void TearDown() override { outputChoiceWindow().reset(); }

  // Shows the dialog modally and does the action inside its loop.
  static void run(const std::function<void(Form4&)>& action) {
    // The action is queued before Show, because a modal Show returns only once the dialog has
    // ended and anything set up after it would come too late. For the same reason each action must
    // itself end the dialog. The cast holds because Form4 is the form shown next.
    ft::onNextModal([action](Form& f) { action(static_cast<Form4&>(f)); });
    forms::detail::guarded([] { outputChoiceWindow()->Show(vbModal); });
  }
};

TEST_F(OutputChoice, EscOrTheCloseBoxLeavesWithoutAChoice) {
  run([](Form4& f) { ft::keyTap(f, vbKeyEscape); });
  EXPECT_FALSE(outputChoiceWindow().isLoaded());
  // The press alone closes the dialog here; no release is sent, unlike the choice buttons, which
  // act on the release.
  run([](Form4& f) { ft::press(f.Picture1, vbLeftButton, 3, 3); });
  EXPECT_FALSE(outputChoiceWindow().isLoaded());
  // Checked once after both ways out, so a flag set by either of them fails the test.
  EXPECT_FALSE(outputState.rtfChosen || outputState.printChosen || outputState.imageChosen);
}

TEST_F(OutputChoice, ReleaseAnywhereMakesThePressedButtonsChoice) {
  bool pressedLook = false;
  run([&pressedLook](Form4& f) {
    // The right button is used and the release lies 40 pixels above the picture's top edge. The
    // choice therefore depends neither on the mouse button nor on where it is let go, only on
    // which picture took the press.
    ft::press(f.Picture3(0), vbRightButton, 5, 5);
    // Read between press and release, since the release ends the dialog. Index 1 is the pressed
    // face, which takes the place of index 0 while the button is held.
    pressedLook = f.Picture3(1).Visible() && !f.Picture3(0).Visible();
    ft::release(f.Picture3(0), vbRightButton, 200, -40);
  });
  EXPECT_TRUE(pressedLook);
  EXPECT_TRUE(outputState.printChosen);
  // The test does not clear the flags between its runs, so this check has to come before the runs
  // that set the other two.
  EXPECT_FALSE(outputState.rtfChosen || outputState.imageChosen);
  run([](Form4& f) { ft::click(f.Picture2(0), 5, 5); });
  EXPECT_TRUE(outputState.rtfChosen);
  run([](Form4& f) { ft::click(f.Picture4(0), 5, 5); });
  EXPECT_TRUE(outputState.imageChosen);
}

// Nothing here calls Load or Show before the positions are read, so reaching the window and its
// controls must be enough to have them placed.
TEST_F(OutputChoice, LoadPlacesTheButtonsAndTheDecoratorMovesThemUp) {
  Form4& f = *outputChoiceWindow();
  EXPECT_EQ(f.Picture2(1).Top(), 66);
  EXPECT_EQ(f.Picture3(0).Top(), 98);
  EXPECT_EQ(f.Picture4(1).Top(), 132);
  EXPECT_EQ(f.Picture4(0).Left(), 47);
  // As the decorator's page configures it.
  for (int16_t i : {0, 1}) {
    // Both faces of a button are hidden or moved together, or the pressed face would appear
    // elsewhere than the resting one. The two remaining buttons go up by the same 22 pixels: 98 to
    // 76 and 132 to 110.
    f.Picture2(i).setVisible(false);
    f.Picture3(i).setTop(76);
    f.Picture4(i).setTop(110);
  }
  bool shownAsConfigured = false;
  run([&shownAsConfigured](Form4& d) {
    // Shows that Show keeps a window that was set up beforehand. If it placed the buttons anew,
    // the tops would be 98 and 132 again and Picture2 would be visible.
    shownAsConfigured = !d.Picture2(0).Visible() && d.Picture3(0).Visible() &&
                        d.Picture3(0).Top() == 76 && d.Picture4(0).Top() == 110;
    ft::keyTap(d, vbKeyEscape);
  });
  EXPECT_TRUE(shownAsConfigured);
}

// Starts each test with two queues, of which "Studio" is the default although "Office" comes first
// in the list. A dialog that merely took the first entry would thus be told apart from one that
// takes the default.
class PrinterDialog : public ::testing::Test {
protected:
  void SetUp() override {
    PrivateScheduler& s = PrivateScheduler::shared();
    // A fatal failure in SetUp makes the test framework skip the test's body, so no test runs
    // against a scheduler that did not start.
    ASSERT_EQ(s.error(), "");
    s.reset();
    ASSERT_TRUE(s.addQueue("Office", false, "Office laser"));
    ASSERT_TRUE(s.addQueue("Studio", true, "Studio inkjet"));
    // Comes after the queues are added, so that the current printer is taken from this test's
    // default and not from one an earlier test left.
    print::SetPrinter(print::Printer());
    outputState.printCancelled = false;
    outputState.hidePreviewButton = false;
    printSelector = std::make_unique<clsPrintSelect>();
  }
  void TearDown() override {
    printerSelectWindow().reset();
    printSelector.reset();
  }
  // Opens the dialog through PrinterSelect and not with Show, so the filling of the lists and the
  // keeping of the choice are covered as well. The action has to end the dialog, or PrinterSelect
  // does not return.
  static void select(const std::function<void(frmPrinterSelect&)>& action) {
    ft::onNextModal([action](Form& f) { action(static_cast<frmPrinterSelect&>(f)); });
    forms::detail::guarded([] { printSelector->PrinterSelect(); });
  }
};

TEST_F(PrinterDialog, FirstShowingPreselectsTheCurrentPrinterWithItsDetails) {
  EXPECT_TRUE(printSelector->PrinterSelected().isNothing());
  EXPECT_FALSE(printerSelectWindow().isLoaded()) << "made, not loaded";
  std::string status, type, port, portTip, comment, paper, bin;
  int portWidth = 0, portFits = 0;
  int16_t printerIndex = -1;
  bool portrait = false, previewShown = false;
  // Everything is copied out while the dialog is open, because the click at the end closes it. The
  // expectations follow outside the loop.
  select([&](frmPrinterSelect& d) {
    printerIndex = d.cboPrinterSelect(0).ListIndex();
    status = d.lblPrinterSelect(5).Caption();
    type = d.lblPrinterSelect(6).Caption();
    Label& where = d.lblPrinterSelect(7);
    port = where.Caption();
    portTip = where.ToolTipText();
    // Measures the caption in the label's own font, so that it can be compared with the label's
    // width in pixels.
    portWidth = QFontMetrics(gdi::detail::runtimeFont(where.FontName(), where.FontSize(),
                                                      where.FontBold(), where.FontItalic(), false))
                    .horizontalAdvance(QString::fromStdString(port));
    portFits = where.pixelWidth();
    comment = d.lblPrinterSelect(8).Caption();
    paper = d.cboPrinterSelect(1).Text();
    bin = d.cboPrinterSelect(2).Text();
    // Index 1 is the ticked face and index 0 the unticked one. Portrait is ticked when Picture3
    // shows its face 1 and Picture4 its face 0.
    portrait = d.Picture3(1).Visible() && d.Picture4(0).Visible() && !d.Picture4(1).Visible();
    previewShown = d.Picture6(0).Visible();
    ft::click(d.Picture1(0), 5, 5);
  });
  EXPECT_EQ(printerIndex, 1);
  EXPECT_EQ(status, "Default printer; Ready");
  EXPECT_EQ(type, "Studio");
  const std::string uri = "file://" + PrivateScheduler::shared().folder() + "/out/Studio.pdf";
  // This address fits its line, so the caption and the tip are equal; the next test has one that
  // does not fit.
  EXPECT_EQ(port, uri);
  EXPECT_EQ(portTip, uri);
  EXPECT_LE(portWidth, portFits);
  EXPECT_EQ(comment, "Studio inkjet");
  EXPECT_EQ(paper, "US Letter");
  EXPECT_EQ(bin, "Upper");
  EXPECT_TRUE(portrait);
  EXPECT_TRUE(previewShown);
  EXPECT_FALSE(outputState.printCancelled);
  EXPECT_EQ(printSelector->PrinterSelected().DeviceName(), "Studio");
}

// A queue whose address is longer than its line: the line keeps the start
// and the end of it, one line high, and its tip holds the whole address.
TEST_F(PrinterDialog, ALongPortIsShortenedInTheMiddle) {
  const std::string name = "Studio_colour_laser_beside_the_window_on_the_second_floor";
  ASSERT_TRUE(PrivateScheduler::shared().addQueue(name, true));
  // The added queue takes over as default from "Studio", so the current printer is set again; the
  // one from SetUp would still be "Studio".
  print::SetPrinter(print::Printer());
  std::string port, tip;
  int width = 0, room = 0;
  select([&](frmPrinterSelect& d) {
    Label& where = d.lblPrinterSelect(7);
    port = where.Caption();
    tip = where.ToolTipText();
    width = QFontMetrics(gdi::detail::runtimeFont(where.FontName(), where.FontSize(),
                                                  where.FontBold(), where.FontItalic(), false))
                .horizontalAdvance(QString::fromStdString(port));
    room = where.pixelWidth();
    ft::click(d.Picture1(0), 5, 5);
  });
  EXPECT_EQ(tip, "file://" + PrivateScheduler::shared().folder() + "/out/" + name + ".pdf");
  EXPECT_LE(width, room);
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix. The third slash is the first character of the folder's path.
  EXPECT_EQ(port.rfind("file:///", 0), 0u) << port;
  EXPECT_NE(port.find("..."), std::string::npos) << port;
  // The name ends in "floor", so the last eight characters of the whole address are "loor.pdf". At
  // least that much of the end has to survive the shortening.
  EXPECT_EQ(port.substr(port.size() - 8), "loor.pdf") << port;
}

TEST_F(PrinterDialog, ChoiceThenCancelKeepsTheChoiceAndTheListsForTheRun) {
  select([](frmPrinterSelect& d) {
    // The choice is kept as soon as the list index changes. Leaving by Cancel then only sets
    // printCancelled and does not bring "Studio" back.
    d.cboPrinterSelect(0).setListIndex(0);
    ft::click(d.Picture2(0), 5, 5);
  });
  EXPECT_TRUE(outputState.printCancelled);
  EXPECT_EQ(printSelector->PrinterSelected().DeviceName(), "Office");

  // "Annex" sorts before "Office" and moves it from index 0 to 1. Had the dialog remembered the
  // index and not the name, it would now show "Annex".
  ASSERT_TRUE(PrivateScheduler::shared().addQueue("Annex", false));
  // Cleared by hand after the Cancel above, so that the last expectation speaks for the close box
  // alone.
  outputState.printCancelled = false;
  outputState.hidePreviewButton = true;
  int16_t index = -1, count = 0;
  std::string status;
  bool previewHidden = false;
  select([&](frmPrinterSelect& d) {
    index = d.cboPrinterSelect(0).ListIndex();
    count = d.cboPrinterSelect(0).ListCount();
    status = d.lblPrinterSelect(5).Caption();
    previewHidden = !d.Picture6(0).Visible() && !d.Picture6(1).Visible();
    ft::press(d.Picture5, vbLeftButton, 2, 2);
  });
  EXPECT_EQ(index, 1) << "the choice (Office) stays, behind the new Annex";
  EXPECT_EQ(count, 3) << "a queue added while the program runs is listed";
  EXPECT_EQ(status, "Ready") << "Office is not the default";
  EXPECT_TRUE(previewHidden);
  EXPECT_FALSE(outputState.printCancelled) << "the close box is no Cancel";
}

// Queues added or removed while the program runs show the next time the dialog opens: the
// choice stays while its queue is there, and starts again from the default when it is gone.
TEST_F(PrinterDialog, QueuesAddedOrRemovedShowTheNextTimeItOpens) {
  PrivateScheduler& s = PrivateScheduler::shared();
  // Reads the names in list order, so the comparisons below cover the sorting as well as which
  // queues are there.
  const auto listed = [](frmPrinterSelect& d) {
    std::vector<std::string> names;
    for (int16_t i = 0; i < d.cboPrinterSelect(0).ListCount(); ++i)
      names.push_back(d.cboPrinterSelect(0).List(i));
    return names;
  };
  std::vector<std::string> first, second, third;
  std::string chosenSecond, chosenThird, statusThird, commentThird;
  select([&](frmPrinterSelect& d) {
    first = listed(d);
    d.cboPrinterSelect(0).setListIndex(0); // Office
    ft::click(d.Picture1(0), 5, 5);
  });
  ASSERT_TRUE(s.addQueue("Annex", false, "Annex plotter"));
  select([&](frmPrinterSelect& d) {
    second = listed(d);
    chosenSecond = d.cboPrinterSelect(0).Text();
    ft::click(d.Picture1(0), 5, 5);
  });
  // Removes the very queue that is chosen. The list is then "Annex", "Studio", and the choice must
  // go to the default at index 1, not to whatever has moved to the front.
  ASSERT_TRUE(s.removeQueue("Office"));
  select([&](frmPrinterSelect& d) {
    third = listed(d);
    chosenThird = d.cboPrinterSelect(0).Text();
    // The labels are read too, as they have to follow the new choice and not keep the details of
    // the removed queue.
    statusThird = d.lblPrinterSelect(5).Caption();
    commentThird = d.lblPrinterSelect(8).Caption();
    ft::click(d.Picture1(0), 5, 5);
  });
  EXPECT_EQ(first, (std::vector<std::string>{"Office", "Studio"}));
  EXPECT_EQ(second, (std::vector<std::string>{"Annex", "Office", "Studio"}));
  EXPECT_EQ(chosenSecond, "Office");
  EXPECT_EQ(third, (std::vector<std::string>{"Annex", "Studio"}));
  EXPECT_EQ(chosenThird, "Studio") << "the default, as at the first opening";
  EXPECT_EQ(statusThird, "Default printer; Ready");
  EXPECT_EQ(commentThird, "Studio inkjet");
  EXPECT_EQ(printSelector->PrinterSelected().DeviceName(), "Studio");
}

TEST_F(PrinterDialog, PaperBinAndOrientationBecomeThePrintersDefaults) {
  // Written before the dialog opens: paper 5 is US Legal, and finding it preselected shows that
  // the dialog reads the printer's own defaults, not a fixed paper.
  SetDevModeValue("Studio", DM_PAPERSIZE, 5);
  std::string preselected;
  bool landscapeTicked = false;
  select([&](frmPrinterSelect& d) {
    preselected = d.cboPrinterSelect(1).Text();
    // The dialog's lists have no blank first entry, unlike those from GetPaperAndBinLists. Index 0
    // is therefore A4, stored as paper 9, and index 1 of the bins is Manual, stored as 4.
    d.cboPrinterSelect(1).setListIndex(0); // A4
    d.cboPrinterSelect(2).setListIndex(1); // Manual
    ft::press(d.Picture4(0), vbLeftButton, 2, 2);
    // Pressing the unticked landscape face must tick it and untick portrait in the same step, so
    // one face of each is checked.
    landscapeTicked = d.Picture4(1).Visible() && d.Picture3(0).Visible();
    ft::click(d.Picture1(0), 5, 5);
  });
  EXPECT_EQ(preselected, "US Legal");
  EXPECT_TRUE(landscapeTicked);
  EXPECT_EQ(GetDevModeValue("Studio", DM_PAPERSIZE), 9);
  EXPECT_EQ(GetDevModeValue("Studio", DM_DEFAULTSOURCE), 4);
  EXPECT_EQ(GetDevModeValue("Studio", DM_ORIENTATION), 2);
  // The other queue keeps portrait, so the values went to the chosen printer only.
  EXPECT_EQ(GetDevModeValue("Office", DM_ORIENTATION), 1);
}

// Stands outside the fixture because that one adds queues. It therefore makes its own selector and
// drops the window and the selector itself at the end.
TEST(PrinterDialogWithoutPrinters, ListsStayEmptyAndNothingIsSelected) {
  PrivateScheduler& s = PrivateScheduler::shared();
  ASSERT_EQ(s.error(), "");
  s.reset();
  print::SetPrinter(print::Printer());
  printSelector = std::make_unique<clsPrintSelect>();
  // Starts at -1, a value no list count gives, so a dialog that never opened fails the check for
  // 0.
  int16_t count = -1;
  std::string status;
  ft::onNextModal([&count, &status](Form& f) {
    auto& d = static_cast<frmPrinterSelect&>(f);
    // Counts are not negative, so a sum of 0 means that the printer list and the paper list are
    // both empty.
    count = d.cboPrinterSelect(0).ListCount() + d.cboPrinterSelect(1).ListCount();
    status = d.lblPrinterSelect(5).Caption();
    ft::click(d.Picture1(0), 5, 5);
  });
  forms::detail::guarded([] { printSelector->PrinterSelect(); });
  EXPECT_EQ(count, 0);
  EXPECT_EQ(status, kNoPrinterText);
  EXPECT_TRUE(printSelector->PrinterSelected().isNothing());
  // A queue installed while the program runs is there the next time.
  ASSERT_TRUE(s.addQueue("Office", true));
  std::string printer, paper;
  ft::onNextModal([&printer, &paper, &status](Form& f) {
    auto& d = static_cast<frmPrinterSelect&>(f);
    printer = d.cboPrinterSelect(0).Text();
    paper = d.cboPrinterSelect(1).Text();
    status = d.lblPrinterSelect(5).Caption();
    ft::click(d.Picture1(0), 5, 5);
  });
  // The same selector is used again and SetPrinter is not called after the queue was added, so the
  // dialog has to find the new default on its own.
  forms::detail::guarded([] { printSelector->PrinterSelect(); });
  EXPECT_EQ(printer, "Office");
  EXPECT_FALSE(paper.empty());
  EXPECT_EQ(status, "Default printer; Ready");
  EXPECT_EQ(printSelector->PrinterSelected().DeviceName(), "Office");
  printerSelectWindow().reset();
  printSelector.reset();
}

// The printer selection lives in the output area's state: the program's reset drops it with
// the bottom layer's areas, as a new run starts without one.
TEST(PrintSelectState, ProgramResetDropsTheSelectionWithTheOtherAreas) {
  // Both values are first moved away from their starting state, so the expectations cannot hold
  // unless the reset did its work.
  printSelector = std::make_unique<clsPrintSelect>();
  outputState.printCancelled = true;
  resetProgramState();
  EXPECT_EQ(printSelector, nullptr);
  EXPECT_FALSE(outputState.printCancelled);
}

} // namespace
} // namespace huewright
