#pragma once
// How a sink reports that it failed: to the engine log only (never back into
// the fan-out, which would feed the failing sink its own report), and only the
// first failure until the sink works again.
#include <atomic>
#include <string>
#include <string_view>

#include "engine/runtime/Log.h"

namespace KXW::Debugger {

class SinkFailure {
 public:
  // Reports `what` as an engine error when this is the first failure since the last success.
  void Failed(std::string_view what);
  void Succeeded() {
    if (failing_.load(std::memory_order_relaxed)) failing_.store(false, std::memory_order_relaxed);
  }
  bool IsFailing() const { return failing_.load(std::memory_order_relaxed); }
  void Reset() { failing_.store(false); }

  // Writes a message of the given kind to the engine log without making a record of it.
  static void ToEngineLogOnly(engine::LogType type, std::string_view message);

 private:
  std::atomic<bool> failing_{false};
};

}  // namespace KXW::Debugger
