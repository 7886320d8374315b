#pragma once
// A viewing aid nothing in the game reads: every 30 frames, and once more
// when it goes, writes a top-down picture of the overlays as
// "<folder>/overlays-<frame>.png", at most 1024 pixels wide, over the
// overlays' ground box with a margin.
#include <cstdint>
#include <string>

#include "engine/scene/Behaviour.h"

class OverlayImageWriter : public engine::Behaviour {
 public:
  static constexpr int kEveryFrames = 30;
  static constexpr int kMaxWidth = 1024;

  std::string folder;

  void LateUpdate() override;
  void OnDestroy() override { Write(); }
  // The picture of now; false (logged) when it cannot be written. Nothing without overlays.
  bool Write();
  int64_t Frames() const { return mFrames; }
  int32_t Written() const { return mWritten; }

 private:
  int64_t mFrames = 0;
  int64_t mLastWritten = -1;
  int32_t mWritten = 0;
};
