/*
 * Answers the map's touch queries from one installed source and settles, at a touch's first fetch,
 * what the UI under it blocks. The per-frame list is built through the same fetch, so the flags
 * are in place before they are tested. The source, the registration mark and the raycast buffer
 * are static and shared by all callers. Install a source before registering, because registration
 * without one does nothing.
 */
#include "map/camera/input/TouchManager.h"

#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "ui/widgets/controls/KXWImage.h"

void TouchManager::Init(std::shared_ptr<ITouchManagerImpl> impl) {
  // The input manager keeps the registered handler, which calls into its source.
  if (mRegistered && mImpl) mImpl->UnRegisterTouch();
  mImpl = impl ? std::move(impl) : std::make_shared<DeviceTouchInput>();
  if (mRegistered) mImpl->RegisterTouch();
}

int TouchManager::touchCount() { return mImpl ? mImpl->touchCount() : 0; }

ITouch* TouchManager::GetTouch(int index) {
  ITouch* t = mImpl ? mImpl->GetTouch(index) : nullptr;
  if (t) debugSetupFlags(t);
  return t;
}

void TouchManager::debugSetupFlags(ITouch* t) {
  if (t->debugFlagIsSet) return;
  // Marked before the lookup, so a touch costs one raycast; if there is no event system at that
  // moment, its flags stay false even when one appears later.
  t->debugFlagIsSet = true;
  _GetUIFlags(t->position(), t->debugUIObj, t->debugUIBlockClick, t->debugUIBlockDrag);
}

void TouchManager::_GetUIFlags(const engine::Vector2& position, bool& isOnUI, bool& blockClick, bool& blockDrag) {
  isOnUI = blockClick = blockDrag = false;
  engine::EventSystem* system = engine::EventSystem::current();
  if (!system) return;
  if (mUILayerMask == -2) mUILayerMask = engine::Layers::NameToLayer("UI");
  engine::PointerEventData data(system);
  data.position = position;
  data.pressPosition = position;
  mRaycastRet4UI.clear();
  system->RaycastAll(data, mRaycastRet4UI);
  for (const engine::RaycastResult& hit : mRaycastRet4UI) {
    engine::SceneObject* o = hit.gameObject.Get();
    if (!o || (o->Layer() != mUILayerMask && !o->GetComponent<engine::RectTransform>())) continue;
    isOnUI = true;
    // Blocks add up over the hits: a mask that stops taps only, with a plain image behind it, ends
    // up stopping both.
    if (auto* mask = o->GetComponent<KXW::UI::KXWUIMaskLayer>()) {
      blockClick = blockClick || mask->BlockClick();
      blockDrag = blockDrag || mask->BlockDrag();
    } else {
      blockClick = blockDrag = true;
    }
    if (blockClick && blockDrag) break;
  }
  mRaycastRet4UI.clear();
}

void TouchManager::debugGetTouches4Map(std::vector<ITouch*>& touches) {
  const engine::Rect safe = engine::Screen::SafeArea();
  for (int i = 0; i < touchCount(); ++i) {
    ITouch* t = GetTouch(i);
    if (!t) continue;
    const engine::Vector2 p = t->touchPosition();
    if (p.x < 0 || p.y < 0 || p.x > safe.width || p.y > safe.height) {
      t->debugUIBlockClick = t->debugUIBlockDrag = true;
      continue;
    }
    // A touch blocked for just one of the two still goes through, so readers must check the flag
    // for their own gesture.
    if (!(t->debugUIBlockClick && t->debugUIBlockDrag)) touches.push_back(t);
  }
}

void TouchManager::Update() {
  if (mImpl) mImpl->Update();
}
void TouchManager::RegisterTouch() {
  if (!mImpl) return;
  mImpl->RegisterTouch();
  mRegistered = true;
}
void TouchManager::UnRegisterTouch() {
  if (mImpl) mImpl->UnRegisterTouch();
  mRegistered = false;
}

void TouchManager::ResetForTests() {
  // Unregister while the source still exists; after the reset there would be nothing to call.
  UnRegisterTouch();
  mImpl.reset();
  mRaycastRet4UI.clear();
  mUILayerMask = -2;
}
