#pragma once
// A viewing aid for the runner, read by nothing in the game: per frame, the
// game layers whose visible objects changed and the LOD changes, as log
// lines; and top-down pictures of the map with each layer's visible objects,
// the viewport and the look-at point.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "map/overlays/AmbienceTrace.h"

namespace KXW::Map {

class MapLayer;

class MapTrace {
 public:
  // Logs what changed since the last call; nothing without a loaded map.
  void Trace(int64_t frame);
  // A PNG at most 1024 pixels wide in `dir`, named by the frame; false (logged) when it cannot be written.
  static bool WritePng(const std::string& dir, int64_t frame);
  // The picture's colours: a table row's visible objects, and the map's ground.
  static std::array<uint8_t, 3> LayerColour(size_t row);
  static std::array<uint8_t, 3> GroundColour();

  // Areas above the map draw on the pictures too: a painter gets one pixel
  // setter in world x, z and the world size of a pixel.
  struct Canvas {
    std::function<void(float x, float z, const std::array<uint8_t, 3>& colour)> put;
    float pixel = 1;
    void Line(float x0, float z0, float x1, float z1, const std::array<uint8_t, 3>& colour) const;
    void Dot(float x, float z, int radius, const std::array<uint8_t, 3>& colour) const;
  };
  using Painter = std::function<void(const Canvas&)>;
  static void AddPainter(Painter painter);

 private:
  // A line when the number of front decorations under NPC circles changed.
  void TraceCovered(int64_t frame, MapLayer* layer);

  // Per layer, the sorted ids visible at the last call.
  std::map<std::string, std::vector<int32_t>> mVisible;
  std::vector<int32_t> mNow;
  std::map<std::string, int32_t> mLod;
  // Front decorations that NPC circles cover.
  size_t mCovered = 0;
  size_t mCoveredExisting = 0;
  AmbienceTrace mAmbience;
};

}  // namespace KXW::Map
