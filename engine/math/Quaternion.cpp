/*
 * Builds rotations from Euler angles, an axis and angle, a basis or a pair of directions, reads
 * Euler angles back, and blends, inverts and compares rotations. LookRotation goes through
 * FromBasis, or through FromToRotation when up gives no usable right vector, and the clamped
 * blends hand over to their unclamped forms. Input without a direction or length gives the
 * identity, or zero angles, instead of a division by zero.
 */
#include "engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kDeg2RadD = 3.14159265358979323846 / 180.0;

// Wraps degrees into [0, 360) after rounding to float, so that 359.99999 never
// becomes 360 and -0 never shows.
float WrapDegrees(double deg) {
  // fmod keeps the sign of its input, so -30 stays -30 and the next line lifts it to 330.
  deg = std::fmod(deg, 360.0);
  if (deg < 0.0) deg += 360.0;
  float f = static_cast<float>(deg);
  // An input of -1e-9 becomes 359.999999999, which rounds to 360 as a float and must go back to 0.
  // The test against 0 is also true for -0 and replaces it with +0.
  if (f >= 360.0f || f == 0.0f) f = 0.0f;
  return f;
}

}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  // A quaternion holds the sine and cosine of half the angle: a yaw of 90 gives y = w = sin 45 =
  // 0.7071.
  double hx = xDeg * kDeg2RadD * 0.5, hy = yDeg * kDeg2RadD * 0.5, hz = zDeg * kDeg2RadD * 0.5;
  double sx = std::sin(hx), cx = std::cos(hx);
  double sy = std::sin(hy), cy = std::cos(hy);
  double sz = std::sin(hz), cz = std::cos(hz);
  // qy * qx * qz, expanded.
  return {static_cast<float>(cy * sx * cz + sy * cx * sz),
          static_cast<float>(sy * cx * cz - cy * sx * sz),
          static_cast<float>(cy * cx * sz - sy * sx * cz),
          static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

Vector3 Quaternion::EulerAngles() const {
  double qx = x, qy = y, qz = z, qw = w;
  double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
  if (n == 0.0) return Vector3::Zero();
  qx /= n; qy /= n; qz /= n; qw /= n;
  // Elements of the rotation matrix Ry * Rx * Rz that carry the angles.
  double m12 = 2.0 * (qy * qz - qw * qx);
  double m10 = 2.0 * (qx * qy + qw * qz);
  double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
  // m12 is -sin x, while m10 and m11 are cos x times sin z and cos z, so their combined length is
  // |cos x|. Taking the positive root keeps the pitch within -90 to 90 before wrapping, so a pitch
  // of 200 reads back as a different triple for the same rotation.
  double cosX = std::sqrt(m10 * m10 + m11 * m11);
  double ax = std::atan2(-m12, cosX);
  double ay, az;
  // Near a pitch of +-90 all four elements used below shrink towards zero, and atan2 would return
  // rounding noise.
  if (cosX > 1e-6) {
    double m02 = 2.0 * (qx * qz + qw * qy);
    double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);
    ay = std::atan2(m02, m22);
    az = std::atan2(m10, m11);
  } else {
    // Pitch at +-90: only y +- z is defined; put it all in y.
    double m20 = 2.0 * (qx * qz - qw * qy);
    double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
    // With z fixed at 0, m00 is cos y and m20 is -sin y. Euler angles (-90, 0, 20) therefore read
    // back as (270, 20, 0).
    ay = std::atan2(-m20, m00);
    az = 0.0;
  }
  return {WrapDegrees(ax / kDeg2RadD), WrapDegrees(ay / kDeg2RadD), WrapDegrees(az / kDeg2RadD)};
}

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis) {
  Vector3 a = Vector3::Normalize(axis);
  if (a.SqrMagnitude() == 0.0f) return Identity();
  double half = angleDeg * kDeg2RadD * 0.5;
  float s = static_cast<float>(std::sin(half));
  return {a.x * s, a.y * s, a.z * s, static_cast<float>(std::cos(half))};
}

Quaternion Quaternion::FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
  // Columns: right, up, forward.
  float m00 = r.x, m10 = r.y, m20 = r.z;
  float m01 = u.x, m11 = u.y, m21 = u.z;
  float m02 = f.x, m12 = f.y, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // The trace is 4w^2 - 1. Each branch solves first for a component that is not small and divides
  // by s, four times that component, so the division stays accurate. A half turn about y has
  // diagonal -1, 1, -1 and trace -1, so it takes the m11 branch with s = 4 and y = 1.
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return Normalize(q);
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 f = Vector3::Normalize(forward);
  if (f.SqrMagnitude() == 0.0f) return Identity();
  // The right vector is zero when up is zero or parallel to forward. Otherwise the real up is
  // rebuilt from f and r, so the given up need be neither unit length nor perpendicular.
  Vector3 r = Vector3::Normalize(Vector3::Cross(up, f));
  if (r.SqrMagnitude() == 0.0f) return FromToRotation(Vector3::Forward(), f);
  return FromBasis(r, Vector3::Cross(f, r), f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
  Vector3 a = Vector3::Normalize(from), b = Vector3::Normalize(to);
  if (a.SqrMagnitude() == 0.0f || b.SqrMagnitude() == 0.0f) return Identity();
  float d = Vector3::Dot(a, b);
  // Directions within about 0.08 degrees of each other count as equal.
  if (d >= 1.0f - 1e-6f) return Identity();
  if (d <= -1.0f + 1e-6f) {
    // Opposite: half a turn about any axis perpendicular to from.
    Vector3 axis = Vector3::Cross(Vector3::Right(), a);
    // The first cross product vanishes when from lies along x, so +y is used instead and the half
    // turn goes about the z axis.
    if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::Up(), a);
    axis = Vector3::Normalize(axis);
    return {axis.x, axis.y, axis.z, 0.0f};
  }
  Vector3 c = Vector3::Cross(a, b);
  // The cross product has length sin a and w is 1 + cos a, in the ratio of sin to cos of a/2, so
  // normalising gives the half-angle form without trigonometry. It fails only near a = 180, where
  // both go to zero, hence the branch above.
  return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  double cosom = Dot(a, b);
  double sign = 1.0;
  if (cosom < 0.0) {  // the shorter arc
    cosom = -cosom;
    sign = -1.0;
  }
  double s0, s1;
  // For nearly equal rotations sinTheta is close to zero, so plain linear weights are used and the
  // final Normalize restores unit length.
  if (cosom > 0.9995) {
    s0 = 1.0 - t;
    s1 = t;
  } else {
    double theta = std::acos(std::min(cosom, 1.0));
    double sinTheta = std::sin(theta);
    s0 = std::sin((1.0 - t) * theta) / sinTheta;
    s1 = std::sin(t * theta) / sinTheta;
  }
  // Only b's weight changes sign, so t = 0 still gives a, while t = 1 may give -b, which is the
  // same rotation as b.
  s1 *= sign;
  return Normalize({static_cast<float>(s0 * a.x + s1 * b.x), static_cast<float>(s0 * a.y + s1 * b.y),
                    static_cast<float>(s0 * a.z + s1 * b.z), static_cast<float>(s0 * a.w + s1 * b.w)});
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  float s0 = 1.0f - t;
  float s1 = Dot(a, b) < 0.0f ? -t : t;
  return Normalize({s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w});
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
  float n = Dot(q, q);
  if (n == 0.0f) return Identity();
  // Dividing by the squared length makes this a true inverse for non-unit input too: (0, 0, 0, 2)
  // gives w = 2 / 4 = 0.5.
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
  float m = std::sqrt(Dot(q, q));
  if (m < Mathf::Epsilon) return Identity();
  return {q.x / m, q.y / m, q.z / m, q.w / m};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  // Equality allows about 0.16 degrees, so smaller angles come back as exactly 0.
  if (a == b) return 0.0f;
  // The absolute value treats q and -q as one rotation, and the cap keeps rounding above 1 from
  // making acos return NaN.
  float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  return std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

}  // namespace engine
