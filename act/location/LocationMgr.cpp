/*
 * Runs timed moves, scalings and turns of transforms. The static functions create a controller
 * that records the starting value and append it to one shared list; Update, meant to be called
 * once per frame, steps each unfinished one and then removes those that finished. Controllers
 * interpolate from the recorded start by elapsed time, so frame steps do not build up error. A
 * finished flag links the parts: it is set on arrival, when the transform is gone or when a
 * controller is dropped, but only arrival of a move calls an end handler.
 */
#include "act/location/LocationMgr.h"

#include <algorithm>
#include <typeinfo>

#include "engine/runtime/Time.h"

namespace {

// Compared with squared lengths, so it stands for a distance of 0.01.
constexpr float kCloseSqr = 0.0001f;
constexpr float kTimeSlack = 0.001f;

}  // namespace

float LocationController::Fraction() const {
  // Written as a negation so that NaN also counts as finished; it keeps the division below from
  // dividing by zero.
  if (!(time > 0)) return 1;
  return std::clamp(timeLapsed / time, 0.0f, 1.0f);
}

MoveController::MoveController(engine::Transform* t, const engine::Vector3& target, float duration, EndHandler handler)
    : LocationController(t, duration),
      from(t ? t->Position() : engine::Vector3::Zero()),
      to(target),
      _endHandler(std::move(handler)) {}

// Arrival is noticed on the step after the target is reached. With a duration of 1 and steps of
// 0.5, the first two calls move to the half and to the end, and the third sets the flag and calls
// the handler. A duration of 0 jumps on the first call and finishes on the second; a transform
// already within 0.01 finishes at once.
void MoveController::StepTo(engine::Transform& t, const engine::Vector3& target, float deltaTime) {
  if ((t.Position() - target).SqrMagnitude() > kCloseSqr && timeLapsed - time < kTimeSlack) {
    timeLapsed += deltaTime;
    t.SetPosition(engine::Vector3::Lerp(from, target, Fraction()));
    return;
  }
  // The flag and the final position are set before the handler runs, so a handler that reads
  // either, or starts another move of the same transform, finds this one complete.
  IsFinished = true;
  t.SetPosition(target);
  if (_endHandler) _endHandler();
}

void MoveController::Update(float deltaTime) {
  engine::Transform* t = bindTransform.Get();
  if (!t) {
    IsFinished = true;
    return;
  }
  StepTo(*t, to, deltaTime);
}

void MoveRootPositionController::Update(float deltaTime) {
  engine::Transform* t = bindTransform.Get();
  // The target is given in the parent's space, so without a parent it has no meaning and the move
  // ends without its handler. The starting point stays the world position recorded at creation.
  engine::Transform* parent = t ? t->Parent() : nullptr;
  if (!parent) {
    IsFinished = true;
    return;
  }
  // The target follows a moving parent.
  StepTo(*t, parent->TransformPoint(to), deltaTime);
}

ScaleController::ScaleController(engine::Transform* t, const engine::Vector3& target, float duration)
    : LocationController(t, duration), from(t ? t->LocalScale() : engine::Vector3::One()), to(target) {}

void ScaleController::Update(float deltaTime) {
  engine::Transform* t = bindTransform.Get();
  if (!t) {
    IsFinished = true;
    return;
  }
  // Same end test as StepTo, on local scale, with no handler to call.
  if ((t->LocalScale() - to).SqrMagnitude() > kCloseSqr && timeLapsed - time < kTimeSlack) {
    timeLapsed += deltaTime;
    t->SetLocalScale(engine::Vector3::Lerp(from, to, Fraction()));
    return;
  }
  t->SetLocalScale(to);
  IsFinished = true;
}

RotationController::RotationController(engine::Transform* t, const engine::Quaternion& target, float duration)
    : LocationController(t, duration), from(t ? t->Rotation() : engine::Quaternion::Identity()), to(target) {}

// Goes by time alone, not by how close the rotation already is, so a turn to the present rotation
// still takes its full duration.
void RotationController::Update(float deltaTime) {
  engine::Transform* t = bindTransform.Get();
  if (!t) {
    IsFinished = true;
    return;
  }
  if (time - timeLapsed < kTimeSlack) {
    t->SetRotation(to);
    IsFinished = true;
  }
  timeLapsed += deltaTime;
  t->SetRotation(engine::Quaternion::Slerp(from, to, Fraction()));
}

// Matches the exact class, since typeid on a reference gives the dynamic type. A MoveController
// and a MoveRootPositionController on one transform therefore do not replace each other.
LocationMgr::Controller LocationMgr::FindIdenticalController(const LocationController& c) {
  const std::type_info& kind = typeid(c);
  for (const Controller& other : m_Controllers) {
    const LocationController& o = *other;
    if (o.bindTransform.Get() == c.bindTransform.Get() && typeid(o) == kind) return other;
  }
  return nullptr;
}

void LocationMgr::AddController(const Controller& c) {
  if (Controller old = FindIdenticalController(*c)) {
    // Dropped: it reports finished, so that a holder polling it stops waiting; its handler is not called.
    old->End();
    // old is a copy of the pointer, not a reference into the list, so it stays valid while erase
    // shifts the elements.
    std::erase(m_Controllers, old);
  }
  m_Controllers.push_back(c);
}

std::shared_ptr<MoveController> LocationMgr::Move(engine::Transform* t, const engine::Vector3& to, float time,
                                                  LocationController::EndHandler endHandler) {
  auto c = std::make_shared<MoveController>(t, to, time, std::move(endHandler));
  AddController(c);
  return c;
}

std::shared_ptr<MoveRootPositionController> LocationMgr::MoveTargetPosition(engine::Transform* t,
                                                                            const engine::Vector3& to, float time,
                                                                            LocationController::EndHandler endHandler) {
  auto c = std::make_shared<MoveRootPositionController>(t, to, time, std::move(endHandler));
  AddController(c);
  return c;
}

std::shared_ptr<ScaleController> LocationMgr::ScaleTo(engine::Transform* t, const engine::Vector3& to, float time) {
  auto c = std::make_shared<ScaleController>(t, to, time);
  // Skips AddController, so several scalings of one transform can run together; in each pass the
  // one added last writes last.
  m_Controllers.push_back(c);
  return c;
}

std::shared_ptr<RotationController> LocationMgr::LookRotation(engine::Transform* t, const engine::Vector3& direction,
                                                              float time) {
  if (!t) return nullptr;
  const engine::Vector3 n = direction.Normalized();
  // A zero direction has no rotation to look along. Returning here leaves a turn already running
  // untouched.
  if (n == engine::Vector3::Zero()) return nullptr;
  auto c = std::make_shared<RotationController>(t, engine::Quaternion::LookRotation(n, engine::Vector3::Up()), time);
  AddController(c);
  return c;
}

std::shared_ptr<RotationController> LocationMgr::LookAt(engine::Transform* t, const engine::Vector3& point, float time) {
  // Checked here too because the position is read before LookRotation makes its own check.
  if (!t) return nullptr;
  // The direction is fixed at the time of the call; the turn does not follow later movement. A
  // point equal to the transform's position gives a zero direction and so null.
  return LookRotation(t, point - t->Position(), time);
}

void LocationMgr::RemoveController(const Controller& controller) {
  if (!controller) return;
  auto it = std::find(m_Controllers.begin(), m_Controllers.end(), controller);
  if (it == m_Controllers.end()) return;
  // Has to come before the erase: the argument may be a reference to an element of this very list,
  // which erase would shift or destroy. The flag also makes a running Update pass skip the
  // controller.
  controller->End();
  m_Controllers.erase(it);
}

void LocationMgr::Update() {
  if (m_Controllers.empty()) return;
  const float dt = engine::Time::DeltaTime();
  // The list as it stood: controllers added meanwhile are first stepped in the next pass.
  const std::vector<Controller> pass = m_Controllers;
  std::vector<Controller> finished;
  for (const Controller& c : pass) {
    if (c->IsFinished) continue;  // dropped during this pass
    // May call an end handler that adds or removes controllers. That changes m_Controllers but not
    // the copy being walked, which also keeps this controller alive until the pass ends.
    c->Update(dt);
    if (c->IsFinished) finished.push_back(c);
  }
  // Erasing by value does nothing for a controller that a handler has already caused to be
  // removed.
  for (const Controller& c : finished) std::erase(m_Controllers, c);
}
