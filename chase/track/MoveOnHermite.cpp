/*
 * Turns a speed into a share of the current spline's length each physics step and places the
 * object at that point. Init picks the spline and starting alpha and sets isMove, without which
 * FixedUpdate does nothing. Each step then finds the road point, shifts it sideways to the lane,
 * sets it on the ground and turns the object along the road.
 */
#include "chase/track/MoveOnHermite.h"

#include "engine/physics/Physics.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

using engine::Vector3;

void MoveOnHermite::Init(MulHermiteSpline* hermiteSpline, int splineIndex, const Vector3& beginPos, int currentLane,
                         float yOffset, float speed) {
  path = hermiteSpline;
  curSplineIndex = splineIndex;
  if (!hermiteSpline) {
    engine::Log::Error("MoveOnHermite on " + Name() + ": no path");
    isMove = false;
    return;
  }
  hermiteSpline->FindNearestPointXZ(curSplineIndex, beginPos, alpha, 5, true);
  moveSpeed = speed;
  m_xOffset = LaneInfo::laneWidth * static_cast<float>(currentLane);
  m_yOffset = yOffset;
  isMove = true;
}

namespace {
Vector3 Horizontal(const Vector3& v) { return Vector3(v.x, 0, v.z).Normalized(); }
}  // namespace

void MoveOnHermite::FixedUpdate() {
  MulHermiteSpline* p = path.Get();
  if (!isMove || !p) return;
  const float length = p->GetPathLength(curSplineIndex);
  // Dividing by 3.6 gives m/s: 36 is 10 m/s, or 0.2 m in a 0.02 s step, which adds 0.002 to alpha
  // on a 100 m spline.
  if (length > 0.0f) alpha = (length * alpha + moveSpeed * engine::Time::FixedDeltaTime() / 3.6f) / length;
  Vector3 d;
  const Vector3 c = p->Interpolate(curSplineIndex, alpha, d, true);
  engine::Transform* t = GetTransform();
  const Vector3 side = Vector3::Cross(t->Up(), d.Normalized()).Normalized();
  const Vector3 target = c + side * m_xOffset;
  engine::RaycastHit hit;
  // On a miss the object stays put, though alpha has already advanced.
  if (!engine::Physics::Raycast(target + Vector3::Up() * 1.5f, Vector3::Down(), hit, 100.0f,
                                1 << engine::Layers::NameToLayer("terrain")))
    return;
  t->SetPosition({target.x, hit.point.y + m_yOffset, target.z});
  // Interpolate may have moved curSplineIndex to the loop, so the length is read again.
  const float lengthNow = p->GetPathLength(curSplineIndex);
  int idx = curSplineIndex;
  float ahead = lengthNow > 0.0f ? alpha + 0.01f / lengthNow : alpha;
  const Vector3 wanted = Horizontal(p->Interpolate(idx, ahead, false) - c);
  const Vector3 current = Horizontal(t->Forward());
  float angle = Vector3::Angle(current, wanted);
  // Angle has no sign; the y of the cross product tells which way to turn.
  if (Vector3::Cross(current, wanted).y < 0.0f) angle = -angle;
  t->Rotate(Vector3::Up(), angle, engine::Space::Self);
}
