#pragma once
// Events of the platform services: listeners register one callback per event
// type; a firing calls them in registration order, over a copy, so a callback
// may change the table (an added listener is first called at the next firing,
// a removed one still in this firing when its turn has not come). Main thread.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace KXW {

enum class SDKEventType : int32_t { Default = 0, AuthInitaize = 1, AuthLoginSuccess = 2, AuthLoginFailed = 3 };

class SDKEventManager {
 public:
  using Callback = std::function<void(const std::vector<std::any>& args)>;
  // Any object, by identity.
  using Listener = const void*;
  // Registration order; a replaced callback keeps its place.
  using CallbackTable = std::vector<std::pair<Listener, Callback>>;

  // Drops every registration.
  static void Initialize();
  static void RegisterEvent(SDKEventType type, Callback callback, Listener listener);
  static void UnregisterEvent(SDKEventType type, Listener listener);
  static void UnregisterEvent(Listener listener);
  static void UnregisterEvent(SDKEventType type);
  // A failing callback ends the firing and passes to the caller.
  static void FireEvent(SDKEventType type, const std::vector<std::any>& args);
  static CallbackTable CopyCallbackTable(const CallbackTable& table) { return table; }
  static void Update() {}

  // The table of the type, or null when it has none.
  static const CallbackTable* Listeners(SDKEventType type);

 private:
  static std::map<SDKEventType, CallbackTable>& m_EventTable();
};

}  // namespace KXW
