/*
 * Converts between camera height and fractional zoom over an ascending table of LOD heights. Both
 * directions find the enclosing pair of heights and interpolate linearly. Past the last LOD they
 * use MaxCameraHeight as the upper end, so results there depend on the current map. An empty table
 * yields 0 either way.
 */
#include "map/core/MapLODManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/log/D.h"
#include "map/core/Map.h"

namespace {
// Closer than this counts as one height.
constexpr float kSameHeight = 8 * std::numeric_limits<float>::denorm_min();

float Lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

void MapLODManager::LOD::SetDisplayingUnitCount(int32_t newCount) {
  // Checked before the cast to size_t, where a negative count would turn into a huge one.
  if (newCount < 0 || newCount == static_cast<int32_t>(displayingUnits.size())) return;
  displayingUnits.resize(static_cast<size_t>(newCount));
}

MapLODManager::MapLODManager(std::optional<std::vector<LOD>> lods)
    : mLODs(lods ? std::move(*lods) : std::vector<LOD>{LOD{}}) {}

MapLODManager::LOD* MapLODManager::GetLOD(int32_t lod) {
  if (lod < 0 || lod >= lodCount()) return nullptr;
  return &mLODs[static_cast<size_t>(lod)];
}

float MapLODManager::MaxCameraHeight() const {
  // The current map's; with no map (or no map data yet) the last LOD's height stands in.
  if (const Map* map = Map::currentMap; map && map->data()) return map->GetCameraMoveHeightRange().y;
  return mLODs.empty() ? 0.0f : mLODs.back().cameraHeight;
}

float MapLODManager::GetZoom(float h) const {
  const int32_t n = lodCount();
  // Scans down from the top, so among equal heights the highest index wins.
  int32_t i = n - 1;
  while (i >= 0 && mLODs[static_cast<size_t>(i)].cameraHeight > h) --i;
  if (i < 0) return 0;
  const int32_t a = std::min(i + 1, n - 1);
  const float low = mLODs[static_cast<size_t>(i)].cameraHeight;
  const float upper = a != i ? mLODs[static_cast<size_t>(a)].cameraHeight : MaxCameraHeight();
  // Avoids a division by zero when the last LOD already sits at the maximum height; the zoom is
  // then its index.
  if (std::fabs(upper - low) < kSameHeight) return static_cast<float>(a);
  // With heights 0, 100 and 300, height 200 gives 1 + (200 - 100) / (300 - 100) = 1.5.
  return static_cast<float>(i) + (h - low) / (upper - low);
}

float MapLODManager::GetCameraHeight(float zoom) const {
  const int32_t n = lodCount();
  // No heights to convert to: refused, and 0 for the caller.
  if (n == 0) {
    D::Error("MapLODManager.GetCameraHeight: the map LOD table is empty; zoom {0} has no camera height", zoom);
    return 0;
  }
  const float z = std::clamp(zoom, 0.0f, static_cast<float>(n));
  auto height = [this](int32_t k) { return mLODs[static_cast<size_t>(k)].cameraHeight; };
  if (z <= static_cast<float>(n - 1)) {
    const auto k = static_cast<int32_t>(std::floor(z));
    // At exactly n - 1 there is no next LOD, so both ends are the last height and the fraction is
    // 0.
    const int32_t a = std::min(k + 1, n - 1);
    return Lerp(height(k), height(a), z - static_cast<float>(k));
  }
  // Zoom n floors to n, one past the table. Capping k at n - 1 makes the fraction 1, which lands
  // on the maximum height.
  const int32_t k = std::min(static_cast<int32_t>(std::floor(z)), n - 1);
  return Lerp(height(k), MaxCameraHeight(), std::min(z - static_cast<float>(k), 1.0f));
}

void MapLODManager::SetLODCount(int32_t newCount) {
  const int32_t n = lodCount();
  if (newCount == n) return;
  if (newCount < 0) {
    D::Error("MapLODManager.SetLODCount: a negative count {0}", newCount);
    return;
  }
  // Without this check, growing would read index -1 for the first new entry.
  if (n == 0) {
    D::Error("MapLODManager.SetLODCount: an empty table has no height to continue from");
    return;
  }
  std::vector<LOD> lods(static_cast<size_t>(newCount));
  for (int32_t i = 0; i < newCount; ++i) {
    // Only heights carry over; view sizes and unit lists start at their defaults. Growing {0, 250}
    // to four gives 0, 250, 350, 450.
    lods[static_cast<size_t>(i)].cameraHeight =
        i < n ? mLODs[static_cast<size_t>(i)].cameraHeight : lods[static_cast<size_t>(i - 1)].cameraHeight + 100;
  }
  mLODs = std::move(lods);
}
