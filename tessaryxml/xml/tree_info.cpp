#include "tessaryxml/xml/tree_info.h"

#include <atomic>

#include "tessaryxml/xml/tree_node.h"
#include "tessaryxml/xml/tree_region.h"

namespace tessaryxml {
namespace {

// Module-wide: trees are made on every thread.
std::atomic<uint32_t> gNextTreeId{100};

} // namespace

void NodeCensus::addRegionNode(TreeRegion* region) {
  // Almost always one region: a short search beats a map.
  for (Use& use : regions) {
    if (use.region == region) {
      ++use.nodes;
      return;
    }
  }
  regions.push_back({region, 1});
}

TreeInfo::TreeInfo() : treeId(gNextTreeId.fetch_add(1, std::memory_order_relaxed)) {}

TreeInfo::~TreeInfo() {
  delete prolog;
  if (declaration) declaration->deleteTree();
  for (const NodeCensus::Use& use : regions)
    TreeRegion::release(use.region);
}

void TreeInfo::addNodes(const NodeCensus& census) {
  // The only step that can fail comes first, so that a failure changes nothing.
  regions.reserve(regions.size() + census.regions.size());
  looseNodes += census.loose;
  for (const NodeCensus::Use& in : census.regions) {
    if (in.nodes == 0) continue;
    if (size_t* nodes = regionNodes(in.region)) {
      *nodes += in.nodes;
      continue;
    }
    regions.push_back({in.region, in.nodes});
    TreeRegion::addUser(in.region);
  }
}

void TreeInfo::removeNodes(const NodeCensus& census) noexcept {
  looseNodes -= census.loose;
  for (const NodeCensus::Use& out : census.regions) {
    for (size_t i = 0; i < regions.size(); ++i) {
      if (regions[i].region != out.region) continue;
      regions[i].nodes -= out.nodes;
      // A region none of whose nodes is left here is no longer held by this tree.
      if (regions[i].nodes == 0) {
        TreeRegion::release(regions[i].region);
        regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(i));
      }
      break;
    }
  }
}

size_t* TreeInfo::regionNodes(TreeRegion* region) {
  for (NodeCensus::Use& use : regions)
    if (use.region == region) return &use.nodes;
  return nullptr;
}

bool TreeInfo::regionsGoWithTree() const {
  for (const NodeCensus::Use& use : regions)
    if (use.region->users() != 1 || !use.region->tagCountsExact()) return false;
  return true;
}

bool TreeInfo::freedWithRegions() const {
  return looseNodes == 0 && regionsGoWithTree();
}

} // namespace tessaryxml
