/*
 * Evaluates a flight path: a time fraction goes through the route curve to a route fraction, which
 * places the point between start and end and also indexes the three offset curves added on top.
 * Jitter always reads the plain curves and writes elsewhere. Awake must have built the jittered
 * copies before an evaluation can refresh or use them.
 */
#include "act/track/TrackInfo.h"

#include <algorithm>

#include "engine/math/Random.h"

namespace {

// Moves each key's value by a random amount within plus or minus its range; times and tangents
// stay. A short range list is grown in the caller's own vector: {0.5} for four keys becomes {0.5,
// 0, 0, 0}, so only the first key moves.
std::vector<engine::Keyframe> Jittered(const engine::Curve& curve, std::vector<float>& frameOffset) {
  std::vector<engine::Keyframe> keys = curve.Keys();
  if (frameOffset.size() < keys.size()) frameOffset.resize(keys.size(), 0.0f);
  for (size_t i = 0; i < keys.size(); ++i) {
    const float range = frameOffset[i];
    keys[i].value += engine::Random::Shared().Range(-range, range);
  }
  return keys;
}

}  // namespace

engine::Curve TrackInfo::EaseInOut(float t0, float v0, float t1, float v1) {
  return engine::Curve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

TrackInfo::TrackInfo()
    : RouteCurve(std::make_shared<engine::Curve>(EaseInOut(0, 0, 1, 1))),
      XMoveCurve(EaseInOut(0, 0, 1, 0)),
      YMoveCurve(EaseInOut(0, 0, 1, 0)),
      ZMoveCurve(EaseInOut(0, 0, 1, 0)) {}

// Delegates to the default constructor, so the copy owns a fresh route curve; flags, ranges and
// jittered copies stay at their defaults.
TrackInfo::TrackInfo(const TrackInfo& source) : TrackInfo() {
  XMoveCurve = engine::Curve(source.XMoveCurve.Keys());
  YMoveCurve = engine::Curve(source.YMoveCurve.Keys());
  ZMoveCurve = engine::Curve(source.ZMoveCurve.Keys());
  TrackTime = source.TrackTime;
}

void TrackInfo::Awake() {
  xMoveCurveWithOffset = AddRandomOffsetToKeyFrame(XMoveCurve, frameRandomOffsetX);
  yMoveCurveWithOffset = AddRandomOffsetToKeyFrame(YMoveCurve, frameRandomOffsetY);
  zMoveCurveWithOffset = AddRandomOffsetToKeyFrame(ZMoveCurve, frameRandomOffsetZ);
}

// The input is clamped so that times outside the flight hold its ends, the result so that an
// overshooting curve can't carry the route past them. A null curve means linear timing.
float TrackInfo::RouteFraction(float timePercent) const {
  const float t = std::clamp(timePercent, 0.0f, 1.0f);
  return std::clamp(RouteCurve ? RouteCurve->Evaluate(t) : t, 0.0f, 1.0f);
}

engine::Vector3 TrackInfo::Evaluate(float timePercent) const {
  const float t = RouteFraction(timePercent);
  return {XMoveCurve.Evaluate(t), YMoveCurve.Evaluate(t), ZMoveCurve.Evaluate(t)};
}

engine::Vector3 TrackInfo::Evaluate(float timePercent, const engine::Vector3& start, const engine::Vector3& end) const {
  const float t = RouteFraction(timePercent);
  return Evaluate(timePercent) + engine::Vector3::Lerp(start, end, t);
}

engine::Vector3 TrackInfo::Evaluate(float timePercent, const engine::Vector3& start, const engine::Vector3& end,
                                    bool randomOffset) {
  if (!randomOffset) return Evaluate(timePercent, start, end);
  UpdateMoveCurvesWithOffset();
  const float t = RouteFraction(timePercent);
  auto axis = [t](bool flag, const engine::Curve& plain, const std::optional<engine::Curve>& jittered) {
    return (flag && jittered ? *jittered : plain).Evaluate(t);
  };
  const engine::Vector3 offset(axis(randomOffsetX, XMoveCurve, xMoveCurveWithOffset),
                               axis(randomOffsetY, YMoveCurve, yMoveCurveWithOffset),
                               axis(randomOffsetZ, ZMoveCurve, zMoveCurveWithOffset));
  return offset + engine::Vector3::Lerp(start, end, t);
}

// Bakes one jitter into the plain curves of a new track, which then gives the same path at every
// plain evaluation. The route curve is shared, so an edit to it shows in both.
std::shared_ptr<TrackInfo> TrackInfo::GetRandomTrack() {
  auto track = std::make_shared<TrackInfo>();
  track->RouteCurve = RouteCurve;
  track->XMoveCurve = AddRandomOffsetToKeyFrame(XMoveCurve, frameRandomOffsetX);
  track->YMoveCurve = AddRandomOffsetToKeyFrame(YMoveCurve, frameRandomOffsetY);
  track->ZMoveCurve = AddRandomOffsetToKeyFrame(ZMoveCurve, frameRandomOffsetZ);
  track->TrackTime = TrackTime;
  return track;
}

engine::Curve TrackInfo::AddRandomOffsetToKeyFrame(const engine::Curve& curve, std::vector<float>& frameOffset) {
  if (frameOffset.empty()) return engine::Curve(curve.Keys());
  return engine::Curve(Jittered(curve, frameOffset));
}

void TrackInfo::UpdateMoveCurveWithOffset(const engine::Curve& curve, std::optional<engine::Curve>& curveWithOffset,
                                          std::vector<float>& frameOffset) {
  if (!curveWithOffset || frameOffset.empty()) return;
  // Starts again from the plain keys, so repeated refreshes don't add up beyond the ranges.
  curveWithOffset->SetKeys(Jittered(curve, frameOffset));
}

void TrackInfo::UpdateMoveCurvesWithOffset() {
  UpdateXMoveCurveWithOffset();
  UpdateYMoveCurveWithOffset();
  UpdateZMoveCurveWithOffset();
}
