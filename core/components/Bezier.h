#pragma once
// Points on Bézier curves of degree one to three; t is not clamped, so values
// outside [0, 1] extrapolate.
#include "engine/math/Vector3.h"

class Bezier {
 public:
  static engine::Vector3 BezierCurve(const engine::Vector3& P0, const engine::Vector3& P1, float t) {
    return P0 * (1.0f - t) + P1 * t;
  }
  static engine::Vector3 BezierCurve(const engine::Vector3& P0, const engine::Vector3& P1, const engine::Vector3& P2,
                                     float t) {
    const float u = 1.0f - t;
    return P0 * (u * u) + P1 * (2.0f * t * u) + P2 * (t * t);
  }
  static engine::Vector3 BezierCurve(const engine::Vector3& P0, const engine::Vector3& P1, const engine::Vector3& P2,
                                     const engine::Vector3& P3, float t) {
    const float u = 1.0f - t;
    return P0 * (u * u * u) + P1 * (3.0f * u * u * t) + P2 * (3.0f * u * t * t) + P3 * (t * t * t);
  }
};
