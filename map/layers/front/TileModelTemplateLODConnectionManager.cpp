/*
 * Pairs children of neighbouring LODs by position and stores each pair in both directions, under a
 * key made from LOD and child index. CalculateLODConnections fills the table and has to run before
 * the lookups, which only read it.
 */
#include "map/layers/front/TileModelTemplateLODConnectionManager.h"

#include <utility>

#include "map/core/ModelTemplate.h"
#include "map/core/Utils.h"

namespace KXW::Map {

// Adds to the table without clearing it, so it is meant to run once per instance.
void TileModelTemplateLODConnectionManager::CalculateLODConnections(const ModelTemplate& modelTemplate) {
  const ModelTemplate::ChildTransforms& infos = modelTemplate.childrenAssetInfo();
  std::vector<std::pair<LODIndex, LODIndex>> pairs;
  // Written as lod + 1 < size because size() - 1 would wrap around for an empty list.
  for (size_t lod = 0; lod + 1 < infos.size(); ++lod) {
    const auto& cur = infos[lod];
    const auto& next = infos[lod + 1];
    for (size_t i = 0; i < cur.size(); ++i) {
      for (size_t j = 0; j < next.size(); ++j) {
        const auto l = static_cast<int32_t>(lod);
        if (IsAssetConnected(l, l + 1, static_cast<int32_t>(i), static_cast<int32_t>(j), cur[i], next[j])) {
          pairs.emplace_back(LODIndex(l, static_cast<int32_t>(i)), LODIndex(l + 1, static_cast<int32_t>(j)));
          // A child pairs with the first match in the next LOD only, yet several children may
          // share that match, which then lists them all.
          break;
        }
      }
    }
  }
  // Every list holds the next LOD's entries before the previous LOD's.
  for (const auto& [low, high] : pairs) mSharedAssets[Utils::MakeInt32Key(low.lod, low.index)].push_back(high);
  // If child 2 of LOD 0 matches child 5 of LOD 1, the first pass files (1, 5) under (0, 2) and
  // this one files (0, 2) under (1, 5).
  for (const auto& [low, high] : pairs) mSharedAssets[Utils::MakeInt32Key(high.lod, high.index)].push_back(low);
}

int32_t TileModelTemplateLODConnectionManager::GetConnectedAssetIndexInNextLOD(int32_t curLODAssetIndex,
                                                                               int32_t curLOD,
                                                                               int32_t nextLOD) const {
  const std::vector<LODIndex>* list = Connections(curLOD, curLODAssetIndex);
  if (!list) return -1;
  for (const LODIndex& e : *list) {
    if (e.lod == nextLOD) return e.index;
  }
  return -1;
}

// Position alone decides; the LODs and indices are ignored.
bool TileModelTemplateLODConnectionManager::IsAssetConnected(int32_t, int32_t, int32_t, int32_t,
                                                             const ChildAssetTransform& a,
                                                             const ChildAssetTransform& b) {
  return a.position == b.position;
}

const std::vector<LODIndex>* TileModelTemplateLODConnectionManager::Connections(int32_t lod, int32_t index) const {
  return mSharedAssets.Find(Utils::MakeInt32Key(lod, index));
}

}  // namespace KXW::Map
