#pragma once
// A viewing aid for the runner's map pictures, read by nothing in the game:
// the first live mini-map drawn small in the picture's top-right corner, with
// its frame, the camera outline's four points and its markers at their
// current scale.
#include <cstdint>
#include <vector>

class MiniMapPicture {
 public:
  // Into an RGB picture whose rows run from the top; false when no mini-map is live.
  static bool Draw(std::vector<uint8_t>& rgb, int width, int height);
};
