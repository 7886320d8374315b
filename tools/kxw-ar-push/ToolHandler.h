/*
 * Collects what arrives on a connection so that a thread can wait for it. Handle and HandleClose
 * store under the lock and then notify the condition variable that WaitFor and WaitClosed sleep
 * on. The getters return copies, so no reference to guarded data outlives the lock.
 */
#pragma once
// The desktop tool's side of a connection: keeps every frame the game sends,
// and sends frames to it.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "devtools/assets_replace/Transport.h"

namespace KXW::AssetsReplace {

class ToolHandler : public IDataHandler {
 public:
  void HandleInitialize(const std::shared_ptr<Connection>& connection) override {
    std::lock_guard g(lock_);
    conn_ = connection;
  }
  void HandleConnected(bool, const std::string&) override {}
  void Handle(Bytes bytes) override {
    {
      std::lock_guard g(lock_);
      frames_.push_back(std::move(bytes));
    }
    // Notified after the lock is released, so a woken waiter does not at once block on it.
    changed_.notify_all();
  }
  void HandleDisconnected() override {}
  void HandleClose(const std::string& message) override {
    {
      std::lock_guard g(lock_);
      closed_ = true;
      closeMessage_ = message;
    }
    changed_.notify_all();
  }

  void Send(std::span<const uint8_t> bytes) {
    std::shared_ptr<Connection> c;
    {
      std::lock_guard g(lock_);
      // The connection is taken under the lock but used outside it, so a send that calls back into
      // this handler cannot deadlock. With no live connection the frame is dropped.
      c = conn_.lock();
    }
    if (c) c->Send(bytes);
  }
  void Send(const std::string& text) { Send(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())); }

  std::vector<Bytes> Frames() const {
    std::lock_guard g(lock_);
    return frames_;
  }
  // The frames as texts.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (auto& f : Frames()) out.emplace_back(f.begin(), f.end());
    return out;
  }
  bool Closed() const {
    std::lock_guard g(lock_);
    return closed_;
  }
  std::string CloseMessage() const {
    std::lock_guard g(lock_);
    return closeMessage_;
  }
  // Waits (up to the limit) until pred holds over the frames received so far.
  bool WaitFor(const std::function<bool(const std::vector<Bytes>&)>& pred,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock g(lock_);
    // The predicate runs with the lock held and must not call Frames, Texts or another locking
    // method, as the mutex is not recursive. It sees the whole list at each wake-up; false means
    // the time ran out.
    return changed_.wait_for(g, limit, [&] { return pred(frames_); });
  }
  bool WaitClosed(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock g(lock_);
    return changed_.wait_for(g, limit, [&] { return closed_; });
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::weak_ptr<Connection> conn_;
  std::vector<Bytes> frames_;
  bool closed_ = false;
  std::string closeMessage_;
};

}  // namespace KXW::AssetsReplace
