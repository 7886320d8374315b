/*
 * Produces a repeatable stream of 32-bit values from four words of state and shapes it into
 * floats, integers and points on or in circles and spheres. Each shaped draw goes through NextUInt
 * and advances the same state, so the number and order of calls decide what later calls return.
 */
#include "engine/math/Random.h"

#include <cmath>
#include <random>

namespace engine {

void Random::SetSeed(int32_t seed) {
  seed_ = seed;
  s_[0] = static_cast<uint32_t>(seed);
  // Adding i keeps seed 0 from leaving all four words zero, a state the shifts and xors could
  // never get out of; with seed 0, s_[1] becomes 1.
  for (uint32_t i = 1; i < 4; ++i) s_[i] = 1812433253u * (s_[i - 1] ^ (s_[i - 1] >> 30)) + i;
}

uint32_t Random::NextUInt() {
  uint32_t t = s_[0] ^ (s_[0] << 11);
  s_[0] = s_[1];
  s_[1] = s_[2];
  s_[2] = s_[3];
  s_[3] = s_[3] ^ (s_[3] >> 19) ^ t ^ (t >> 8);
  return s_[3];
}

float Random::Value() {
  // 23 bits over 2^23 - 1 steps, so 0 and 1 are both reachable and exact.
  return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f;
}

float Random::Range(float min, float max) {
  float t = Value();
  // Weighting both ends gives exactly min at t = 0 and max at t = 1. The clamp below catches
  // rounding in between.
  float v = min * (1.0f - t) + max * t;
  float lo = min < max ? min : max, hi = min < max ? max : min;
  return Mathf::Clamp(v, lo, hi);
}

int32_t Random::Range(int32_t min, int32_t max) {
  // Equal ends return without a draw, so the sequence does not advance; other ranges use two
  // draws.
  if (min == max) return min;
  uint64_t r = (static_cast<uint64_t>(NextUInt()) << 32) | NextUInt();
  if (min < max) {
    // The subtraction is done in 64 bits because a span such as INT32_MIN to INT32_MAX, 2^32 - 1,
    // overflows int32_t.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int32_t>(min + static_cast<int64_t>(r % span));
  }
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(min) - max);
  return static_cast<int32_t>(min - static_cast<int64_t>(r % span));
}

Vector3 Random::OnUnitSphere() {
  // Uniform height and longitude give a uniform point on the sphere.
  float z = Range(-1.0f, 1.0f);
  float phi = Range(0.0f, 2.0f * Mathf::PI);
  float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

// The volume within radius r grows as r^3, so the cube root spreads points evenly; a plain Value()
// would crowd them at the centre.
Vector3 Random::InsideUnitSphere() { return OnUnitSphere() * std::cbrt(Value()); }

Vector2 Random::OnUnitCircle() {
  float phi = Range(0.0f, 2.0f * Mathf::PI);
  return {std::cos(phi), std::sin(phi)};
}

// Area grows as r^2, hence the square root here.
Vector2 Random::InsideUnitCircle() { return OnUnitCircle() * std::sqrt(Value()); }

Random& Random::Shared() {
  // Created and seeded on the first call, then reused by later calls.
  static Random shared(static_cast<int32_t>(std::random_device{}()));
  return shared;
}

void Random::ResetForTests() { Shared().SetSeed(kDefaultSeed); }

}  // namespace engine
