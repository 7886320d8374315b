/*
 * Moves an object along a list of splines by distance travelled, with changes of speed, a sideways
 * shift and collisions with other walkers. Start reads the splines and sets the cursor (curve
 * index, its length and the length before it) that Place carries forward. Each unpaused Update
 * looks for a crash, adjusts the speed, moves, then shifts the child body; a crash found first
 * already affects that frame's move. totalMoveLength restarts on each spline, while allMoveLength
 * runs on, so walkers can be compared by it.
 */
#include "chase/track/MulHermiteWalker.h"

#include <algorithm>
#include <set>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

using engine::Vector3;

bool MulHermiteWalker::CheckInit() const {
  if (!mSplline.empty()) return true;
  engine::Log::Error("mSplline没有设置");
  return false;
}

HermiteSpline* MulHermiteWalker::CurrentSpline() const {
  if (mCurSplineIndex < 0 || mCurSplineIndex >= static_cast<int>(mSplline.size())) return nullptr;
  return mSplline[static_cast<size_t>(mCurSplineIndex)].Get();
}

// A missing entry counts as 0 (start logs the short list).
int MulHermiteWalker::EnterOf(int spline) const {
  return spline >= 0 && spline < static_cast<int>(enterIndex.size()) ? enterIndex[static_cast<size_t>(spline)] : 0;
}

int MulHermiteWalker::OutOf(int spline) const {
  return spline >= 0 && spline < static_cast<int>(outIndex.size()) ? outIndex[static_cast<size_t>(spline)] : 0;
}

void MulHermiteWalker::Start() {
  if (!CheckInit()) return;
  // No path owns these splines, so the walker reads their control points.
  std::set<int> read;
  for (const auto& s : mSplline)
    if (HermiteSpline* h = s.Get(); h && read.insert(h->GetInstanceID()).second) h->InitPoints();
  if (enterIndex.size() < mSplline.size() || outIndex.size() < mSplline.size())
    engine::Log::Error("MulHermiteWalker on " + Name() + ": enterIndex or outIndex has fewer entries than mSplline; the missing ones count as 0");
  speed = originForwardSpeed;
  curVel = {0, 0, originForwardSpeed};
  mCurSplineIndex = 0;
  mCurCurveIndex = EnterOf(0) + 1;
  HermiteSpline* first = CurrentSpline();
  mCurCurveLength = first ? first->GetCurveLength(mCurCurveIndex) : 0.0f;
  mBeforeCurveTotalLength = 0.0f;
  SetInitPosOffset(offsetPos);
  startTime = engine::Time::GameTime();
  engine::Transform* t = GetTransform();
  childTransform = t->Find("rigid");
  if (engine::Transform* child = childTransform.Get()) {
    childOriginx = child->LocalPosition().x;
    crashColliderTransform = t->Find("rigid/car_collider/Cube");
    if (engine::Transform* box = crashColliderTransform.Get()) crashCollider = box->GetComponent<engine::BoxCollider>();
  }
  engine::SceneObject* agent = engine::SceneObject::Find("move_agent");
  moveAgent = agent ? agent->GetComponent<MulHermiteWalker>() : nullptr;
}

void MulHermiteWalker::Update() {
  if (mSplline.empty()) return;
  // Once pauseTime has passed, pause is cleared on each Update, so one set later does not hold the
  // walker. During the pause the body still shifts sideways.
  if (engine::Time::GameTime() - startTime >= pauseTime) {
    pause = false;
  } else if (pause) {
    UpdateChildPos();
    return;
  }
  CrashTest();
  UpdateSpeed();
  UpdatePos(engine::Time::DeltaTime());
  UpdateChildPos();
}

// Leaves a spline on the curve after its exit node: with an exit of 5, on curve 6. An exit of 0 or
// less means the spline is not left. The cursor and totalMoveLength restart, since lengths count
// from the entry node.
void MulHermiteWalker::HandOver() {
  const int out = OutOf(mCurSplineIndex);
  if (out <= 0 || mCurCurveIndex < out + 1) return;
  if (mCurSplineIndex + 1 >= static_cast<int>(mSplline.size())) {
    // Past the last spline there is nowhere to go: stay on it.
    if (!warnedLast_) {
      warnedLast_ = true;
      engine::Log::Error("MulHermiteWalker on " + Name() + ": outIndex of the last spline is above 0; it stays on it");
    }
    return;
  }
  ++mCurSplineIndex;
  mCurCurveIndex = EnterOf(mCurSplineIndex) + 1;
  HermiteSpline* next = CurrentSpline();
  mCurCurveLength = next ? next->GetCurveLength(mCurCurveIndex) : 0.0f;
  mBeforeCurveTotalLength = 0.0f;
  totalMoveLength = 0.0f;
}

void MulHermiteWalker::Place() {
  HermiteSpline* s = CurrentSpline();
  if (!s) return;
  Vector3 p, d;
  s->GetPointByLength(p, d, totalMoveLength, mCurCurveLength, mCurCurveIndex, mBeforeCurveTotalLength);
  Vector3 ahead;
  // Replaces d with the direction 10 units further on, so the object turns into a bend before
  // reaching it.
  GetPosInPathByLength(totalMoveLength + 10.0f, ahead, d);
  engine::Transform* t = GetTransform();
  t->SetPosition(p);
  t->LookAt(p + d.Normalized(), Vector3::Up());
}

void MulHermiteWalker::GetPosInPathByLength(float moveLength, Vector3& point, Vector3& direction) {
  HermiteSpline* s = CurrentSpline();
  if (!s) return;
  // Copies, so that looking ahead leaves the walker's own cursor in place.
  float length = mCurCurveLength, before = mBeforeCurveTotalLength;
  int curve = mCurCurveIndex;
  s->GetPointByLength(point, direction, moveLength, length, curve, before);
}

void MulHermiteWalker::SetInitPosOffset(float offset) {
  HandOver();
  // Scales the offset by the current speed: 30 at half of originForwardSpeed gives 15.
  // originForwardSpeed must not be 0.
  const float walked = offset / originForwardSpeed * speed;
  totalMoveLength += walked;
  allMoveLength += walked;
  Place();
}

void MulHermiteWalker::UpdateSpeed() {
  if (forwardAccSpeed == 0.0f) return;
  if (accEndSpeed > maxForwardSpeed) accEndSpeed = maxForwardSpeed;
  // The speed may pass its target for one frame and is then set to it: with +10 per second, steps
  // of 0.02 s and a target of 20, 19.9 becomes 20.1, then 20.
  if ((forwardAccSpeed > 0.0f && accEndSpeed < speed) || (forwardAccSpeed < 0.0f && accEndSpeed > speed)) {
    speed = accEndSpeed;
    forwardAccSpeed = 0.0f;
  } else {
    speed += forwardAccSpeed * engine::Time::DeltaTime();
  }
  curVel.z = speed;
}

void MulHermiteWalker::UpdatePos(float deltaTime) {
  HandOver();
  const float now = engine::Time::GameTime();
  // After stopTime the speed changes by crashAccSpeed until it reaches crashAccEndSpeed; then the
  // crash ends and the opposite acceleration leads back to originForwardSpeed. UpdateSpeed applies
  // these values from the next frame. crashAccSpeed must not be 0, or neither end test can hold.
  if (isCrashing) {
    if (!hasJianSu && now - crashBeginTime >= stopTime) {
      hasJianSu = true;
      forwardAccSpeed = crashAccSpeed;
      accEndSpeed = crashAccEndSpeed;
    }
    if (hasJianSu) {
      bool done = false;
      if (crashAccSpeed > 0.0f && speed >= crashAccEndSpeed) {
        engine::Log::Info("加速完成" + Name());
        done = true;
      } else if (crashAccSpeed < 0.0f && speed <= crashAccEndSpeed) {
        engine::Log::Info("减速完成" + Name());
        done = true;
      }
      if (done) {
        isCrashing = false;
        forwardAccSpeed = -crashAccSpeed;
        accEndSpeed = originForwardSpeed;
      }
    }
  }
  if (MulHermiteWalker* lead = moveAgent.Get(); needLimitRange && lead) {
    // Taking over the speed of moveAgent stops the gap from growing but does not close it. With
    // beyondCenterDis 30 and 135 walked against 100, a speed of 25 drops to the other's 20.
    const float ahead = allMoveLength - lead->allMoveLength;
    const float leadSpeed = lead->curVel.z;
    if (ahead > beyondCenterDis && speed > leadSpeed) {
      std::string text = "太前了 speed ==  ";
      text += std::to_string(speed);
      engine::Log::Info(text);
      speed = curVel.z = leadSpeed;
    } else if (ahead < -afterCenterDis && speed < leadSpeed) {
      std::string text = "太后了 speed ==  ";
      text += std::to_string(speed);
      engine::Log::Info(text);
      speed = curVel.z = leadSpeed;
    }
  }
  totalMoveLength += speed * deltaTime;
  allMoveLength += speed * deltaTime;
  Place();
}

void MulHermiteWalker::UpdateChildPos() {
  engine::Transform* body = childTransform.Get();
  if (!body) return;
  childOriginx = engine::Mathf::Clamp(childOriginx + upDownSpeed * engine::Time::DeltaTime(), -limitRoadWidth,
                                      limitRoadWidth);
  body->SetLocalPosition({childOriginx, body->LocalPosition().y, 0});
  const Vector3 e = body->LocalEulerAngles();
  // 350 becomes -10; unfolded, the clamp would make it 20.
  auto fold = [](float a) { return a > 180.0f ? a - 360.0f : a; };
  float pitch = fold(e.x), roll = engine::Mathf::Clamp(fold(e.z), -20.0f, 20.0f);
  // Past 70 degrees the body counts as tipped over, and both angles are reset.
  if (pitch > 70.0f || pitch < -70.0f) pitch = roll = 0.0f;
  body->SetLocalEulerAngles({pitch, 0, roll});
}

// Climbs three levels, matching rigid/car_collider/Cube below the walker's own object.
MulHermiteWalker* MulHermiteWalker::WalkerOf(engine::Collider* c) {
  engine::Transform* t = c ? c->GetTransform() : nullptr;
  for (int up = 0; up < 3 && t; ++up) t = t->Parent();
  // Fewer than three ancestors: no walker there.
  return t ? t->GetComponent<MulHermiteWalker>() : nullptr;
}

void MulHermiteWalker::CrashTest() {
  engine::Transform* box = crashColliderTransform.Get();
  engine::BoxCollider* collider = crashCollider.Get();
  if (!detectionCrash || isCrashing || !box || !collider) return;
  const Vector3 half = Vector3::Scale(collider->Size(), box->LocalScale()) * 0.5f;
  std::vector<engine::Collider*> hits =
      engine::Physics::OverlapBox(box->Position(), half, box->Rotation(), targetLayerMask);
  // The walker's own body is on the layer it looks for.
  std::erase_if(hits, [this](engine::Collider* c) { return WalkerOf(c) == this; });
  if (hits.empty()) return;
  engine::Log::Info("碰到了");
  if (MulCameraPathFollow* c = camerashake.Get()) c->Trigger();
  for (size_t i = 0; i < hits.size(); ++i) {
    MulHermiteWalker* other = WalkerOf(hits[i]);
    if (!other) continue;
    // SetCurVel has to come first: it returns at once when isCrashing is set, and OnCrash sets it.
    // With originForwardSpeed 20, crashBigScaleFactor 1.5 and crashSmallScaleFactor 2, the other
    // walker gets an end speed of 30 and this one 10.
    other->SetCurVel({0, 0, originForwardSpeed});
    other->OnCrash(originForwardSpeed * crashBigScaleFactor);
    // However many walkers are hit, this one reacts at most once.
    if (i == 0) {
      SetCurVel({0, 0, originForwardSpeed});
      OnCrash(originForwardSpeed / crashSmallScaleFactor);
    }
  }
}

// Takes the forward speed from z and the sideways speed from x. It marks the crash itself, so
// SetSpeed, SpeedUp and further calls here do nothing until the crash ends.
void MulHermiteWalker::SetCurVel(const Vector3& vel) {
  if (isCrashing || pause) return;
  speed = vel.z;
  upDownSpeed = vel.x;
  curVel = vel;
  isCrashing = true;
  crashBeginTime = engine::Time::GameTime();
}

// Has no guard, so a walker already crashing begins its wait again with the new end speed.
void MulHermiteWalker::OnCrash(float aESpeed) {
  isCrashing = true;
  crashBeginTime = engine::Time::GameTime();
  crashAccEndSpeed = aESpeed;
  hasJianSu = false;
}

void MulHermiteWalker::SetSpeed(float sp, float upDownSp) {
  if (isCrashing || pause) return;
  sp = engine::Mathf::Clamp(sp, -1.0f, 1.0f);
  upDownSp = engine::Mathf::Clamp(upDownSp, -1.0f, 1.0f);
  upDownSpeed = curVel.x = upDownSp * maxUpDownSpeed;
  // With originForwardSpeed 20 and a maximum of 30, sp of 1 gives 30, 0 gives 20 and -1 gives 10.
  speed = curVel.z = originForwardSpeed + sp * (maxForwardSpeed - originForwardSpeed);
}

void MulHermiteWalker::SpeedUp() {
  if (isCrashing || pause) return;
  SetAccSpeed(10.0f, maxForwardSpeed);
}

// Stores the change for UpdateSpeed to apply; a fAccSpeed of 0 leaves the speed as it is.
void MulHermiteWalker::SetAccSpeed(float fAccSpeed, float aESpeed) {
  forwardAccSpeed = fAccSpeed;
  accEndSpeed = aESpeed;
}
