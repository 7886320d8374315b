#include "platform/native/KXLogManager.h"

#include "engine/collections/Event.h"
#include "platform/device/Foundation.h"

namespace KX {
namespace {

// Each list is replaced whole on every change, so listeners may be added and
// removed from any thread; a call reaches the listeners registered when it starts.
using Relay = engine::Event<const std::string&>;

struct Lists {
  Relay respondstoLogEvent;
  Relay respondstoLogErrorEvent;
};

Lists& L() {
  static Lists lists;
  return lists;
}

// A failing listener passes to the caller.
void Call(const Relay& relay, const std::string& msg) {
  if (Foundation::DebugLogEnable("KXLogManager")) relay.InvokeUnguarded(msg);
}

engine::EventKey KeyOf(const KXLogManager::Listener& listener) { return {listener.get(), 0}; }

KXLogManager::Listener Add(Relay& relay, KXLogManager::RespondsToLog fn) {
  auto listener = std::make_shared<const KXLogManager::RespondsToLog>(std::move(fn));
  relay.Add(KeyOf(listener), [listener](const std::string& msg) {
    if (*listener) (*listener)(msg);
  });
  return listener;
}

}  // namespace

void KXLogManager::Log(const std::string& msg) { Call(L().respondstoLogEvent, msg); }
void KXLogManager::LogError(const std::string& msg) { Call(L().respondstoLogErrorEvent, msg); }

KXLogManager::Listener KXLogManager::AddLogListener(RespondsToLog listener) {
  return Add(L().respondstoLogEvent, std::move(listener));
}
void KXLogManager::RemoveLogListener(const Listener& listener) { L().respondstoLogEvent.Remove(KeyOf(listener)); }
KXLogManager::Listener KXLogManager::AddLogErrorListener(RespondsToLogError listener) {
  return Add(L().respondstoLogErrorEvent, std::move(listener));
}
void KXLogManager::RemoveLogErrorListener(const Listener& listener) {
  L().respondstoLogErrorEvent.Remove(KeyOf(listener));
}

void KXLogManager::ResetForTests() {
  L().respondstoLogEvent.RemoveAll();
  L().respondstoLogErrorEvent.RemoveAll();
}

}  // namespace KX
