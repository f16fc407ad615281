// The decorator page: scenes built from the compiled-in pictures and
// outlines, colour drops routed through the facets' outlines, the facet
// menu, the decorator's undo and Ctrl+Z, the room chooser and the exit.

#include <QImage>
#include <filesystem>

#include "huewright/core/rooms.h"
#include "huewright/core/settings_model.h"
#include "huewright/shell/tests/program_fixture.h"
#include "platform/gdi/gdi.h"

namespace huewright::testing {
namespace {

using namespace forms;
using namespace forms::testing;

class Decorator : public ProgramTest {
protected:
  // Puts the program in the given room with the paint wells showing, since the drag tests need a
  // well as their source. The events are run before returning, so a grab or a drag meets a page
  // that is already laid out.
  Form1& startOnDecorator(int16_t room) {
    Form1& f = startInRoom(room);
    f.showPaintWells(true);
    processEvents();
    return f;
  }

  // A point of facet k's outline well inside it, in the room picture's scale.
  // Thin facets (frames, trim) have no point three pixels from their edges.
  static QPoint insideFacet(Form1& f, int16_t k) {
    // The search tries margin 3 over the whole picture first, then 1, then 0, and takes the first
    // point in reading order. Margins 3 and 1 probe a 3 x 3 grid around the point, at -3, 0, 3 or
    // -1, 0, 1; margin 0 probes the point alone. Regions are in the boxes' coordinates, and the
    // boxes lie at -1, -1 in the room picture, so picture point (x, y) is tested as (x + 1, y +
    // 1).
    gdi::HRGN region = f.decoratorPage.facetRegions[k]->regionHandle();
    for (int margin : {3, 1, 0})
      for (int y = 6; y < 216; ++y)
        for (int x = 6; x < 290; ++x) {
          bool inside = true;
          // The step is at least 1: with margin 0 a step of zero would leave d at 0 for good.
          for (int d = -margin; d <= margin && inside; d += std::max(margin, 1))
            for (int e = -margin; e <= margin && inside; e += std::max(margin, 1))
              inside = gdi::PtInRegion(region, x + 1 + d, y + 1 + e);
          if (inside) return {x, y};
        }
    ADD_FAILURE() << "facet " << k << " has no inner point";
    return {0, 0};
  }

  // A paint well that carries colour.
  static PictureBox& well(Form1& f, int32_t colour) {
    // The same well is repainted and returned by each call, so a colour holds only until the next
    // call. Use the result at once, as the drop calls here do.
    f.Picture33(0).setBackColor(colour);
    return f.Picture33(0);
  }

  // The hue and saturation shown at a point of the room picture.
  static std::pair<int32_t, int32_t> shownHueSaturation(Form1& f, QPoint at) {
    // Reads the pixel as painted rather than the stored colour, so it also catches a facet whose
    // state changed but whose picture did not. The grabbed pixel has red in its high byte, while
    // the program's colours have red in the low one (255 is red), hence the unpacking before
    // RGBToLong.
    const Snapshot shot = grab(f.decoratorPage.Picture10000);
    const uint32_t p = shot.pixel(at.x(), at.y());
    const ColorConverter cc;
    const HSBLong hsb = cc.RGBToHSB(cc.RGBToLong((p >> 16) & 255, (p >> 8) & 255, p & 255));
    return {cc.Hue(hsb), cc.Saturation(hsb)};
  }

  // A lit menu item carries the accent stripe at its left edge.
  static bool lit(PictureBox& item) { return grab(item).pixel(1, 8) == 0xF2C24C; }

  // Returns a copy of the colours of the 16 boxes, hidden ones included, so a test can compare the
  // state before and after an action and also notice a change to a box it did not aim at.
  static std::array<int32_t, 16> boxColours(Form1& f) {
    std::array<int32_t, 16> c{};
    for (int16_t i = 0; i <= 15; ++i)
      c[static_cast<size_t>(i)] = f.decoratorPage.Picture3000(i).BackColor();
    return c;
  }
};

// The settings have to be written before the start, which is when they are read. They are decimal
// text: 65280 is 0x00FF00, and 16777216 is 0x1000000, one more than the highest colour 0xFFFFFF.
// That value stays in facetColors as it was read, while its box is left white.
TEST_F(Decorator, StartUpBuildsTheStoredRoomWithItsColours) {
  writeSetting("Colors", "dec_colors(0)", "255");   // red
  writeSetting("Colors", "dec_colors(2)", "65280"); // green
  writeSetting("Colors", "dec_colors(1)", "16777216");
  Form1& f = startOnDecorator(5);
  EXPECT_EQ(decoratorState.decoratorRoom, 5);
  for (int16_t i = 0; i <= 15; ++i) {
    SCOPED_TRACE(i);
    // Room 5 has three facets, so boxes 0 to 2 show and the other thirteen are hidden, yet those
    // have the same width as the rest.
    EXPECT_EQ(f.decoratorPage.Picture3000(i).Visible(), i < 3);
    EXPECT_EQ(f.decoratorPage.Picture3000(i).Width(), 298);
  }
  EXPECT_EQ(f.decoratorPage.Picture3000(0).BackColor(), 0x0000FF);
  EXPECT_EQ(f.decoratorPage.Picture3000(1).BackColor(), 0xFFFFFF); // out of range: left uncoloured
  EXPECT_EQ(decoratorState.facetColors[1], 16777216);
  EXPECT_EQ(f.decoratorPage.Picture3000(2).BackColor(), 0x00FF00);
  EXPECT_EQ(f.decoratorPage.facetNames[0], "Shingles");
  EXPECT_EQ(f.decoratorPage.facetNames[2], "Frame");
  // What shows is the facets' own shading in the stored hues.
  const auto [hue0, sat0] = shownHueSaturation(f, insideFacet(f, 0));
  // Hue is a circle, so a red that is slightly off after rounding may come out as 1 or as 359;
  // both ends count as red.
  EXPECT_TRUE(hue0 <= 3 || hue0 >= 357) << hue0;
  EXPECT_GT(sat0, 80);
  const auto [hue2, sat2] = shownHueSaturation(f, insideFacet(f, 2));
  EXPECT_NEAR(hue2, 120, 3);
  EXPECT_GT(sat2, 80);
  const auto [hue1, sat1] = shownHueSaturation(f, insideFacet(f, 1));
  EXPECT_LT(sat1, 60) << "siding keeps its own colour";
}

// A number that parses is kept as the room even when no scene belongs to it, and then no box
// shows. Text that does not parse, or a number beyond 32767, gives room 3 with its six facets.
TEST_F(Decorator, AStoredRoomThatIsNoneOfTheEightShowsNoScene) {
  struct Case {
    const char* stored;
    int16_t room;
    int visibleFacets;
  };
  const Case cases[] = {
      {"0", 0, 0},     {"9", 9, 0},       {"-1", -1, 0},
      {"12", 12, 0},   {"kitchen", 3, 6}, // not a number: the default room
      {"70000", 3, 6},                    // too large for the setting's type: the default room
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    writeSetting("Settings", "dec_whichroom", c.stored);
    // The program is started once per case within one test, so the settings are loaded again after
    // the write and the window is unloaded at the end of the turn.
    sys::reloadSettings();
    Form1& f = start();
    EXPECT_EQ(decoratorState.decoratorRoom, c.room);
    int visible = 0;
    for (int16_t i = 0; i <= 15; ++i)
      visible += f.decoratorPage.Picture3000(i).Visible() ? 1 : 0;
    EXPECT_EQ(visible, c.visibleFacets);
    unloadMainWindow();
    processEvents();
  }
}

// The drop goes to the room picture and not to a box, so the test covers the search for the facet
// whose outline holds the point. Comparing the 16 boxes with their earlier colours shows that no
// neighbour was painted along with it.
TEST_F(Decorator, ADropRecoloursExactlyTheFacetUnderThePointer) {
  Form1& f = startOnDecorator(1);
  for (int16_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(roomInfo(1).names[static_cast<size_t>(k)]);
    const std::array<int32_t, 16> before = boxColours(f);
    // The product is taken before the mask. It runs from 0x102030 for facet 0 to 0x810180 for
    // facet 7, so the colours are distinct, none is the white of an uncoloured box, and the mask
    // cuts nothing off.
    const int32_t colour = 0x102030 * (k + 1) & 0xFFFFFF;
    const QPoint at = insideFacet(f, k);
    dragAndDrop(well(f, colour), f.decoratorPage.Picture10000, static_cast<float>(at.x()),
                static_cast<float>(at.y()));
    for (int16_t i = 0; i <= 15; ++i)
      EXPECT_EQ(f.decoratorPage.Picture3000(i).BackColor(),
                i == k ? colour : before[static_cast<size_t>(i)])
          << i;
    EXPECT_EQ(decoratorState.facetColors[static_cast<size_t>(k)], colour);
    // Entry 0 of the undo is the latest change. It holds the box, the facet's index and the colour
    // from before the drop, which is white here because no facet is hit twice.
    EXPECT_EQ(decoratorState.facetUndo[0].control,
              static_cast<void*>(&f.decoratorPage.Picture3000(k)));
    EXPECT_EQ(decoratorState.facetUndo[0].colour, 0xFFFFFF);
    EXPECT_EQ(decoratorState.facetUndo[0].index, k);
  }
  // Outside every outline (the window's view of the garden) nothing changes.
  const std::array<int32_t, 16> before = boxColours(f);
  // A drop that hits no outline must not add an undo entry either, so the top entry is still the
  // one for facet 7, the last of the loop.
  dragAndDrop(well(f, 0x00FFFF), f.decoratorPage.Picture10000, 148, 88);
  EXPECT_EQ(boxColours(f), before);
  EXPECT_EQ(decoratorState.facetUndo[0].index, 7);
}

TEST_F(Decorator, DropsTakeALabelsTextColourAndRefuseNonColours) {
  Form1& f = startOnDecorator(2);
  struct Case {
    const char* name;
    Control* source;
    int32_t fore, back;
    int32_t applied; // -1: refused
  };
  // The label gets different text and background colours, so the result tells which of the two was
  // taken. Black is a valid colour with value 0, which is why a refusal is marked by -1. The
  // system colour has its top bit set and is negative as an int32_t.
  const Case cases[] = {
      {"label", &f.webPage.Label1(0), 0x00AA00, 0x123456, 0x00AA00},
      {"box", &f.Picture33(1), 0, 0x0000FF, 0x0000FF},
      {"black", &f.Picture33(1), 0, 0, 0},
      {"system colour", &f.Picture33(1), 0, static_cast<int32_t>(0x80000005), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (auto* label = dynamic_cast<Label*>(c.source)) {
      label->setForeColor(c.fore);
      label->setBackColor(c.back);
    } else {
      static_cast<PictureBox*>(c.source)->setBackColor(c.back);
    }
    const int32_t previous = f.decoratorPage.Picture3000(3).BackColor();
    // A copy, not a reference: the entry is compared after the drop, when a wrongly accepted
    // colour would already have moved a new one to the top. The cases share one window and one
    // facet, so the earlier colour is read again on each turn.
    const auto top = decoratorState.facetUndo[0];
    // The box's drop handler is called directly with facet index 3, so the outlines play no part
    // and the position 0, 0 does not matter.
    f.decoratorPage.Picture3000_DragDrop(3, *c.source, 0, 0);
    if (c.applied < 0) {
      EXPECT_EQ(f.decoratorPage.Picture3000(3).BackColor(), previous);
      EXPECT_EQ(decoratorState.facetUndo[0].control, top.control);
      EXPECT_EQ(decoratorState.facetUndo[0].colour, top.colour);
    } else {
      EXPECT_EQ(f.decoratorPage.Picture3000(3).BackColor(), c.applied);
      EXPECT_EQ(decoratorState.facetColors[3], c.applied);
      EXPECT_EQ(decoratorState.facetUndo[0].colour, previous);
    }
  }
}

// Recolouring has to start from the facet's own shading. If it worked on the picture already
// tinted by the first colour, rounding and clamping would add up and the two snapshots would
// differ.
TEST_F(Decorator, RecolouringTwiceEqualsRecolouringOnceWithTheSecond) {
  Form1& f = startOnDecorator(3);
  f.decoratorPage.Picture3000_DragDrop(5, well(f, 0x2080C0), 0, 0);
  f.decoratorPage.Picture3000_DragDrop(5, well(f, 0x40C060), 0, 0);
  const Snapshot twice = grab(f.decoratorPage.Picture10000);
  // Choosing the room that is already shown builds it afresh, which drops both earlier colours and
  // leaves an uncoloured facet for the single recolouring.
  f.decoratorPage.chooseRoom(3);
  f.decoratorPage.Picture3000_DragDrop(5, well(f, 0x40C060), 0, 0);
  EXPECT_EQ(grab(f.decoratorPage.Picture10000), twice);
}

// An undo gives the facet its earlier colour on the screen and in the stored
// colours alike, so that what a scheme, a session or the exit stores is what
// the user sees.
TEST_F(Decorator, UndoRestoresTheBoxAndTheStoredColour) {
  Form1& f = startOnDecorator(4);
  f.decoratorPage.Picture3000_DragDrop(2, well(f, 0x0000FF), 0, 0);
  f.decoratorPage.Picture3000_DragDrop(2, well(f, 0xFF0000), 0, 0);
  const QPoint at = insideFacet(f, 2);
  // The button is a pair of images: the press on Image54(0) brings up Image54(1), so the release
  // has to go to that one. The undo has run once the release is handled.
  press(f.decoratorPage.Image54(0), vbLeftButton, 5, 5);
  EXPECT_TRUE(f.decoratorPage.Image54(1).Visible());
  release(f.decoratorPage.Image54(1), vbLeftButton, 5, 5);
  EXPECT_TRUE(f.decoratorPage.Image54(0).Visible());
  EXPECT_EQ(f.decoratorPage.Picture3000(2).BackColor(), 0x0000FF);
  EXPECT_EQ(decoratorState.facetColors[2], 0x0000FF);
  // The remainder folds the two ends of the red range together: 357 to 359 become 0 to 2, and 0 to
  // 3 stay as they are. A green of 120 stays 120 and fails.
  EXPECT_LT(shownHueSaturation(f, at).first % 357, 4);
  // The second undo takes back the first drop. The facet had no colour then, but what is stored
  // now is the box's white, 0xFFFFFF, and not the -1 of a facet that was never coloured.
  f.decoratorPage.popFacetUndo();
  EXPECT_EQ(f.decoratorPage.Picture3000(2).BackColor(), 0xFFFFFF);
  EXPECT_EQ(decoratorState.facetColors[2], 0xFFFFFF);
  EXPECT_LT(shownHueSaturation(f, at).second, 8); // white: the facet's shades in grey
  const Snapshot after = grab(f.decoratorPage.Picture10000);
  // With both changes taken back, a further undo must leave the picture and the stored colour as
  // they are.
  f.decoratorPage.popFacetUndo();
  EXPECT_EQ(grab(f.decoratorPage.Picture10000), after);
  EXPECT_EQ(decoratorState.facetColors[2], 0xFFFFFF);
}

// A depth of 10 means entries 0 to 10, so eleven changes fit. The test makes exactly eleven, one
// per facet, and takes them back in reverse.
TEST_F(Decorator, EveryChangeUpToTheDepthIsUndoneOnce) {
  writeSetting("Settings", "undolevels", "10");
  Form1& f = startOnDecorator(4);
  ASSERT_EQ(decoratorState.facetUndo.depth(), 10);
  for (int16_t k = 0; k <= 10; ++k)
    f.decoratorPage.Picture3000_DragDrop(k, well(f, 0x000011 * (k + 1)), 0, 0);
  for (int16_t k = 10; k >= 0; --k) {
    f.decoratorPage.popFacetUndo();
    EXPECT_EQ(f.decoratorPage.Picture3000(k).BackColor(), 0xFFFFFF) << k;
    if (k > 0) {
      // Facet k - 1 was given 0x000011 * k, so this checks that an undo step stops after one
      // facet. After the first undo, for instance, box 10 is white and box 9 still has 0x0000AA.
      EXPECT_EQ(f.decoratorPage.Picture3000(k - 1).BackColor(), 0x000011 * k);
    }
  }
  const std::array<int32_t, 16> emptied = boxColours(f);
  f.decoratorPage.popFacetUndo();
  EXPECT_EQ(boxColours(f), emptied);
}

TEST_F(Decorator, CtrlZServesTheDecoratorFromItsTabUntilTheWebPreviewTab) {
  Form1& f = startOnDecorator(5);
  f.decoratorPage.Picture3000_DragDrop(0, well(f, 0x0000FF), 0, 0);
  f.decoratorPage.Picture3000_DragDrop(0, well(f, 0x00FF00), 0, 0);
  // With Shift held as well, the key is not taken as undo, so the second colour stays.
  keyDown(f, vbKeyZ, vbCtrlMask | vbShiftMask);
  EXPECT_EQ(f.decoratorPage.Picture3000(0).BackColor(), 0x00FF00);
  f.clickTab(1); // the mixer: Ctrl+Z still undoes the decorator
  keyDown(f, vbKeyZ, vbCtrlMask);
  EXPECT_EQ(f.decoratorPage.Picture3000(0).BackColor(), 0x0000FF);
  f.clickTab(3);
  // Tab 3 switches the decorator's undo off without emptying it. One of the two changes is still
  // waiting in entry 0, which the last check confirms.
  EXPECT_FALSE(decoratorState.decoratorUndoActive);
  keyDown(f, vbKeyZ, vbCtrlMask);
  EXPECT_EQ(f.decoratorPage.Picture3000(0).BackColor(), 0x0000FF);
  EXPECT_NE(decoratorState.facetUndo[0].control, nullptr);
}

// The rooms are chosen for their sizes: room 4 has twelve facets and room 5 has three, so box 9 is
// coloured in the first room and unused in the second. Going from large to small is what would
// show leftovers.
TEST_F(Decorator, BuildingARoomEmptiesTheUndoAndHidesTheOtherBoxes) {
  Form1& f = startOnDecorator(4);
  f.decoratorPage.Picture3000_DragDrop(9, well(f, 0x0000FF), 0, 0);
  f.decoratorPage.chooseRoom(5);
  for (int16_t i = 3; i <= 15; ++i) {
    EXPECT_FALSE(f.decoratorPage.Picture3000(i).Visible()) << i;
    EXPECT_EQ(f.decoratorPage.Picture3000(i).BackColor(), 0xFFFFFF) << i;
  }
  EXPECT_EQ(f.decoratorPage.facetNames[3], "Far Wall"); // room 4's names stay behind the count
  // The loop includes the depth itself because the entries run from 0 to depth. An entry left over
  // would still point at box 9, and the next undo would paint into a room that has no such facet.
  for (int16_t i = 0; i <= decoratorState.facetUndo.depth(); ++i)
    EXPECT_EQ(decoratorState.facetUndo[static_cast<size_t>(i)].control, nullptr);
  const std::array<int32_t, 16> shown = boxColours(f);
  f.decoratorPage.popFacetUndo();
  EXPECT_EQ(boxColours(f), shown);
}

TEST_F(Decorator, FacetMenuListsTheRoomAndAppliesTheColourDraggedOverIt) {
  struct Case {
    int16_t room;
    int16_t items;
    float top;
    const char* first;
    const char* last;
  };
  // The menu is 17 high per item and centred on one line of the page, so its top is (234 - height)
  // / 2. Twelve items give 204 and a top of 15; three give 51 and 91.5.
  const Case cases[] = {{4, 12, 15, "Ceiling", "Floor"}, {5, 3, 91.5f, "Shingles", "Frame"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    Form1& f = startOnDecorator(c.room);
    // Dragging a colour onto Picture107 ends the drag and opens the menu in its place. The colour
    // waits in pendingFacetColor until an item is clicked.
    dragAndDrop(well(f, 0x3366CC), f.decoratorPage.Picture107, 10, 10);
    EXPECT_FALSE(dragActive());
    EXPECT_FALSE(f.decoratorPage.Picture107.Visible());
    ASSERT_TRUE(f.decoratorPage.Picture103.Visible());
    EXPECT_EQ(f.decoratorPage.pendingFacetColor, 0x3366CC);
    EXPECT_EQ(f.decoratorPage.Picture103.Height(), 17.0f * c.items);
    EXPECT_EQ(f.decoratorPage.Picture103.Top(), c.top);
    for (int16_t i = 0; i <= 11; ++i) {
      EXPECT_EQ(f.decoratorPage.Picture104(i).Visible(), i < c.items) << i;
      if (i < c.items) {
        EXPECT_EQ(f.decoratorPage.Picture104(i).Top(), 17.0f * i);
      }
    }
    EXPECT_EQ(f.decoratorPage.Label19(0).Caption(), c.first);
    EXPECT_EQ(f.decoratorPage.Label19(c.items - 1).Caption(), c.last);
    EXPECT_EQ(decoratorState.facetColors[1], -1); // nothing applied yet

    // Pointing lights an item; a click on its caption applies the colour.
    EXPECT_FALSE(lit(f.decoratorPage.Picture104(1)));
    move(f.decoratorPage.Picture104(1), 80, 8);
    EXPECT_TRUE(lit(f.decoratorPage.Picture104(1)));
    // A caption lies on its item, so the pointer often meets the label and not the picture.
    // Pointing at the caption must light item 2 and put out item 1, just as pointing at the item
    // would.
    move(f.decoratorPage.Label19(2), 40, 6);
    EXPECT_EQ(f.decoratorPage.hoveredFacetItem, 2);
    EXPECT_FALSE(lit(f.decoratorPage.Picture104(1)));
    EXPECT_TRUE(lit(f.decoratorPage.Picture104(2)));
    // Item 2 was lit a moment ago, but the click is on caption 1, and facet 1 is the one that gets
    // the colour. The click also closes the menu and brings Picture107 back.
    click(f.decoratorPage.Label19(1), 40, 6);
    EXPECT_EQ(f.decoratorPage.Picture3000(1).BackColor(), 0x3366CC);
    EXPECT_EQ(decoratorState.facetColors[1], 0x3366CC);
    EXPECT_EQ(decoratorState.facetUndo[0].control,
              static_cast<void*>(&f.decoratorPage.Picture3000(1)));
    EXPECT_EQ(decoratorState.facetUndo[0].colour, 0xFFFFFF);
    EXPECT_FALSE(f.decoratorPage.Picture103.Visible());
    EXPECT_TRUE(f.decoratorPage.Picture107.Visible());
    unloadMainWindow();
    processEvents();
  }
}

// The pointer may cross the room picture with the menu open, but reaching the page itself,
// Picture86, closes the menu without colouring a facet.
TEST_F(Decorator, FacetMenuClosesOverThePageButNotOverTheRoom) {
  Form1& f = startOnDecorator(3);
  dragAndDrop(well(f, 0x0000FF), f.decoratorPage.Picture107, 10, 10);
  ASSERT_TRUE(f.decoratorPage.Picture103.Visible());
  move(f.decoratorPage.Picture10000, 100, 100);
  EXPECT_TRUE(f.decoratorPage.Picture103.Visible());
  move(f.decoratorPage.Picture86, 410, 225);
  EXPECT_FALSE(f.decoratorPage.Picture103.Visible());
  EXPECT_TRUE(f.decoratorPage.Picture107.Visible());
  // A non-colour keeps the last stored colour.
  dragAndDrop(well(f, static_cast<int32_t>(0x80000005)), f.decoratorPage.Picture107, 10, 10);
  // The menu gets a system colour this time, which is refused, so the red of the first drag is
  // still waiting.
  EXPECT_EQ(f.decoratorPage.pendingFacetColor, 0x0000FF);
}

// Walks the chooser through its two steps, first the kind and then the room. Its pictures come in
// pairs, with index 0 plain and index 1 lit, and the test checks which of the pair shows as the
// pointer moves.
TEST_F(Decorator, RoomChooserOffersKindsThenThumbnailsAndBuildsTheRoom) {
  Form1& f = startOnDecorator(2);
  f.decoratorPage.Picture3000_DragDrop(0, well(f, 0x0000FF), 0, 0);
  press(f.decoratorPage.Image53(0), vbLeftButton, 5, 5);
  release(f.decoratorPage.Image53(1), vbLeftButton, 5, 5);
  ASSERT_TRUE(f.decoratorPage.Picture91.Visible());
  EXPECT_TRUE(f.decoratorPage.chooserShowsKinds);
  EXPECT_TRUE(f.decoratorPage.Image44(0).Visible());
  EXPECT_TRUE(f.decoratorPage.Image43(0).Visible());
  for (int16_t room = 1; room <= 8; ++room)
    EXPECT_FALSE(f.decoratorPage.roomThumbnail(room)(0).Visible() ||
                 f.decoratorPage.roomThumbnail(room)(1).Visible());
  move(f.decoratorPage.Picture91, 5, 5); // the background before a kind: nothing lit
  EXPECT_FALSE(f.decoratorPage.Image44(1).Visible());
  move(f.decoratorPage.Image44(0), 50, 50);
  move(f.decoratorPage.Image43(0), 50, 50);
  EXPECT_FALSE(f.decoratorPage.Image44(1).Visible());
  EXPECT_TRUE(f.decoratorPage.Image43(1).Visible());

  // After the pointer has moved onto the kind, the lit picture is the one on show, so the click is
  // sent to it.
  press(f.decoratorPage.Image43(1), vbLeftButton, 50, 50);
  release(f.decoratorPage.Image43(1), vbLeftButton, 50, 50);
  EXPECT_FALSE(f.decoratorPage.chooserShowsKinds);
  EXPECT_EQ(f.decoratorPage.chooserKind, "exterior");
  // The four places run clockwise from the top left: room 5, room 6 to its right, room 7 below
  // that, and room 8 at the bottom left. The rooms of the other kind stay hidden.
  const float places[4][2] = {{16, 6}, {170, 6}, {170, 122}, {16, 122}};
  for (int16_t room = 1; room <= 8; ++room) {
    SCOPED_TRACE(room);
    EXPECT_EQ(f.decoratorPage.roomThumbnail(room)(0).Visible(), room >= 5);
    if (room >= 5) {
      EXPECT_EQ(f.decoratorPage.roomThumbnail(room)(0).Left(), places[room - 5][0]);
      EXPECT_EQ(f.decoratorPage.roomThumbnail(room)(0).Top(), places[room - 5][1]);
    }
  }
  move(f.decoratorPage.Image50(0), 50, 50);
  move(f.decoratorPage.Image51(1), 50, 50);
  EXPECT_FALSE(f.decoratorPage.Image50(1).Visible());
  EXPECT_TRUE(f.decoratorPage.Image50(0).Visible());
  EXPECT_TRUE(f.decoratorPage.Image51(1).Visible());
  move(f.decoratorPage.Picture91, 5, 225);
  EXPECT_TRUE(f.decoratorPage.Image51(0).Visible());
  EXPECT_FALSE(f.decoratorPage.Image51(1).Visible());

  // The right button chooses a room as well as the left, and the plain thumbnail takes the click
  // without having been lit first.
  press(f.decoratorPage.Image51(0), vbRightButton, 50, 50);
  release(f.decoratorPage.Image51(0), vbRightButton, 50, 50);
  EXPECT_EQ(decoratorState.decoratorRoom, 7);
  EXPECT_FALSE(f.decoratorPage.Picture91.Visible());
  for (int16_t i = 0; i <= 15; ++i) {
    EXPECT_EQ(f.decoratorPage.Picture3000(i).Visible(), i < 7) << i;
    // -1 marks a facet without a colour of its own. Facet 0 was made red in room 2, so this also
    // shows that colours do not carry over into the new room.
    EXPECT_EQ(decoratorState.facetColors[static_cast<size_t>(i)], -1) << i;
  }

  // Reopening starts on the kinds; the close box changes nothing else.
  f.decoratorPage.Picture3000_DragDrop(6, well(f, 0x00FF00), 0, 0);
  press(f.decoratorPage.Image53(0), vbLeftButton, 5, 5);
  release(f.decoratorPage.Image53(1), vbLeftButton, 5, 5);
  EXPECT_TRUE(f.decoratorPage.chooserShowsKinds);
  EXPECT_FALSE(f.decoratorPage.Image51(0).Visible());
  // Facet 6 was coloured just before, so that the room, the colour and the undo entry can be seen
  // to survive a chooser that is closed without a choice.
  click(f.decoratorPage.Picture96(0), 5, 5);
  EXPECT_FALSE(f.decoratorPage.Picture91.Visible());
  EXPECT_EQ(decoratorState.decoratorRoom, 7);
  EXPECT_EQ(decoratorState.facetColors[6], 0x00FF00);
  EXPECT_EQ(decoratorState.facetUndo[0].index, 6);
}

TEST_F(Decorator, ExitStoresTheRoomAndItsColoursAndReleasesTheImages) {
  Form1& f = startOnDecorator(8);
  f.decoratorPage.Picture3000_DragDrop(4, well(f, 0x0A0B0C), 0, 0);
  f.decoratorPage.Picture3000_DragDrop(4, well(f, 0x0000FF), 0, 0);
  f.decoratorPage.popFacetUndo(); // the earlier colour, on the box and in the stored colours
  f.Unload();
  processEvents();
  EXPECT_EQ(sys::GetSetting("huewright", "Settings", "dec_whichroom", ""), "8");
  // Colours are stored as decimal text: 0x0A0B0C is 10 * 65536 + 11 * 256 + 12 = 658188. It is the
  // first drop's colour, because the second was undone before the exit.
  EXPECT_EQ(sys::GetSetting("huewright", "Colors", "dec_colors(4)", ""), "658188");
  EXPECT_EQ(sys::GetSetting("huewright", "Colors", "dec_colors(0)", ""), "-1");
  // Nothing is written for index 5, so the lookup falls back to the given default. Facet 0, which
  // was never coloured, is written as -1.
  EXPECT_EQ(sys::GetSetting("huewright", "Colors", "dec_colors(5)", "none"), "none");
}

// Where the exteriors' roofs are: the brick house's roof stays above its upper
// front wall, and nothing of the porch house's roof sticks out into the sky
// left of the house.
TEST_F(Decorator, RoofsStayOnTheirHouses) {
  struct Case {
    int16_t room;
    QRect area;    // in the room picture
    int16_t facet; // no point of the area belongs to it; -1: to no facet
  };
  const Case cases[] = {
      {7, QRect(QPoint(170, 70), QPoint(205, 85)), 3}, // the upper wall right of its window
      {6, QRect(QPoint(55, 70), QPoint(78, 100)), -1}, // sky at the top left of the roof
  };
  Form1& f = startOnDecorator(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    f.decoratorPage.chooseRoom(c.room);
    // The count is that of the room just chosen, so chooseRoom has to come before this loop. For
    // room 7 one facet is looked at; for room 6, with -1, each facet in turn.
    for (int16_t k = 0; k < facetCountOfRoom(); ++k) {
      if (c.facet >= 0 && k != c.facet) continue;
      SCOPED_TRACE(roomInfo(c.room).names[static_cast<size_t>(k)]);
      gdi::HRGN region = f.decoratorPage.facetRegions[k]->regionHandle();
      int inside = 0;
      // A QRect made from two corner points includes both, so the loops run up to and including
      // bottom and right. The first area is 36 x 16 points.
      for (int y = c.area.top(); y <= c.area.bottom(); ++y)
        for (int x = c.area.left(); x <= c.area.right(); ++x)
          inside += gdi::PtInRegion(region, x + 1, y + 1) ? 1 : 0; // boxes lie at -1, -1
      EXPECT_EQ(inside, 0);
    }
  }
}

void savePicture(const Snapshot& shot, const std::string& name) {
  const std::filesystem::path folder = DECORATOR_SHOTS;
  std::filesystem::create_directories(folder);
  // The grabbed pixels carry no alpha, and this format ignores it, so they can be written as they
  // are.
  QImage image(shot.width, shot.height, QImage::Format_RGB32);
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      image.setPixel(x, y, shot.pixel(x, y));
  EXPECT_TRUE(image.save(QString::fromStdString((folder / (name + ".png")).string())));
}

// Each room with a few facets recoloured, saved under the build folder to
// look at; the recoloured facets must differ from the room as drawn.
TEST_F(Decorator, PagesOfEveryRoomWithFacetsRecoloured) {
  const int32_t colours[3] = {0x4A7BC8, 0x2E8B57, 0x3C64D2};
  Form1& f = startOnDecorator(1);
  for (int16_t room = 1; room <= 8; ++room) {
    SCOPED_TRACE(room);
    f.decoratorPage.chooseRoom(room);
    // The plain page is grabbed after the room is built and before the drops, since it is what the
    // recoloured page is compared with.
    const Snapshot plain = grab(f.decoratorPage.Picture86);
    for (int16_t k = 0; k < 3; ++k)
      f.decoratorPage.Picture3000_DragDrop(static_cast<int16_t>(k * 2), well(f, colours[k]), 0, 0);
    const Snapshot shot = grab(f.decoratorPage.Picture86);
    savePicture(shot, "room" + std::to_string(room));
    for (int16_t k = 0; k < 3; ++k) {
      // The point is in the room picture, but the snapshots are of the whole page, so it is
      // shifted by the picture's place on the page.
      const QPoint at = insideFacet(f, static_cast<int16_t>(k * 2)) + QPoint(9, 5);
      EXPECT_NE(shot.pixel(at.x(), at.y()), plain.pixel(at.x(), at.y())) << k * 2;
    }
  }
}

// The chooser on its kinds and on the interiors, and the facet menu, saved
// to look at: each differs from the page under it.
TEST_F(Decorator, ChooserAndMenuPictures) {
  Form1& f = startOnDecorator(4);
  const Snapshot page = grab(f.decoratorPage.Picture86);
  press(f.decoratorPage.Image53(0), vbLeftButton, 5, 5);
  release(f.decoratorPage.Image53(1), vbLeftButton, 5, 5);
  move(f.decoratorPage.Image44(0), 40, 40);
  const Snapshot kinds = grab(f.decoratorPage.Picture86);
  savePicture(kinds, "chooser-kinds");
  EXPECT_NE(kinds, page);
  press(f.decoratorPage.Image44(1), vbLeftButton, 40, 40);
  release(f.decoratorPage.Image44(1), vbLeftButton, 40, 40);
  move(f.decoratorPage.Image46(0), 40, 40);
  const Snapshot rooms = grab(f.decoratorPage.Picture86);
  savePicture(rooms, "chooser-interiors");
  EXPECT_NE(rooms, kinds);
  // The chooser is closed before the menu is opened, and the drop on Picture107 colours no facet
  // yet. So the last snapshot differs from the first page by the open menu and not by the room.
  click(f.decoratorPage.Picture96(0), 5, 5);
  dragAndDrop(well(f, 0x3366CC), f.decoratorPage.Picture107, 10, 10);
  move(f.decoratorPage.Picture104(5), 60, 8);
  const Snapshot menu = grab(f.decoratorPage.Picture86);
  savePicture(menu, "facet-menu");
  EXPECT_NE(menu, page);
}

} // namespace
} // namespace huewright::testing
