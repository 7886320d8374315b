/*
 * Makes tweens, moves them once per animation phase and drops those that have ended. LocalMoveX
 * puts each tween in a static list that shares ownership, so a move runs on even when its caller
 * discards the pointer. StepAll steps the listed tweens, then erases the inactive ones.
 */
#include "engine/anim/Tween.h"

#include <algorithm>
#include <vector>

#include "engine/runtime/Time.h"

namespace engine::anim {
namespace {

std::vector<std::shared_ptr<Tween>>& Live() {
  static std::vector<std::shared_ptr<Tween>> live;
  return live;
}

}  // namespace

std::shared_ptr<Tween> Tween::LocalMoveX(Transform* target, float endValue, float duration) {
  // Without a target the caller still gets a tween, already killed and never listed.
  const float from = target ? target->LocalPosition().x : endValue;
  auto tween = std::make_shared<Tween>(target, from, endValue, duration, Time::FrameCount());
  if (!target) tween->Kill();
  else Live().push_back(tween);
  return tween;
}

void Tween::Step(float deltaTime) {
  Transform* t = target_.Get();
  if (!t) {
    active_ = false;
    return;
  }
  elapsed_ += deltaTime;
  const float k = duration_ > 0 ? std::min(1.0f, elapsed_ / duration_) : 1.0f;
  Vector3 p = t->LocalPosition();
  // Worked out from the start value, so other writes to x don't add up; y and z keep their current
  // values.
  p.x = from_ + (to_ - from_) * k;
  t->SetLocalPosition(p);
  if (k >= 1) active_ = false;
}

void Tween::StepAll(float deltaTime) {
  // Tweens started by a step join at the next phase.
  const std::vector<std::shared_ptr<Tween>> now = Live();
  const int frame = Time::FrameCount();
  for (const auto& tween : now)
    if (tween->active_ && tween->frame_ != frame) tween->Step(deltaTime);
  std::erase_if(Live(), [](const std::shared_ptr<Tween>& t) { return !t->active_; });
}

size_t Tween::ActiveCount() {
  // A killed tween stays listed until the next StepAll, so the flag is counted, not the list size.
  return static_cast<size_t>(std::count_if(Live().begin(), Live().end(), [](const auto& t) { return t->IsActive(); }));
}

void Tween::ResetForTests() { Live().clear(); }

}  // namespace engine::anim
