/*
 * Decides whether a pointer event that reached the mask passes to an object below it. The pointer
 * has to lie in the hole, a raycast then finds the first listener underneath, and that object must
 * be listed in mMarchs. When all three hold, the event goes to the handlers found for the target;
 * otherwise it ends here.
 */
#include "ui/framework/MaskEventPost.h"

#include <algorithm>

#include "engine/patch/PatchRegistry.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "ui/framework/EventTriggerListener.h"
#include "ui/framework/UIMgr.h"

namespace KXW {

void MaskEventPost::OnEventTrigger(UIEventKind kind, engine::PointerEventData& data) {
  const engine::Vector3 screen{data.position.x, data.position.y, 0};
  engine::Vector3 viewport;
  if (engine::Camera* cam = UIMgr::UICamera()) {
    viewport = cam->ScreenToViewportPoint(screen);
  } else {
    viewport = {screen.x / static_cast<float>(engine::Screen::Width()),
                screen.y / static_cast<float>(engine::Screen::Height()), 0};
  }
  // A point exactly on the rim still passes.
  if (engine::Vector2::Distance({viewport.x, viewport.y}, mCenter) > mRadius) return;
  engine::EventSystem* system = engine::EventSystem::current();
  if (!system) return;
  std::vector<engine::RaycastResult> hits;
  system->RaycastAll(data, hits);
  engine::SceneObject* target = nullptr;
  // Hit 0 is passed over, the mask's own place when it is topmost. A hit counts through the
  // closest listener on it or its ancestors, and the first hit that has one ends the search, so an
  // unlisted listener in front blocks a listed one behind it.
  for (size_t i = 1; i < hits.size() && !target; ++i) {
    for (engine::Transform* t = hits[i].gameObject ? hits[i].gameObject->GetTransform() : nullptr; t; t = t->Parent()) {
      if (t->GetSceneObject()->GetComponent<EventTriggerListener>()) {
        target = t->GetSceneObject();
        break;
      }
    }
  }
  if (!target || std::find(mMarchs.begin(), mMarchs.end(), engine::Ref<engine::SceneObject>(target)) == mMarchs.end())
    return;
  std::vector<engine::IEventSystemHandler*> receivers;
  EventRouter::GetAllHandlers(target, receivers);
  for (engine::IEventSystemHandler* r : receivers) EventRouter::Execute(kind, r, data);
}

void MaskEventPost::OnSelect(engine::BaseEventData&) { engine::patch::PatchRegistry::Run("KXW.MaskEventPost.OnSelect"); }

void MaskEventPost::OnDeselect(engine::BaseEventData&) {
  engine::patch::PatchRegistry::Run("KXW.MaskEventPost.OnDeselect");
}

}  // namespace KXW
