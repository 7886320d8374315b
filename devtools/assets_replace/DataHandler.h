#pragma once
// The game's side of one tool connection: received frames queue for the main
// thread, which drains them once per frame; texts and commands go back to
// every connected tool.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "devtools/assets_replace/Transport.h"

namespace KXW::AssetsReplace {

struct NetData {
  Bytes data;
};

class DataHandler : public IDataHandler, public std::enable_shared_from_this<DataHandler> {
 public:
  void HandleInitialize(const std::shared_ptr<Connection>& connection) override;
  void HandleConnected(bool, const std::string&) override {}
  void Handle(Bytes bytes) override;
  void HandleDisconnected() override {}
  void HandleClose(const std::string& message) override;

  void Send(const std::string& text);
  void SendByte(std::span<const uint8_t> bytes);
  // Hands every queued frame to the shell, in arrival order.
  void PollQueue();
  const std::string& Key() const { return mKey; }

  // Main thread, once per frame: drains every registered handler.
  static void Update();
  static void SendCommand(std::span<const uint8_t> bytes);
  static void CommandOut(const std::string& text);
  static void Log(const std::string& text);
  static void Warning(const std::string& text);
  static void Error(const std::string& text);
  // The live tool connections.
  static size_t HandlerCount();

 private:
  static std::vector<std::shared_ptr<DataHandler>> Handlers();
  static void Broadcast(const char* kind, const std::string& text);

  std::weak_ptr<Connection> mConn;
  std::string mKey;
  std::mutex queueLock_;
  std::deque<NetData> mQueue;
};

}  // namespace KXW::AssetsReplace
