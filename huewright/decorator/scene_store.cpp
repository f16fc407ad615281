/*
 * Looks up a room's picture archive in the program's resources, decodes its entries by name into
 * the room and facet slots, and hands the decoded pictures on with the id of a second resource.
 * Every early return gives back what is filled so far.
 */
#include "huewright/decorator/scene_store.h"

#include <map>
#include <string>

#include "huewright/core/rooms.h"
#include "huewright/resources/skin_pictures.h"
#include "platform/system/resources.h"
#include "platform/vbrt/runtime_error.h"

namespace huewright {

ScenePictures loadScenePictures(int room) {
  ScenePictures scene;
  if (!isRoom(room)) return scene;
  // Sized before the archive is looked up, so a valid room has one slot per facet even when the
  // resource is absent or unreadable.
  scene.facets.resize(static_cast<size_t>(roomInfo(room).facets));
  const int id = sceneResourceId(room);
  if (!sys::hasResource(id, sys::RT_RCDATA)) return scene;
  const std::vector<uint8_t> bytes = sys::LoadResData(id, sys::RT_RCDATA);
  std::vector<SkinEntry> entries;
  if (!parseSkinArchive(bytes.data(), bytes.size(), entries)) return scene;
  auto decode = [](const SkinEntry& e) {
    try {
      return gdi::PictureFromBytes(e.data, e.size);
    } catch (const vbrt::RuntimeError&) {
      return gdi::Picture(); // a damaged picture: the facet stays empty
    }
  };
  std::vector<std::pair<std::string, gdi::Picture>> named;
  for (const SkinEntry& e : entries) {
    if (e.name == "room") {
      scene.room = decode(e);
      named.emplace_back(e.name, scene.room);
      continue;
    }
    // An entry named facet3 fills slot 3; a number at or past the room's facet count matches no
    // slot.
    for (size_t i = 0; i < scene.facets.size(); ++i)
      if (e.name == "facet" + std::to_string(i)) {
        scene.facets[i] = decode(e);
        named.emplace_back(e.name, scene.facets[i]);
      }
  }
  addTwicePictures(sceneTwiceResourceId(room), named);
  return scene;
}

} // namespace huewright
