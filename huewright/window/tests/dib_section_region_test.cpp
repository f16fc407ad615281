/*
 * Checks how cDIBSectionRegion loads, saves and builds regions and shapes windows with them.
 * Region files go through a temporary folder and are compared byte for byte or by EqualRgn, while
 * pictures made in memory are cut by colour and probed at single points. Window shapes are read
 * back from the mask of the widget behind each control. Failures come in two kinds, a false result
 * or a raised number, and errorOf turns the second into a value to compare.
 */
#include "huewright/window/dib_section_region.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/runtime.h"
#include "platform/system/resources.h"

namespace huewright {
namespace {

namespace fs = std::filesystem;

const std::string kRoundButton = std::string(HW_TESTDATA) + "/roundbut.rgn";

std::vector<uint8_t> readFile(const std::string& path) {
  // A file that cannot be opened gives an empty vector, not an error.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A scratch folder that lives as long as the test's local variable. The process id in its name
// keeps test processes running side by side apart, and the destructor removes the folder with all
// its files, also when an ASSERT returns early.
struct Temp {
  fs::path dir = fs::temp_directory_path() / ("hw-rgn-" + std::to_string(::getpid()));
  Temp() { fs::create_directories(dir); }
  ~Temp() { fs::remove_all(dir); }
  std::string file(const char* name) const { return (dir / name).string(); }
};

// Runs f and returns the number of the error it raised, or 0 when it raised none. Region errors
// must also carry the class's own source; runtime errors are taken by number alone, and other
// exceptions pass through to the test framework.
int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RegionError& e) {
    EXPECT_EQ(e.source(), cDIBSectionRegion::errorSource());
    return e.number();
  } catch (const vbrt::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

// A form with three 27 x 27 pixel picture boxes at x = 0, 30 and 60, which supply real window
// handles to shape.
struct Buttons : forms::Form {
  forms::ControlArray<forms::PictureBox> Picture53{*this, "Picture53", {0, 1, 2}};
  Buttons() {
    setClientSizePixels(200, 100);
    for (int16_t i = 0; i < 3; ++i)
      Picture53(i).setPixelGeometry(30 * i, 0, 27, 27);
  }
};

TEST(cDIBSectionRegion, SaveAfterLoadFromFileIsByteIdentical) {
  Temp t;
  cDIBSectionRegion r;
  ASSERT_TRUE(r.LoadFromFile(kRoundButton));
  ASSERT_TRUE(r.Save(t.file("copy.rgn")));
  const auto original = readFile(kRoundButton), saved = readFile(t.file("copy.rgn"));
  EXPECT_EQ(saved, original);
  // A region block is a 32-byte header followed by 16 bytes for each rectangle. Byte 8 is the low
  // byte of the rectangle count, so the sum holds for fewer than 256 rectangles.
  EXPECT_EQ(saved.size(), 32 + 16 * size_t{original[8]});
}

TEST(cDIBSectionRegion, RefusesBlocksThatAreNotValid) {
  Temp t;
  const auto good = readFile(kRoundButton);
  auto truncated = good;
  // Five bytes less cuts into the last rectangle, so the count in the header promises more than
  // the file holds.
  truncated.resize(good.size() - 5);
  auto type2 = good;
  // Byte 4 starts the header's type field, where 1, a list of rectangles, is the only type
  // defined.
  type2[4] = 2;
  cDIBSectionRegion r;
  writeFile(t.file("truncated.rgn"), truncated);
  writeFile(t.file("type2.rgn"), type2);
  EXPECT_FALSE(r.LoadFromFile(t.file("truncated.rgn")));
  EXPECT_FALSE(r.LoadFromFile(t.file("type2.rgn")));
  // Neither refused block left a region behind in an object that had none.
  EXPECT_EQ(r.regionHandle(), nullptr);
  writeFile(t.file("empty.rgn"), {});
  // An empty or missing file raises a runtime error, where a malformed block only returns false.
  EXPECT_EQ(errorOf([&] { r.LoadFromFile(t.file("empty.rgn")); }), 9);
  EXPECT_EQ(errorOf([&] { r.LoadFromFile(t.file("missing.rgn")); }), 53);
}

TEST(cDIBSectionRegion, SaveWithoutARegionRaises26010AndWritesNothing) {
  Temp t;
  cDIBSectionRegion r;
  EXPECT_EQ(errorOf([&] { r.Save(t.file("none.rgn")); }), 26010);
  EXPECT_FALSE(fs::exists(t.file("none.rgn")));
}

TEST(cDIBSectionRegion, ResourcesOfTheProgramAndOfAResourceFile) {
  Temp t;
  cDIBSectionRegion r;
  EXPECT_TRUE(r.LoadFromResource(58, ""));
  // With an empty file name the program's own resources are searched, and a missing id raises 326.
  // With a resource file named, a missing id raises 26014 and a missing file 26013.
  EXPECT_EQ(errorOf([&] { r.LoadFromResource(50, ""); }), 326);
  ASSERT_TRUE(
      sys::writeResourceFile(t.file("skin.res"), {{sys::RT_RCDATA, 58, readFile(kRoundButton)}}));
  EXPECT_TRUE(r.LoadFromResource(58, t.file("skin.res")));
  EXPECT_EQ(errorOf([&] { r.LoadFromResource(51, t.file("skin.res")); }), 26014);
  EXPECT_EQ(errorOf([&] { r.LoadFromResource(58, t.file("nothing.res")); }), 26013);
}

TEST(cDIBSectionRegion, AppliedListsTheShapedWindows) {
  Buttons f;
  cDIBSectionRegion r;
  ASSERT_TRUE(r.LoadFromFile(kRoundButton));
  for (int16_t i = 0; i < 3; ++i)
    r.setApplied(f.Picture53(i).hWnd(), true);
  r.setApplied(f.Picture53(0).hWnd(), true); // listed once only
  EXPECT_EQ(r.AppliedToCount(), 3);
  // Each window is shaped with its own copy of the region.
  EXPECT_TRUE(f.Picture53(2).widget()->mask().contains(QPoint(15, 13)));
  EXPECT_FALSE(f.Picture53(2).widget()->mask().contains(QPoint(0, 0)));
  r.setApplied(f.Picture53(1).hWnd(), false);
  EXPECT_EQ(r.AppliedToCount(), 2);
  // Indexes start at 1 and close up after a removal: with the middle window gone, the third one
  // moves from index 3 to 2.
  EXPECT_EQ(r.hWndForIndex(2), f.Picture53(2).hWnd());
  EXPECT_TRUE(f.Picture53(1).widget()->mask().isEmpty());
  // Clearing an unlisted window clears its shape and leaves the list.
  r.setApplied(f.Picture53(1).hWnd(), false);
  EXPECT_EQ(r.AppliedToCount(), 2);
  // A new load clears every listed window and forgets them.
  EXPECT_TRUE(r.LoadFromFile(kRoundButton));
  EXPECT_EQ(r.AppliedToCount(), 0);
  // Index 1 still answers null after a load has cleared the list, while index 0 is out of range
  // and raises 9.
  EXPECT_EQ(r.hWndForIndex(1), nullptr);
  EXPECT_TRUE(f.Picture53(0).widget()->mask().isEmpty());
  EXPECT_EQ(errorOf([&] { r.hWndForIndex(0); }), 9);
  // Destroyed with the object: the windows' own copies went with their shapes.
  r.setApplied(f.Picture53(0).hWnd(), true);
  r.Destroy();
  EXPECT_TRUE(f.Picture53(0).widget()->mask().isEmpty());
}

// A 24-bit picture in memory with the members Create is given to work with. Rows are stored
// bottom-up and padded to a multiple of 4 bytes.
struct Dib {
  int32_t width, height;
  std::vector<uint8_t> bits;
  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  // Width 3 needs 9 bytes and gives (9 + 3) & ~3 = 12; width 6 needs 18 and gives 20.
  int32_t BytesPerScanLine() const { return (width * 3 + 3) & ~3; }
  void* DIBSectionBitsPtr() { return bits.data(); }
  Dib(int32_t w, int32_t h, uint32_t rgb)
      : width(w), height(h), bits(static_cast<size_t>(BytesPerScanLine()) * h) {
    // The fill covers every whole 3-byte group of a row, padding included: 12 / 3 = 4 groups for a
    // width of 3.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < BytesPerScanLine() / 3; ++x)
        set(x, y, rgb);
  }
  // Picture row y from the top; x may reach into a row's padding.
  void set(int32_t x, int32_t y, uint32_t colorref) {
    // The top row lies last in memory: with 4 rows, y = 0 starts at 3 * BytesPerScanLine().
    uint8_t* p = bits.data() + static_cast<size_t>(height - 1 - y) * BytesPerScanLine() + 3 * x;
    // A group that would run past its row is dropped, as it would spill into the next row or
    // beyond the buffer.
    if (3 * x + 2 >= BytesPerScanLine()) return;
    // A COLORREF has red in its low byte, while the DIB stores blue first, so the bytes are
    // swapped.
    p[0] = (colorref >> 16) & 255, p[1] = (colorref >> 8) & 255, p[2] = colorref & 255;
  }
};

TEST(cDIBSectionRegion, CreateCutsOutTheTransparentColour) {
  const uint32_t magenta = 0xFF00FF;
  Dib dib(3, 4, 0x123456); // 9 bytes a row, 3 of padding: one whole group
  dib.set(1, 0, magenta);
  dib.set(1, 1, magenta);
  for (int y = 0; y < 4; ++y)
    dib.set(3, y, magenta); // the padding group, transparent colour
  cDIBSectionRegion r;
  r.Create(dib, static_cast<int32_t>(magenta));
  gdi::RECT box;
  gdi::GetRgnBox(r.regionHandle(), &box);
  // The right edge of a box is exclusive, so columns 0 to 2 give 3.
  EXPECT_EQ(box.right, 3); // the padding is no column
  EXPECT_FALSE(gdi::PtInRegion(r.regionHandle(), 1, 0));
  EXPECT_FALSE(gdi::PtInRegion(r.regionHandle(), 1, 1));
  EXPECT_TRUE(gdi::PtInRegion(r.regionHandle(), 1, 2));
  EXPECT_TRUE(gdi::PtInRegion(r.regionHandle(), 0, 0));
  // A colour in no pixel gives the whole rectangle.
  r.Create(dib, 0x000001);
  // The padding is magenta, not the colour asked for here, so counting it as a column would make
  // the region 4 wide and unequal to this one.
  gdi::HRGN whole = gdi::CreateRectRgn(0, 0, 3, 4);
  EXPECT_TRUE(gdi::EqualRgn(r.regionHandle(), whole));
  gdi::DeleteObject(whole);
}

TEST(cDIBSectionRegion, AColumnOfTheTransparentColourIsAGapFromTopToBottom) {
  Temp t;
  const uint32_t key = 0x00FF00;
  Dib dib(6, 5, 0x804020); // 18 bytes a row, 2 of padding
  for (int y = 0; y < 5; ++y)
    dib.set(2, y, key);
  dib.set(4, 4, key); // the bottom pixel of column 4
  cDIBSectionRegion r;
  r.Create(dib, static_cast<int32_t>(key));
  struct Probe {
    int x, y;
    bool inside;
  };
  // Column 2 is probed at both ends and beside the gap, column 4 just above and on its single cut
  // pixel, and x = 6 lies beyond the picture.
  const Probe probes[] = {{2, 0, false}, {2, 4, false}, {1, 0, true}, {3, 4, true},
                          {4, 3, true},  {4, 4, false}, {5, 4, true}, {6, 0, false}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(gdi::PtInRegion(r.regionHandle(), p.x, p.y) != 0, p.inside);
  }
  // What Create made saves as a block that loads back as the same region.
  ASSERT_TRUE(r.Save(t.file("made.rgn")));
  const auto bytes = readFile(t.file("made.rgn"));
  cDIBSectionRegion back;
  ASSERT_TRUE(back.LoadFromFile(t.file("made.rgn")));
  // Handles differ after the round trip, so the regions are compared by the area they cover.
  EXPECT_TRUE(gdi::EqualRgn(back.regionHandle(), r.regionHandle()));
  EXPECT_EQ(bytes.size(), 32 + 16 * size_t{bytes[8]});
}

TEST(cDIBSectionRegion, RemovingTheOnlyWindowEmptiesTheList) {
  Buttons f;
  cDIBSectionRegion r;
  ASSERT_TRUE(r.LoadFromFile(kRoundButton));
  r.setApplied(f.Picture53(0).hWnd(), true);
  EXPECT_TRUE(r.Applied(f.Picture53(0).hWnd()));
  r.setApplied(f.Picture53(0).hWnd(), false);
  EXPECT_EQ(r.AppliedToCount(), 0);
  EXPECT_FALSE(r.Applied(f.Picture53(0).hWnd()));
  // Removing the last window makes index 1 raise 9, unlike the null it gives after a new load.
  EXPECT_EQ(errorOf([&] { r.hWndForIndex(1); }), 9); // the list is empty, not zeroed
  // Applied on an object that holds no region gives the window its rectangle.
  forms::SetWindowRgn(f.Picture53(1).hWnd(), gdi::CreateRectRgn(0, 0, 5, 5), 1);
  cDIBSectionRegion empty;
  empty.setApplied(f.Picture53(1).hWnd(), true);
  // The earlier 5 x 5 shape is gone although there was no region to replace it, and the window is
  // listed all the same.
  EXPECT_TRUE(f.Picture53(1).widget()->mask().isEmpty());
  EXPECT_EQ(empty.AppliedToCount(), 1);
}

} // namespace
} // namespace huewright
