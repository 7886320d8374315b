#pragma once
// Tweens: a move of a transform's local x to a target over some seconds of
// game time, linear in time, stepped in the animation phase. A tween first
// moves in the frame after the one it was made in, so one made by a routine
// that resumed when another ended does not hide that one's end. A tween ends
// at its target, when killed (where it is), or when its transform goes. A
// duration of 0 or less lands on the target at the next step.
#include <memory>

#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace engine::anim {

class Tween {
 public:
  // Starts from the transform's local x now.
  static std::shared_ptr<Tween> LocalMoveX(Transform* target, float endValue, float duration);

  void Kill() { active_ = false; }
  bool IsActive() const { return active_; }
  float StartValue() const { return from_; }
  float EndValue() const { return to_; }
  float Duration() const { return duration_; }
  float Elapsed() const { return elapsed_; }

  // The animation phase: every live tween by the frame's game time.
  static void StepAll(float deltaTime);
  static size_t ActiveCount();
  static void ResetForTests();

  Tween(Transform* target, float from, float to, float duration, int frame)
      : target_(target), from_(from), to_(to), duration_(duration), frame_(frame) {}

 private:
  void Step(float deltaTime);
  Ref<Transform> target_;
  float from_, to_, duration_, elapsed_ = 0;
  int frame_;  // the frame it was made in
  bool active_ = true;
};

}  // namespace engine::anim
