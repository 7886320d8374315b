/*
 * Moves the time-based systems on by one frame through a fixed chain of StepAll calls, each given
 * a delta read from Time.
 */
#include "engine/anim/AnimationPhase.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/anim/Timeline.h"
#include "engine/anim/Tween.h"
#include "engine/audio/AudioSource.h"
#include "engine/runtime/Time.h"
#include "engine/video/VideoPlayer.h"

namespace engine::anim {

void RunFramePhase() {
  Animator::StepAll(Time::DeltaTime());
  PlayableDirector::StepAll(Time::DeltaTime());
  ParticleSystem::StepAll(Time::DeltaTime());
  Tween::StepAll(Time::DeltaTime());
  // A changed time scale must not alter the pace of sound and video.
  AudioSource::StepAll(Time::UnscaledDeltaTime());
  VideoPlayer::StepAll(Time::UnscaledDeltaTime());
}

void ResetForTests() {
  Animator::ResetForTests();
  PlayableDirector::ResetForTests();
  ParticleSystem::ResetForTests();
  Tween::ResetForTests();
  AudioSource::ResetForTests();
}

}  // namespace engine::anim
