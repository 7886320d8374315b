#pragma once
// The receive queue: the network thread puts every received presence, message
// and IQ here; the main thread drains a bounded batch each frame into the chat
// engine's receive entry.
#include <cstdint>
#include <functional>
#include <memory>

#include <gloox/tag.h>

#include "engine/threads/LockedQueue.h"

namespace KXW::Chat {

using Element = std::shared_ptr<const gloox::Tag>;

class ChatMsgMgr {
 public:
  static constexpr int MAX_INVOKE_COUNT = 50;
  static constexpr uint32_t MAX_INVOKE_TICK = 25;  // ms during which a drain starts new elements

  static void Init() {}
  // Any thread.
  static void AddMsg(Element element);
  // Main thread. An error while one element is handled ends the drain and reaches
  // the caller; the rest stay queued in order.
  static void FixedUpdate();
  static void InvokeRecvHook(const Element& element);
  static void OnReceiveStanza(const Element& element);

  static size_t Count();
  // The drain's millisecond tick: 32 bits of the engine clock, wrapping.
  static uint32_t TickCount();

  // Tests replace the receive entry; empty restores the chat engine's.
  using Receiver = std::function<void(const Element&)>;
  static void SetReceiverForTests(Receiver receiver);
  static void ClearForTests();
};

}  // namespace KXW::Chat
