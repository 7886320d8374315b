/*
 * Moves an object along a smooth curve through control points taken from a path object's children,
 * and can keep it facing a target. The path caches the points' positions and a table of cumulative
 * lengths; position and length queries refresh that cache first. They convert between raw
 * position, where segments get equal shares, and normalised position, a share of the length. The
 * animator turns elapsed time into a normalised position, which gives a nearly even speed along
 * the curve. Copying an animator takes its settings but not its playback progress.
 */
#include "engine/anim/CameraPath.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Quaternion.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace engine {

Vector3 CameraPathControlPoint::WorldPosition() const {
  const Transform* t = GetTransform();
  return t ? t->Position() : Vector3::Zero();
}

// ---- the path ----

std::vector<CameraPathControlPoint*> CameraPath::ControlPoints() const {
  std::vector<CameraPathControlPoint*> out;
  const Transform* t = GetTransform();
  if (!t) return out;
  // Direct children only, and their order is the order of the path.
  for (size_t i = 0; i < t->ChildCount(); ++i)
    if (auto* cp = t->GetChild(i)->GetComponent<CameraPathControlPoint>()) out.push_back(cp);
  return out;
}

CameraPathControlPoint* CameraPath::GetControlPoint(int index) const {
  const auto all = ControlPoints();
  if (index < 0 || index >= static_cast<int>(all.size())) return nullptr;
  return all[static_cast<size_t>(index)];
}

// Counts the cached points, so Refresh must come first. Four points give 3 segments, or 4 in a
// loop, where the last joins back to the first.
int CameraPath::Segments() const {
  const int n = static_cast<int>(points_.size());
  if (n < 2) return 0;
  return loop ? n : n - 1;
}

// table_[k] holds the length up to raw position k ÷ chords, summed over straight chords.
void CameraPath::Refresh() {
  std::vector<Vector3> now;
  for (const CameraPathControlPoint* cp : ControlPoints()) now.push_back(cp->WorldPosition());
  bool same = now.size() == points_.size() && !table_.empty();
  for (size_t i = 0; same && i < now.size(); ++i) same = now[i].x == points_[i].x && now[i].y == points_[i].y && now[i].z == points_[i].z;
  if (same) return;
  // Must come before Segments and Evaluate, which read points_.
  points_ = std::move(now);
  const int segments = Segments();
  // Without segments one zero entry remains: the length reads as 0, and the non-empty table lets
  // the next call recognise unchanged points.
  table_.assign(static_cast<size_t>(segments * kTableChords + 1), 0.0f);
  if (segments == 0) return;
  Vector3 prev = Evaluate(0.0f, false);
  const int chords = segments * kTableChords;
  for (int k = 1; k <= chords; ++k) {
    const Vector3 p = Evaluate(static_cast<float>(k) / static_cast<float>(chords), false);
    table_[static_cast<size_t>(k)] = table_[static_cast<size_t>(k - 1)] + Vector3::Distance(prev, p);
    prev = p;
  }
}

// In a loop 1.25 becomes 0.25, -0.25 becomes 0.75, and 1 becomes 0, the same place on the curve.
float CameraPath::Wrap(float percentage) const {
  if (!std::isfinite(percentage)) return 0.0f;
  if (!loop) return std::clamp(percentage, 0.0f, 1.0f);
  const float w = percentage - std::floor(percentage);
  // A tiny negative input can round to exactly 1 after the subtraction.
  return w >= 1.0f ? 0.0f : w;
}

// The uniform Catmull-Rom segment through p1 and p2, with neighbours p0 and p3.
Vector3 CameraPath::Evaluate(float raw, bool derivative) const {
  const int n = static_cast<int>(points_.size());
  if (n == 0) return derivative ? Vector3::Forward() : Vector3::Zero();
  if (n == 1) return derivative ? Vector3::Forward() : points_[0];
  const int segments = Segments();
  float s = raw * static_cast<float>(segments);
  // At raw 1 the floor would give one segment too many; the clamp keeps the last segment with t =
  // 1, its end point. With 3 segments, raw 0.5 gives s = 1.5, so i = 1 and t = 0.5.
  int i = std::clamp(static_cast<int>(std::floor(s)), 0, segments - 1);
  const float t = s - static_cast<float>(i);
  auto at = [&](int k) {
    // The added n keeps the index positive: for i = 0 the neighbour -1 becomes n - 1. An open path
    // repeats its end points instead.
    if (loop) return points_[static_cast<size_t>(((k % n) + n) % n)];
    return points_[static_cast<size_t>(std::clamp(k, 0, n - 1))];
  };
  const Vector3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
  const Vector3 m1 = (p2 - p0) * 0.5f, m2 = (p3 - p1) * 0.5f;
  const float t2 = t * t, t3 = t2 * t;
  if (derivative) {
    // The derivative is by t within the segment, so only its direction is meaningful across
    // segments.
    return p1 * (6 * t2 - 6 * t) + m1 * (3 * t2 - 4 * t + 1) + p2 * (6 * t - 6 * t2) + m2 * (3 * t2 - 2 * t);
  }
  return p1 * (2 * t3 - 3 * t2 + 1) + m1 * (t3 - 2 * t2 + t) + p2 * (3 * t2 - 2 * t3) + m2 * (t3 - t2);
}

float CameraPath::Length() {
  Refresh();
  return table_.empty() ? 0.0f : table_.back();
}

// Interpolates in the table. With lengths {0, 1, 4}, raw 0.75 gives x = 1.5, length 2.5 and the
// result 0.625.
float CameraPath::RawToNormalised(float raw) {
  Refresh();
  const float total = table_.empty() ? 0.0f : table_.back();
  if (!(total > 0.0f)) return std::clamp(raw, 0.0f, 1.0f);
  const float chords = static_cast<float>(table_.size() - 1);
  const float x = std::clamp(raw, 0.0f, 1.0f) * chords;
  // Keeps k + 1 inside the table when raw is 1.
  const size_t k = std::min(static_cast<size_t>(x), table_.size() - 2);
  const float f = x - static_cast<float>(k);
  return (table_[k] + (table_[k + 1] - table_[k]) * f) / total;
}

// Inverse of RawToNormalised: with {0, 1, 4}, 0.625 asks for length 2.5, halfway through the
// second chord, and gives 0.75.
float CameraPath::NormalisedToRaw(float percentage) {
  Refresh();
  const float total = table_.empty() ? 0.0f : table_.back();
  if (!(total > 0.0f)) return std::clamp(percentage, 0.0f, 1.0f);
  const float want = std::clamp(percentage, 0.0f, 1.0f) * total;
  // Starting at the second entry guarantees a chord start before the one found, even for length 0.
  const auto it = std::lower_bound(table_.begin() + 1, table_.end(), want);
  if (it == table_.end()) return 1.0f;
  const size_t k = static_cast<size_t>(it - table_.begin()) - 1;
  const float span = table_[k + 1] - table_[k];
  const float f = span > 0.0f ? (want - table_[k]) / span : 0.0f;
  return (static_cast<float>(k) + f) / static_cast<float>(table_.size() - 1);
}

Vector3 CameraPath::GetPathPosition(float percentage, bool ignoreNormalise) {
  Refresh();
  const float p = Wrap(percentage);
  return Evaluate(ignoreNormalise ? p : NormalisedToRaw(p), false);
}

Vector3 CameraPath::GetPathDirection(float percentage, bool ignoreNormalise) {
  Refresh();
  if (Segments() == 0) return Vector3::Forward();
  const float p = Wrap(percentage);
  const Vector3 d = Evaluate(ignoreNormalise ? p : NormalisedToRaw(p), true).Normalized();
  // Coinciding points can leave no direction, so forward stands in.
  return d == Vector3::Zero() ? Vector3::Forward() : d;
}

// Samples the whole path coarsely, then refines around the best sample. Each pass tries 21 points
// and narrows the window tenfold; with accuracy 0 the coarse result stands. A tie keeps the
// earlier find.
float CameraPath::GetNearestPoint(const Vector3& position, bool ignoreNormalise, int accuracy) {
  Refresh();
  const int segments = Segments();
  if (segments == 0) return 0.0f;
  const float coarse = static_cast<float>(segments * kCoarseSamples);
  // Squared distance is enough for comparing.
  auto distance = [&](float u) { return (Evaluate(u, false) - position).SqrMagnitude(); };
  auto fold = [&](float u) {
    if (loop) return u - std::floor(u);
    return std::clamp(u, 0.0f, 1.0f);
  };
  float best = 0.0f, bestD = distance(0.0f);
  // An open path also samples its end; in a loop that is the start, already measured.
  const int last = segments * kCoarseSamples + (loop ? 0 : 1);
  for (int k = 1; k < last; ++k) {
    const float u = static_cast<float>(k) / coarse;
    const float d = distance(u);
    if (d < bestD) bestD = d, best = u;
  }
  float window = 1.0f / coarse;
  for (int pass = 0; pass < accuracy; ++pass) {
    // Fixed for the pass, because best moves while the samples are taken.
    const float centre = best;
    for (int k = -10; k <= 10; ++k) {
      const float u = fold(centre + window * static_cast<float>(k) / 10.0f);
      const float d = distance(u);
      if (d < bestD) bestD = d, best = u;
    }
    window /= 10.0f;
  }
  if (loop && best >= 1.0f) best = 0.0f;
  return ignoreNormalise ? best : RawToNormalised(best);
}

// ---- the animator ----

CameraPathAnimator::CameraPathAnimator(const CameraPathAnimator& other)
    : Behaviour(other),
      orientationTarget(other.orientationTarget),
      animationObject(other.animationObject),
      orientationMode(other.orientationMode),
      animationMode(other.animationMode),
      ignoreTimeScale(other.ignoreTimeScale),
      endFollow(other.endFollow),
      duration(other.duration) {}

CameraPath* CameraPathAnimator::Path() const { return GetComponent<CameraPath>(); }

// Restarts from the beginning even in mid-run, and places the object at once without waiting for
// an update.
void CameraPathAnimator::Play() {
  playing_ = true;
  finished_ = false;
  elapsed_ = 0.0f;
  percentage_ = 0.0f;
  Place();
}

void CameraPathAnimator::Place() {
  CameraPath* path = Path();
  Transform* object = animationObject.Get();
  if (!path || !object) return;
  object->SetPosition(path->GetPathPosition(percentage_));
  // After the move, since the facing depends on the new position.
  Orient();
}

void CameraPathAnimator::Orient() {
  Transform* object = animationObject.Get();
  Transform* target = orientationTarget.Get();
  if (orientationMode != OrientationMode::target || !object || !target) return;
  // With both at the same spot there is no direction to look in.
  if ((target->Position() - object->Position()).SqrMagnitude() > 0.0f) object->LookAt(*target);
}

void CameraPathAnimator::Update() {
  if (playing_) {
    elapsed_ += ignoreTimeScale ? Time::UnscaledDeltaTime() : Time::DeltaTime();
    // With duration 2, 0.5 s gives 0.25. A duration of 0 or less finishes on the first update.
    percentage_ = duration > 0.0f ? std::min(elapsed_ / duration, 1.0f) : 1.0f;
    Place();
    if (percentage_ >= 1.0f) {
      // Both flags are set before the event, so a listener can call Play and its restart is kept.
      playing_ = false;
      finished_ = true;
      AnimationFinished.Invoke();
    }
  } else if (finished_ && endFollow) {
    // The object stays put after the end but keeps turning towards a moving target.
    Orient();
  }
}

void RegisterCameraPathTypes() {
  // Braces make this an expression; with parentheses and no chained call it would parse as a
  // declaration.
  prefab::ComponentType<CameraPathControlPoint>{CameraPathControlPoint::kTypeName};
  prefab::ComponentType<CameraPath>(CameraPath::kTypeName).Field("loop", &CameraPath::loop);
  using A = CameraPathAnimator;
  prefab::ComponentType<A>(A::kTypeName)
      .Field("orientationTarget", &A::orientationTarget)
      .Field("animationObject", &A::animationObject)
      .Field("orientationMode", &A::orientationMode)
      .Field("ignoreTimeScale", &A::ignoreTimeScale)
      .Field("endFollow", &A::endFollow)
      .Field("duration", &A::duration);
}

namespace {
// Constructed during static initialisation, so the registration is in place before the startup
// phase it names.
const StartupHook kCameraPathTypesHook(StartupPhase::BeforeFirstScene, "Camera path types",
                                       [] { RegisterCameraPathTypes(); });
}  // namespace

}  // namespace engine
