/*
 * Reduces the neighbour-based calls to one form, two ends and a tangent at each, which
 * Hermite::Point and Derivative evaluate. A tangent not given is half the chord between the points
 * on either side of that end.
 */
#include "chase/track/Hermite.h"

using engine::Vector3;

namespace {

// Differentiates the weights of Hermite::Point term by term, so both must change together. At t =
// 0 just m0 remains and at t = 1 just m1.
Vector3 Derivative(const Vector3& p1, const Vector3& p2, const Vector3& m0, const Vector3& m1, float t) {
  const float t2 = t * t;
  return p1 * (6 * t2 - 6 * t) + m0 * (3 * t2 - 4 * t + 1) + m1 * (3 * t2 - 2 * t) + p2 * (6 * t - 6 * t2);
}

}  // namespace

Vector3 Hermite::GetPoint(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t, float,
                          float) {
  return Point(p1, p2, (p2 - p0) * 0.5f, (p3 - p1) * 0.5f, t);
}

Vector3 Hermite::GetPointEx(const Vector3& p0, const Vector3& p1, const Vector3& p2, float t, float, float,
                            const Vector3& m1) {
  return Point(p1, p2, (p2 - p0) * 0.5f, m1, t);
}

Vector3 Hermite::GetDerivative(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t,
                               float, float) {
  return Derivative(p1, p2, (p2 - p0) * 0.5f, (p3 - p1) * 0.5f, t);
}

Vector3 Hermite::GetDerivativeEx(const Vector3& p0, const Vector3& p1, const Vector3& p2, float t, float, float,
                                 const Vector3& m1) {
  return Derivative(p1, p2, (p2 - p0) * 0.5f, m1, t);
}

Vector3 Hermite::GetDerivativeEx2(const Vector3& p1, const Vector3& p2, float t, float, float, const Vector3& m0,
                                  const Vector3& m1) {
  return Derivative(p1, p2, m0, m1, t);
}
