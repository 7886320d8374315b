#include "platform/native/KXLogManager.h"

#include <algorithm>

#include "platform/device/Foundation.h"

namespace KX {
namespace {

using List = std::vector<KXLogManager::Listener>;

// A list replaced whole on every change; a reader takes the current one under
// the lock for a pointer copy and calls it without the lock.
class Slot {
 public:
  std::shared_ptr<const List> load() const {
    std::lock_guard hold(lock_);
    return list_;
  }
  void store(std::shared_ptr<const List> list) {
    std::lock_guard hold(lock_);
    list_ = std::move(list);
  }

 private:
  mutable std::mutex lock_;
  std::shared_ptr<const List> list_ = std::make_shared<const List>();
};

struct Lists {
  std::mutex change;  // one change at a time
  Slot respondstoLogEvent;
  Slot respondstoLogErrorEvent;
};

Lists& L() {
  static Lists lists;
  return lists;
}

void Call(const Slot& slot, const std::string& msg) {
  if (!Foundation::DebugLogEnable("KXLogManager")) return;
  const std::shared_ptr<const List> now = slot.load();
  for (const auto& listener : *now)
    if (*listener) (*listener)(msg);
}

KXLogManager::Listener Add(Slot& slot, KXLogManager::RespondsToLog fn) {
  auto listener = std::make_shared<const KXLogManager::RespondsToLog>(std::move(fn));
  std::lock_guard hold(L().change);
  auto next = std::make_shared<List>(*slot.load());
  next->push_back(listener);
  slot.store(std::move(next));
  return listener;
}

void Remove(Slot& slot, const KXLogManager::Listener& listener) {
  std::lock_guard hold(L().change);
  auto next = std::make_shared<List>(*slot.load());
  auto it = std::find(next->begin(), next->end(), listener);
  if (it == next->end()) return;
  next->erase(it);
  slot.store(std::move(next));
}

}  // namespace

void KXLogManager::Log(const std::string& msg) { Call(L().respondstoLogEvent, msg); }
void KXLogManager::LogError(const std::string& msg) { Call(L().respondstoLogErrorEvent, msg); }

KXLogManager::Listener KXLogManager::AddLogListener(RespondsToLog listener) {
  return Add(L().respondstoLogEvent, std::move(listener));
}
void KXLogManager::RemoveLogListener(const Listener& listener) { Remove(L().respondstoLogEvent, listener); }
KXLogManager::Listener KXLogManager::AddLogErrorListener(RespondsToLogError listener) {
  return Add(L().respondstoLogErrorEvent, std::move(listener));
}
void KXLogManager::RemoveLogErrorListener(const Listener& listener) { Remove(L().respondstoLogErrorEvent, listener); }

void KXLogManager::ResetForTests() {
  std::lock_guard hold(L().change);
  L().respondstoLogEvent.store(std::make_shared<const List>());
  L().respondstoLogErrorEvent.store(std::make_shared<const List>());
}

}  // namespace KX
