#pragma once
// The map's message channel: handlers per message type and receiver.
// Registrations and removals asked for during a broadcast wait for the
// outermost broadcast to end (registrations first); a handler removed during
// a broadcast is not called again by it. A handler that throws is logged and
// the others are still called.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/collections/Dictionary.h"
#include "map/core/GameMessage.h"

using GameMessageHandler = std::function<void(const GameMessage&)>;

class GameMessageQueue {
 public:
  enum class HandlerFlag : uint32_t { None = 0, kInvalidHandler = 1 };

  struct MessageHandler {
    const void* receiver = nullptr;  // identity only; two null receivers are the same
    HandlerFlag flag = HandlerFlag::None;
    GameMessageHandler handler;
  };

  struct DelayedMessageHandler {
    std::string eventType;
    MessageHandler eventHandler;  // no handler for a delayed removal
  };

  // False for a second handler of one receiver and type; true during a
  // broadcast, even when the delayed registration is refused later.
  bool RegisterGameMessageHandler(const std::string& msg, const void* receiver, GameMessageHandler handler);
  bool RemoveGameMessageHandler(const std::string& msg, const void* receiver);
  // A null receiver reaches every handler of the type.
  void BroadcastGameMessage(const GameMessage& e, const void* receiver = nullptr);

  // The handlers of a type in registration order (empty when none).
  const std::vector<MessageHandler>& HandlersOf(const std::string& msg) const;

 private:
  void ApplyDelayed();

  engine::Dictionary<std::string, std::vector<MessageHandler>> mHandlers;
  std::vector<DelayedMessageHandler> mDelayAddedHandlers;
  std::vector<DelayedMessageHandler> mDelayRemovedHandlers;
  int32_t mIsProcessingMessage = 0;
};
