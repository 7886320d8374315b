#pragma once
// A multicast event. Handlers run in the order they were added. Each Add
// returns a token that removes exactly that registration; a handler may also
// carry an identity key (an object and a number: a C++ owner and member, or
// a script function's identity), and Remove(key) takes out the most recent
// registration with that key. Invoke runs over a snapshot, so handlers may
// add and remove handlers (the change applies from the next Invoke). A
// handler that throws is logged to the engine log as an Exception and the
// remaining handlers still run (InvokeUnguarded instead lets the failure end
// the call and pass to the caller). Add, Remove and Invoke may be called from
// any thread.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/runtime/Errors.h"

namespace engine {

struct EventKey {
  const void* object = nullptr;
  std::uintptr_t id = 0;
  bool operator==(const EventKey&) const = default;
};

using EventToken = uint64_t;  // 0 is never a token

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  EventToken Add(Handler handler) { return Insert(std::nullopt, std::move(handler)); }
  EventToken Add(EventKey key, Handler handler) { return Insert(key, std::move(handler)); }

  bool Remove(EventToken token) {
    return Erase([&](const Entry& e) { return e.token == token; });
  }
  // The most recent registration with the key.
  bool Remove(const EventKey& key) {
    return Erase([&](const Entry& e) { return e.key && *e.key == key; });
  }
  // Every registration whose key names the object; how many went.
  int RemoveAllOf(const void* object) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*entries_);
    const auto gone = std::erase_if(*next, [object](const Entry& e) { return e.key && e.key->object == object; });
    if (gone) entries_ = std::move(next);
    return static_cast<int>(gone);
  }
  void RemoveAll() {
    std::lock_guard lock(mutex_);
    entries_ = std::make_shared<const std::vector<Entry>>();
  }

  bool Contains(const EventKey& key) const {
    auto entries = Snapshot();
    for (const Entry& e : *entries) {
      if (e.key && *e.key == key) return true;
    }
    return false;
  }
  int Count() const { return static_cast<int>(Snapshot()->size()); }
  bool Empty() const { return Snapshot()->empty(); }

  void Invoke(Args... args) const {
    auto entries = Snapshot();
    for (const Entry& e : *entries) {
      try {
        (*e.handler)(args...);
      } catch (const std::exception& ex) {
        LogCaughtException(ex, "event handler");
      } catch (...) {
        LogUnknownException("event handler");
      }
    }
  }
  void operator()(Args... args) const { Invoke(args...); }
  // Over a snapshot as Invoke, but a handler that throws ends the call and
  // the exception passes to the caller.
  void InvokeUnguarded(Args... args) const {
    auto entries = Snapshot();
    for (const Entry& e : *entries) (*e.handler)(args...);
  }

 private:
  struct Entry {
    EventToken token;
    std::optional<EventKey> key;
    std::shared_ptr<const Handler> handler;
  };
  using List = std::vector<Entry>;

  std::shared_ptr<const List> Snapshot() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

  EventToken Insert(std::optional<EventKey> key, Handler handler) {
    auto shared = std::make_shared<const Handler>(std::move(handler));
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*entries_);
    EventToken token = nextToken_++;
    next->push_back(Entry{token, key, std::move(shared)});
    entries_ = std::move(next);
    return token;
  }

  template <class Match>
  bool Erase(Match match) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = entries_->size(); i-- > 0;) {
      if (!match((*entries_)[i])) continue;
      auto next = std::make_shared<List>(*entries_);
      next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
      entries_ = std::move(next);
      return true;
    }
    return false;
  }

  mutable std::mutex mutex_;
  std::shared_ptr<const List> entries_ = std::make_shared<const List>();
  EventToken nextToken_ = 1;
};

}  // namespace engine
