#pragma once
// The runner of UI actions. Actions run since the last update wait in a
// ready list; each update moves them into the table of running actions by
// target (the engine's ordered dictionary, so targets step in its
// enumeration order and a destroyed target stays a valid key), steps every
// action once, then removes the ended ones and those of destroyed targets.
// An ended item leaves the list of the target it was run on. A step that
// fails is logged and that action stopped and removed; the others go on.
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/collections/Dictionary.h"
#include "ui/framework/UIAction.h"

namespace KXW {

// A target's running items, in run order. Most targets run one action at a
// time, so the first item sits in the table's own slot: a step reaches it
// without another indirection.
class UIActionList {
 public:
  bool empty() const { return !first_.action; }
  const UIAction* front() const { return first_.action.get(); }
  size_t size() const { return empty() ? 0 : 1 + rest_.size(); }
  void push_back(const UIActionItem& item) {
    if (empty()) first_ = item;
    else rest_.push_back(item);
  }
  // The first item of that action; the others keep their order.
  void erase(const UIAction* action);
  template <class F>
  void ForEach(F&& f) const {
    if (empty()) return;
    f(first_);
    for (const UIActionItem& item : rest_) f(item);
  }

 private:
  UIActionItem first_;
  std::vector<UIActionItem> rest_;
};

class UIActionMgr {
 public:
  static void Init();
  // A null or destroyed target: nothing. Else the action starts at once.
  static void RunAction(const ActionTarget& target, const std::shared_ptr<UIAction>& action);
  // During an update the item joins the table at the next one.
  static void AddAction(const UIActionItem& item);
  // From its own target's list; during an update the removal waits for its end.
  static void RemoveAction(const std::shared_ptr<UIAction>& action);
  static void RemoveTargetAllAction(const ActionTarget& target);
  static void PauseAction(const ActionTarget& target);
  static void ContinueAction(const ActionTarget& target);
  static void Update();
  // Empty in this build: it exists so that a patch can replace it.
  static void FixedUpdate();

  static size_t ReadyCount() { return mActionReadyList.size(); }
  static int TargetCount() { return dropped_ ? 0 : mActionList.Count(); }
  static size_t ActionCount(const ActionTarget& target);

 private:
  static void RemoveItem(const ActionTarget& target, const UIAction* action);
  // The target's running items; none once an Init inside the running update
  // has dropped the table.
  static UIActionList* ListOf(const ActionTarget& target);

  static inline std::vector<UIActionItem> mActionReadyList;
  static inline engine::Dictionary<ActionTarget, UIActionList> mActionList;
  static inline std::vector<UIActionItem> mEndActionList;
  static inline bool updating_ = false;
  // Init called from a step: the walk stops and the table goes after it.
  static inline bool dropped_ = false;
  // The last walk looked at every target after the last object change, which
  // ObjectChanges() then gave as checkedAt_.
  static inline bool targetsChecked_ = false;
  static inline uint64_t checkedAt_ = 0;
};

}  // namespace KXW
