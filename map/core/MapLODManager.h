#pragma once
// The map's level-of-detail table: one camera height per map LOD, ascending,
// and the conversions between camera height and fractional zoom (LOD index
// plus the fraction of the way to the next LOD's height). Above the last LOD
// the zoom runs towards the map's maximum camera height.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class MapLODManager {
 public:
  struct LOD {
    float cameraHeight = 0;
    float viewWidth = 0;
    float viewHeight = 0;
    std::vector<std::string> displayingUnits;
    // Keeps the first names, or appends empty ones; a negative count changes nothing.
    void SetDisplayingUnitCount(int32_t newCount);
  };

  // No table gives one LOD at camera height 0; any table, an empty one included, is kept.
  explicit MapLODManager(std::optional<std::vector<LOD>> lods = std::nullopt);

  int32_t lodCount() const { return static_cast<int32_t>(mLODs.size()); }
  // Null outside the table.
  LOD* GetLOD(int32_t lod);
  const std::vector<LOD>& lods() const { return mLODs; }

  // 0 below the lowest height and on an empty table; not clamped above.
  float GetZoom(float cameraHeight) const;
  // The zoom clamped to [0, lodCount]; 0 on an empty table.
  float GetCameraHeight(float zoom) const;
  // Growing continues 100 above the last height; a negative count, or growing an
  // empty table, is refused with an error.
  void SetLODCount(int32_t newCount);

  // The height the last LOD runs to: the current map's maximum camera height.
  float MaxCameraHeight() const;

 private:
  std::vector<LOD> mLODs;
};
