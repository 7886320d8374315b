#pragma once
// Tracks by name, as the UI's track action reads them: each track's route
// curve maps an elapsed fraction of the track time to a progress fraction.
// The act system's track list fills the registry; until it loads one, only
// Register (tests) does.
#include <memory>
#include <string>

#include "engine/anim/Curve.h"

namespace KXW {

struct TrackInfo {
  std::string name;
  engine::Curve RouteCurve;
};

class TrackMgr {
 public:
  // The track registered under the name, or null.
  static std::shared_ptr<TrackInfo> GetTrack(const std::string& trackName);
  static void Register(std::shared_ptr<TrackInfo> track);
  static void ResetForTests();
};

}  // namespace KXW
