/*
 * Lets a test drive the chat engine frame by frame and read back what it did as plain strings.
 * ChatTest puts log, clock and chat state into a known condition, StartChat hands the engine a
 * RecordingHandler, and PumpUntil runs updates until a condition over the recorded events or log
 * lines holds. Peer acts as the other end of a conversation through its own XmppClient. The
 * recorders append under a mutex and return copies, so a test can read while callbacks on other
 * threads still write.
 */
#pragma once
// Shared set-up of the chat tests: a manual engine clock, the engine log
// captured from every thread, the chat engine reset, and a handler that
// records every event it is given.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gloox/parser.h>
#include <gloox/taghandler.h>

#include "chat/ChatImplement.h"
#include "chat/ConnectionMgr.h"
#include "chat/GlobalValues.h"
#include "chat/Logger.h"
#include "chat/XmppClient.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Log.h"

namespace KXW::Chat::testing {

// One stanza from its XML text, as the library's parser gives it.
inline std::unique_ptr<gloox::Tag> Parse(const std::string& xml) {
  struct Keep : gloox::TagHandler {
    std::unique_ptr<gloox::Tag> tag;
    // The parser deletes the tag it passes once the callback is over, so a clone is kept.
    void handleTag(gloox::Tag* t) override { tag.reset(t->clone()); }
  } keep;
  gloox::Parser parser(&keep);
  // feed() takes a non-const string reference, hence the copy.
  std::string text = xml;
  parser.feed(text);
  // Text that never completes a stanza leaves the tag null, and the caller gets that null. The
  // move is spelled out because a member is not moved implicitly on return.
  return std::move(keep.tag);
}

// A message as a plain client sends it, with a fresh id.
inline std::unique_ptr<gloox::Tag> ChatStanza(const std::string& to, const std::string& type, const std::string& body) {
  auto m = std::make_unique<gloox::Tag>("message");
  m->addAttribute("to", to);
  m->addAttribute("type", type);
  m->addAttribute("id", XmppClient::NewId());
  // A tag built with a parent attaches itself to it and is deleted with it, so the bare new does
  // not leak.
  new gloox::Tag(m.get(), "body", body);
  return m;
}

// Turns each callback into one string such as "OnLogin(true, )", in order of arrival. Tests
// compare these strings whole, so a change of spacing or wording here breaks their expectations.
class RecordingHandler : public IChatClientHandler {
 public:
  std::vector<std::string> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Exact matches only: an event with another error text is not counted.
  size_t Count(const std::string& event) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& e : events_) n += e == event;
    return n;
  }
  // Failed, completed and received messages share this one list, in callback order; the event
  // strings tell them apart.
  std::vector<ChatMessage> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

  void OnLogin(bool success, const std::string& errorMsg) override {
    Add("OnLogin(" + std::string(success ? "true" : "false") + ", " + errorMsg + ")");
  }
  // The error text is dropped here, unlike in OnLogin.
  void OnReLogin(bool success, const std::string&) override { Add(success ? "OnReLogin(true)" : "OnReLogin(false)"); }
  void OnDisconnect() override { Add("OnDisconnect"); }
  void OnSendMessageFailed(const ChatMessage& m, const std::string& errorMsg) override {
    // A message without an id is written with an empty one, as in "OnSendMessageFailed(, error)".
    Add("OnSendMessageFailed(" + m.id.value_or("") + ", " + errorMsg + ")", &m);
  }
  void OnSendMessageComplete(const ChatMessage& m) override { Add("OnSendMessageComplete(" + m.id.value_or("") + ")", &m); }
  void OnReceiveMessage(const ChatMessage& m) override { Add("OnReceiveMessage(" + m.from.value_or("") + ")", &m); }
  void OnEnterMucRoom(const std::string& room, bool ok, const std::string& error) override {
    Add("OnEnterMucRoom(" + room + ", " + (ok ? "true" : "false") + ", " + error + ")");
  }
  void OnReEnterMucRoom(const std::string& room, bool ok, const std::string& error) override {
    Add("OnReEnterMucRoom(" + room + ", " + (ok ? "true" : "false") + ", " + error + ")");
  }
  void OnLeaveMucRoom(const std::string& room, bool ok, const std::string& error) override {
    Add("OnLeaveMucRoom(" + room + ", " + (ok ? "true" : "false") + ", " + error + ")");
  }
  void OnGetMucRoomMember(const std::string& room, const std::vector<MucRoomMemberInfo>& members, bool ok,
                          const std::string& error) override {
    // Takes the lock itself instead of calling Add, which would lock the same non-recursive mutex
    // again. List and event thus appear together.
    std::lock_guard lock(mutex_);
    // Keeps the latest answer only, whereas history_ below collects the list of each call.
    members_ = members;
    events_.push_back("OnGetMucRoomMember(" + room + ", " + std::to_string(members.size()) + ", " +
                      (ok ? "true" : "false") + ", " + error + ")");
  }
  void OnHistoryMessage(const std::string& with, const std::vector<ChatMessage>& list, bool ok,
                        const std::string& error) override {
    std::lock_guard lock(mutex_);
    history_.push_back(list);
    events_.push_back("OnHistoryMessage(" + with + ", " + std::to_string(list.size()) + ", " +
                      (ok ? "true" : "false") + ", " + error + ")");
  }
  void OnSessionUpdate(const std::vector<std::string>& ids) override {
    std::string joined;
    // Ids "a" and "b" give "OnSessionUpdate(a,b)"; no ids give "OnSessionUpdate()".
    for (const auto& id : ids) joined += (joined.empty() ? "" : ",") + id;
    Add("OnSessionUpdate(" + joined + ")");
  }
  void OnSessionListUpdate() override { Add("OnSessionListUpdate"); }

  std::vector<MucRoomMemberInfo> Members() const {
    std::lock_guard lock(mutex_);
    return members_;
  }
  std::vector<std::vector<ChatMessage>> History() const {
    std::lock_guard lock(mutex_);
    return history_;
  }

 private:
  // The message is copied under the same lock as its event, so the caller's reference need not
  // outlive the call.
  void Add(std::string event, const ChatMessage* m = nullptr) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    if (m) messages_.push_back(*m);
  }
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<ChatMessage> messages_;
  std::vector<MucRoomMemberInfo> members_;
  std::vector<std::vector<ChatMessage>> history_;
};

// The engine log, captured from every thread.
class LogCapture {
 public:
  LogCapture() {
    id_ = engine::Log::AddAnyThreadHandler([this](const std::string& m, const std::string&, engine::LogType t) {
      std::lock_guard lock(mutex_);
      lines_.push_back({t, m});
    });
  }
  // The handler captured this object, so it is removed before the lines and the mutex are
  // destroyed.
  ~LogCapture() { engine::Log::RemoveHandler(id_); }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_) out.push_back(l.second);
    return out;
  }
  bool Contains(const std::string& text) const {
    // Searches a copy from Lines(), which takes the lock itself; locking here as well would
    // deadlock.
    for (const auto& l : Lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  size_t CountPrefix(const std::string& prefix) const {
    size_t n = 0;
    // rfind from position 0 can match only at the start of the line, which makes it a prefix test.
    for (const auto& l : Lines()) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<engine::LogType, std::string>> lines_;
  int id_ = 0;
};

// A second account on the same server: a chat engine's state is static, so the
// peer is a plain client of the same library (password "<user>-pw").
class Peer {
 public:
  Peer(const std::string& user, int port)
      : client_(std::make_unique<XmppClient>(
            XmppConfig{user + "@localhost", user, "localhost", user + "-pw", "127.0.0.1", port})) {
    // Set before Connect, so that no early message is missed. Other stanzas are ignored, and
    // messages are cloned because the reference is only lent to the observer.
    client_->SetObserver([this](const gloox::Tag& tag) {
      std::lock_guard lock(mutex_);
      if (tag.name() == "message") messages_.emplace_back(tag.clone());
    });
    // The result arrives through the callback, so a test waits for Online() before relying on the
    // login.
    client_->Connect([this](bool ok, const std::string&) { online_ = ok; });
  }
  Peer(const Peer&) = delete;
  // Its callbacks reach this object from the client's thread: that thread ends before the peer goes.
  ~Peer() { client_->Shutdown(30000); }
  bool Online() const { return online_.load(); }
  void Send(std::unique_ptr<gloox::Tag> tag) { client_->Send(std::move(tag)); }
  // Sends an IQ and waits for its answer's type ("" when none came).
  std::string Ask(std::unique_ptr<gloox::Tag> iq) {
    // Shared with the callback, so an answer that comes after the time limit still writes to live
    // memory.
    auto answer = std::make_shared<std::pair<std::mutex, std::string>>();
    client_->SendIq(std::move(iq), [answer](const gloox::Tag& reply) {
      std::lock_guard lock(answer->first);
      answer->second = reply.findAttribute("type");
    });
    // Real time, as the fixture puts the engine clock under manual control.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      {
        std::lock_guard lock(answer->first);
        if (!answer->second.empty()) return answer->second;
      }
      if (std::chrono::steady_clock::now() > deadline) return "";
      std::this_thread::yield();
    }
  }
  size_t Received() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
  }
  std::string Body(size_t i) const {
    std::lock_guard lock(mutex_);
    // An index not below Received() throws std::out_of_range; a message without a body yields "".
    const gloox::Tag* body = messages_.at(i)->findChild("body");
    return body ? body->cdata() : "";
  }

 private:
  // Declared first and so destroyed last, after the mutex and list its callbacks use; hence the
  // Shutdown in the destructor.
  std::unique_ptr<XmppClient> client_;
  std::atomic<bool> online_{false};
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<gloox::Tag>> messages_;
};

// Each test starts and ends with the static engine state reset, so nothing carries over between
// tests in one process.
class ChatTest : public ::testing::Test {
 protected:
  ChatTest() {
    engine::Log::ResetForTests();
    engine::Log::SetLevel(static_cast<int>(engine::LogType::Exception));
    engine::Log::SetConsoleEcho(false);
    engine::Clock::ResetForTests();
    engine::Clock::SetManual(true);
    ChatImplement::ResetForTests();
    // Created after the resets, so it holds only lines logged from here on.
    log_ = std::make_unique<LogCapture>();
  }
  ~ChatTest() override {
    ChatImplement::ResetForTests();
    // Clears the online and reconnect flags and stops the monitor and reconnect timers. The
    // heart-beat timer belongs to another singleton and is stopped separately.
    ConnectionMgr::Instance().Init(false);
    HeartBeat::Instance().StopHeartBeat();
    Logger::enableInternalLog.store(false);
    // The capture unregisters by its handler id, so it goes before the log itself is reset.
    log_.reset();
    engine::Log::ResetForTests();
    engine::Clock::ResetForTests();
  }

  // Runs chat frames until condition holds; false after the real-time limit.
  static bool PumpUntil(const std::function<bool()>& condition,
                        std::chrono::steady_clock::duration limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the first frame and before the deadline, so one that already
    // holds returns true without an update.
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      ChatImplement::Update();
      std::this_thread::yield();
    }
    return true;
  }

  // Initialises the chat engine with a fresh recording handler.
  std::shared_ptr<RecordingHandler> StartChat(bool internalLog = false, bool autoReconnect = false,
                                              const std::string& savePath = "") {
    auto handler = std::make_shared<RecordingHandler>();
    // Init takes the save path before the two flags, in a different order from StartChat.
    ChatImplement::Init(handler, savePath, internalLog, autoReconnect);
    return handler;
  }

  LogCapture& Log() { return *log_; }

 private:
  std::unique_ptr<LogCapture> log_;
};

}  // namespace KXW::Chat::testing
