/*
 * Checks the matrix type through its public calls: element layout, composing and reading back
 * translation, rotation and scale, inversion, the two projections, look-at placement and the
 * divide by w. Expected values are worked out by hand or built from Quaternion and Vector3, so a
 * changed convention there shows up here too. Float results are compared within a tolerance;
 * copied elements and the all-zero inverse are compared exactly.
 */
#include "engine/math/Matrix4x4.h"

#include <gtest/gtest.h>

#include "engine/math/MathTesting.h"

namespace engine {
namespace {

void ExpectNearLoose(const Vector3& a, const Vector3& e) { engine::mathtest::ExpectNear(a, e, 1e-4f); }

void ExpectIdentity(const Matrix4x4& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m(r, c), r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
}

TEST(Matrix4x4Test, ElementsAreRowColumn) {
  Matrix4x4 m;
  // The two elements are not mirror images of each other, so a swap of row and column would fail
  // every check below.
  m(1, 3) = 7.0f;
  m(3, 0) = 2.0f;
  EXPECT_EQ(m.m13, 7.0f);
  EXPECT_EQ(m.m30, 2.0f);
  EXPECT_EQ(m.GetColumn(3).y, 7.0f);
  EXPECT_EQ(m.GetRow(3).x, 2.0f);
  Matrix4x4 t = m.Transpose();
  EXPECT_EQ(t.m31, 7.0f);
  EXPECT_EQ(t.m03, 2.0f);
}

TEST(Matrix4x4Test, TrsScalesThenRotatesThenTranslates) {
  // The scale is uneven and the rotation uses three axes, because with a uniform scale the order
  // of scaling and rotating would not show.
  Vector3 pos{1, 2, 3}, scale{2, 3, 4};
  Quaternion rot = Quaternion::Euler(10, 70, -20);
  Matrix4x4 m = Matrix4x4::TRS(pos, rot, scale);
  EXPECT_EQ(m.m03, 1.0f);
  EXPECT_EQ(m.m13, 2.0f);
  EXPECT_EQ(m.m23, 3.0f);
  const Vector3 points[] = {{0, 0, 0}, {1, 0, 0}, {-2, 5, 0.5f}};
  for (const Vector3& p : points) {
    Vector3 expected = pos + rot * Vector3::Scale(scale, p);
    ExpectNearLoose(m.MultiplyPoint3x4(p), expected);
    ExpectNearLoose(m.MultiplyPoint(p), expected);
    // A direction takes the scale and rotation but not pos.
    ExpectNearLoose(m.MultiplyVector(p), rot * Vector3::Scale(scale, p));
  }
  ExpectNearLoose(m.LossyScale(), scale);
  // q and -q are the same rotation, so only the size of the dot product counts.
  EXPECT_GT(std::fabs(Quaternion::Dot(m.Rotation(), rot)), 0.99999f);
  ExpectNearLoose((Matrix4x4::Translate(pos) * Matrix4x4::Rotate(rot) * Matrix4x4::Scale(scale)).MultiplyPoint({1, 1, 1}),
             m.MultiplyPoint({1, 1, 1}));
}

TEST(Matrix4x4Test, InverseUndoesAndSingularGivesZero) {
  Matrix4x4 m = Matrix4x4::TRS({5, -1, 2}, Quaternion::Euler(30, 40, 50), {2, 0.5f, 3});
  ExpectIdentity(m * m.Inverse());
  ExpectIdentity(m.Inverse() * m);
  ExpectNearLoose(m.Inverse().MultiplyPoint(m.MultiplyPoint({1, 2, 3})), {1, 2, 3});
  Matrix4x4 p = Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000);
  // A perspective matrix has a bottom row other than 0,0,0,1, so a shortcut inverse for affine
  // matrices would fail here.
  ExpectIdentity(p * p.Inverse());
  EXPECT_NEAR(Matrix4x4::Scale({2, 3, 4}).Determinant(), 24.0f, 1e-5f);

  Matrix4x4 flat = Matrix4x4::Scale({1, 0, 1});
  // The determinant is 1 * 0 * 1 * 1 = 0, and the inverse of such a matrix is expected to be all
  // zeros rather than infinities.
  EXPECT_EQ(flat.Determinant(), 0.0f);
  Matrix4x4 inv = flat.Inverse();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(inv(r, c), 0.0f);
}

TEST(Matrix4x4Test, PerspectiveMapsNearAndFarToClipDepth) {
  const float zNear = 0.5f, zFar = 100.0f;
  Matrix4x4 p = Matrix4x4::Perspective(90, 2.0f, zNear, zFar);
  // View space looks down -z.
  struct Case { Vector3 view, ndc; };
  // At 90 degrees the half height equals the depth, and aspect 2 doubles it for the width. At
  // depth 10 the edges are therefore at x = 20 and y = 10, which gives -1, -1 in the last case.
  // Its z is read from the matrix itself, since only x and y are under test there.
  const Case cases[] = {
      {{0, 0, -zNear}, {0, 0, -1}},
      {{0, 0, -zFar}, {0, 0, 1}},
      {{2 * zNear, zNear, -zNear}, {1, 1, -1}},   // the corner of the near plane at 90 degrees, aspect 2
      {{-20, -10, -10}, {-1, -1, p.MultiplyPoint({0, 0, -10}).z}},
  };
  for (const Case& c : cases) ExpectNearLoose(p.MultiplyPoint(c.view), c.ndc);
  // This element puts -z into w, so a point at z = -10 is divided by 10.
  EXPECT_EQ(p.m32, -1.0f);
}

TEST(Matrix4x4Test, OrthoMapsTheBoxToTheUnitCube) {
  Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -3, 3, 0.1f, 50);
  ExpectNearLoose(o.MultiplyPoint({4, 3, -0.1f}), {1, 1, -1});
  ExpectNearLoose(o.MultiplyPoint({-4, -3, -50}), {-1, -1, 1});
  // Depth is linear here, so the midpoint of 0.1 and 50, which is 25.05, lands on 0.
  ExpectNearLoose(o.MultiplyPoint({0, 0, -25.05f}), {0, 0, 0});
}

TEST(Matrix4x4Test, LookAtPlacesAnObjectFacingTheTarget) {
  Vector3 from{1, 2, 3}, to{4, 2, 3};
  Matrix4x4 m = Matrix4x4::LookAt(from, to, Vector3::Up());
  ExpectNearLoose(m.MultiplyPoint3x4(Vector3::Zero()), from);
  // The target is 3 units along +x from the object, so its forward axis must turn to +x.
  ExpectNearLoose(m.MultiplyVector(Vector3::Forward()), Vector3::Right());
  ExpectNearLoose(m.MultiplyVector(Vector3::Up()), Vector3::Up());
}

TEST(Matrix4x4Test, MultiplyPointDividesByW) {
  Matrix4x4 m = Matrix4x4::Identity();
  // With w = 2 the full multiply halves the point, while the 3x4 form ignores the bottom row.
  m.m33 = 2.0f;
  ExpectNearLoose(m.MultiplyPoint({2, 4, 6}), {1, 2, 3});
  ExpectNearLoose(m.MultiplyPoint3x4({2, 4, 6}), {2, 4, 6});
  EXPECT_TRUE(Matrix4x4::Identity() == Matrix4x4::Identity() * Matrix4x4::Identity());
  EXPECT_TRUE(Matrix4x4::Identity() != Matrix4x4::Zero());
}

}  // namespace
}  // namespace engine
