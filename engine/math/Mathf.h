#pragma once
// Scalar helpers in single precision, with the comparison and rounding rules
// that game code depends on bit for bit (see each function).
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

struct Mathf {
  static constexpr float PI = 3.14159265358979f;
  static constexpr float Deg2Rad = PI / 180.0f;
  static constexpr float Rad2Deg = 180.0f / PI;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();
  static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
  // The smallest positive float is the denormal 1.401298e-45, not the smallest normal.
  static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

  static constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

  static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  // Where a and b coincide every value lies at 0.
  static constexpr float InverseLerp(float a, float b, float v) {
    return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
  }
  // Hermite ease between from and to, t clamped.
  static constexpr float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
  }
  static float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
  }
  // Critically damped spring toward target; never overshoots it. A step of no
  // time (deltaTime <= 0) changes nothing.
  static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                          float maxSpeed, float deltaTime);
  static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                          float deltaTime) {
    return SmoothDamp(current, target, currentVelocity, smoothTime, Infinity, deltaTime);
  }

  // t wrapped into [0, length).
  static float Repeat(float t, float length) {
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
  }
  // t bounced between 0 and length.
  static float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
  }
  // Shortest signed difference between two angles in degrees, in (-180, 180].
  static float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
  }
  static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
  static float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
  }

  // Relative comparison with a floor of eight denormals, so that values near
  // zero compare equal only when they are nearly identical.
  static bool Approximately(float a, float b) {
    float scale = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::fmax(1e-6f * scale, Epsilon * 8.0f);
  }

  // Sign(0) is 1.
  static constexpr float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

  // Halves go to the even neighbour: 0.5 -> 0, 1.5 -> 2, -2.5 -> -2.
  static float Round(float f) {
    float r = std::round(f);  // halves away from zero
    if (std::fabs(f - std::trunc(f)) == 0.5f) r = 2.0f * std::round(f * 0.5f);
    return r;
  }
  // Integer results saturate at the int range; NaN gives 0.
  static int RoundToInt(float f) { return ToIntSaturated(Round(f)); }
  static int FloorToInt(float f) { return ToIntSaturated(std::floor(f)); }
  static int CeilToInt(float f) { return ToIntSaturated(std::ceil(f)); }

 private:
  static int ToIntSaturated(float integral) {
    if (std::isnan(integral)) return 0;
    if (integral >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (integral < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(integral);
  }
};

}  // namespace engine
