#pragma once
// A projectile track: an ease curve from the flight's time fraction to the
// route fraction, and offset curves along the world axes as functions of the
// route fraction, each with an optional per-key random range whose jittered
// copies are made when the asset wakes.
#include <memory>
#include <optional>
#include <vector>

#include "engine/anim/Curve.h"
#include "engine/assets/DataAsset.h"
#include "engine/math/Vector3.h"

class TrackInfo : public engine::DataAsset {
 public:
  static constexpr const char* kTypeName = "TrackInfo";

  TrackInfo();
  // The default route curve, the source's offset keys and track time.
  TrackInfo(const TrackInfo& source);
  TrackInfo& operator=(const TrackInfo&) = delete;

  std::shared_ptr<engine::Curve> RouteCurve;
  engine::Curve XMoveCurve;
  engine::Curve YMoveCurve;
  engine::Curve ZMoveCurve;
  bool randomOffsetX = false;
  bool randomOffsetY = false;
  bool randomOffsetZ = false;
  std::vector<float> frameRandomOffsetX;
  std::vector<float> frameRandomOffsetY;
  std::vector<float> frameRandomOffsetZ;
  std::optional<engine::Curve> xMoveCurveWithOffset;
  std::optional<engine::Curve> yMoveCurveWithOffset;
  std::optional<engine::Curve> zMoveCurveWithOffset;
  float TrackTime = 1;

  void Awake() override;

  // The three offsets at the route fraction.
  engine::Vector3 Evaluate(float timePercent) const;
  engine::Vector3 Evaluate(float timePercent, const engine::Vector3& start, const engine::Vector3& end) const;
  // With randomOffset, the copies are jittered afresh and the flagged axes use them.
  engine::Vector3 Evaluate(float timePercent, const engine::Vector3& start, const engine::Vector3& end,
                           bool randomOffset);
  std::shared_ptr<TrackInfo> GetRandomTrack();

  // The range list grows with zeros to one entry per key.
  static engine::Curve AddRandomOffsetToKeyFrame(const engine::Curve& curve, std::vector<float>& frameOffset);
  static void UpdateMoveCurveWithOffset(const engine::Curve& curve, std::optional<engine::Curve>& curveWithOffset,
                                        std::vector<float>& frameOffset);
  void UpdateXMoveCurveWithOffset() { UpdateMoveCurveWithOffset(XMoveCurve, xMoveCurveWithOffset, frameRandomOffsetX); }
  void UpdateYMoveCurveWithOffset() { UpdateMoveCurveWithOffset(YMoveCurve, yMoveCurveWithOffset, frameRandomOffsetY); }
  void UpdateZMoveCurveWithOffset() { UpdateMoveCurveWithOffset(ZMoveCurve, zMoveCurveWithOffset, frameRandomOffsetZ); }
  void UpdateMoveCurvesWithOffset();

  // Two keys at the points with zero tangents.
  static engine::Curve EaseInOut(float t0, float v0, float t1, float v1);

 private:
  float RouteFraction(float timePercent) const;
};
