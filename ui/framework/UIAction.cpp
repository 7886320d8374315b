#include "ui/framework/UIAction.h"

#include <algorithm>

#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Time.h"
#include "ui/framework/UIActionMgr.h"

namespace KXW {

// ---- UIAction ----

bool UIAction::StartBase(const ActionTarget& target) {
  if (mPause) return false;
  mObj = target;
  mIsEnd = false;
  mIsStart = true;
  return true;
}

void UIAction::StartWithTarget(const ActionTarget& target) { StartBase(target); }


std::shared_ptr<UIAction> UIAction::Clone() const { return CloneBase(std::make_shared<UIAction>()); }

void UIAction::CopyBase(UIAction& to) const {
  to.mName = mName;
  to.mObj = mObj;
  to.mTag = mTag;
  to.mIsEnd = mIsEnd;
  to.mIsStart = mIsStart;
}

float UIAction::GetDeltaTime() const {
  return unScaleTime ? engine::Time::UnscaledDeltaTime() : engine::Time::DeltaTime();
}

// ---- UICostantAction ----

std::shared_ptr<UIAction> UICostantAction::Clone() const {
  return CloneBase(std::make_shared<UICostantAction>(mDuration));
}


// ---- UIActionMgr ----

void UIActionList::erase(const UIAction* action) {
  if (first_.action.get() == action) {
    if (rest_.empty()) {
      first_ = {};
    } else {
      first_ = std::move(rest_.front());
      rest_.erase(rest_.begin());
    }
    return;
  }
  auto it = std::find_if(rest_.begin(), rest_.end(), [action](const UIActionItem& i) { return i.action.get() == action; });
  if (it != rest_.end()) rest_.erase(it);
}

void UIActionMgr::Init() {
  mActionReadyList.clear();
  mActionList.Clear();
  mEndActionList.clear();
}

void UIActionMgr::RunAction(const ActionTarget& target, const std::shared_ptr<UIAction>& action) {
  if (!target || !action) return;
  action->StartWithTarget(target);
  mActionReadyList.push_back({target, action});
}

void UIActionMgr::AddAction(const UIActionItem& item) {
  if (!item.action) return;
  if (updating_) {
    mActionReadyList.push_back(item);  // joins the table at the next update
    return;
  }
  if (auto* list = mActionList.Find(item.target)) {
    list->push_back(item);
  } else {
    UIActionList fresh;
    fresh.push_back(item);
    mActionList.Add(item.target, std::move(fresh));
  }
}

void UIActionMgr::RemoveItem(const ActionTarget& target, const UIAction* action) {
  auto* list = mActionList.Find(target);
  if (!list) return;
  list->erase(action);
  if (list->empty()) mActionList.Remove(target);
}

void UIActionMgr::RemoveAction(const std::shared_ptr<UIAction>& action) {
  if (!action || !action->GetTarget().WasSet()) return;
  if (updating_) {
    mEndActionList.push_back({action->GetTarget(), action});
    return;
  }
  RemoveItem(action->GetTarget(), action.get());
}

void UIActionMgr::RemoveTargetAllAction(const ActionTarget& target) {
  if (!target) return;
  auto* list = mActionList.Find(target);
  if (!list) return;
  list->ForEach([](const UIActionItem& item) {
    item.action->SetPause(true);
    mEndActionList.push_back(item);
  });
}

void UIActionMgr::PauseAction(const ActionTarget& target) {
  if (auto* list = target ? mActionList.Find(target) : nullptr)
    list->ForEach([](const UIActionItem& item) { item.action->SetPause(true); });
}

void UIActionMgr::ContinueAction(const ActionTarget& target) {
  if (auto* list = target ? mActionList.Find(target) : nullptr)
    list->ForEach([](const UIActionItem& item) { item.action->SetPause(false); });
}

size_t UIActionMgr::ActionCount(const ActionTarget& target) {
  const auto* list = mActionList.Find(target);
  return list ? list->size() : 0;
}

void UIActionMgr::Update() {
  for (const UIActionItem& item : mActionReadyList) AddAction(item);
  mActionReadyList.clear();
  updating_ = true;
  // Nothing changes the table during the walk: runs and adds wait in the
  // ready list, removals in the end list.
  const float scaled = engine::Time::DeltaTime(), unscaled = engine::Time::UnscaledDeltaTime();
  for (auto& [target, list] : mActionList) {
    list.ForEach([&](const UIActionItem& item) {
      UIAction& action = *item.action;
      try {
        action.Update(action.UnScaleTime() ? unscaled : scaled);
      } catch (const std::exception& e) {
        engine::LogCaughtException(e, "a UI action's step");
        action.Stop();
      }
      if (action.IsEnd()) mEndActionList.push_back(item);
    });
    // One look at the target per list: a step may have destroyed it.
    if (target.IsDestroyed())
      list.ForEach([](const UIActionItem& item) {
        if (!item.action->IsEnd()) mEndActionList.push_back(item);
      });
  }
  updating_ = false;
  auto ended = std::move(mEndActionList);
  mEndActionList.clear();
  for (const UIActionItem& item : ended) RemoveItem(item.target, item.action.get());
}

void UIActionMgr::FixedUpdate() { engine::patch::PatchRegistry::Run("KXW.UIActionMgr.FixedUpdate"); }

}  // namespace KXW
