#include "ui/framework/UIAction.h"

#include <algorithm>
#include <utility>

#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Time.h"
#include "ui/framework/UIActionMgr.h"

namespace KXW {

// ---- UIAction ----

bool UIAction::StartBase(const ActionTarget& target) {
  if (mPause) return false;
  mObj = target;
  seen_ = nullptr;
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
  mEndActionList.clear();
  // From inside a step the walk still stands on the table's lists.
  if (updating_) dropped_ = true;
  else mActionList.Clear();
}

UIActionList* UIActionMgr::ListOf(const ActionTarget& target) {
  return dropped_ ? nullptr : mActionList.Find(target);
}

void UIActionMgr::RunAction(const ActionTarget& target, const std::shared_ptr<UIAction>& action) {
  if (!target || !action) return;
  action->StartWithTarget(target);
  mActionReadyList.push_back({target, action});
}

void UIActionMgr::AddAction(const UIActionItem& item) {
  if (!item.action) return;
  if (!item.target) targetsChecked_ = false;  // the next walk looks at every target
  if (updating_) {
    mActionReadyList.push_back(item);  // joins the table at the next update
    return;
  }
  if (auto* list = ListOf(item.target)) {
    list->push_back(item);
  } else {
    UIActionList fresh;
    fresh.push_back(item);
    mActionList.Add(item.target, std::move(fresh));
  }
}

void UIActionMgr::RemoveItem(const ActionTarget& target, const UIAction* action) {
  auto* list = ListOf(target);
  if (!list) return;
  list->erase(action);
  if (list->empty()) mActionList.Remove(target);
}

void UIActionMgr::RemoveAction(const std::shared_ptr<UIAction>& action) {
  if (!action || !action->GetTarget().WasSet() || dropped_) return;
  if (updating_) {
    mEndActionList.push_back({action->GetTarget(), action});
    return;
  }
  RemoveItem(action->GetTarget(), action.get());
}

void UIActionMgr::RemoveTargetAllAction(const ActionTarget& target) {
  if (!target) return;
  auto* list = ListOf(target);
  if (!list) return;
  list->ForEach([](const UIActionItem& item) {
    item.action->SetPause(true);
    mEndActionList.push_back(item);
  });
}

void UIActionMgr::PauseAction(const ActionTarget& target) {
  if (auto* list = target ? ListOf(target) : nullptr)
    list->ForEach([](const UIActionItem& item) { item.action->SetPause(true); });
}

void UIActionMgr::ContinueAction(const ActionTarget& target) {
  if (auto* list = target ? ListOf(target) : nullptr)
    list->ForEach([](const UIActionItem& item) { item.action->SetPause(false); });
}

size_t UIActionMgr::ActionCount(const ActionTarget& target) {
  const auto* list = ListOf(target);
  return list ? list->size() : 0;
}

void UIActionMgr::Update() {
  if (updating_) {
    engine::Log::Warning("UIActionMgr.Update called from inside an action's step: ignored");
    return;
  }
  for (const UIActionItem& item : mActionReadyList) AddAction(item);
  mActionReadyList.clear();
  updating_ = true;
  struct Walk {
    ~Walk() {
      updating_ = false;
      if (std::exchange(dropped_, false)) mActionList.Clear();
    }
  } walk;
  // Nothing changes the table during the walk: runs and adds wait in the
  // ready list, removals in the end list, and an Init drops it afterwards.
  const float scaled = engine::Time::DeltaTime(), unscaled = engine::Time::UnscaledDeltaTime();
  // With no object destroyed or freed since the last walk that looked at every
  // target (or skipped it for this reason), no target can have gone.
  const uint64_t changes = ObjectChanges();
  const bool allAlive = targetsChecked_ && changes == checkedAt_;
  targetsChecked_ = false;
  mActionList.Walk<4>([&](const ActionTarget& target, UIActionList& list) {
    list.ForEach([&](const UIActionItem& item) {
      if (dropped_) return;
      UIAction& action = *item.action;
      try {
        action.Update(action.UnScaleTime() ? unscaled : scaled);
      } catch (const std::exception& e) {
        engine::LogCaughtException(e, "a UI action's step");
        action.Stop();
      }
      if (action.IsEnd() && !dropped_) mEndActionList.push_back(item);
    });
    if (dropped_) return false;
    // One look at the target per list: a step may have destroyed it.
    if ((!allAlive || ObjectChanges() != changes) && target.IsDestroyed())
      list.ForEach([](const UIActionItem& item) {
        if (!item.action->IsEnd()) mEndActionList.push_back(item);
      });
    return true;
  }, [](const ActionTarget&, const UIActionList& list) {
    if (const UIAction* a = list.front()) a->Prefetch();
  });
  if (dropped_) return;  // Init emptied the end list too
  // Nothing destroyed during the walk: every target was looked at after the last change.
  targetsChecked_ = ObjectChanges() == changes;
  checkedAt_ = changes;
  updating_ = false;
  auto ended = std::move(mEndActionList);
  mEndActionList.clear();
  for (const UIActionItem& item : ended) RemoveItem(item.target, item.action.get());
}

void UIActionMgr::FixedUpdate() { engine::patch::PatchRegistry::Run("KXW.UIActionMgr.FixedUpdate"); }

}  // namespace KXW
