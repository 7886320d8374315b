/*
 * Start resets the count and hides the target; Update adds frame time until delayTime is reached,
 * then shows it.
 */
#include "core/components/DelayShow.h"

#include "engine/runtime/Time.h"

void DelayShow::Start() {
  _time = 0.0f;
  _firstEnds = false;
  if (targetSceneObject) targetSceneObject->SetActive(false);
}

void DelayShow::Update() {
  // Without repeat, the first show ends the counting.
  if (_firstEnds && !repeat) return;
  _time += engine::Time::DeltaTime();
  if (_time >= delayTime) {
    if (targetSceneObject) targetSceneObject->SetActive(true);
    _firstEnds = true;
    if (repeat) _time = 0.0f;
  }
}
