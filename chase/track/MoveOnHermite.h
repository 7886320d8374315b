#pragma once
// Carries an object along a multi-spline path at a speed in km/h, in a lane,
// standing on the "terrain" below it, one move per physics step.
#include "chase/track/MulHermiteSpline.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class MoveOnHermite : public engine::Behaviour {
 public:
  using Vector3 = engine::Vector3;
  static constexpr const char* kTypeName = "MoveOnHermite";

  float moveSpeed = 50.0f;
  engine::Ref<MulHermiteSpline> path;
  int curSplineIndex = 0;
  float alpha = 0.0f;  // grows past 1 on a loop
  float m_xOffset = 0.0f;
  float m_yOffset = 0.0f;
  bool isMove = false;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<MoveOnHermite>(); }

  // Places the mover at the road point nearest to beginPos and starts it.
  void Init(MulHermiteSpline* hermiteSpline, int splineIndex, const Vector3& beginPos, int currentLane, float yOffset,
            float speed);
  void FixedUpdate() override;
};
