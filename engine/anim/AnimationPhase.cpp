#include "engine/anim/AnimationPhase.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/audio/AudioSource.h"
#include "engine/runtime/Time.h"

namespace engine::anim {

void RunFramePhase() {
  ParticleSystem::StepAll(Time::DeltaTime());
  AudioSource::StepAll(Time::UnscaledDeltaTime());
}

void ResetForTests() {
  ParticleSystem::ResetForTests();
  AudioSource::ResetForTests();
}

}  // namespace engine::anim
