#pragma once
// The engine's asynchronous advertising-identifier request. The answer comes
// on the main thread at the first frame after the request. Headless there is
// no advertising service: the answer is a setting, by default no identifier
// and an error text.
#include <functional>
#include <string>

namespace engine {

class AdvertisingId {
 public:
  using Completion = std::function<void(const std::string& advertisingId, bool trackingEnabled, const std::string& errorMsg)>;

  struct Answer {
    bool canStart = true;  // false: a request answers false at once
    std::string advertisingId;
    bool trackingEnabled = false;
    std::string errorMsg = "advertising identifier not available";
  };

  // False when the request cannot start (the completion is never called).
  static bool RequestAsync(Completion completion);
  static const Answer& Current();
  static void SetAnswer(Answer answer);
  // Requests still waiting for their frame.
  static size_t Pending();
  static void ResetForTests();
};

}  // namespace engine
