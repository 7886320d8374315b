#pragma once
// The remote debug console: a server of the own transport that sends every
// log record, serialised, to each connected peer, and queues the command texts
// peers send for the main thread, which runs them as Lua (or answers
// "version") once per frame. It runs Lua sent over the network, so it exists
// only while the debug setting is on and listens on loopback unless the
// listen-address setting names another address.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/log/KDBLogNode.h"
#include "net/transport/IConnection.h"
#include "net/transport/IHandlerMessage.h"

namespace Net::Tcp::Server {
class TCPServer;
}

namespace KXW::Debugger {

// The console's RSA key pair in the XML key form: the server holds the
// private half, the peer tool the public one. Settings of the debug
// configuration whose default is the transport's default pair. Never logged.
class RSA {
 public:
  static std::string RsaKey();
  static std::string RsaPub();
  static void SetKeyPair(std::string pub, std::string key);
  static void ResetForTests();
};

class KDBEditorShellRemote {
 public:
  static constexpr int kDefaultPort = 30015;
  static constexpr const char* kDefaultListenAddress = "127.0.0.1";

  // The port of the latest Listen; once listening, the port actually bound.
  static inline std::atomic<int> Port{kDefaultPort};

  // Settings: where the console listens (0 lets the system choose the port).
  static std::string ListenAddress();
  static void SetListenAddress(std::string address);
  static int ListenPort();
  static void SetListenPort(int port);

  // Listens on the configured port.
  KDBEditorShellRemote();
  ~KDBEditorShellRemote();
  KDBEditorShellRemote(const KDBEditorShellRemote&) = delete;
  KDBEditorShellRemote& operator=(const KDBEditorShellRemote&) = delete;

  // Stops a running server first. A failure to create or start the server
  // is written to the engine log as an exception; the console then has none.
  void Listen(int port);
  void Release();
  // Any thread: one serialisation, sent to every registered peer.
  void Output(const KDBLogNode& record);
  bool IsListening() const { return mServer != nullptr; }

  // Fills the debugger's slots: the fan-out's console and D's console shell.
  static void RegisterWithDebugger();
  static void ResetForTests();

  std::shared_ptr<Net::Tcp::Server::TCPServer> mServer;
};

// One per accepted connection.
class KDBEditorShellRemoteMsgHandle : public Net::Common::IHandlerMessage,
                                      public std::enable_shared_from_this<KDBEditorShellRemoteMsgHandle> {
 public:
  void HandleInitialize(const std::shared_ptr<Net::Common::IConnection>& conn) override;
  void HandleConnected(bool) override {}
  // Socket thread: the message is one UTF-8 command text.
  void Handle(const Net::Bytes& message) override;
  void HandleDisconnected() override {}
  void HandleClose() override;

  void Send(const Net::Bytes& bytes);
  // To every registered connection. A connection whose send is failing gets
  // none of the records its own failure logs.
  static void SendMsg(const Net::Bytes& bytes);
  void ReadMessages(std::vector<std::string>& list);
  static void LoadMessages(std::vector<std::string>& list);

  std::string Key() const;
  static size_t RegisteredCount();
  // Command texts not yet taken.
  static size_t QueuedCount();
  static void ResetForTests();

 private:
  mutable std::mutex mLock;
  std::shared_ptr<Net::Common::IConnection> mConnection;
  std::string mKey;
};

// Main thread: runs the queued commands.
class KDBEditorShellRemoteReceiver {
 public:
  static inline std::vector<std::string> mMessages;

  static void Update();
  static void Parse(const std::string& msg);
  // The package's "build.info", as a log message.
  static void GetBuildVersion();
  static bool OnInputLine(const std::string& line);
};

}  // namespace KXW::Debugger
