#pragma once
#include <atomic>
#include <memory>
#include <utility>

#include "chat/IChatClientHandler.h"

namespace KXW::Chat {

class GlobalValues {
 public:
  // Written at chat start-up, read by raisers on any thread.
  static inline std::atomic<std::shared_ptr<IChatClientHandler>> chatClientHandler;

  // Raises an event on the registered receiver; nothing while none is registered.
  template <class F>
  static void Raise(F&& raise) {
    if (auto handler = chatClientHandler.load()) std::forward<F>(raise)(*handler);
  }
};

}  // namespace KXW::Chat
