/*
 * Sets the active state only on an object that is alive.
 */
#pragma once
#include "engine/scene/SceneObject.h"

class SceneObjectExtension {
 public:
  static void SetActive2(engine::SceneObject* _this, bool val) {
    if (engine::Object::IsAlive(_this)) _this->SetActive(val);
  }
};
