#pragma once
// The decorator's scenes, drawn as small 3-D models: faces in a pinhole
// camera's view, textured in their own plane (planks, tiles, shingles,
// siding, bricks ...), lit per pixel by a sun and lamps, with soft contact
// shadows. Each face belongs to a facet of the room or to none; the facet
// map of the drawing gives the facet pictures and their outlines.

#include <QImage>
#include <vector>

namespace scenes {

struct Drawing {
  QImage colour; // the scene at the facet pictures' size times the scale (ARGB32)
  QImage facets; // Grayscale8, w x h whatever the scale: facet index + 1, 0 for none
};

// Room 1..8 at w x h pixels (the facet pictures' size), drawn at `scale`
// device pixels to a pixel: the same scene with that much more detail.
Drawing drawScene(int room, int w, int h, int scale = 1);

} // namespace scenes
