#pragma once
// Which child of one LOD of a tile template stands where a child of the
// neighbouring LOD stands, so that a LOD switch can swap the two in place.
// Built once by the tile template from its per-LOD child transforms.
#include <cstdint>
#include <vector>

#include "engine/collections/Dictionary.h"

struct ChildAssetTransform;

namespace KXW::Map {

class ModelTemplate;

struct LODIndex {
  LODIndex(int32_t lod, int32_t index) : lod(lod), index(index) {}
  int32_t lod;
  int32_t index;
};

class TileModelTemplateLODConnectionManager {
 public:
  TileModelTemplateLODConnectionManager() = default;

  void CalculateLODConnections(const ModelTemplate& modelTemplate);
  // The child of nextLOD paired with child curLODAssetIndex of curLOD, or -1; only neighbouring LODs pair.
  int32_t GetConnectedAssetIndexInNextLOD(int32_t curLODAssetIndex, int32_t curLOD, int32_t nextLOD) const;
  static bool IsAssetConnected(int32_t lod, int32_t nextLOD, int32_t i, int32_t j, const ChildAssetTransform& a,
                               const ChildAssetTransform& b);

  // The neighbours of child (lod, index): those of the next LOD first.
  const std::vector<LODIndex>* Connections(int32_t lod, int32_t index) const;

 private:
  engine::Dictionary<int32_t, std::vector<LODIndex>> mSharedAssets;
};

}  // namespace KXW::Map
