/*
 * Adds up frame time; reaching exactly `time` still waits for another update.
 */
#include "core/components/DelayDestory.h"

#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

void DelayDestory::Update() {
  currentTime += engine::Time::DeltaTime();
  if (currentTime > time) engine::Object::Destroy(GetSceneObject());
}
