/*
 * Log records go out and command texts come in through state that belongs to the process, not to a
 * server. Listen starts a server whose accepted connections each get a handle, and the handle
 * enters a registry under its peer's address and port. Output serialises a record and SendMsg
 * passes it to the registered handles. In the other direction Handle queues each incoming text,
 * and the receiver's Update drains the queue and runs it. Settings, registry and queue have a
 * mutex each, and none of these is held during a send or while a command runs.
 */
#include "devtools/console/KDBEditorShellRemote.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <optional>
#include <utility>

#include "core/common/Common.h"
#include "devtools/console/KDBUtils.h"
#include "devtools/console/LuaShell.h"
#include "core/log/D.h"
#include "core/log/DebugFlag.h"
#include "core/log/KDBOutputer.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/text/Utf.h"
#include "net/transport/TCPServer.h"
#include "net/transport/TransportSettings.h"

namespace KXW::Debugger {
namespace {

using MsgHandle = KDBEditorShellRemoteMsgHandle;

// An unset pub or key means the transport's default, looked up at each read rather than copied in
// here.
struct Settings {
  std::mutex lock;
  std::optional<std::string> pub;
  std::optional<std::string> key;
  std::string listenAddress = KDBEditorShellRemote::kDefaultListenAddress;
  int listenPort = KDBEditorShellRemote::kDefaultPort;
};

// Allocated once and never freed, so a call made while static objects are being destroyed still
// finds it alive.
Settings& Config() {
  static auto* s = new Settings();
  return *s;
}

// The live connections by peer key, in registration order. Process-wide: it
// outlives servers, and loggers may still send at exit.
struct Registry {
  std::mutex lock;
  std::vector<std::pair<std::string, std::shared_ptr<MsgHandle>>> entries;
};

Registry& Handlers() {
  static auto* r = new Registry();
  return *r;
}

// Command texts of every connection, oldest first.
struct CommandQueue {
  std::mutex lock;
  std::deque<std::string> texts;
};

CommandQueue& Commands() {
  static auto* q = new CommandQueue();
  return *q;
}

// The connections this thread is sending to right now. A send that fails logs
// the failure, and that record comes back here on the same thread: it must not
// go to the connection that is failing (it would fail and log again).
thread_local std::vector<const MsgHandle*> tSending;

// Marks a connection as being sent to for the length of one send. The destructor removes the mark
// even when the send throws. Nested sends on a thread end in reverse order, so pop_back always
// removes the scope's own entry; a copy would pop someone else's, hence no copying.
struct SendingScope {
  explicit SendingScope(const MsgHandle* h) { tSending.push_back(h); }
  ~SendingScope() { tSending.pop_back(); }
  SendingScope(const SendingScope&) = delete;
  SendingScope& operator=(const SendingScope&) = delete;
};

// The fan-out's slot. The fan-out resumes the console with the default port;
// the port setting decides which one that is.
class RemoteConsoleSlot final : public IRemoteConsoleSink {
 public:
  void Output(const KDBLogNode& record) override { console_.Output(record); }
  void Listen(int) override { console_.Listen(KDBEditorShellRemote::ListenPort()); }
  void Release() override { console_.Release(); }

 private:
  // Its default constructor already listens, so creating the slot opens the port without a
  // separate Listen call.
  KDBEditorShellRemote console_;
};

}  // namespace

// ---- RSA ----

std::string RSA::RsaKey() {
  auto& c = Config();
  std::lock_guard lock(c.lock);
  return c.key ? *c.key : Net::TransportSettings::DefaultRsaKey();
}

std::string RSA::RsaPub() {
  auto& c = Config();
  std::lock_guard lock(c.lock);
  return c.pub ? *c.pub : Net::TransportSettings::DefaultRsaPub();
}

// Both halves change under one lock. A running server keeps the key it was built with; the new
// pair counts from the next Listen.
void RSA::SetKeyPair(std::string pub, std::string key) {
  auto& c = Config();
  std::lock_guard lock(c.lock);
  c.pub = std::move(pub);
  c.key = std::move(key);
}

void RSA::ResetForTests() {
  auto& c = Config();
  std::lock_guard lock(c.lock);
  c.pub.reset();
  c.key.reset();
}

// ---- KDBEditorShellRemote ----

std::string KDBEditorShellRemote::ListenAddress() {
  auto& c = Config();
  std::lock_guard lock(c.lock);
  return c.listenAddress;
}

// Only stores the text. It is parsed by the next Listen, which is where an invalid address shows
// up.
void KDBEditorShellRemote::SetListenAddress(std::string address) {
  auto& c = Config();
  std::lock_guard lock(c.lock);
  c.listenAddress = std::move(address);
}

int KDBEditorShellRemote::ListenPort() {
  auto& c = Config();
  std::lock_guard lock(c.lock);
  return c.listenPort;
}

void KDBEditorShellRemote::SetListenPort(int port) {
  auto& c = Config();
  std::lock_guard lock(c.lock);
  c.listenPort = port;
}

KDBEditorShellRemote::KDBEditorShellRemote() { Listen(ListenPort()); }

KDBEditorShellRemote::~KDBEditorShellRemote() {
  // A destructor is noexcept by default, so an exception from stopping the server would end the
  // process if it left here.
  try {
    Release();
  } catch (const std::exception& e) {
    engine::Log::Exception(e.what());
  }
}

void KDBEditorShellRemote::Listen(int port) {
  // A server left running unheld would keep its port and peers with no way to stop it.
  Release();
  // Set before the attempt, so after a failure Port holds the requested number, which may be 0.
  Port = port;
  try {
    auto registry = std::make_shared<Net::Tcp::Server::TCPServerHandler>();
    registry->H<KDBEditorShellRemoteMsgHandle>();
    // make_address takes numeric addresses only and throws for other text, host names included;
    // the catch below turns that into a log entry.
    auto server = std::make_shared<Net::Tcp::Server::TCPServer>(registry, asio::ip::make_address(ListenAddress()),
                                                                 port, RSA::RsaKey());
    server->Start();
    // Asked for port 0, the server has a real port only after Start, so it is read back here for
    // those who want to connect.
    Port = server->EndPoint().port();
    // Assigned last: if an earlier step throws, mServer stays null and IsListening reports false.
    mServer = std::move(server);
  } catch (const std::exception& e) {
    engine::Log::Exception(e.what());
  }
}

void KDBEditorShellRemote::Release() {
  if (!mServer) return;
  // The member is emptied before Stop runs, so IsListening is already false while peers are being
  // closed, and a repeated Release returns at once even if Stop threw.
  auto server = std::move(mServer);
  mServer.reset();
  server->Stop();
}

void KDBEditorShellRemote::Output(const KDBLogNode& record) {
  const auto bytes = KDBUtils::ObjToByteArr(&record);
  if (bytes) KDBEditorShellRemoteMsgHandle::SendMsg(*bytes);
}

void KDBEditorShellRemote::RegisterWithDebugger() {
  // The slot takes a factory, so registering opens no port; the server starts when the factory is
  // called.
  KDBOutputer::RegisterRemoteConsole([] { return std::make_unique<RemoteConsoleSlot>(); });
  D::RegisterConsoleShell({
      [] { LuaShell::Init(); },
      [] {
        // Remote commands run before the shell's own update in the same frame.
        KDBEditorShellRemoteReceiver::Update();
        LuaShell::Update();
      },
      [] { LuaShell::Release(); },
  });
}

void KDBEditorShellRemote::ResetForTests() {
  Port = kDefaultPort;
  {
    auto& c = Config();
    std::lock_guard lock(c.lock);
    c.listenAddress = kDefaultListenAddress;
    c.listenPort = kDefaultPort;
  }
  RSA::ResetForTests();
  KDBEditorShellRemoteMsgHandle::ResetForTests();
  KDBEditorShellRemoteReceiver::mMessages.clear();
}

// ---- KDBEditorShellRemoteMsgHandle ----

void KDBEditorShellRemoteMsgHandle::HandleInitialize(const std::shared_ptr<Net::Common::IConnection>& conn) {
  const auto ep = conn->EndPoint();
  std::string key = ep.address().to_string() + ":" + std::to_string(ep.port());
  {
    // mLock is released before the registry lock is taken, here and in HandleClose, so the two are
    // never held together and cannot deadlock.
    std::lock_guard lock(mLock);
    mConnection = conn;
    mKey = key;
  }
  auto& r = Handlers();
  std::lock_guard lock(r.lock);
  auto it = std::find_if(r.entries.begin(), r.entries.end(), [&](const auto& e) { return e.first == key; });
  if (it != r.entries.end()) {
    // A second connection from the same address and port takes over the entry in place, keeping
    // its position. shared_from_this needs the handle to be owned by a shared_ptr already.
    it->second = shared_from_this();
  } else {
    r.entries.emplace_back(std::move(key), shared_from_this());
  }
}

void KDBEditorShellRemoteMsgHandle::Handle(const Net::Bytes& message) {
  // The whole message is one command, with no splitting at line ends. An empty message is queued
  // as well; Parse drops it later.
  std::string text = engine::text::SanitizeUtf8(std::string_view(reinterpret_cast<const char*>(message.data()),
                                                                 message.size()));
  auto& q = Commands();
  std::lock_guard lock(q.lock);
  q.texts.push_back(std::move(text));
}

void KDBEditorShellRemoteMsgHandle::HandleClose() {
  std::string key;
  {
    std::lock_guard lock(mLock);
    key = mKey;
    // From here on Send does nothing, even for a SendMsg that copied this handle before it left
    // the registry.
    mConnection.reset();
  }
  auto& r = Handlers();
  std::lock_guard lock(r.lock);
  // A newer connection from the same address and port may have taken the key.
  std::erase_if(r.entries, [&](const auto& e) { return e.first == key && e.second.get() == this; });
}

void KDBEditorShellRemoteMsgHandle::Send(const Net::Bytes& bytes) {
  std::shared_ptr<Net::Common::IConnection> conn;
  {
    std::lock_guard lock(mLock);
    // The copy keeps the connection alive and lets the send run without mLock, so a close during
    // the send can take the lock.
    conn = mConnection;
  }
  if (conn) conn->Send(bytes);
}

void KDBEditorShellRemoteMsgHandle::SendMsg(const Net::Bytes& bytes) {
  // The targets are copied so that no send runs under the registry lock. A failing send logs, and
  // that record re-enters SendMsg on this thread; locking the same mutex again would deadlock.
  // With peers A and B, B failing: the failure record goes to A, while B is found in tSending and
  // skipped.
  std::vector<std::shared_ptr<MsgHandle>> targets;
  {
    auto& r = Handlers();
    std::lock_guard lock(r.lock);
    targets.reserve(r.entries.size());
    for (const auto& e : r.entries) targets.push_back(e.second);
  }
  for (const auto& h : targets) {
    if (std::find(tSending.begin(), tSending.end(), h.get()) != tSending.end()) continue;
    SendingScope scope(h.get());
    h->Send(bytes);
  }
}

void KDBEditorShellRemoteMsgHandle::ReadMessages(std::vector<std::string>& list) {
  // The queue is shared, so this takes the texts of every connection, not just this handle's, and
  // appends them to the list.
  auto& q = Commands();
  std::lock_guard lock(q.lock);
  for (auto& t : q.texts) list.push_back(std::move(t));
  q.texts.clear();
}

void KDBEditorShellRemoteMsgHandle::LoadMessages(std::vector<std::string>& list) {
  std::vector<std::shared_ptr<MsgHandle>> handlers;
  {
    auto& r = Handlers();
    std::lock_guard lock(r.lock);
    for (const auto& e : r.entries) handlers.push_back(e.second);
  }
  // The first handle empties the queue and the others find nothing. With no handle registered
  // nothing is drained, and the texts wait until a peer is registered.
  for (const auto& h : handlers) h->ReadMessages(list);
}

std::string KDBEditorShellRemoteMsgHandle::Key() const {
  std::lock_guard lock(mLock);
  return mKey;
}

size_t KDBEditorShellRemoteMsgHandle::RegisteredCount() {
  auto& r = Handlers();
  std::lock_guard lock(r.lock);
  return r.entries.size();
}

size_t KDBEditorShellRemoteMsgHandle::QueuedCount() {
  auto& q = Commands();
  std::lock_guard lock(q.lock);
  return q.texts.size();
}

void KDBEditorShellRemoteMsgHandle::ResetForTests() {
  {
    auto& r = Handlers();
    std::lock_guard lock(r.lock);
    r.entries.clear();
  }
  auto& q = Commands();
  std::lock_guard lock(q.lock);
  q.texts.clear();
}

// ---- KDBEditorShellRemoteReceiver ----

void KDBEditorShellRemoteReceiver::Update() {
  // Returns before draining, so queued texts stay queued while the setting is off.
  if (!DebugFlag::Debug()) return;
  mMessages.clear();
  try {
    KDBEditorShellRemoteMsgHandle::LoadMessages(mMessages);
    // An exception that leaves Parse ends the batch: the remaining texts are already out of the
    // queue and are cleared below, not retried.
    for (const auto& msg : mMessages) Parse(msg);
  } catch (const std::exception& e) {
    engine::Log::Exception(e.what());
  }
  mMessages.clear();
}

void KDBEditorShellRemoteReceiver::Parse(const std::string& msg) {
  if (msg.empty()) return;
  // Only the exact text counts; "version " with a trailing space would run as Lua.
  if (msg == "version") {
    GetBuildVersion();
  } else {
    OnInputLine(msg);
  }
}

void KDBEditorShellRemoteReceiver::GetBuildVersion() {
  engine::Log::Info(Common::ReadText(engine::Application::PackagePath() + "/build.info"));
}

bool KDBEditorShellRemoteReceiver::OnInputLine(const std::string& line) {
  if (line.empty()) return false;
  // Outcomes are not sent to the asking peer directly. They are logged, and the log's fan-out
  // carries them to every peer.
  LuaShell::Run(
      line, [](const std::string& r) { engine::Log::Info(r); },
      [](const std::string& e) { engine::Log::Exception(e); });
  return false;
}

namespace {
engine::StartupHook gConsoleHook(engine::StartupPhase::BeforeFirstScene, "KDBEditorShellRemote.RegisterWithDebugger",
                                 [] { KDBEditorShellRemote::RegisterWithDebugger(); });
}  // namespace

}  // namespace KXW::Debugger
