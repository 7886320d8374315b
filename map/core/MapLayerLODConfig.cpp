/*
 * Chooses a layer's level of detail for a zoom value with hysteresis but no stored state: the
 * caller passes in the level it now shows. GetLODLevel keeps that level while the zoom is in its
 * band, and otherwise corrects the plain answer of GetLODFromZoom. The lookup relies on lodConfigs
 * ascending, and no method here sorts it.
 */
#include "map/core/MapLayerLODConfig.h"

#include <algorithm>

namespace KXW::Map {

bool MapLayerLODConfig::IsInLODThreshold(int32_t lod, float zoom) const {
  if (lod < 0 || lod >= static_cast<int32_t>(lodConfigs.size())) return false;
  const LOD& e = lodConfigs[static_cast<size_t>(lod)];
  return zoom >= e.changeZoom && zoom <= e.changeZoom + e.changeZoomThreshold;
}

int32_t MapLayerLODConfig::GetLODFromZoom(float zoom) const {
  for (auto i = static_cast<int32_t>(lodConfigs.size()) - 1; i >= 0; --i) {
    if (lodConfigs[static_cast<size_t>(i)].changeZoom <= zoom) return i;
  }
  return -1;
}

int32_t MapLayerLODConfig::GetLODLevel(int32_t c, float zoom) const {
  if (c != -1 && IsInLODThreshold(c, zoom)) return c;
  const int32_t i = GetLODFromZoom(zoom);
  // Below the first change zoom the current level stays, even when it is -1.
  if (i < 0) return c;
  if (i == c) return c;
  const LOD& e = lodConfigs[static_cast<size_t>(i)];
  // With change zooms 1 and 2 and threshold 0.1, a layer at 0 stays at 0 for zoom 2.05 and goes to
  // 1 at 2.15; a layer without a level takes 1 at once.
  const int32_t result = (zoom - e.changeZoom >= e.changeZoomThreshold || c == -1) ? i : i - 1;
  return std::clamp(result, 0, static_cast<int32_t>(lodConfigs.size()) - 1);
}

float MapLayerLODConfig::GetLODChangeZoom(int32_t lodIdx, bool considerThreshold) const {
  if (lodIdx < 0 || lodIdx >= static_cast<int32_t>(lodConfigs.size())) return 0;
  const LOD& e = lodConfigs[static_cast<size_t>(lodIdx)];
  return considerThreshold ? e.changeZoom + e.changeZoomThreshold : e.changeZoom;
}

void MapLayerLODConfig::SetLODCount(int32_t newCount) {
  const auto n = static_cast<int32_t>(lodConfigs.size());
  if (newCount < 0 || newCount == n) return;
  std::vector<LOD> lods(lodConfigs.begin(), lodConfigs.begin() + std::min(n, newCount));
  while (static_cast<int32_t>(lods.size()) < newCount) {
    lods.push_back({lods.empty() ? 1.0f : lods.back().changeZoom + 1, 0.1f, false});
  }
  lodConfigs = std::move(lods);
}

}  // namespace KXW::Map
