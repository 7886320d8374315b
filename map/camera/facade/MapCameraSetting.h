#pragma once
// The camera height table: named entries of camera height and vertical field
// of view, read from a JSON text asset, with the view distance along the line
// of sight and the distance-times-fov product (dxf) derived at load from the
// camera pitch. "min", "max" and "world_min" are required; other names are
// stops that callers look up. Main thread only.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace KXW::Map {

struct CameraHeightSetting {
  std::string name;
  float viewDistance = 0.0f;  // cameraHeight / sin(pitch)
  float cameraHeight = 0.0f;
  float fov = 0.0f;
  float dxf = 0.0f;  // fov * viewDistance
};

class MapCameraSetting {
 public:
  static constexpr const char* kMinName = "min";
  static constexpr const char* kMaxName = "max";
  static constexpr const char* kWorldMinName = "world_min";

  // Reads the table from the text asset at path, deriving distances at the
  // camera pitch in degrees. A table that cannot be used is refused whole
  // (false, one error naming the path and the first problem) and the table
  // keeps what it had.
  bool Load(const std::string& path, float pitch);
  // At the pitch of the current map's main camera; a loaded table then makes
  // its "world_min" height the map's minimum camera height.
  bool Load(const std::string& path);
  // The same over bytes already read; path only names them in the error.
  bool LoadBytes(std::span<const uint8_t> bytes, float pitch, std::string_view path);

  // The first entry with exactly that name, or null.
  const CameraHeightSetting* GetCameraHeightSetting(std::string_view name) const;
  // The "world_min" height; 0 on an empty table.
  float GetOutofCityCameraHeight() const;
  // The dxf of the first entry of that name, or 0.
  float GetCameraDXF(std::string_view name) const;
  // The first entry whose view distance approximately equals the height's at
  // the pitch (the pitch at load when none is given), or null.
  const CameraHeightSetting* GetCameraSettingFromHeight(float height) const {
    return GetCameraSettingFromHeight(height, mPitch);
  }
  const CameraHeightSetting* GetCameraSettingFromHeight(float height, float pitch) const;
  // That entry's dxf, else the view distance times the active table's fov at the height.
  float GetCameraDXFFromHeight(float height) const { return GetCameraDXFFromHeight(height, mPitch); }
  float GetCameraDXFFromHeight(float height, float pitch) const;
  // The fov interpolated between the neighbouring entries; 0 on an empty table.
  float GetFOVAtHeight(float height) const;
  // The view distance and fov whose product is dxf (clamped to the "min" and
  // "max" products), along the segment between neighbouring entries.
  bool GetDistFovByDxf(float dxf, float& dist, float& fov) const;
  // The point on the segment (d0, f0)-(d1, f1) whose product d * f is x.
  // False, with zero outputs, when x lies outside the segment's products or a
  // distance or fov is zero or not finite.
  static bool GetDistFovWithTwoCameraInfo(double d0, double f0, double d1, double f1, double x, double& d,
                                          double& f);

  // The map camera's field of view for the height (the second argument is not used).
  void SetCameraFOV(float currentCameraHeight, float maxCameraHeight) const;

  const std::vector<CameraHeightSetting>& Settings() const { return mCameraHeightSettings; }
  const CameraHeightSetting* MinSetting() const { return At(mMin); }
  const CameraHeightSetting* MaxSetting() const { return At(mMax); }
  const CameraHeightSetting* WorldMinSetting() const { return At(mWorldMin); }
  float Pitch() const { return mPitch; }

 private:
  const CameraHeightSetting* At(int i) const { return i < 0 ? nullptr : &mCameraHeightSettings[i]; }

  std::vector<CameraHeightSetting> mCameraHeightSettings;
  int mMin = -1, mMax = -1, mWorldMin = -1;  // the reserved entries
  float mPitch = 0.0f;
};

}  // namespace KXW::Map
