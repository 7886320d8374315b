#pragma once
// The runner of UI actions. Actions run since the last update wait in a
// ready list; each update moves them into the table of running actions by
// target (the engine's ordered dictionary, so targets step in its
// enumeration order and a destroyed target stays a valid key), steps every
// action once, then removes the ended ones and those of destroyed targets.
// An ended item leaves the list of the target it was run on. A step that
// fails is logged and that action stopped and removed; the others go on.
// Main thread only.
#include <memory>
#include <vector>

#include "engine/collections/Dictionary.h"
#include "ui/framework/UIAction.h"

namespace KXW {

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
  static int TargetCount() { return mActionList.Count(); }
  static size_t ActionCount(const ActionTarget& target);

 private:
  static void RemoveItem(const ActionTarget& target, const UIAction* action);

  static inline std::vector<UIActionItem> mActionReadyList;
  static inline engine::Dictionary<ActionTarget, std::vector<UIActionItem>> mActionList;
  static inline std::vector<UIActionItem> mEndActionList;
  static inline bool updating_ = false;
};

}  // namespace KXW
