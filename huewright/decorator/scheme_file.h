#pragma once
// The decorator's scene as XML: the element "Decorate" with "dec_whichroom"
// (the room) and "dec_colors0".."dec_colorsN-1" (each facet's colour, -1 for
// none), under the root "Settings" of a scheme file (".dcr") and of a
// session file alike.

#include <array>
#include <cstdint>
#include <optional>

#include "tessaryxml/com/interfaces.h"

namespace huewright {

struct DecorateElement {
  // dec_whichroom as a 16-bit number; -1 when it is missing or no such number.
  int16_t room = -1;
  // Facet colours as read for the facets of a room 1..8, -1 where an element
  // is missing or holds no 32-bit number; every other entry -1.
  std::array<int32_t, 16> colours{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// Elements are found by name: their order, further elements and colour
// elements past the room's facets do not matter. Nothing when the root has
// no "Decorate" child.
std::optional<DecorateElement> readDecorateElement(tessaryxml::ITessaryXml* root);

// Appends "Decorate" to root: the room, then one colour per facet of the
// room in index order (a room outside 1..8 is written with no facets).
void writeDecorateElement(tessaryxml::ITessaryXml* root, int16_t room,
                          const std::array<int32_t, 16>& colours);

// A new document of a scheme: root "Settings" with its Decorate element.
void buildSchemeDocument(tessaryxml::ITessaryXml* root, int16_t room,
                         const std::array<int32_t, 16>& colours);

} // namespace huewright
