/*
 * Tracks the play state and time of particle systems and works out their start sizes. Enabled
 * systems join a shared list, and StepAll advances that list by the scaled frame time; disabled or
 * destroyed ones leave it. Play and Stop only set state, for one system or for a whole object
 * tree, so a system played while disabled gets no time until it is enabled.
 */
#include "engine/anim/ParticleSystem.h"

#include <cmath>

#include "engine/anim/ActiveList.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

anim::ActiveList<ParticleSystem>& Systems() {
  // Never destroyed: components still alive at exit leave it during static destruction.
  static auto* list = new anim::ActiveList<ParticleSystem>();
  return *list;
}

}  // namespace

// Copies the settings but not the play state, so a clone starts stopped at time 0, and it joins
// the list only when enabled.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Behaviour(other),
      playOnAwake(other.playOnAwake),
      duration(other.duration),
      loop(other.loop),
      startSize3D(other.startSize3D),
      startSize(other.startSize),
      startSizeXYZ(other.startSizeXYZ),
      startSizeMultiplier(other.startSizeMultiplier),
      startSizeXYZMultiplier(other.startSizeXYZMultiplier) {}

ParticleSystem::~ParticleSystem() { Systems().Remove(this); }

void ParticleSystem::OnEnable() {
  Systems().Add(this);
  // Does nothing for a system that is still playing, so one disabled midway resumes at its old
  // time.
  if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() { Systems().Remove(this); }

Vector3 ParticleSystem::StartSizeValue() const {
  if (!startSize3D) {
    const float s = startSize * startSizeMultiplier;
    return {s, s, s};
  }
  return {startSizeXYZ.x * startSizeXYZMultiplier.x, startSizeXYZ.y * startSizeXYZMultiplier.y,
          startSizeXYZ.z * startSizeXYZMultiplier.z};
}

template <class F>
void ParticleSystem::Each(bool withChildren, F f) {
  // A system without an object has no children to search and acts on itself alone.
  if (!withChildren || !GetSceneObject()) {
    f(*this);
    return;
  }
  for (ParticleSystem* p : GetSceneObject()->GetComponentsInChildren<ParticleSystem>(true)) f(*p);
}

void ParticleSystem::Play(bool withChildren) {
  Each(withChildren, [](ParticleSystem& p) {
    if (p.playing_) return;
    p.playing_ = true;
    p.time_ = 0.0f;
  });
}

void ParticleSystem::Stop(bool withChildren) {
  Each(withChildren, [](ParticleSystem& p) {
    p.playing_ = false;
    p.time_ = 0.0f;
  });
}

void ParticleSystem::Advance(float seconds) {
  // A NaN or infinite step would spoil the time for good, so it is dropped.
  if (!playing_ || !std::isfinite(seconds)) return;
  time_ += seconds;
  if (time_ < duration) return;
  // A looping system without a positive duration stops like a one-shot, as fmod by zero gives NaN.
  if (loop && duration > 0.0f) {
    // Keeps the overshoot and copes with steps longer than a loop: with duration 1, a time of 3.2
    // becomes 0.2.
    time_ = std::fmod(time_, duration);
  } else {
    playing_ = false;
    time_ = 0.0f;
  }
}

void ParticleSystem::StepAll(float scaledDelta) {
  Systems().ForEach([scaledDelta](ParticleSystem& p) { p.Advance(scaledDelta); });
}

void ParticleSystem::ResetForTests() { Systems().Clear(); }

void RegisterParticleTypes() {
  prefab::ComponentType<ParticleSystem>(ParticleSystem::kTypeName)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("duration", &ParticleSystem::duration)
      .Field("loop", &ParticleSystem::loop)
      .Field("startSize3D", &ParticleSystem::startSize3D)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("startSizeXYZ", &ParticleSystem::startSizeXYZ)
      .Field("startSizeMultiplier", &ParticleSystem::startSizeMultiplier)
      .Field("startSizeXYZMultiplier", &ParticleSystem::startSizeXYZMultiplier);
  prefab::ComponentType<ParticleSystemRenderer>{ParticleSystemRenderer::kTypeName};
}

namespace {
const StartupHook kParticleTypesHook(StartupPhase::BeforeFirstScene, "ParticleTypes", [] { RegisterParticleTypes(); });
}  // namespace

}  // namespace engine
