/*
 * Enabling starts one coroutine for each item whose delay is 0 or more; it waits, then hands the
 * item to Execute, which TriggerByIdx calls directly. A positive LoopInterval adds a coroutine
 * that starts the whole set again on each pass. Disabling stops them all, so items still waiting
 * are dropped.
 */
#include "core/components/DelayActivate.h"

#include "core/audio/SDKWwiseMgr.h"

void DelayActivate::OnEnable() {
  StartDelayedItems();
  if (LoopInterval > 0.0f) {
    _loopWaiter = std::make_shared<engine::WaitForSeconds>(LoopInterval);
    StartCoroutine(Loop());
  }
}

void DelayActivate::OnDisable() { StopAllCoroutines(); }

void DelayActivate::StartDelayedItems() {
  for (size_t i = 0; i < DelayItems.size(); ++i) {
    if (DelayItems[i].Delay >= 0.0f) StartCoroutine(DelayedItem(i, DelayItems[i].Delay));
  }
}

engine::Routine DelayActivate::DelayedItem(size_t index, float delay) {
  co_yield engine::Seconds(delay);
  // The item is looked up again by index after the wait, because the public list may have shrunk
  // since.
  if (index < DelayItems.size()) Execute(DelayItems[index]);
}

engine::Routine DelayActivate::Loop() {
  // Waits first, since OnEnable already started the first pass. Passes may overlap: with an
  // interval of 2 and a delay of 5, later passes start before the first item is applied.
  for (;;) {
    co_yield _loopWaiter;
    StartDelayedItems();
  }
}

void DelayActivate::TriggerByIdx(int idx) {
  if (idx >= 0 && static_cast<size_t>(idx) < DelayItems.size()) Execute(DelayItems[static_cast<size_t>(idx)]);
}

void DelayActivate::Execute(const DelayItem& item) {
  for (const auto& o : item.SceneObjects) {
    if (o) o->SetActive(true);
  }
  for (const auto& b : item.Behaviours) {
    if (b) b->SetEnabled(true);
  }
  for (const auto& a : item.Animations) {
    if (a.StateName.empty()) continue;
    if (a.Animator) {
      a.Animator->Play(a.StateName);
    } else if (auto* own = GetComponent<engine::Animator>()) {
      own->Play(a.StateName);
    }
  }
  if (!item.AudioEvent.empty()) {
    KXW::SDKWwiseMgr::PlayEvent(item.AudioEvent, KXW::GameObj(GetSceneObject()), {}, 1, false, {}, {});
  }
}

void DelayActivate::RemapReferences(const engine::CloneMap& map) {
  for (auto& item : DelayItems) {
    for (auto& o : item.SceneObjects) o = map.Map(o);
    for (auto& b : item.Behaviours) b = map.Map(b);
    for (auto& a : item.Animations) a.Animator = map.Map(a.Animator);
  }
}
