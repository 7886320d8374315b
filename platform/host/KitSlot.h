#pragma once
// The one instance of a closed client kit that its proxies call: the desktop
// stand-in unless a test or an embedding layer set another. Never destroyed,
// so a kit thread still running at exit finds its kit.
#include <memory>
#include <mutex>

namespace KXW {

template <class Kit, class Default>
class KitSlot {
 public:
  static Kit& Current() { return *Get(); }
  static std::shared_ptr<Kit> Get() {
    Slot& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.kit) s.kit = std::make_shared<Default>();
    return s.kit;
  }
  // Null: the desktop stand-in again, made afresh at the next use.
  static void Set(std::shared_ptr<Kit> kit) {
    std::shared_ptr<Kit> old;
    Slot& s = S();
    {
      std::lock_guard lock(s.mutex);
      old = std::move(s.kit);
      s.kit = std::move(kit);
    }
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::shared_ptr<Kit> kit;
  };
  static Slot& S() {
    static Slot* s = new Slot();
    return *s;
  }
};

}  // namespace KXW
