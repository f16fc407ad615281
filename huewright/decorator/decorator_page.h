#pragma once
// The decorator page of the main window: the room picture with the facet boxes
// over it, the buttons, the facet menu and the room chooser, their places,
// wiring and handlers, and what the page alone keeps (the facets' bitmaps,
// names and the menu's and chooser's state). The main window owns the page
// (Form1::decoratorPage) and makes it among its own members, where the page's
// controls stand in the window's z-order and Tab order.
//
// What the shell, sessions, options and scheme files share of the decorator
// (the room, the facet colours, the recolouring's settings and the undo
// stack) stays in decoratorState (huewright/core/program_state.h).
//
//   decorator_page.cpp                 design, wiring, places, scenes, facets, menu, undo, rooms
//   decorator_schemes.cpp              the scheme files' buttons
//   decorator_colour_list.cpp          the colour list's button, saved and printed
//   main_window_decorator_access.cpp   the page as the keyboard and assistive tools reach it

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "huewright/window/dib_section_region.h"
#include "huewright/window/main_window.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"

namespace huewright {

class cDIBSection256;
class ColorConverter;

class DecoratorPage {
public:
  explicit DecoratorPage(Form1& form);
  ~DecoratorPage();
  DecoratorPage(const DecoratorPage&) = delete;
  DecoratorPage& operator=(const DecoratorPage&) = delete;

  // The window's constructor: pictures and properties; then the events.
  void design();
  void wireEvents();
  // The load handler's places: the page, its buttons, the menu target, the
  // chooser's thumbnails and its close box; the chooser starts closed.
  void layOut();
  // The window's keyboard and assistive description of the page, in Tab order.
  void describeForKeyboard();

  // Builds the page for decoratorRoom; a room outside 1..8 shows no room.
  void decorateRoom();
  // Recolours facet i from its box's background colour.
  void recolorFacet(int16_t i);
  void popFacetUndo();
  // decorateRoom, then every facet with a colour in 0..&HFFFFFF recoloured:
  // start-up, session and scheme loads.
  void showDecoratorScene();
  // Exit: the images of the room's facets released.
  void clearUpFacetImages();
  void Picture3000_DragDrop(int16_t Index, Control& Source, float X, float Y);
  void Picture107_DragOver(Control& Source, float X, float Y, int16_t State);
  void Image53_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image54_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image55_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X,
                         float Y); // decorator_schemes.cpp
  void Image56_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
  void Image57_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X,
                         float Y);                         // decorator_colour_list.cpp
  ControlArray<ImageControl>& roomThumbnail(int16_t room); // Image45..Image52
  void chooseRoom(int16_t room); // a thumbnail pressed: the room, uncoloured

  // ---- Controls, back to front: the room picture with the facet boxes over
  // it, the buttons, the facet menu and the room chooser.
  PictureBox Picture86;
  PictureBox Picture10000{Picture86, "Picture10000"};
  ControlArray<PictureBox> Picture3000{
      Picture10000, "Picture3000", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
  ControlArray<ImageControl> Image53{Picture86, "Image53", {0, 1}};
  ControlArray<ImageControl> Image54{Picture86, "Image54", {0, 1}};
  ControlArray<ImageControl> Image55{Picture86, "Image55", {0, 1}};
  ControlArray<ImageControl> Image56{Picture86, "Image56", {0, 1}};
  ControlArray<ImageControl> Image57{Picture86, "Image57", {0, 1}};
  PictureBox Picture107{Picture86, "Picture107"};
  PictureBox Picture105{Picture86, "Picture105"};
  PictureBox Picture106{Picture86, "Picture106"};
  PictureBox Picture103{Picture86, "Picture103"};
  ControlArray<PictureBox> Picture104{
      Picture103, "Picture104", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
  ControlArray<Label> Label19{Picture104(0), "Label19", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
  PictureBox Picture91{Picture86, "Picture91"};
  ControlArray<ImageControl> Image43{Picture91, "Image43", {0, 1}};
  ControlArray<ImageControl> Image44{Picture91, "Image44", {0, 1}};
  ControlArray<ImageControl> Image45{Picture91, "Image45", {0, 1}};
  ControlArray<ImageControl> Image46{Picture91, "Image46", {0, 1}};
  ControlArray<ImageControl> Image47{Picture91, "Image47", {0, 1}};
  ControlArray<ImageControl> Image48{Picture91, "Image48", {0, 1}};
  ControlArray<ImageControl> Image49{Picture91, "Image49", {0, 1}};
  ControlArray<ImageControl> Image50{Picture91, "Image50", {0, 1}};
  ControlArray<ImageControl> Image51{Picture91, "Image51", {0, 1}};
  ControlArray<ImageControl> Image52{Picture91, "Image52", {0, 1}};
  ControlArray<PictureBox> Picture96{Picture91, "Picture96", {0, 1}};

  // ---- The page's own state.
  std::array<std::unique_ptr<cDIBSection256>, 16> facetOriginalImages, facetRecoloredImages;
  std::array<std::unique_ptr<cDIBSectionRegion>, 16> facetRegions;
  std::unique_ptr<ColorConverter> facetConverter;
  int32_t facetHSB = 0, facetHue = 0, facetSaturation = 0, facetBrightness = 0;
  std::array<std::string, 16> facetNames; // the current room's, in facet order
  int32_t pendingFacetColor = 0;          // the colour a facet-menu choice applies
  int16_t hoveredFacetItem = 0;
  bool chooserShowsKinds = false;
  std::string chooserKind; // "interior" or "exterior", empty until chosen

private:
  Form1& form;

  void pushFacetUndo(Control& box, int16_t facet);
  void paintFacet(int16_t facet, int32_t colour, gdi::HDC target);
  void facetItemMove(int16_t Index);
  void facetItemUp(int16_t Index);
  void closeFacetMenu();
  void chooseKind(const std::string& kind);
  void lightKind(bool interior);
  void showThumbnails(const std::string& kind, int16_t lit);
};

} // namespace huewright
