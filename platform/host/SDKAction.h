#pragma once
// One unit of work posted for the main thread.
#include <any>
#include <functional>
#include <utility>

namespace KXW {

class SDKAction {
 public:
  using Action = std::function<void(const std::any& userdata)>;

  SDKAction(Action action, std::any userdata) : mAction(std::move(action)), mUserData(std::move(userdata)) {}

  void Run() {
    if (mAction) mAction(mUserData);
  }

  Action mAction;
  std::any mUserData;
};

}  // namespace KXW
