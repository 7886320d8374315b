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
  static Vector3 GetPointEx2(const Vector3& p1, const Vector3& p2, float t, float tension, float bias,
                             const Vector3& m0, const Vector3& m1);
  // Derivatives with respect to t, not normalised.
  static Vector3 GetDerivative(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t,
                               float tension, float bias);
  static Vector3 GetDerivativeEx(const Vector3& p0, const Vector3& p1, const Vector3& p2, float t, float tension,
                                 float bias, const Vector3& m1);
  static Vector3 GetDerivativeEx2(const Vector3& p1, const Vector3& p2, float t, float tension, float bias,
                                  const Vector3& m0, const Vector3& m1);
};
