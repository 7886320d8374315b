#pragma once
// Splines built in code for tests, fuzzing and benchmarks: control points as
// children "p00", "p01", ... of a root below the spline's object.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "chase/track/HermiteSpline.h"
#include "chase/track/MulHermiteSpline.h"
#include "engine/scene/SceneObject.h"

namespace track::testing {

inline HermiteSpline* MakeSpline(const std::string& name, const std::vector<engine::Vector3>& points, bool loop,
                                 bool init = true) {
  engine::SceneObject* o = engine::SceneObject::Create(name);
  engine::SceneObject* root = engine::SceneObject::Create(name + "_points");
  root->GetTransform()->SetParent(o->GetTransform(), false);
  for (size_t i = 0; i < points.size(); ++i) {
    char label[32];
    std::snprintf(label, sizeof label, "p%02zu", i);
    engine::SceneObject* p = engine::SceneObject::Create(label);
    p->GetTransform()->SetParent(root->GetTransform(), false);
    p->GetTransform()->SetPosition(points[i]);
  }
  auto* spline = o->AddComponent<HermiteSpline>();
  spline->SplineRoot = root->GetTransform();
  spline->loop = loop;
  if (init) spline->InitPoints();
  return spline;
}

// n points on an ellipse in the x-z plane, counter-clockwise seen from above.
inline std::vector<engine::Vector3> Ellipse(int n, float a, float b, engine::Vector3 centre = {}) {
  std::vector<engine::Vector3> out;
  for (int i = 0; i < n; ++i) {
    const float t = 2.0f * 3.14159265358979f * static_cast<float>(i) / static_cast<float>(n);
    out.push_back(centre + engine::Vector3(a * std::cos(t), 0, b * std::sin(t)));
  }
  return out;
}

// |P'(t)| of a Catmull-Rom curve integrated by 20-node Gauss-Legendre in
// double: the peer of the chord sums.
inline double GaussLength(const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& c,
                          const engine::Vector3& d) {
  static const double x[10] = {0.0765265211334973, 0.2277858511416451, 0.3737060887154195, 0.5108670019508271,
                               0.6360536807265150, 0.7463319064601508, 0.8391169718222188, 0.9122344282513259,
                               0.9639719272779138, 0.9931285991850949};
  static const double w[10] = {0.1527533871307258, 0.1491729864726037, 0.1420961093183820, 0.1316886384491766,
                               0.1181945319615184, 0.1019301198172404, 0.0832767415767048, 0.0626720483341091,
                               0.0406014298003869, 0.0176140071391521};
  const engine::Vector3 p[4] = {a, b, c, d};
  auto speed = [&](double t) {
    double s2 = 0;
    for (int k = 0; k < 3; ++k) {
      const double m0 = (p[2][k] - p[0][k]) * 0.5, m1 = (p[3][k] - p[1][k]) * 0.5;
      const double v = p[1][k] * (6 * t * t - 6 * t) + m0 * (3 * t * t - 4 * t + 1) + m1 * (3 * t * t - 2 * t) +
                       p[2][k] * (6 * t - 6 * t * t);
      s2 += v * v;
    }
    return std::sqrt(s2);
  };
  double sum = 0;
  for (int i = 0; i < 10; ++i) sum += w[i] * (speed(0.5 + 0.5 * x[i]) + speed(0.5 - 0.5 * x[i]));
  return sum * 0.5;
}

// The same for curve i of a spline.
inline double GaussLength(HermiteSpline& s, int i) {
  HermiteSpline::NodeRef p0, p1, p2, p3;
  s.GetCurvePoint(i, p0, p1, p2, p3);
  return GaussLength(p0->pos, p1->pos, p2->pos, p3->pos);
}

}  // namespace track::testing
