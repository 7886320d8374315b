#pragma once
// Cubic Hermite evaluation of one curve from p1 to p2. Tangents are the
// Catmull-Rom ones from the neighbours p0 and p3 unless given. Tension and
// bias are accepted for the callers' sake and change nothing.
#include "engine/math/Vector3.h"

class Hermite {
 public:
  using Vector3 = engine::Vector3;
  static Vector3 GetPoint(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t,
                          float tension, float bias);
  static Vector3 GetPointEx(const Vector3& p0, const Vector3& p1, const Vector3& p2, float t, float tension,
                            float bias, const Vector3& m1);
  // Inline: length tables evaluate it a thousand times a curve.
  static Vector3 GetPointEx2(const Vector3& p1, const Vector3& p2, float t, float /*tension*/, float /*bias*/,
                             const Vector3& m0, const Vector3& m1) {
    return Point(p1, p2, m0, m1, t);
  }
  // Derivatives with respect to t, not normalised.
  static Vector3 GetDerivative(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t,
                               float tension, float bias);
  static Vector3 GetDerivativeEx(const Vector3& p0, const Vector3& p1, const Vector3& p2, float t, float tension,
                                 float bias, const Vector3& m1);
  static Vector3 GetDerivativeEx2(const Vector3& p1, const Vector3& p2, float t, float tension, float bias,
                                  const Vector3& m0, const Vector3& m1);

  // The curve at t from its ends and their tangents.
  static Vector3 Point(const Vector3& p1, const Vector3& p2, const Vector3& m0, const Vector3& m1, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float h00 = 2 * t3 - 3 * t2 + 1;
    const float h10 = t3 - 2 * t2 + t;
    const float h11 = t3 - t2;
    const float h01 = 3 * t2 - 2 * t3;
    return p1 * h00 + m0 * h10 + m1 * h11 + p2 * h01;
  }
};
