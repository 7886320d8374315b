#pragma once
// The log relay of the platform-services classes: their diagnostic lines go
// to the listeners an embedding layer registers, while the class
// "KXLogManager" (or the global switch) is on. The lists are replaced whole
// on every change, so listeners may be added and removed from any thread; a
// call reaches the listeners registered when it starts.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KX {

class KXLogManager {
 public:
  using RespondsToLog = std::function<void(const std::string& msg)>;
  using RespondsToLogError = std::function<void(const std::string& msg)>;
  // A listener's handle, for removing it again.
  using Listener = std::shared_ptr<const RespondsToLog>;

  static void Log(const std::string& msg);
  static void LogError(const std::string& msg);

  static Listener AddLogListener(RespondsToLog listener);
  static void RemoveLogListener(const Listener& listener);
  static Listener AddLogErrorListener(RespondsToLogError listener);
  static void RemoveLogErrorListener(const Listener& listener);
  static void ResetForTests();
};

}  // namespace KX
