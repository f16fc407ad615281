// Pictures of every page of the main window, as the window draws them, for
// comparing two builds byte for byte (a change that must leave the window as
// it is):
//
//   HW_PAGE_SHOTS_DIR=<folder> HW_TEST_DPI=<96|192> page_shots
//
// runs the program on its own Xvfb at the scale of HW_TEST_DPI and writes
// <folder>/<page>@<dpi>.png: the five tabs, the decorator with a room and its
// facet colours, and the decorator's room chooser open. scripts/page-shots
// runs it at scales 1 and 2 and compares the pictures of two builds.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "huewright/core/settings_model.h"
#include "huewright/shell/tests/program_fixture.h"

namespace huewright::testing {
namespace {

class PageShots : public ProgramTest {
protected:
  std::string folder;
  std::string dpi;

  void SetUp() override {
    ProgramTest::SetUp();
    // A caret that blinks would be in some pictures and not in others.
    QApplication::setCursorFlashTime(0);
    const char* dir = std::getenv("HW_PAGE_SHOTS_DIR");
    const char* asked = std::getenv("HW_TEST_DPI");
    ASSERT_NE(dir, nullptr) << "HW_PAGE_SHOTS_DIR names the folder of the pictures";
    folder = dir;
    dpi = asked ? asked : "96";
  }

  // The window as it draws itself, in device pixels.
  void save(Form1& f, const std::string& page) {
    forms::testing::processEvents();
    const QImage shot = f.containerWidget()->grab().toImage();
    ASSERT_FALSE(shot.isNull()) << page;
    const std::string path = folder + "/" + page + "@" + dpi + ".png";
    ASSERT_TRUE(shot.save(QString::fromStdString(path), "PNG")) << path;
  }

  // A click at a point of the window's layout, on whatever control is there.
  static void clickAt(Form1& f, QPoint at) {
    QWidget* window = f.containerWidget();
    QWidget* target = window->childAt(at);
    ASSERT_NE(target, nullptr);
    const QPoint local = target->mapFrom(window, at);
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    forms::testing::processEvents();
    QTest::mouseRelease(target, Qt::LeftButton, {}, local);
    forms::testing::processEvents();
  }
};

TEST_F(PageShots, EveryPage) {
  writeSetting("Colors", "dec_colors(0)", "255");
  writeSetting("Colors", "dec_colors(1)", "65280");
  writeSetting("Colors", "dec_colors(2)", "16711680");
  Form1& f = startInRoom(5);
  const char* pages[] = {"picker", "mixer", "palette", "web", "decorator"};
  for (int16_t mode = 0; mode <= 4; ++mode) {
    f.clickTab(mode);
    save(f, pages[mode]);
  }
  // The room button, at its place on the decorator page (the page at 244, 144).
  clickAt(f, QPoint(244 + 328 + 4, 144 + 17 + 4));
  save(f, "decorator-chooser");
}

} // namespace
} // namespace huewright::testing
