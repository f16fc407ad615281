// The decorator page of the main window: its design, wiring and places, the
// scene of the current room with its facet boxes cut to their outlines, colour
// drops on the facets, the facet menu, the decorator's undo and the room
// chooser. The arithmetic and the bitmaps are in their own files beside it.

#include <malloc.h>

#include <algorithm>

#include "huewright/colour/color_converter.h"
#include "huewright/core/program_state.h"
#include "huewright/core/rooms.h"
#include "huewright/decorator/decorator_page.h"
#include "huewright/decorator/dib_section_256.h"
#include "huewright/decorator/scene_store.h"
#include "huewright/resources/skin_pictures.h"
#include "huewright/window/main_window.h"
#include "huewright/window/skin_controls.h"
#include "platform/forms/runtime.h"
#include "platform/vbrt/conversions.h"

namespace huewright {

using namespace forms;

namespace {

// Normal: (0) shown over (1); lit: (1) alone; hidden: neither.
enum PairLook : int { kHidden = -1, kNormal = 0, kLit = 1 };

// Each picture is compared on its own, so kHidden, which equals neither 0 nor 1, turns both off.
void showPair(ControlArray<ImageControl>& pair, int look) {
  pair(0).setVisible(look == kNormal);
  pair(1).setVisible(look == kLit);
}

// Makes the object on first use and keeps it afterwards; later scenes clear and refill the same
// one.
template <class Image> Image& created(std::unique_ptr<Image>& p) {
  if (!p) p = std::make_unique<Image>();
  return *p;
}

// The four places of a kind's thumbnails, clockwise from the top left.
constexpr float kThumbnailPlaces[4][2] = {{16, 6}, {170, 6}, {170, 122}, {16, 122}};

} // namespace

// --- Design, wiring and places --------------------------------------------------------

DecoratorPage::DecoratorPage(Form1& owner) : Picture86{owner, "Picture86"}, form(owner) {}

DecoratorPage::~DecoratorPage() = default;

PictureBox& Form1::decoratorFrame() {
  return decoratorPage.Picture86;
}

void DecoratorPage::design() {
  const Picture dragCursor = skinPicture("Form1/DragIcon");
  Picture86.Move(0, 0, 424, 234);
  Picture86.setPicture(skinPicture("Form1/Picture86"));
  Picture10000.Move(9, 5, 296, 222);
  Picture10000.setBackColor(0x2A2A2A);
  for (int16_t i = 0; i <= 15; ++i) {
    PictureBox& box = Picture3000(i);
    box.setAutoSize(true);
    // At -1, -1 and 298 by 224 the box overhangs the 296 by 222 room box by one pixel on every
    // side.
    box.Move(-1, -1, 298, 224);
    box.setVisible(false);
    box.setBackColor(0xFFFFFF);
    // Automatic dragging lets a facet itself be the source of a drag, so its colour can be carried
    // to another one.
    box.setDragMode(vbAutomatic);
    box.setDragIcon(dragCursor);
  }
  for (auto* b : {&Image53, &Image54, &Image55, &Image56, &Image57})
    designImageButton(*b, "Form1");

  Picture107.Move(353, 106, 25, 21);
  Picture107.setPicture(skinPicture("Form1/Picture107"));
  Picture105.Move(0, 0, 101, 17);
  Picture105.setPicture(skinPicture("Form1/Picture105"));
  Picture105.setVisible(false);
  Picture106.Move(0, 0, 101, 17);
  Picture106.setPicture(skinPicture("Form1/Picture106"));
  Picture106.setVisible(false);
  Picture103.Move(312, 0, 100, 17);
  Picture103.setBackColor(0x2A2A2A);
  Picture103.setVisible(false);
  for (int16_t i = 0; i <= 11; ++i) {
    PictureBox& item = Picture104(i);
    item.Move(0, 17.0f * i, 101, 17);
    item.setPicture(Picture105.GetPicture());
    item.setVisible(false);
    Label& caption = Label19(i);
    // Each caption moves into its own item, so it is placed relative to that item and goes along
    // when the item is moved or hidden. This has to come before the Move below.
    if (i > 0) caption.setContainer(item);
    caption.Move(0, 2, 91, 15);
    caption.setAlignment(vbCenter);
    caption.setBackStyle(vbTransparent);
    caption.setForeColor(0xC0C0C0);
    caption.setVisible(false);
  }

  Picture91.Move(0, 0, 424, 234);
  Picture91.setPicture(skinPicture("Form1/Picture91"));
  Picture91.setVisible(false);
  designImageButton(Image43, "Form1");
  designImageButton(Image44, "Form1");
  for (int16_t room = 1; room <= kRoomCount; ++room)
    designImageButton(roomThumbnail(room), "Form1");
  designPictureButton(Picture96, "Form1", 72, 17);
  // The buttons came to the front with their pictures; the menu stands over
  // their column and the chooser over the whole page.
  Picture103.ZOrder(0);
  Picture91.ZOrder(0);
}

void DecoratorPage::wireEvents() {
  // Turns a member function into a callable bound to this page, passing on whatever arguments the
  // event brings.
  auto on = [this](auto handler) {
    return [this, handler](auto&&... args) { (this->*handler)(args...); };
  };
  Picture3000.DragDrop = on(&DecoratorPage::Picture3000_DragDrop);
  Picture107.DragOver = on(&DecoratorPage::Picture107_DragOver);
  // The caption covers most of its item and receives the mouse there, so both report to the same
  // handlers with the same index.
  Picture104.MouseMove = [this](int16_t i, int16_t, int16_t, float, float) { facetItemMove(i); };
  Label19.MouseMove = [this](int16_t i, int16_t, int16_t, float, float) { facetItemMove(i); };
  Picture104.MouseUp = [this](int16_t i, int16_t, int16_t, float, float) { facetItemUp(i); };
  Label19.MouseUp = [this](int16_t i, int16_t, int16_t, float, float) { facetItemUp(i); };
  // The pointer reaching the page's own surface, with or without a drag, means it has left the
  // menu, which then closes.
  Picture86.DragOver = [this](Control&, float, float, int16_t) { closeFacetMenu(); };
  Picture86.MouseMove = [this](int16_t, int16_t, float, float) { closeFacetMenu(); };
  Picture86.MouseDown = [this](int16_t b, int16_t, float, float) {
    if (b != vbLeftButton) return;
    form.closePaletteChooser();
    moveWindowByCaption(form);
  };

  Image54.MouseDown = on(&DecoratorPage::Image54_MouseDown);
  Image54.MouseUp = [this](int16_t, int16_t, int16_t, float, float) { showPair(Image54, kNormal); };

  Image53.MouseDown = on(&DecoratorPage::Image53_MouseDown);
  Image53.MouseUp = [this](int16_t, int16_t, int16_t, float, float) { showPair(Image53, kNormal); };
  Image44.MouseDown = [this](int16_t, int16_t, int16_t, float, float) { chooseKind("interior"); };
  Image43.MouseDown = [this](int16_t, int16_t, int16_t, float, float) { chooseKind("exterior"); };
  Image44.MouseMove = [this](int16_t, int16_t, int16_t, float, float) { lightKind(true); };
  Image43.MouseMove = [this](int16_t, int16_t, int16_t, float, float) { lightKind(false); };
  // The room number is captured by value, since the handlers run long after this loop has ended.
  for (int16_t room = 1; room <= kRoomCount; ++room) {
    ControlArray<ImageControl>& thumbnail = roomThumbnail(room);
    thumbnail.MouseMove = [this, room](int16_t, int16_t, int16_t, float, float) {
      showThumbnails(roomInfo(room).kind, room);
    };
    thumbnail.MouseDown = [this, room](int16_t, int16_t, int16_t, float, float) {
      chooseRoom(room);
    };
  }
  // The pointer is on the chooser's background, over no button, so whatever was lit returns to
  // normal. While the kinds are offered that means the two kind buttons; otherwise the thumbnails
  // of the chosen kind, where 0 lights none because rooms count from 1.
  Picture91.MouseMove = [this](int16_t, int16_t, float, float) {
    if (chooserShowsKinds) {
      showPair(Image44, kNormal);
      showPair(Image43, kNormal);
      return;
    }
    showPair(Image44, kHidden);
    showPair(Image43, kHidden);
    showThumbnails(chooserKind, 0);
  };
  Picture96.Click = [this](int16_t) { Picture91.setVisible(false); };

  Image55.MouseDown = on(&DecoratorPage::Image55_MouseDown);
  Image56.MouseDown = on(&DecoratorPage::Image56_MouseDown);
  Image57.MouseDown = on(&DecoratorPage::Image57_MouseDown);
}

// Puts the page back into its starting arrangement: frame, menu and chooser hidden, the menu's
// button visible, every button at its place. Pictures and colours are left alone.
void DecoratorPage::layOut() {
  Picture86.Move(244, 144);
  Picture86.setVisible(false);
  Picture91.Move(0, 0);
  for (auto [b, top] : {std::pair{&Image53, 17.0f},
                        {&Image54, 43.0f},
                        {&Image55, 142.0f},
                        {&Image56, 167.0f},
                        {&Image57, 192.0f}})
    for (int16_t i : b->indexes())
      (*b)(i).Move(328, top);
  for (int16_t i : Image44.indexes())
    Image44(i).Move(55, 44);
  for (int16_t i : Image43.indexes())
    Image43(i).Move(229, 44);
  Picture10000.Move(9, 5);
  Picture107.Move(353, 106);
  Picture107.setVisible(true);
  Picture103.setVisible(false);
  chooserShowsKinds = false;
  Picture91.setVisible(false);
  for (const char* kind : {"interior", "exterior"}) {
    // Counts the rooms of this kind met so far. kThumbnailPlaces has four entries, so a kind can
    // hold at most four rooms.
    int place = 0;
    for (int16_t room = 1; room <= kRoomCount; ++room) {
      // The std::string makes this a comparison of text; two plain character pointers would be
      // compared by address.
      if (std::string(roomInfo(room).kind) != kind) continue;
      ControlArray<ImageControl>& thumbnail = roomThumbnail(room);
      for (int16_t i : thumbnail.indexes())
        thumbnail(i).Move(kThumbnailPlaces[place][0], kThumbnailPlaces[place][1]);
      ++place;
    }
  }
  for (int16_t i : Picture96.indexes())
    Picture96(i).Move(325, 205);
}

ControlArray<ImageControl>& DecoratorPage::roomThumbnail(int16_t room) {
  // The order of this list ties room numbers to controls: room 1 is Image45, room 8 is Image52. A
  // number out of range is clamped, so 0 also gives Image45.
  ControlArray<ImageControl>* thumbnails[kRoomCount] = {&Image45, &Image46, &Image47, &Image48,
                                                        &Image49, &Image50, &Image51, &Image52};
  return *thumbnails[std::clamp<int16_t>(room, 1, kRoomCount) - 1];
}

// --- Scenes -----------------------------------------------------------------------------

void DecoratorPage::decorateRoom() {
  // The facet boxes are reused from room to room, so entries kept from the former room would put
  // its colours onto facets of the new one.
  decoratorState.facetUndo.clear();
  for (int16_t i = 0; i <= 15; ++i) {
    Picture3000(i).setVisible(false);
    Picture3000(i).setBackColor(0xFFFFFF);
  }
  const int16_t m = std::min<int16_t>(facetCountOfRoom(), kMostFacets);
  {
    // The scene store lives only while the scene is built.
    const ScenePictures scene = loadScenePictures(decoratorState.decoratorRoom);
    if (isRoom(decoratorState.decoratorRoom)) {
      for (int16_t i = 0; i < m; ++i) {
        PictureBox& box = Picture3000(i);
        // With persistent drawing on, what paintFacet later draws through the box's device context
        // is kept and survives a repaint.
        box.setAutoRedraw(true);
        box.setPicture(static_cast<size_t>(i) < scene.facets.size() ? scene.facets[i] : Picture());
        box.setVisible(true);
      }
      Picture10000.setPicture(scene.room);
      const RoomInfo& info = roomInfo(decoratorState.decoratorRoom);
      for (int16_t i = 0; i < info.facets; ++i)
        facetNames[static_cast<size_t>(i)] = info.names[static_cast<size_t>(i)];
    } else {
      Picture10000.setPicture(Picture()); // no room: an empty page
    }
  }
  // Besides emptying the images of the former room, this makes sure that both exist for each
  // facet, which the loop below relies on when it dereferences them.
  for (int16_t i = 0; i < m; ++i) {
    created(facetOriginalImages[i]).ClearUp();
    created(facetRecoloredImages[i]).ClearUp();
  }
  for (int16_t i = 0; i < m; ++i) {
    PictureBox& box = Picture3000(i);
    cDIBSectionRegion& region = created(facetRegions[i]);
    bool shaped = false;
    try {
      shaped = region.LoadFromResource(
          static_cast<int16_t>(facetRegionId(decoratorState.decoratorRoom, i)), "");
    } catch (const std::exception&) {
      shaped = false; // no outline: the box stays a rectangle
    }
    region.setApplied(box.hWnd(), shaped);
    cDIBSection256& original = *facetOriginalImages[i];
    cDIBSection256& recolored = *facetRecoloredImages[i];
    // The original is kept as the reference for every later recolouring, and the second image
    // starts as a copy of it in the same size. This needs the box's picture, so it comes after the
    // pictures were set above.
    original.CreateFromPicture(box.GetPicture());
    recolored.Create(original.Width(), original.Height());
    recolored.LoadPictureBlt(original.hdc(), 0, 0, -1, -1, gdi::SRCCOPY);
    box.Move(-1, -1);
  }
  // A room is built from large temporary pictures freed in between the
  // room's own: the allocator would keep the free space they leave scattered
  // in its heap for the rest of the run, so it goes back to the system now.
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void DecoratorPage::showDecoratorScene() {
  // The scene is rebuilt first because decorateRoom turns all boxes white; the stored colours are
  // then laid over it. Nothing is pushed for undo, so the restored colours form the starting
  // point, and a facet without a valid stored colour keeps its original picture.
  decorateRoom();
  for (int16_t i = 0; i < facetCountOfRoom(); ++i) {
    const int32_t colour = decoratorState.facetColors[static_cast<size_t>(i)];
    if (!isValidDropColor(colour)) continue;
    Picture3000(i).setBackColor(colour);
    recolorFacet(i);
  }
}

void DecoratorPage::clearUpFacetImages() {
  for (int16_t i = 0; i < facetCountOfRoom(); ++i) {
    // The images may not have been created yet, hence the tests. Only their contents go; the
    // objects stay for the next scene.
    if (facetOriginalImages[i]) facetOriginalImages[i]->ClearUp();
    if (facetRecoloredImages[i]) facetRecoloredImages[i]->ClearUp();
  }
}

// --- Recolouring and drops -------------------------------------------------------------

void DecoratorPage::paintFacet(int16_t facet, int32_t colour, gdi::HDC target) {
  // The converter is made at the first painting and kept for the later ones.
  if (!facetConverter) facetConverter = std::make_unique<ColorConverter>();
  facetHSB = facetConverter->RGBToHSB(colour);
  facetHue = facetConverter->Hue(facetHSB);
  facetSaturation = facetConverter->Saturation(facetHSB);
  facetBrightness = facetConverter->Brightness(facetHSB);
  cDIBSection256& recolored = created(facetRecoloredImages[facet]);
  // The palette is taken afresh from the original each time, so the result depends on the new
  // colour alone. Without this a shift would add up: with k = 40 an entry of brightness 50 would
  // go to 70 and, the next time, to 82.
  recolored.CopyPalette(created(facetOriginalImages[facet]));
  // The offset divides light from dark: a colour brighter than it gives a positive brightness
  // argument, a darker one a negative argument.
  recolored.Colorize(vbrt::CInt(facetHue), vbrt::CInt(facetSaturation),
                     vbrt::CInt(facetBrightness - decoratorState.colorizeBrightnessOffset));
  recolored.PaintPicture(target, 0, 0, -1, -1, 0, 0, gdi::SRCCOPY);
}

void DecoratorPage::recolorFacet(int16_t i) {
  // The index reaches both the boxes and the image arrays, so it is checked first. The colour is
  // read from the box, so callers set the background before they call this.
  if (i < 0 || i > 15) return;
  paintFacet(i, Picture3000(i).BackColor(), Picture3000(i).hDC());
}

void DecoratorPage::pushFacetUndo(Control& box, int16_t facet) {
  // Records the colour the box has now, so it must run before the new background is set; otherwise
  // undo would restore the new colour. The entry keeps a pointer to the box, not a copy.
  decoratorState.facetUndo.push(&box, backColorOf(box), facet);
}

void DecoratorPage::Picture3000_DragDrop(int16_t Index, Control& Source, float, float) {
  const int32_t c = dragSourceColor(Source);
  if (isValidDropColor(c)) {
    pushFacetUndo(Picture3000(Index), Index);
    Picture3000(Index).setBackColor(c);
    decoratorState.facetColors[static_cast<size_t>(Index)] = c;
  }
  recolorFacet(Index);
}

// --- Facet menu ----------------------------------------------------------------------------

void DecoratorPage::Picture107_DragOver(Control& Source, float, float, int16_t) {
  // Dragging a colour onto this button opens the menu instead of waiting for a drop. The colour is
  // remembered in pendingFacetColor and the drag cancelled, so that the facet can then be picked
  // with the plain mouse; facetItemUp applies the colour.
  const int32_t c = dragSourceColor(Source);
  if (isValidDropColor(c)) pendingFacetColor = c;
  Picture107.setVisible(false);
  Source.Drag(vbDragCancel);
  for (int16_t i = 0; i <= 11; ++i)
    Picture104(i).setVisible(false);
  // The menu has twelve items, so a room shows at most that many names.
  const int16_t n = std::min<int16_t>(facetCountOfRoom(), 12);
  for (int16_t i = 0; i < n; ++i) {
    PictureBox& item = Picture104(i);
    item.setPicture(Picture105.GetPicture());
    item.Move(0, static_cast<float>(i) * item.Height());
    item.setVisible(true);
    Label19(i).setCaption(facetNames[static_cast<size_t>(i)]);
    Label19(i).setVisible(true);
    Label19(i).setLeft(0);
  }
  Picture103.setLeft(312);
  // The height is set before the top, which is computed from it: five items of 17 pixels give 85,
  // and in a frame 234 high the menu stands at (234 - 85) / 2 = 74.5.
  Picture103.setHeight(static_cast<float>(n) * Picture104(0).Height());
  Picture103.setTop((Picture86.Height() - Picture103.Height()) / 2);
  Picture103.setVisible(true);
}

void DecoratorPage::facetItemMove(int16_t Index) {
  // Mouse moves keep arriving while the pointer rests on one item; pictures are exchanged only
  // when the item changes.
  if (Index == hoveredFacetItem) return;
  Picture104(hoveredFacetItem).setPicture(Picture105.GetPicture());
  Picture104(Index).setPicture(Picture106.GetPicture());
  hoveredFacetItem = Index;
}

void DecoratorPage::facetItemUp(int16_t Index) {
  if (Index >= facetCountOfRoom()) return; // an item of no facet of this room
  // The same order as for a drop: the old colour is pushed first, then the background and the
  // stored colour change, and the repaint comes last because it reads the background.
  pushFacetUndo(Picture3000(Index), Index);
  Picture3000(Index).setBackColor(pendingFacetColor);
  decoratorState.facetColors[static_cast<size_t>(Index)] = pendingFacetColor;
  recolorFacet(Index);
  Picture103.setVisible(false);
  Picture107.setVisible(true);
}

void DecoratorPage::closeFacetMenu() {
  if (Picture103.Visible()) Picture103.setVisible(false);
  Picture107.setVisible(true);
}

// --- Undo ------------------------------------------------------------------------------------

void DecoratorPage::popFacetUndo() {
  // The entry leaves the stack even if one of the checks below refuses it, so the next undo goes
  // on with an older one.
  const auto entry = decoratorState.facetUndo.pop();
  if (!entry || !isValidDropColor(entry->colour)) return;
  // The stack holds plain controls, while painting needs a picture box's device context; the index
  // is checked because it selects the facet's images and its stored colour.
  auto* box = dynamic_cast<PictureBox*>(entry->control);
  if (!box || entry->index < 0 || entry->index > 15) return;
  box->setBackColor(entry->colour);
  paintFacet(entry->index, entry->colour, box->hDC());
  // The stored colour follows the screen, so that a scheme, a session or the
  // exit keeps what the user sees, not the colour taken back.
  decoratorState.facetColors[static_cast<size_t>(entry->index)] = entry->colour;
}

void DecoratorPage::Image54_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showPair(Image54, kLit);
  popFacetUndo();
}

// --- Room chooser -----------------------------------------------------------------------------

void DecoratorPage::Image53_MouseDown(int16_t, int16_t, int16_t, float, float) {
  showPair(Image53, kLit);
  Picture91.setVisible(true);
  // The chooser opens at its first stage: the two kinds are offered and all thumbnails are hidden.
  // The flag tells the mouse handlers which stage is showing.
  chooserShowsKinds = true;
  showPair(Image44, kNormal);
  showPair(Image43, kNormal);
  for (int16_t room = 1; room <= kRoomCount; ++room)
    showPair(roomThumbnail(room), kHidden);
}

void DecoratorPage::chooseKind(const std::string& kind) {
  // The kind is remembered because the background's mouse handler needs it to return the
  // thumbnails to normal. Clearing the flag moves the chooser on to its second stage.
  chooserKind = kind;
  chooserShowsKinds = false;
  for (int16_t room = 1; room <= kRoomCount; ++room)
    showPair(roomThumbnail(room), kind == roomInfo(room).kind ? kNormal : kHidden);
  showPair(Image44, kHidden);
  showPair(Image43, kHidden);
}

void DecoratorPage::lightKind(bool interior) {
  // In the second stage the kind buttons are hidden, and setting a look here would make them
  // visible again.
  if (!chooserShowsKinds) return;
  showPair(Image44, interior ? kLit : kNormal);
  showPair(Image43, interior ? kNormal : kLit);
}

// The thumbnails of one kind normal, the room lit among them; the other
// kind's are left as they are.
void DecoratorPage::showThumbnails(const std::string& kind, int16_t lit) {
  for (int16_t room = 1; room <= kRoomCount; ++room)
    if (kind == roomInfo(room).kind) showPair(roomThumbnail(room), room == lit ? kLit : kNormal);
}

void DecoratorPage::chooseRoom(int16_t room) {
  // The number is set first because decorateRoom reads it to load pictures, names and outlines.
  // Filling the colours with -1 drops those of the former room, so they are not stored against
  // facets of the new one. The chooser is hidden last and covers the page while the scene is
  // rebuilt.
  decoratorState.decoratorRoom = room;
  decoratorState.facetColors.fill(-1);
  decorateRoom();
  Picture91.setVisible(false);
}

} // namespace huewright
