/*
 * Carries received stanzas from the threads that add them to the main thread through one queue for
 * the whole process. FixedUpdate pops them one at a time and passes each through InvokeRecvHook
 * and OnReceiveStanza to ChatImplement, or to the receiver a test has set.
 */
#include "chat/ChatMsgMgr.h"

#include "chat/ChatImplement.h"
#include "engine/runtime/Clock.h"

namespace KXW::Chat {
namespace {

engine::LockedQueue<Element>& Queue() {
  static auto* queue = new engine::LockedQueue<Element>();  // the network thread may still add at exit
  return *queue;
}

ChatMsgMgr::Receiver& TestReceiver() {
  static ChatMsgMgr::Receiver receiver;
  return receiver;
}

}  // namespace

void ChatMsgMgr::AddMsg(Element element) { Queue().Push(std::move(element)); }

uint32_t ChatMsgMgr::TickCount() {
  return static_cast<uint32_t>(static_cast<uint64_t>(engine::Clock::MonotonicNs() / 1'000'000));
}

void ChatMsgMgr::FixedUpdate() {
  const uint32_t start = TickCount();
  int handled = 0;
  // Unsigned subtraction stays right across the wrap: from 0xFFFFFFFD to 7 it gives 10. Time is
  // checked between elements, so one slow element can overrun the limit.
  while (static_cast<uint32_t>(TickCount() - start) <= MAX_INVOKE_TICK) {
    // Taken off before it is handled, so an element whose handling throws is not tried again.
    auto element = Queue().TryPop();
    if (!element) return;
    InvokeRecvHook(*element);
    if (++handled >= MAX_INVOKE_COUNT) return;
  }
}

void ChatMsgMgr::InvokeRecvHook(const Element& element) { OnReceiveStanza(element); }

void ChatMsgMgr::OnReceiveStanza(const Element& element) {
  if (TestReceiver()) {
    TestReceiver()(element);
    return;
  }
  if (element) ChatImplement::OnReceiveStanza(*element);
}

size_t ChatMsgMgr::Count() { return Queue().Count(); }

void ChatMsgMgr::SetReceiverForTests(Receiver receiver) { TestReceiver() = std::move(receiver); }

void ChatMsgMgr::ClearForTests() { Queue().Clear(); }

}  // namespace KXW::Chat
