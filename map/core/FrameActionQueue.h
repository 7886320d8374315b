#pragma once
// One named first-in-first-out queue of frame actions: a doubly linked list,
// head first, and a map from action key to the node that holds the action.
// Nodes come from one pool shared by every queue. A key that a newer action
// took over stays with the newer node: an older action leaving the queue
// drops the key only while it still maps to its own node.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/collections/Dictionary.h"
#include "map/core/FrameAction.h"
#include "map/core/ObjectPool.h"

class FrameActionNode {
 public:
  FrameActionNode* Next() const { return next_.get(); }
  FrameActionNode* Previous() const { return prev_; }

  std::shared_ptr<FrameAction> Value;

 private:
  friend class FrameActionList;
  std::shared_ptr<FrameActionNode> next_;
  FrameActionNode* prev_ = nullptr;
};

// The list owns its nodes; a node taken out is handed back to the caller.
class FrameActionList {
 public:
  FrameActionList() = default;
  ~FrameActionList() { Clear(); }
  FrameActionList(const FrameActionList&) = delete;
  FrameActionList& operator=(const FrameActionList&) = delete;

  FrameActionNode* First() const { return head_.get(); }
  FrameActionNode* Last() const { return tail_; }
  int Count() const { return count_; }
  bool Empty() const { return count_ == 0; }

  void AddFirst(std::shared_ptr<FrameActionNode> node);
  void AddLast(std::shared_ptr<FrameActionNode> node);
  void AddAfter(FrameActionNode* pos, std::shared_ptr<FrameActionNode> node);
  std::shared_ptr<FrameActionNode> Remove(FrameActionNode* node);
  void Clear();

 private:
  std::shared_ptr<FrameActionNode> head_;
  FrameActionNode* tail_ = nullptr;
  int count_ = 0;
};

class FrameActionQueue {
 public:
  static constexpr int kNodePoolCapacity = 1000;

  explicit FrameActionQueue(std::string debugName) : debugName(std::move(debugName)) {}
  FrameActionQueue(const FrameActionQueue&) = delete;
  FrameActionQueue& operator=(const FrameActionQueue&) = delete;

  void AddAction(std::shared_ptr<FrameAction> action, bool addFirst);
  // With addFirst each goes to the head in turn, so the list's last ends up first.
  void AddActions(const std::vector<std::shared_ptr<FrameAction>>& actions, bool addFirst);
  // Links the action in a new node right after pos.
  void InsertAction(FrameActionNode* pos, std::shared_ptr<FrameAction> action);
  void PromoteAction(FrameActionNode* node);

  bool HasAction(int64_t key) const { return mActionMap.ContainsKey(key); }
  FrameAction* FindAction(int64_t key) const;
  FrameActionNode* FindActionPos(int64_t key) const;
  bool RemoveAction(int64_t key);
  // From the last action to the first; a running action is spared.
  bool RemoveActionsOfType(FrameActionType type);
  // For a node the scheduler has unlinked: destroys its action and pools the node.
  void ReleaseAction(std::shared_ptr<FrameActionNode> node);

  const FrameActionList& frameActions() const { return mActions; }
  // Unlinks a node (the scheduler's step); the key stays mapped until it is released.
  std::shared_ptr<FrameActionNode> Unlink(FrameActionNode* node) { return mActions.Remove(node); }
  void LinkLast(std::shared_ptr<FrameActionNode> node) { mActions.AddLast(std::move(node)); }

  static KXW::Map::ObjectPool<FrameActionNode>& NodePool();
  static void ResetNodePoolForTests() { NodePool().Clear(); }

  std::string debugName;
  bool runOnce = false;
  bool paused = false;
  FrameActionFlag flag = FrameActionFlag::None;

 private:
  void Link(std::shared_ptr<FrameActionNode> node, bool addFirst);
  // Destroys the node's action, drops its key when the key is still the node's, pools the node.
  void Dispose(std::shared_ptr<FrameActionNode> node, int64_t key);

  FrameActionList mActions;
  engine::Dictionary<int64_t, FrameActionNode*> mActionMap;
};
