#pragma once
// The scene store: the pictures of one scene, read from the program's
// resources only while a scene is built, so that between scenes only the
// current room's pictures are held (by the page that shows them).

#include <vector>

#include "platform/gdi/picture.h"

namespace huewright {

struct ScenePictures {
  gdi::Picture room;                // the room picture
  std::vector<gdi::Picture> facets; // the 8-bit facet pictures in facet order
};

// Empty pictures where the resources hold none (a room outside 1..8 has none).
ScenePictures loadScenePictures(int room);

} // namespace huewright
