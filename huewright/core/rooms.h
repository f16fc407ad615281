#pragma once
// The eight scenes of the decorator: four interiors and four exteriors, their
// facets in index order, the sizes of their pictures and where their
// pictures and facet outlines are kept among the program's resources. The
// scene generator (tools/scenes) draws from the same table.

#include <array>
#include <cstdint>

namespace huewright {

constexpr int kRoomCount = 8;
constexpr int kMostFacets = 16;

// The number of facets of rooms 1..8. The build reads this line to list each room's facet
// outlines among the resources, so it stays one line.
// clang-format off
inline constexpr std::array<int16_t, kRoomCount> kFacetCounts{8, 5, 6, 12, 3, 8, 7, 5};
// clang-format on

struct RoomInfo {
  const char* kind; // "interior" or "exterior"
  int16_t facets;
  std::array<const char*, 12> names;
  int roomWidth, roomHeight;   // the room picture
  int facetWidth, facetHeight; // every facet picture: two pixels more each way
};

inline constexpr std::array<RoomInfo, kRoomCount> kRooms{{
    {"interior",
     kFacetCounts[0],
     {"Right Cupboards", "Floor", "Wall", "Ceiling", "Left Cupboards", "Countertops",
      "Lower Cupboards", "Cupboard Glass"},
     296,
     222,
     298,
     224},
    {"interior",
     kFacetCounts[1],
     {"Cushions", "Carpet", "Floor", "Wicker", "Wall"},
     296,
     222,
     298,
     224},
    {"interior",
     kFacetCounts[2],
     {"Top Cupboards", "Bottom Cupboards", "Side Cupboards", "Tile", "Countertop", "Wall"},
     296,
     222,
     298,
     224},
    {"interior",
     kFacetCounts[3],
     {"Ceiling", "Right Wall", "Facing Wall", "Far Wall", "Facing Door Trim", "Ceiling Trim",
      "Baseboard", "Far Baseboard", "Window Trim", "Left Door Trim", "Left Wall", "Floor"},
     298,
     224,
     300,
     226},
    {"exterior", kFacetCounts[4], {"Shingles", "Siding", "Frame"}, 296, 222, 298, 224},
    {"exterior",
     kFacetCounts[5],
     {"Windows", "Wall", "Porch Wall", "Roof", "Soffit", "Fascia", "Trim", "Shutters"},
     298,
     224,
     300,
     226},
    {"exterior",
     kFacetCounts[6],
     {"Siding", "Tiles", "Fascia", "Roof", "Soffit", "Trim", "Brick"},
     296,
     222,
     298,
     224},
    {"exterior",
     kFacetCounts[7],
     {"Windows", "Walls", "Trim", "Fascia", "Roof"},
     296,
     222,
     298,
     224},
}};

// Every room names each of its facets, and nothing more.
constexpr bool namesEveryFacet(const RoomInfo& room) {
  for (size_t i = 0; i < room.names.size(); ++i)
    if ((room.names[i] != nullptr) != (static_cast<int16_t>(i) < room.facets)) return false;
  return true;
}
static_assert([] {
  for (const RoomInfo& room : kRooms)
    if (!namesEveryFacet(room) || room.facets > kMostFacets) return false;
  return true;
}());

// The facet counts as the program state keeps them: by room number 1..8, other places 0.
constexpr std::array<int16_t, 16> facetCountsByRoom() {
  std::array<int16_t, 16> counts{};
  for (int room = 1; room <= kRoomCount; ++room)
    counts[static_cast<size_t>(room)] = kFacetCounts[static_cast<size_t>(room - 1)];
  return counts;
}

// Rooms are 1..8; any other number is no room and never an index.
constexpr bool isRoom(int room) {
  return room >= 1 && room <= kRoomCount;
}
constexpr const RoomInfo& roomInfo(int room) {
  return kRooms[static_cast<size_t>(room - 1)];
}

// The facet outlines: region data, RT_RCDATA ids room x 100 + facet + 1.
constexpr int facetRegionId(int room, int facet) {
  return room * 100 + facet + 1;
}
// The pictures of one scene: an archive of "room" and "facet0".."facetN-1"
// (the skin archive's format), RT_RCDATA ids 911..918.
constexpr int sceneResourceId(int room) {
  return 910 + room;
}
// The same pictures drawn at twice the size, ids 921..928, for screens of
// two device pixels to a pixel; the facet outlines are the same.
constexpr int sceneTwiceResourceId(int room) {
  return 920 + room;
}

} // namespace huewright
