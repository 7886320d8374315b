/*
 * Keeps the registry of connected tools and carries bytes between their connections and the shell.
 * HandleInitialize registers a handler, Handle appends received frames to that handler's own
 * queue, and HandleClose takes it out again. Update drains the queues on its caller's thread,
 * which keeps the shell's work off the socket threads. Going out, a broadcast text or command gets
 * a three-byte tag and is sent to a snapshot of the registry.
 */
#include "devtools/assets_replace/DataHandler.h"

#include "devtools/assets_replace/ARShell.h"

namespace KXW::AssetsReplace {

namespace {

struct Registry {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<DataHandler>> handlers;
};

// Never destroyed: a socket thread can still close its connection while the process exits.
Registry& sHandlers() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

void DataHandler::HandleInitialize(const std::shared_ptr<Connection>& connection) {
  // Held weakly, because the connection owns this handler and a strong pointer back would form a
  // cycle.
  mConn = connection;
  mKey = connection->IP();
  mKey += ":";
  mKey += std::to_string(connection->Port());
  std::lock_guard g(sHandlers().lock);
  sHandlers().handlers[mKey] = shared_from_this();
}

void DataHandler::Handle(Bytes bytes) {
  std::lock_guard g(queueLock_);
  mQueue.push_back(NetData{std::move(bytes)});
}

void DataHandler::HandleClose(const std::string&) {
  std::lock_guard g(sHandlers().lock);
  auto it = sHandlers().handlers.find(mKey);
  // A newer connection from the same address and port may have taken the key.
  if (it != sHandlers().handlers.end() && it->second.get() == this) sHandlers().handlers.erase(it);
}

void DataHandler::Send(const std::string& text) {
  SendByte(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void DataHandler::SendByte(std::span<const uint8_t> bytes) {
  if (auto c = mConn.lock()) c->Send(bytes);
}

void DataHandler::PollQueue() {
  for (;;) {
    NetData frame;
    {
      std::lock_guard g(queueLock_);
      if (mQueue.empty()) return;
      frame = std::move(mQueue.front());
      mQueue.pop_front();
    }
    // Runs with queueLock_ released, so a socket thread can append while the shell works; what it
    // appends is handled in this same call.
    ARShell::OnRecvData(frame.data);
  }
}

std::vector<std::shared_ptr<DataHandler>> DataHandler::Handlers() {
  std::lock_guard g(sHandlers().lock);
  std::vector<std::shared_ptr<DataHandler>> all;
  all.reserve(sHandlers().handlers.size());
  // The copied pointers keep the handlers alive once the lock is gone. Callers poll and send
  // without it, which matters because a send may close a connection and HandleClose takes this
  // lock.
  for (auto& [k, h] : sHandlers().handlers) all.push_back(h);
  return all;
}

size_t DataHandler::HandlerCount() {
  std::lock_guard g(sHandlers().lock);
  return sHandlers().handlers.size();
}

void DataHandler::Update() {
  for (auto& h : Handlers()) h->PollQueue();
}

void DataHandler::Broadcast(const char* kind, const std::string& text) {
  auto all = Handlers();
  if (all.empty()) return;
  std::string framed = kind;
  framed += text;
  for (auto& h : all) h->Send(framed);
}

void DataHandler::CommandOut(const std::string& text) { Broadcast("<C>", text); }
void DataHandler::Log(const std::string& text) { Broadcast("<L>", text); }
void DataHandler::Warning(const std::string& text) { Broadcast("<W>", text); }
void DataHandler::Error(const std::string& text) { Broadcast("<E>", text); }

void DataHandler::SendCommand(std::span<const uint8_t> bytes) {
  auto all = Handlers();
  if (all.empty()) return;
  Bytes framed{0x3C, 0x49, 0x3E};
  framed.insert(framed.end(), bytes.begin(), bytes.end());
  for (auto& h : all) h->SendByte(framed);
}

}  // namespace KXW::AssetsReplace
