/*
 * Keeps, for each event type, a list of listener and callback pairs and calls them in registration
 * order. Registering, removing and firing all work on the one static table, which has no lock of
 * its own.
 */
#include "platform/host/SDKEventManager.h"

#include <algorithm>

namespace KXW {
namespace {

// One erase is enough, since RegisterEvent keeps at most one entry per listener in a table.
void Remove(SDKEventManager::CallbackTable& table, SDKEventManager::Listener listener) {
  auto it = std::find_if(table.begin(), table.end(), [listener](const auto& e) { return e.first == listener; });
  if (it != table.end()) table.erase(it);
}

}  // namespace

// Made at first use: the authorisation client fires before anyone calls Initialize.
std::map<SDKEventType, SDKEventManager::CallbackTable>& SDKEventManager::m_EventTable() {
  static std::map<SDKEventType, CallbackTable> table;
  return table;
}

void SDKEventManager::Initialize() { m_EventTable().clear(); }

void SDKEventManager::RegisterEvent(SDKEventType type, Callback callback, Listener listener) {
  CallbackTable& table = m_EventTable()[type];
  auto it = std::find_if(table.begin(), table.end(), [listener](const auto& e) { return e.first == listener; });
  if (it != table.end()) {
    // A listener that registers again keeps its place in the order.
    it->second = std::move(callback);
  } else {
    table.emplace_back(listener, std::move(callback));
  }
}

void SDKEventManager::UnregisterEvent(SDKEventType type, Listener listener) {
  auto it = m_EventTable().find(type);
  if (it != m_EventTable().end()) Remove(it->second, listener);
}

void SDKEventManager::UnregisterEvent(Listener listener) {
  for (auto& [type, table] : m_EventTable()) Remove(table, listener);
}

void SDKEventManager::UnregisterEvent(SDKEventType type) { m_EventTable().erase(type); }

void SDKEventManager::FireEvent(SDKEventType type, const std::vector<std::any>& args) {
  auto it = m_EventTable().find(type);
  if (it == m_EventTable().end()) return;
  // Callbacks may register or unregister while the loop runs; one removed meanwhile is still
  // called this time.
  const CallbackTable copy = CopyCallbackTable(it->second);
  for (const auto& [listener, callback] : copy)
    if (callback) callback(args);
}

// The pointer leads into the live table and ends with Initialize or the removal of the type. A
// table whose listeners have all left is returned empty, not as null.
const SDKEventManager::CallbackTable* SDKEventManager::Listeners(SDKEventType type) {
  auto it = m_EventTable().find(type);
  return it == m_EventTable().end() ? nullptr : &it->second;
}

}  // namespace KXW
