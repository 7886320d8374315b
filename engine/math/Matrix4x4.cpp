/*
 * Builds, combines, applies and inverts 4x4 transforms. Indexed access goes through a table of
 * member pointers, and the row, column, matrix product and transpose code sits on top of it. TRS
 * is the shared builder for translation, rotation, scale and LookAt matrices, and LossyScale and
 * Rotation read scale and rotation back from its columns. Determinant and Inverse share one
 * cofactor pass.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

namespace engine {

namespace {

using Cell = float Matrix4x4::*;
// [row][column]
constexpr Cell kCells[4][4] = {
    {&Matrix4x4::m00, &Matrix4x4::m01, &Matrix4x4::m02, &Matrix4x4::m03},
    {&Matrix4x4::m10, &Matrix4x4::m11, &Matrix4x4::m12, &Matrix4x4::m13},
    {&Matrix4x4::m20, &Matrix4x4::m21, &Matrix4x4::m22, &Matrix4x4::m23},
    {&Matrix4x4::m30, &Matrix4x4::m31, &Matrix4x4::m32, &Matrix4x4::m33},
};

}  // namespace

// Masking with 3 wraps an index into 0..3 (4 becomes 0, -1 becomes 3), so the table is not read
// out of range.
float& Matrix4x4::operator()(int row, int column) { return this->*kCells[row & 3][column & 3]; }
float Matrix4x4::operator()(int row, int column) const { return this->*kCells[row & 3][column & 3]; }

Vector4 Matrix4x4::GetColumn(int c) const { return {(*this)(0, c), (*this)(1, c), (*this)(2, c), (*this)(3, c)}; }
Vector4 Matrix4x4::GetRow(int r) const { return {(*this)(r, 0), (*this)(r, 1), (*this)(r, 2), (*this)(r, 3)}; }

void Matrix4x4::SetColumn(int c, const Vector4& v) {
  for (int r = 0; r < 4; ++r) (*this)(r, c) = v[r];
}

void Matrix4x4::SetRow(int r, const Vector4& v) {
  for (int c = 0; c < 4; ++c) (*this)(r, c) = v[c];
}

Matrix4x4 Matrix4x4::FromColumns(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3) {
  Matrix4x4 m;
  m.SetColumn(0, c0);
  m.SetColumn(1, c1);
  m.SetColumn(2, c2);
  m.SetColumn(3, c3);
  return m;
}

// Expects a unit quaternion; other lengths do not give a pure rotation. For 90 degrees about z,
// q.z = q.w = 0.7071, so zz and wz are 1, giving m00 = 0 and m10 = 1: the x axis turns to y.
Matrix4x4 Matrix4x4::TRS(const Vector3& t, const Quaternion& q, const Vector3& s) {
  float x2 = q.x * 2, y2 = q.y * 2, z2 = q.z * 2;
  float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  Matrix4x4 m;
  m.m00 = (1 - (yy + zz)) * s.x;
  m.m10 = (xy + wz) * s.x;
  m.m20 = (xz - wy) * s.x;
  m.m01 = (xy - wz) * s.y;
  m.m11 = (1 - (xx + zz)) * s.y;
  m.m21 = (yz + wx) * s.y;
  m.m02 = (xz + wy) * s.z;
  m.m12 = (yz - wx) * s.z;
  m.m22 = (1 - (xx + yy)) * s.z;
  m.m03 = t.x;
  m.m13 = t.y;
  m.m23 = t.z;
  // The rest of the bottom row keeps its default 0, which makes the matrix affine and lets
  // MultiplyPoint3x4 apply it.
  m.m33 = 1;
  return m;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& offset) { return TRS(offset, Quaternion::Identity(), Vector3::One()); }
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) { return TRS(Vector3::Zero(), q, Vector3::One()); }
Matrix4x4 Matrix4x4::Scale(const Vector3& s) { return TRS(Vector3::Zero(), Quaternion::Identity(), s); }

Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
  // Cotangent of half the angle: 90 degrees gives 1.
  float f = 1.0f / std::tan(fovDeg * Mathf::Deg2Rad * 0.5f);
  // Negative when zNear < zFar; the planes must differ. With near 1 and far 3, m22 = -2 and m23 =
  // -3, so z = -1 gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1.
  float depth = zNear - zFar;
  Matrix4x4 m;
  m.m00 = f / aspect;
  m.m11 = f;
  m.m22 = (zFar + zNear) / depth;
  m.m23 = 2.0f * zFar * zNear / depth;
  // Puts -z into w, so the divide in MultiplyPoint shrinks distant points.
  m.m32 = -1.0f;
  return m;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix4x4 m;
  m.m00 = 2.0f / (right - left);
  m.m11 = 2.0f / (top - bottom);
  m.m22 = -2.0f / (zFar - zNear);
  m.m03 = -(right + left) / (right - left);
  m.m13 = -(top + bottom) / (top - bottom);
  m.m23 = -(zFar + zNear) / (zFar - zNear);
  m.m33 = 1.0f;
  return m;
}

Matrix4x4 Matrix4x4::LookAt(const Vector3& from, const Vector3& to, const Vector3& up) {
  return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::One());
}

// The right operand acts first on a vector. The sums go into a separate r because both operands
// are still being read.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += (*this)(i, k) * o(k, j);
      r(i, j) = sum;
    }
  return r;
}

Vector4 Matrix4x4::operator*(const Vector4& v) const {
  return {m00 * v.x + m01 * v.y + m02 * v.z + m03 * v.w, m10 * v.x + m11 * v.y + m12 * v.z + m13 * v.w,
          m20 * v.x + m21 * v.y + m22 * v.z + m23 * v.w, m30 * v.x + m31 * v.y + m32 * v.z + m33 * v.w};
}

bool Matrix4x4::operator==(const Matrix4x4& o) const {
  for (int c = 0; c < 4; ++c)
    if (GetColumn(c) != o.GetColumn(c)) return false;
  return true;
}

// With an affine matrix w is 1 and the divide changes nothing; under Perspective w is -z.
Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
  Vector4 r = *this * Vector4(p, 1.0f);
  return Vector3{r.x, r.y, r.z} / r.w;
}

Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
  return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
          m20 * p.x + m21 * p.y + m22 * p.z + m23};
}

// Suits directions. Surface normals under uneven scale need the inverse transpose instead.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
  return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
          m20 * v.x + m21 * v.y + m22 * v.z};
}

namespace {

// Cofactors in double, so near-singular transforms keep their digits.
struct Cofactors {
  // Row-major and already transposed, but not yet divided by det.
  double inv[16];
  double det;
};

Cofactors ComputeCofactors(const Matrix4x4& mat) {
  double m[16];  // row-major
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r * 4 + c] = mat(r, c);
  Cofactors f{};
  double* inv = f.inv;
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  // The cofactor of row 0, column 1 is stored at row 1, column 0, which is the transposition the
  // inverse needs.
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Expansion along the first row, reusing the cofactors kept in column 0 of inv.
  f.det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  return f;
}

}  // namespace

float Matrix4x4::Determinant() const { return static_cast<float>(ComputeCofactors(*this).det); }

Matrix4x4 Matrix4x4::Inverse() const {
  Cofactors f = ComputeCofactors(*this);
  // Among finite values only an exact zero counts as singular, so a tiny determinant is still
  // inverted; an infinite or NaN one also gives the zero matrix. For Scale with 2 on each axis,
  // inv[0] = 4 and det = 8 give 0.5.
  if (f.det == 0.0 || !std::isfinite(f.det)) return Zero();
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 4; ++c) r(row, c) = static_cast<float>(f.inv[row * 4 + c] / f.det);
  return r;
}

Matrix4x4 Matrix4x4::Transpose() const {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 4; ++c) r(row, c) = (*this)(c, row);
  return r;
}

// Lengths carry no sign, so a scale of (-1, 1, 1) reads back as (1, 1, 1).
Vector3 Matrix4x4::LossyScale() const {
  return {GetColumn(0).XYZ().Magnitude(), GetColumn(1).XYZ().Magnitude(), GetColumn(2).XYZ().Magnitude()};
}

// Needs perpendicular columns: after shear, or with a mirroring scale, the normalised columns do
// not form a pure rotation.
Quaternion Matrix4x4::Rotation() const {
  Vector3 r = Vector3::Normalize(GetColumn(0).XYZ());
  Vector3 u = Vector3::Normalize(GetColumn(1).XYZ());
  Vector3 f = Vector3::Normalize(GetColumn(2).XYZ());
  return Quaternion::FromBasis(r, u, f);
}

}  // namespace engine
