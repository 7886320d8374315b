#pragma once
// Test helpers of the widgets: UI objects made in code. Include it from tests only.
#include <string>

#include "engine/math/Vector2.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace KXW::UI::testing {

inline engine::RectTransform* RectOf(engine::SceneObject* o) {
  return dynamic_cast<engine::RectTransform*>(o->GetTransform());
}

// A UI object with a rect of the size at the anchored position under the parent.
inline engine::SceneObject* MakeUi(const std::string& name, engine::SceneObject* parent, engine::Vector2 size,
                                   engine::Vector2 at = {}) {
  engine::SceneObject* o = engine::SceneObject::Create(name);
  auto* rt = o->AddComponent<engine::RectTransform>();
  rt->sizeDelta = size;
  o->GetTransform()->SetParent(parent->GetTransform(), false);
  rt->anchoredPosition = at;
  return o;
}

}  // namespace KXW::UI::testing
