/*
 * Turns a room and its facet colours into child elements of an XML root and back. The room decides
 * how many colour elements are read or written, so it is handled first in both directions.
 */
#include "huewright/decorator/scheme_file.h"

#include <string>

#include "huewright/core/rooms.h"
#include "huewright/core/settings_model.h"
#include "huewright/core/xml_client.h"

namespace huewright {

using namespace xml;

std::optional<DecorateElement> readDecorateElement(ITessaryXml* root) {
  ComPtr<ITessaryXml> decorate = findChild(root, "Decorate");
  if (!decorate) return std::nullopt;
  DecorateElement read;
  if (auto room = childText(decorate.get(), "dec_whichroom")) read.room = textToInt16(*room, -1);
  // Without a valid room there is no facet count to loop over, so the colours all stay -1.
  if (!isRoom(read.room)) return read;
  // A room's facet count must not exceed the 16 entries of colours, since the index is not
  // checked.
  for (int16_t i = 0; i < roomInfo(read.room).facets; ++i)
    if (auto c = childText(decorate.get(), "dec_colors" + std::to_string(i)))
      read.colours[static_cast<size_t>(i)] = textToInt32(*c, -1);
  return read;
}

void writeDecorateElement(ITessaryXml* root, int16_t room, const std::array<int32_t, 16>& colours) {
  ComPtr<ITessaryXml> decorate = newChild(root, "Decorate", "");
  newValue(decorate.get(), "dec_whichroom", room);
  const int16_t facets = isRoom(room) ? roomInfo(room).facets : 0;
  for (int16_t i = 0; i < facets; ++i)
    newValue(decorate.get(), "dec_colors" + std::to_string(i), colours[static_cast<size_t>(i)]);
}

void buildSchemeDocument(ITessaryXml* root, int16_t room, const std::array<int32_t, 16>& colours) {
  root->put_Tag(bstr("Settings").get());
  writeDecorateElement(root, room, colours);
}

} // namespace huewright
