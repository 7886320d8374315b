/*
 * Answers position, direction and length queries over a list of splines and moves the caller from
 * one to another. Awake reads the loops first, then fits the spline before each loop to it.
 * Queries by point or alpha leave an open spline for index 1 once alpha reaches outAlpha, while
 * queries by length go on to the next index. No traveller is remembered here: idx, alpha and
 * length belong to the caller and are updated by reference.
 */
#include "chase/track/MulHermiteSpline.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"

using engine::Vector3;

void MulHermiteSpline::Awake() {
  for (const auto& ref : path)
    if (HermiteSpline* s = ref.Get(); s && s->loop) s->InitPoints();
  InitPoint();
}

bool MulHermiteSpline::CheckInit() const {
  if (!path.empty()) return true;
  engine::Log::Error("路径不能为空！！");
  return false;
}

// Gives the spline before each loop an end tangent taken from the loop's direction at enterNode,
// so the loops must have been read already. UpdatePoints comes after SetEndM1 so that it works
// with the new tangent. With several loops the last one becomes mainPath.
bool MulHermiteSpline::InitPoint() {
  if (!CheckInit()) return false;
  for (size_t i = 0; i < path.size(); ++i) {
    HermiteSpline* s = path[i].Get();
    if (!s || !s->loop) continue;
    mainPath = path[i];
    if (i == 0) continue;
    if (HermiteSpline* before = path[i - 1].Get()) {
      before->SetEndM1(s->GetDirectionOfPoint(enterNode) * dirFactor);
      before->UpdatePoints();
    }
  }
  return true;
}

HermiteSpline& MulHermiteSpline::Missing() {
  if (!missing_) missing_ = std::make_shared<HermiteSpline>();
  return *missing_;
}

HermiteSpline& MulHermiteSpline::At(int idx) {
  if (idx >= 0 && idx < GetPathCount())
    if (HermiteSpline* s = path[static_cast<size_t>(idx)].Get()) return *s;
  engine::Log::Error("MulHermiteSpline on " + Name() + ": no spline at index " + std::to_string(idx) + " of " +
                     std::to_string(GetPathCount()));
  return Missing();
}

HermiteSpline* MulHermiteSpline::GetHermiteSpline(int index) const {
  if (index < 0 || index >= GetPathCount()) return nullptr;
  return path[static_cast<size_t>(index)].Get();
}

// Searches spline idx and, if the best point lies at outAlpha or beyond on an open spline,
// searches index 1 instead. With changeAlpha false idx keeps its value, yet alpha and direction
// then describe spline 1.
Vector3 MulHermiteSpline::FindNearestPointXZ(int& idx, const Vector3& curPoint, float& alpha, Vector3& direction,
                                             int iterations, bool changeAlpha) {
  HermiteSpline& spline = At(idx);
  Vector3 point = spline.FindNearestPointXZ(curPoint, alpha, direction, iterations);
  if (alpha >= outAlpha && !spline.loop && GetHermiteSpline(1)) {
    point = At(1).FindNearestPointXZ(curPoint, alpha, direction, iterations);
    if (changeAlpha) idx = 1;
  }
  return point;
}

Vector3 MulHermiteSpline::FindNearestPointXZ(int& idx, const Vector3& curPoint, float& alpha, int iterations,
                                             bool changeAlpha) {
  Vector3 scratch;
  return FindNearestPointXZ(idx, curPoint, alpha, scratch, iterations, changeAlpha);
}

// From outAlpha on, the point q on the open spline becomes the start of a nearest-point search, so
// the hand-over lands close to where the caller was. With changeAlpha false the search runs on
// copies, and idx and alpha stay as they were.
Vector3 MulHermiteSpline::Interpolate(int& idx, float& alpha, Vector3& direction, bool changeAlpha) {
  HermiteSpline& spline = At(idx);
  if (alpha < outAlpha || spline.loop) return spline.Interpolate(alpha, direction);
  const Vector3 q = spline.Interpolate(alpha, direction);
  float a2 = 0.0f;
  if (changeAlpha) {
    FindNearestPointXZ(idx, q, a2, direction, 5, true);
    alpha = a2;
    return At(idx).Interpolate(a2, direction);
  }
  int searched = idx;
  FindNearestPointXZ(searched, q, a2, direction, 5, false);
  return At(GetHermiteSpline(1) ? 1 : idx).Interpolate(a2, direction);
}

Vector3 MulHermiteSpline::Interpolate(int& idx, float& alpha, bool changeAlpha) {
  // On the spline itself the point needs no direction.
  HermiteSpline& spline = At(idx);
  if (alpha < outAlpha || spline.loop) return spline.Interpolate(alpha);
  Vector3 scratch;
  return Interpolate(idx, alpha, scratch, changeAlpha);
}

// point is an input too: at a hand-over the next spline is searched from its old value, so it must
// hold the last position.
bool MulHermiteSpline::GetPointByLength(int& idx, Vector3& point, Vector3& direction, float& totalMoveLength) {
  HermiteSpline& spline = At(idx);
  if (spline.loop) {
    const float total = spline.GetTotalCurveLengthToIndex(-1);
    // At most one lap is added or taken off: with a total of 250, 280 becomes 30 and -5 becomes
    // 245.
    if (totalMoveLength > total) totalMoveLength -= total;
    else if (totalMoveLength < 0.0f) totalMoveLength += total;
  } else {
    // With five points the count is 5, and index 3 is where the last curve starts.
    const float beforeLast = spline.GetTotalCurveLengthToIndex(spline.GetCurveCount() - 2);
    if (totalMoveLength > beforeLast) {
      HermiteSpline* next = idx >= 0 ? GetHermiteSpline(idx + 1) : nullptr;
      if (next) {
        ++idx;
        float alpha = 0.0f;
        point = next->FindNearestPointXZ(point, alpha, direction, 5);
        totalMoveLength = next->GetTotalCurveLengthToIndex(-1) * alpha;
        return true;
      }
      totalMoveLength = beforeLast;
    }
    if (totalMoveLength < 0.0f) totalMoveLength = 0.0f;
  }
  float cur = 0.0f, before = 0.0f;
  int curve = 0;
  spline.GetPointByLength(point, direction, totalMoveLength, cur, curve, before);
  return true;
}

int MulHermiteSpline::CreateTempHermite(const Vector3& curPos, const Vector3& curRot) {
  HermiteSpline* loopSpline = GetHermiteSpline(1);
  if (GetPathCount() < 2 || !mainPath || !loopSpline || !GetHermiteSpline(0)) return 0;
  int idx = 1;
  float alpha = 0.0f;
  Vector3 direction;
  FindNearestPointXZ(idx, curPos, alpha, direction, 5, true);
  const float total = loopSpline->GetTotalCurveLengthToIndex(-1);
  // 20 m as a share of the lap: 0.1 on a 200 m loop.
  if (total > 0.0f) alpha += 20.0f / total;
  idx = 1;
  const Vector3 p2 = Interpolate(idx, alpha, direction, false);

  // A bare object under the path: a copy of the entry spline's fields, none of its control points.
  const int index = GetPathCount();
  engine::SceneObject* o = engine::SceneObject::Create("temp_spline_" + std::to_string(index));
  o->GetTransform()->SetParent(GetTransform(), true);
  auto copy = std::make_shared<HermiteSpline>(*GetHermiteSpline(0));
  copy->SplineRoot = nullptr;
  auto* spline = static_cast<HermiteSpline*>(o->AddComponent(copy));
  // index was taken before this append, so it is the new spline's own position.
  path.emplace_back(spline);
  spline->CreateSplineByTwoPoint(curPos, p2, curRot, direction);
  return index;
}

float MulHermiteSpline::GetTotalCurveLengthToIndex(int& idx, int index) {
  return At(idx).GetTotalCurveLengthToIndex(index);
}
float MulHermiteSpline::GetPathLength(int& idx) { return At(idx).GetTotalCurveLengthToIndex(-1); }
float MulHermiteSpline::GetRoadWidth(int& idx) { return At(idx).roadWidth; }
bool MulHermiteSpline::CurIsLoop(int& idx) { return At(idx).loop; }
int MulHermiteSpline::GetInstID(int& idx) { return At(idx).GetInstanceID(); }

// ---- lanes ----

float LaneInfo::GetLaneCenter(int& laneIndex) const {
  laneIndex = std::clamp(laneIndex, GetMostLeftLaneIndex(), GetMostRightLaneIndex());
  return laneWidth * static_cast<float>(laneIndex);
}

// The strict comparison keeps the left of two equally near lanes: at 1.5 with lanes 3 wide, 0 and
// 1 are both 1.5 away and 0 wins.
int LaneInfo::GetClosestLane(float xOffset) const {
  float best = 999.0f;
  int lane = 0;
  for (int i = GetMostLeftLaneIndex(); i <= GetMostRightLaneIndex(); ++i) {
    const float d = std::fabs(laneWidth * static_cast<float>(i) - xOffset);
    if (d < best) {
      best = d;
      lane = i;
    }
  }
  return lane;
}
