#pragma once
// One XMPP client and the network thread that owns it. Every call may come
// from any thread: it is queued for the network thread, and completions run
// there. Each connection attempt builds a fresh library client, so nothing of
// a dead connection leaks into the next.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gloox/tag.h>

namespace KXW::Chat {

struct XmppConfig {
  std::string bareJid;   // the user id as given: "username@domain"
  std::string username;
  std::string domain;
  std::string password;
  std::string server;
  int port = 0;
};

// Where name look-ups go and which certificates are trusted; read at each attempt.
struct XmppSettings {
  std::string dnsServers;                                 // c-ares "host[:port],..."; empty: the system's
  std::string caFile = "/etc/ssl/certs/ca-certificates.crt";
  int resolveTimeoutMs = 5000;
  static XmppSettings Get();
  static void Set(XmppSettings settings);
};

class XmppClient {
 public:
  // Sees every received presence, message and IQ on the network thread, before the library handles it.
  using Observer = std::function<void(const gloox::Tag&)>;
  using ConnectDone = std::function<void(bool success, const std::string& error)>;
  using Sent = std::function<void(bool written)>;
  using Reply = std::function<void(const gloox::Tag&)>;

  explicit XmppClient(XmppConfig config);
  // Asks the network thread to close the stream and end; does not wait for it.
  ~XmppClient();
  XmppClient(const XmppClient&) = delete;
  XmppClient& operator=(const XmppClient&) = delete;

  const XmppConfig& Config() const { return config_; }
  void SetObserver(Observer observer);

  // Closes the current connection, if any, then resolves, connects, authenticates,
  // binds, fetches the roster and sends the "free for chat" presence. A newer
  // attempt supersedes an older one, whose completion never runs.
  void Connect(ConnectDone done);
  // Sends a stanza; sent (if any) reports on the network thread whether it was written.
  void Send(std::unique_ptr<gloox::Tag> stanza, Sent sent = {});
  // Sends an IQ; reply runs with the answer carrying its id (on the network thread).
  void SendIq(std::unique_ptr<gloox::Tag> iq, Reply reply);
  // Sends the stream footer and closes; the network thread gives it at most timeoutMs.
  void Disconnect(int timeoutMs);
  // At quit: closes the stream and ends the network thread, waiting for it at most timeoutMs,
  // so that nothing of the client runs while the process's statics are destroyed.
  void Shutdown(int timeoutMs);

  // The ids of chat messages and requests: the Base64 of a random GUID, cut to 22 characters.
  static std::string NewId();
  // The available presence sent after each login.
  static std::unique_ptr<gloox::Tag> FreeForChatPresence();

  struct Impl;

 private:
  XmppConfig config_;
  std::shared_ptr<Impl> impl_;
};

}  // namespace KXW::Chat
