#pragma once
// Rotations as unit quaternions (x, y, z, w) in the left-handed, y-up frame.
// A positive angle about an axis turns clockwise when seen looking down the
// axis toward the origin: a about +y turns +x into (cos a, 0, -sin a).
// Euler angles are degrees, applied z first, then x, then y.
#include "engine/math/Vector3.h"

namespace engine {

struct Quaternion {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

  // Rotation by z degrees about z, then x about x, then y about y.
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  // The Euler angles that give this rotation, each in [0, 360).
  Vector3 EulerAngles() const;
  void SetEulerAngles(const Vector3& degrees) { *this = Euler(degrees); }

  // angle in degrees about axis; a zero axis gives the identity.
  static Quaternion AngleAxis(float angleDeg, const Vector3& axis);
  // The rotation that turns +z to forward and keeps +y as close to up as it can.
  // A zero forward gives the identity; an up parallel to forward falls back to
  // the shortest turn from +z.
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::Up());
  // The shortest rotation that turns from into to.
  static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
  // The rotation with the given orthonormal basis as its columns (right, up, forward).
  static Quaternion FromBasis(const Vector3& right, const Vector3& up, const Vector3& forward);

  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Linear blend along the shorter arc, normalised.
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion Inverse(const Quaternion& q);
  static Quaternion Normalize(const Quaternion& q);
  Quaternion Normalized() const { return Normalize(*this); }
  static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle in degrees between two rotations; 0 when they count as equal.
  static float Angle(const Quaternion& a, const Quaternion& b);

  // a * b applies b first, then a.
  constexpr Quaternion operator*(const Quaternion& b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y,
            w * b.y + y * b.w + z * b.x - x * b.z,
            w * b.z + z * b.w + x * b.y - y * b.x,
            w * b.w - x * b.x - y * b.y - z * b.z};
  }
  Quaternion& operator*=(const Quaternion& b) { return *this = *this * b; }
  // Rotates a vector.
  constexpr Vector3 operator*(const Vector3& v) const {
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
  }

  // Two rotations count as equal when their dot product is above 0.999999.
  bool operator==(const Quaternion& o) const { return Dot(*this, o) > 0.999999f; }
  bool operator!=(const Quaternion& o) const { return !(*this == o); }
  constexpr bool ExactlyEquals(const Quaternion& o) const {
    return x == o.x && y == o.y && z == o.z && w == o.w;
  }
};

}  // namespace engine
