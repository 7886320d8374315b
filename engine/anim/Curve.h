#pragma once
// A keyed curve: keys of time, value and in and out tangents, kept in time
// order, evaluated as cubic Hermite segments. Before the first key and after
// the last the curve holds the end values; an empty curve is 0 everywhere.
// A value type: copies are independent.
#include <vector>

namespace engine {

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
  bool operator==(const Keyframe&) const = default;
};

class Curve {
 public:
  Curve() = default;
  // Keys in any order; refused keys (see AddKey) are left out.
  explicit Curve(const std::vector<Keyframe>& keys);

  // Points of time and value, each taking the default tangents from its
  // neighbours in the list (so points on a line give that line).
  static Curve FromPoints(const std::vector<std::pair<float, float>>& points);

  // Inserts in time order and returns the key's index; -1 when refused: a
  // non-finite time or value, a NaN tangent, or a key already at that time.
  int AddKey(const Keyframe& key);
  // Both tangents are the slope from the previous key to the next (one-sided
  // at the ends, 0 for a lone key).
  int AddKey(float time, float value);
  // Replaces the key at index and returns its new index; a refused key
  // leaves the curve as it was and returns index (-1 for a bad index).
  int MoveKey(int index, const Keyframe& key);
  void RemoveKey(int index);  // a bad index does nothing

  int Length() const { return static_cast<int>(keys_.size()); }
  const std::vector<Keyframe>& Keys() const { return keys_; }
  void SetKeys(const std::vector<Keyframe>& keys);
  // Keyframe{} for a bad index.
  Keyframe GetKey(int index) const;

  // An infinite tangent on either side of a segment holds the left key's
  // value across it (a stepped curve).
  float Evaluate(float time) const;

  bool operator==(const Curve&) const = default;

 private:
  static bool Acceptable(const Keyframe& key);
  int Insert(const Keyframe& key);
  float DefaultTangent(int index) const;

  std::vector<Keyframe> keys_;
};

}  // namespace engine
