// Any bytes as a camera height table, the first byte the camera pitch in
// degrees: a load either refuses the table and keeps it empty, or gives the
// reserved entries, and every query answers. Seeds: fuzz/seeds/fuzz_camera_setting.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/log/D.h"
#include "map/camera/facade/MapCameraSetting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  D::EnableError = false;
  D::EnableWarning = false;
  KXW::Map::MapCameraSetting s;
  const bool loaded = s.LoadBytes(std::span<const uint8_t>(data + 1, size - 1), static_cast<float>(data[0]), "fuzz");
  if (loaded != (s.MinSetting() && s.MaxSetting() && s.WorldMinSetting())) __builtin_trap();
  if (!loaded && !s.Settings().empty()) __builtin_trap();
  for (const auto& e : s.Settings()) {
    float d = 0, f = 0;
    s.GetDistFovByDxf(e.dxf, d, f);
    s.GetCameraSettingFromHeight(e.cameraHeight);
    if (!std::isfinite(s.GetFOVAtHeight(e.cameraHeight))) __builtin_trap();
  }
  s.GetCameraDXFFromHeight(15.0f);
  return 0;
}
