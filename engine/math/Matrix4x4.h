#pragma once
// A 4x4 matrix acting on column vectors (M * v); mRC is row R, column C, and
// the translation sits in column 3. Projections use the OpenGL clip space:
// view space looks down -z and depth maps to [-1, 1].
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

struct Matrix4x4 {
  float m00 = 0, m10 = 0, m20 = 0, m30 = 0;
  float m01 = 0, m11 = 0, m21 = 0, m31 = 0;
  float m02 = 0, m12 = 0, m22 = 0, m32 = 0;
  float m03 = 0, m13 = 0, m23 = 0, m33 = 0;

  static constexpr Matrix4x4 Zero() { return {}; }
  static constexpr Matrix4x4 Identity() {
    Matrix4x4 m;
    m.m00 = m.m11 = m.m22 = m.m33 = 1.0f;
    return m;
  }
  static Matrix4x4 FromColumns(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3);

  float& operator()(int row, int column);
  float operator()(int row, int column) const;
  Vector4 GetColumn(int column) const;
  Vector4 GetRow(int row) const;
  void SetColumn(int column, const Vector4& v);
  void SetRow(int row, const Vector4& v);

  // Translation, then rotation, then scale, as one matrix: T * R * S.
  static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
  static Matrix4x4 Translate(const Vector3& offset);
  static Matrix4x4 Rotate(const Quaternion& rotation);
  static Matrix4x4 Scale(const Vector3& scale);
  // fov is the vertical field of view in degrees.
  static Matrix4x4 Perspective(float fovDeg, float aspect, float zNear, float zFar);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  // An object-to-world transform at from whose +z faces to, +y as close to up as it can.
  static Matrix4x4 LookAt(const Vector3& from, const Vector3& to, const Vector3& up);

  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector4 operator*(const Vector4& v) const;
  bool operator==(const Matrix4x4& o) const;
  bool operator!=(const Matrix4x4& o) const { return !(*this == o); }

  // Full projective transform, divided by the resulting w.
  Vector3 MultiplyPoint(const Vector3& p) const;
  // Affine transform: the bottom row is taken as (0, 0, 0, 1).
  Vector3 MultiplyPoint3x4(const Vector3& p) const;
  // Rotation and scale only, no translation.
  Vector3 MultiplyVector(const Vector3& v) const;

  float Determinant() const;
  // A singular matrix has no inverse and gives the zero matrix.
  Matrix4x4 Inverse() const;
  Matrix4x4 Transpose() const;
  static Matrix4x4 Inverse(const Matrix4x4& m) { return m.Inverse(); }
  static Matrix4x4 Transpose(const Matrix4x4& m) { return m.Transpose(); }

  Vector3 GetPosition() const { return {m03, m13, m23}; }
  // Rotation of the upper 3x3, with scale divided out of its columns.
  Quaternion Rotation() const;
  // Lengths of the first three columns.
  Vector3 LossyScale() const;
};

}  // namespace engine
