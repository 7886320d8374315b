#pragma once
// The camera-height state that the map's auto-hide components read.
namespace KXW {

class GamePassControl {
 public:
  // The world height of the map camera, as last seen.
  static inline float s_CameraHeight = 0.0f;
};

}  // namespace KXW
