#pragma once
// The map trace's view of the ambience, read by nothing in the game: a line
// whenever clouds or shadows spawn or end, and the NPC region tints under the
// trace's top-down pictures (the clouds are marked by a painter of the trace).
#include <array>
#include <cstdint>
#include <functional>
#include <set>

#include "engine/math/Rect.h"

namespace KXW::Map {

class MapLayer;

class AmbienceTrace {
 public:
  using Rgb = std::array<uint8_t, 3>;
  // Blends a ground rectangle with a colour at an opacity.
  using Blend = std::function<void(const engine::Rect& r, const Rgb& colour, float alpha)>;

  // Logs "map <frame> LayerCloud ..." when the live clouds or shadows changed; other layers are ignored.
  void Trace(int64_t frame, MapLayer* layer);
  // Each visible region plane's ground rectangle in its material's colour.
  static void PaintRegions(const Blend& blend);

 private:
  std::set<int> mClouds;
  std::set<int> mShadows;
};

}  // namespace KXW::Map
