/*
 * Keeps keys sorted by time and evaluates the cubic Hermite segment around a given time. Keys
 * enter through Insert, which finds their place by binary search and refuses bad or duplicate
 * ones, so times stay finite and strictly rising. The default slopes and the evaluation divide by
 * time differences and rely on that order.
 */
#include "engine/anim/Curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

Curve::Curve(const std::vector<Keyframe>& keys) { SetKeys(keys); }

Curve Curve::FromPoints(const std::vector<std::pair<float, float>>& points) {
  Curve c;
  for (const auto& [t, v] : points) c.Insert({t, v, 0.0f, 0.0f});
  // A second pass, because a slope needs both neighbours and the points may come in any order.
  // Slopes are taken from times and values only, so tangents already written don't affect later
  // ones.
  for (int i = 0; i < c.Length(); ++i) {
    const float slope = c.DefaultTangent(i);
    c.keys_[static_cast<size_t>(i)].inTangent = slope;
    c.keys_[static_cast<size_t>(i)].outTangent = slope;
  }
  return c;
}

bool Curve::Acceptable(const Keyframe& key) {
  // Infinite tangents are let through, since Evaluate reads them as a step.
  return std::isfinite(key.time) && std::isfinite(key.value) && !std::isnan(key.inTangent) &&
         !std::isnan(key.outTangent);
}

int Curve::Insert(const Keyframe& key) {
  if (!Acceptable(key)) return -1;
  auto at = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                             [](const Keyframe& k, float t) { return k.time < t; });
  if (at != keys_.end() && at->time == key.time) return -1;
  const auto index = at - keys_.begin();
  keys_.insert(at, key);
  return static_cast<int>(index);
}

float Curve::DefaultTangent(int index) const {
  const auto i = static_cast<size_t>(index);
  const Keyframe& k = keys_[i];
  const Keyframe* prev = i > 0 ? &keys_[i - 1] : nullptr;
  const Keyframe* next = i + 1 < keys_.size() ? &keys_[i + 1] : nullptr;
  if (prev && next) return (next->value - prev->value) / (next->time - prev->time);
  if (prev) return (k.value - prev->value) / (k.time - prev->time);
  if (next) return (next->value - k.value) / (next->time - k.time);
  return 0.0f;
}

int Curve::AddKey(const Keyframe& key) { return Insert(key); }

int Curve::AddKey(float time, float value) {
  const int i = Insert({time, value, 0.0f, 0.0f});
  if (i < 0) return i;
  const float slope = DefaultTangent(i);
  keys_[static_cast<size_t>(i)].inTangent = slope;
  keys_[static_cast<size_t>(i)].outTangent = slope;
  return i;
}

int Curve::MoveKey(int index, const Keyframe& key) {
  if (index < 0 || index >= Length()) return -1;
  const Keyframe old = keys_[static_cast<size_t>(index)];
  keys_.erase(keys_.begin() + index);
  // The old key is already out, so a key that keeps its time doesn't collide with itself.
  const int at = Insert(key);
  if (at >= 0) return at;
  keys_.insert(keys_.begin() + index, old);
  return index;
}

void Curve::RemoveKey(int index) {
  if (index >= 0 && index < Length()) keys_.erase(keys_.begin() + index);
}

void Curve::SetKeys(const std::vector<Keyframe>& keys) {
  keys_.clear();
  // Of several keys at one time the first in the list wins.
  for (const Keyframe& k : keys) Insert(k);
}

Keyframe Curve::GetKey(int index) const {
  if (index < 0 || index >= Length()) return {};
  return keys_[static_cast<size_t>(index)];
}

float Curve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  if (!(time > keys_.front().time)) return keys_.front().value;  // NaN times too
  if (time >= keys_.back().time) return keys_.back().value;
  // The time lies strictly inside the curve here, so a key exists on both sides. A time equal to a
  // key's picks the segment starting there.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& a = *(next - 1);
  const Keyframe& b = *next;
  // Must come before the formula, where an infinite tangent times a zero weight would give NaN.
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  const float dt = b.time - a.time;
  const float s = (time - a.time) / dt;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor dt.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace engine
