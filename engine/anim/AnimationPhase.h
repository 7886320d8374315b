#pragma once
// The frame phase that advances what plays on the clock: animators, then
// timeline directors, particle systems and tweens on scaled time, then audio sources
// and video players on unscaled time. It
// runs after Update's timed calls and routines, before LateUpdate.
namespace engine::anim {

void RunFramePhase();
void ResetForTests();

}  // namespace engine::anim
