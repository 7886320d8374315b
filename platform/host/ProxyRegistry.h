#pragma once
// The proxy-base pattern of the plug-in facades: a kit's proxy is keyed by
// its facade's mode and registers itself at the end of its constructor; one
// proxy per mode, in registration order.
//
//   namespace KXW::Push {
//   class Proxy : public ProxyRegistry<Proxy, SDKPush::Mode> { ...virtual operations... };
//   }
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/Errors.h"

namespace KXW {

// A facade's mode or platform as its log lines name it: the value's name, or
// its number when it has none.
template <class E, size_t N>
std::string EnumName(E v, const std::pair<E, const char*> (&names)[N]) {
  for (const auto& [k, n] : names)
    if (k == v) return n;
  return std::to_string(static_cast<long long>(v));
}

template <class Self, class ModeT>
class ProxyRegistry {
 public:
  using Mode = ModeT;
  // A proxy that goes away takes its entry with it.
  virtual ~ProxyRegistry() {
    auto& r = Registry();
    for (auto it = r.begin(); it != r.end(); ++it)
      if (static_cast<ProxyRegistry*>(it->second) == this) {
        r.erase(it);
        break;
      }
  }

  Mode mode() const { return mode_; }

  // The proxies in registration order.
  static const std::vector<std::pair<Mode, Self*>>& Proxies() { return Registry(); }
  // The proxy of the mode, or null.
  static Self* P(Mode m) {
    for (const auto& [k, p] : Registry())
      if (k == m) return p;
    return nullptr;
  }
  // Calls f with the mode's proxy when the call may reach one and one is registered.
  template <class F>
  static void With(bool mayReach, Mode m, F f) {
    if (!mayReach) return;
    if (Self* p = P(m)) f(*p);
  }
  static void SDKUpdate() {
    for (size_t i = 0; i < Registry().size(); ++i) Registry()[i].second->Update();
  }
  static void SDKAppPauseChange(bool isPause) {
    for (size_t i = 0; i < Registry().size(); ++i) Registry()[i].second->OnAppPauseChange(isPause);
  }

  virtual void Update() {}
  virtual void OnAppPauseChange(bool isPause) { (void)isPause; }

  // Proxies live for the process; tests take theirs out again.
  static void ResetForTests() { Registry().clear(); }

 protected:
  explicit ProxyRegistry(Mode m) : mode_(m) {}

  // Enters p under this proxy's mode; a taken mode is refused (the first stays).
  void Register(Self* p) {
    if (P(mode_)) {
      throw engine::ArgumentError("An item with the same key has already been added. Key: " +
                                  std::to_string(static_cast<long long>(mode_)));
    }
    Registry().emplace_back(mode_, p);
  }

 private:
  static std::vector<std::pair<Mode, Self*>>& Registry() {
    static std::vector<std::pair<Mode, Self*>> r;
    return r;
  }
  Mode mode_;
};

}  // namespace KXW
