/*
 * Keeps a linked list of actions and a key map in step. AddAction takes a node from the shared
 * pool, fills it, maps its key and links it; RemoveAction, RemoveActionsOfType and ReleaseAction
 * all end in Dispose, which undoes this. Ownership runs forward through head_ and next_, while
 * tail_, prev_ and the map hold plain pointers, so a node's key has to be unmapped before the node
 * goes back to the pool.
 */
#include "map/core/FrameActionQueue.h"

void FrameActionList::AddFirst(std::shared_ptr<FrameActionNode> node) {
  node->prev_ = nullptr;
  if (head_) head_->prev_ = node.get();
  else tail_ = node.get();
  // head_ is moved into next_ before it is overwritten, or the rest of the chain would be freed.
  node->next_ = std::move(head_);
  head_ = std::move(node);
  ++count_;
}

void FrameActionList::AddLast(std::shared_ptr<FrameActionNode> node) {
  if (!tail_) {
    AddFirst(std::move(node));
    return;
  }
  AddAfter(tail_, std::move(node));
}

void FrameActionList::AddAfter(FrameActionNode* pos, std::shared_ptr<FrameActionNode> node) {
  node->prev_ = pos;
  if (pos->next_) pos->next_->prev_ = node.get();
  else tail_ = node.get();
  node->next_ = std::move(pos->next_);
  pos->next_ = std::move(node);
  ++count_;
}

std::shared_ptr<FrameActionNode> FrameActionList::Remove(FrameActionNode* node) {
  // owner is the link that owns the node. Taking B out of A-B-C, it is A's next_: self takes B
  // over, C's prev_ becomes A, then A's next_ becomes C. Without self, overwriting owner could
  // free B.
  std::shared_ptr<FrameActionNode>& owner = node->prev_ ? node->prev_->next_ : head_;
  std::shared_ptr<FrameActionNode> self = std::move(owner);
  if (node->next_) node->next_->prev_ = node->prev_;
  else tail_ = node->prev_;
  owner = std::move(node->next_);
  node->prev_ = nullptr;
  --count_;
  return self;
}

void FrameActionList::Clear() {
  // One node at a time: a long chain would otherwise be freed recursively.
  while (head_) {
    std::shared_ptr<FrameActionNode> next = std::move(head_->next_);
    head_ = std::move(next);
  }
  tail_ = nullptr;
  count_ = 0;
}

KXW::Map::ObjectPool<FrameActionNode>& FrameActionQueue::NodePool() {
  static auto* pool =
      new KXW::Map::ObjectPool<FrameActionNode>(kNodePoolCapacity, [] { return std::make_shared<FrameActionNode>(); });
  return *pool;
}

void FrameActionQueue::Link(std::shared_ptr<FrameActionNode> node, bool addFirst) {
  if (addFirst) mActions.AddFirst(std::move(node));
  else mActions.AddLast(std::move(node));
}

void FrameActionQueue::AddAction(std::shared_ptr<FrameAction> action, bool addFirst) {
  std::shared_ptr<FrameActionNode> node = NodePool().Require();
  // Read before the move below empties action.
  const int64_t key = action->key();
  node->Value = std::move(action);
  mActionMap.Set(key, node.get());
  Link(std::move(node), addFirst);
}

void FrameActionQueue::AddActions(const std::vector<std::shared_ptr<FrameAction>>& actions, bool addFirst) {
  for (const auto& action : actions) AddAction(action, addFirst);
}

void FrameActionQueue::InsertAction(FrameActionNode* pos, std::shared_ptr<FrameAction> action) {
  auto node = std::make_shared<FrameActionNode>();
  const int64_t key = action->key();
  node->Value = std::move(action);
  mActionMap.Set(key, node.get());
  mActions.AddAfter(pos, std::move(node));
}

// The same node is relinked, so its address in the map stays right.
void FrameActionQueue::PromoteAction(FrameActionNode* node) { mActions.AddFirst(mActions.Remove(node)); }

FrameAction* FrameActionQueue::FindAction(int64_t key) const {
  FrameActionNode* node = FindActionPos(key);
  return node ? node->Value.get() : nullptr;
}

FrameActionNode* FrameActionQueue::FindActionPos(int64_t key) const {
  FrameActionNode* const* node = mActionMap.Find(key);
  return node ? *node : nullptr;
}

bool FrameActionQueue::RemoveAction(int64_t key) {
  FrameActionNode* node = FindActionPos(key);
  if (!node) return false;
  // Only the mapped node goes. If two actions were added with key 5, the map points to the newer;
  // the older stays linked but is no longer found by key.
  Dispose(mActions.Remove(node), key);
  return true;
}

bool FrameActionQueue::RemoveActionsOfType(FrameActionType type) {
  bool removed = false;
  for (FrameActionNode* node = mActions.Last(); node;) {
    // Saved first, since Remove sets the node's prev_ to null and the walk would stop there.
    FrameActionNode* previous = node->Previous();
    const FrameAction& action = *node->Value;
    if (action.type() == type && !action.IsRunning()) {
      const int64_t key = action.key();
      Dispose(mActions.Remove(node), key);
      removed = true;
    }
    node = previous;
  }
  return removed;
}

void FrameActionQueue::ReleaseAction(std::shared_ptr<FrameActionNode> node) {
  const int64_t key = node->Value->key();
  Dispose(std::move(node), key);
}

void FrameActionQueue::Dispose(std::shared_ptr<FrameActionNode> node, int64_t key) {
  // The key is read before OnDestroy: a kind drops the references its key comes from.
  FrameActionNode* const* mapped = mActionMap.Find(key);
  if (mapped && *mapped == node.get()) mActionMap.Remove(key);
  // Emptied so the pooled node keeps no action alive; OnDestroy runs last, after the map and the
  // pool are updated.
  std::shared_ptr<FrameAction> action = std::move(node->Value);
  NodePool().Release(std::move(node));
  action->OnDestroy();
}
