#pragma once
// A layer's level-of-detail table: the zoom at which each LOD begins, with a
// threshold band that makes the switch hysteretic, and whether objects hide
// at that LOD. Change zooms ascend.
#include <cstdint>
#include <optional>
#include <vector>

namespace KXW::Map {

class MapLayerLODConfig {
 public:
  struct LOD {
    float changeZoom = 0;
    float changeZoomThreshold = 0.1f;
    bool hideObject = false;
  };

  // No table gives an empty one.
  explicit MapLayerLODConfig(std::optional<std::vector<LOD>> lods = std::nullopt)
      : lodConfigs(lods ? std::move(*lods) : std::vector<LOD>{}) {}

  // The LOD to use at zoom for a layer at currentLOD (-1: none yet): up to LOD i
  // only from Z(i) + T(i), back below Z(i).
  int32_t GetLODLevel(int32_t currentLOD, float zoom) const;
  // False for -1; otherwise whether zoom lies in [Z(lod), Z(lod) + T(lod)].
  bool IsInLODThreshold(int32_t lod, float zoom) const;
  // The highest LOD whose change zoom is at most zoom, or -1 (no hysteresis).
  int32_t GetLODFromZoom(float zoom) const;
  // 0 outside the table.
  float GetLODChangeZoom(int32_t lodIdx, bool considerThreshold) const;
  // Added entries continue 1 above the last change zoom (the first of an empty table at 1).
  void SetLODCount(int32_t newCount);

  std::vector<LOD> lodConfigs;
};

}  // namespace KXW::Map
