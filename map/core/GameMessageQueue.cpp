/*
 * Keeps a handler list per message type and calls the handlers directly inside
 * BroadcastGameMessage. mIsProcessingMessage counts nested broadcasts: at 0, registering and
 * removing edit the lists at once; above 0, registrations are queued, and removals flag the entry
 * and are queued too. When the count returns to 0, ApplyDelayed replays both queues through the
 * same two public methods.
 */
#include "map/core/GameMessageQueue.h"

#include <exception>

#include "core/log/D.h"

namespace {
bool IsInvalid(const GameMessageQueue::MessageHandler& h) {
  return (static_cast<uint32_t>(h.flag) & static_cast<uint32_t>(GameMessageQueue::HandlerFlag::kInvalidHandler)) != 0;
}
}  // namespace

bool GameMessageQueue::RegisterGameMessageHandler(const std::string& msg, const void* receiver,
                                                  GameMessageHandler handler) {
  if (mIsProcessingMessage != 0) {
    mDelayAddedHandlers.push_back({msg, {receiver, HandlerFlag::None, std::move(handler)}});
    return true;
  }
  std::vector<MessageHandler>& list = mHandlers[msg];
  for (const MessageHandler& h : list) {
    if (h.receiver == receiver) return false;
  }
  list.push_back({receiver, HandlerFlag::None, std::move(handler)});
  return true;
}

bool GameMessageQueue::RemoveGameMessageHandler(const std::string& msg, const void* receiver) {
  // Queued even when no entry is found below, because the receiver may have registered during this
  // same broadcast. The result tells only about the current list, so it is false in that case
  // though the queued removal still applies.
  if (mIsProcessingMessage >= 1) mDelayRemovedHandlers.push_back({msg, {receiver, HandlerFlag::None, {}}});
  std::vector<MessageHandler>* list = mHandlers.Find(msg);
  if (!list) return false;
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (it->receiver != receiver) continue;
    if (mIsProcessingMessage == 0) list->erase(it);
    else it->flag = HandlerFlag::kInvalidHandler;
    return true;
  }
  return false;
}

void GameMessageQueue::BroadcastGameMessage(const GameMessage& e, const void* receiver) {
  // Whatever a handler does, the depth and the delayed changes come right when this broadcast ends.
  struct Depth {
    GameMessageQueue& q;
    explicit Depth(GameMessageQueue& queue) : q(queue) { ++q.mIsProcessingMessage; }
    ~Depth() {
      if (--q.mIsProcessingMessage == 0) q.ApplyDelayed();
    }
  } depth(*this);

  // The list does not move during the broadcast: additions wait and removals only flag.
  std::vector<MessageHandler>* list = mHandlers.Find(e.type());
  if (!list) return;
  const size_t count = list->size();
  for (size_t i = 0; i < count; ++i) {
    const MessageHandler& h = (*list)[i];
    if (IsInvalid(h)) continue;
    if (receiver && h.receiver != receiver) continue;
    try {
      h.handler(e);
    } catch (const std::exception& ex) {
      D::Error("GameMessageQueue: a handler of {0} failed: {1}", e.type(), ex.what());
    } catch (...) {
      D::Error("GameMessageQueue: a handler of {0} failed", e.type());
    }
  }
}

void GameMessageQueue::ApplyDelayed() {
  // No broadcast runs now, so these calls change the lists at once and queue nothing.
  for (DelayedMessageHandler& d : mDelayAddedHandlers) {
    // A receiver that removed itself and registered again still has its flagged entry here, so the
    // registration is refused and the removal that follows leaves it with no handler.
    RegisterGameMessageHandler(d.eventType, d.eventHandler.receiver, std::move(d.eventHandler.handler));
  }
  mDelayAddedHandlers.clear();
  for (const DelayedMessageHandler& d : mDelayRemovedHandlers) {
    // At depth 0 this erases the entry that was only flagged during the broadcast.
    RemoveGameMessageHandler(d.eventType, d.eventHandler.receiver);
  }
  mDelayRemovedHandlers.clear();
}

const std::vector<GameMessageQueue::MessageHandler>& GameMessageQueue::HandlersOf(const std::string& msg) const {
  // Static, so the reference returned for an unknown type stays valid.
  static const std::vector<MessageHandler> kNone;
  const std::vector<MessageHandler>* list = mHandlers.Find(msg);
  return list ? *list : kNone;
}
