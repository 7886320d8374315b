/*
 * Runs one XMPP connection at a time for each client, on a network thread of its own. Public calls
 * post closures to a locked queue; the thread takes them in batches and polls the socket in
 * between, so the library client is used on that thread alone. An attempt resolves the endpoint,
 * connects with TLS, requests the roster, sends the presence and then reports success. The thread
 * shares ownership of its state, so it can still close the stream after the client object is gone.
 */
#include "chat/XmppClient.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/connectiontcpclient.h>
#include <gloox/connectiontls.h>
#include <gloox/gloox.h>
#include <gloox/tlsdefault.h>

#include "chat/ChatLoggingHandler.h"
#include "chat/DetectConnectionHandler.h"
#include "chat/Logger.h"
#include "chat/MamExtensions.h"
#include "chat/SrvResolver.h"

namespace KXW::Chat {
namespace {

// 10,000 microseconds are 10 ms. The condition variable does not interrupt this wait, so a command
// posted meanwhile starts once the read returns.
constexpr int kRecvPollUs = 10'000;  // how long the network thread waits on the socket between queued sends

std::mutex& SettingsLock() {
  static std::mutex m;
  return m;
}
// The process environment may name the trusted certificates and the name servers.
XmppSettings& SettingsSlot() {
  // Filled once, on first use, with the settings lock held by the caller. An empty variable counts
  // as unset and leaves the default in place.
  static XmppSettings s = [] {
    XmppSettings initial;
    if (const char* ca = std::getenv("KXW_CHAT_CA_FILE"); ca && *ca) initial.caFile = ca;
    if (const char* dns = std::getenv("KXW_CHAT_DNS_SERVERS"); dns && *dns) initial.dnsServers = dns;
    return initial;
  }();
  return s;
}

// TLS whose trusted certificates are set after the library's own init (which
// drops them otherwise), and whose host-name check is the XMPP domain.
class CheckedTls : public gloox::TLSDefault {
 public:
  CheckedTls(gloox::TLSHandler* handler, const std::string& domain, std::string caFile)
      : gloox::TLSDefault(handler, domain, gloox::TLSDefault::VerifyingClient), caFile_(std::move(caFile)) {}
  // The library calls init again when TLS starts; a second init would lose the first's credentials.
  bool init(const std::string& clientKey, const std::string& clientCerts, const gloox::StringList&) override {
    if (initialised_) return true;
    if (!gloox::TLSDefault::init(clientKey, clientCerts, gloox::StringList())) return false;
    gloox::TLSDefault::setCACerts(gloox::StringList{caFile_});
    initialised_ = true;
    return true;
  }
  // Ignores lists set from outside, so the set loaded from caFile_ in init stays in force.
  void setCACerts(const gloox::StringList&) override {}

 private:
  std::string caFile_;
  bool initialised_ = false;
};

class DirectTls : public gloox::ConnectionTLS {
 public:
  DirectTls(gloox::ConnectionDataHandler* handler, gloox::ConnectionBase* inner, const gloox::LogSink& log,
            std::string domain, std::string caFile)
      : gloox::ConnectionTLS(handler, inner, log), domain_(std::move(domain)), caFile_(std::move(caFile)) {}

 protected:
  // Hook through which the connection obtains its TLS engine. The name passed in is ignored in
  // favour of domain_, because the resolved host can differ from the XMPP domain that the
  // certificate must match.
  gloox::TLSBase* getTLSBase(gloox::TLSHandler* th, const std::string) override {
    return new CheckedTls(th, domain_, caFile_);
  }

 private:
  std::string domain_;
  std::string caFile_;
};

// The status carries the library's verification against the trusted set and the domain.
bool CertificateTrusted(const gloox::CertInfo& info) { return info.status == gloox::CertOk; }

// The status is a set of flags, so one number can stand for several failures at once.
std::string CertificateError(const gloox::CertInfo& info) {
  return "certificate refused (status " + std::to_string(info.status) + ", issued for " + info.server + ")";
}

// The authentication error matters for ConnAuthenticationFailed alone. Values without a text of
// their own keep their number, so the log still tells them apart.
std::string ConnectionErrorText(gloox::ConnectionError e, gloox::AuthenticationError auth) {
  switch (e) {
    case gloox::ConnStreamError: return "stream error";
    case gloox::ConnStreamVersionError: return "stream version not supported";
    case gloox::ConnStreamClosed: return "stream closed";
    case gloox::ConnProxyAuthRequired:
    case gloox::ConnProxyAuthFailed:
    case gloox::ConnProxyNoSupportedAuth: return "proxy error";
    case gloox::ConnIoError: return "I/O error";
    case gloox::ConnParseError: return "XML parse error";
    case gloox::ConnConnectionRefused: return "connection refused";
    case gloox::ConnDnsError: return "name resolution failed";
    case gloox::ConnOutOfMemory: return "out of memory";
    case gloox::ConnNoSupportedAuth: return "no supported authentication mechanism";
    case gloox::ConnTlsFailed: return "TLS failed";
    case gloox::ConnTlsNotAvailable: return "TLS not available";
    case gloox::ConnCompressionFailed: return "compression failed";
    case gloox::ConnAuthenticationFailed: return "authentication failed (" + std::to_string(auth) + ")";
    case gloox::ConnUserDisconnected: return "disconnected";
    case gloox::ConnNotConnected: return "not connected";
    default: return "connection error " + std::to_string(e);
  }
}

}  // namespace

// Network threads of replaced clients close their streams on their own; the
// process waits for them at exit, for at most the disconnect time-out each.
class RetiredThreads {
 public:
  static void Add(std::thread thread, std::shared_ptr<std::atomic<bool>> ended) {
    static RetiredThreads retired;  // made after the chat's other statics, so ended before them
    std::lock_guard lock(retired.mutex_);
    // Joins just those threads that have set their flag, which is their last step, so adding a
    // thread does not wait for a slow one.
    std::erase_if(retired.threads_, [](auto& t) {
      if (!t.second->load()) return false;
      t.first.join();
      return true;
    });
    retired.threads_.emplace_back(std::move(thread), std::move(ended));
  }
  ~RetiredThreads() {
    std::lock_guard lock(mutex_);
    // Taken once before the loop, so all threads share these 2000 ms. A thread reached after the
    // deadline gets one look at its flag and no further wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    for (auto& [thread, ended] : threads_) {
      while (!ended->load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      if (ended->load()) {
        thread.join();
      } else {
        // Destroying a std::thread that is still joinable ends the process, so one that is late
        // has to be detached.
        thread.detach();
      }
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> threads_;
};

// Returns a copy, so an attempt keeps the values it started with; a later Set takes effect at the
// next attempt.
XmppSettings XmppSettings::Get() {
  std::lock_guard lock(SettingsLock());
  return SettingsSlot();
}

void XmppSettings::Set(XmppSettings settings) {
  std::lock_guard lock(SettingsLock());
  SettingsSlot() = std::move(settings);
}

std::string XmppClient::NewId() {
  unsigned char guid[16];
  // Straight from the kernel: ids are made on timer and network threads, which keep no generator state.
  if (getrandom(guid, sizeof guid, 0) != static_cast<ssize_t>(sizeof guid))
    throw std::runtime_error("no random bytes for an id");
  // The top four bits become 0100 and the rest stay random: 0xA7 turns into 0x47. The next line
  // sets the top two bits of byte 8 to 10, so 0xFF turns into 0xBF.
  guid[6] = static_cast<unsigned char>((guid[6] & 0x0F) | 0x40);  // a version-4 GUID
  guid[8] = static_cast<unsigned char>((guid[8] & 0x3F) | 0x80);
  // 16 bytes encode to 24 base64 characters plus a terminating zero. The last two characters are
  // always "==" padding, so the id keeps the first 22.
  unsigned char text[25];
  EVP_EncodeBlock(text, guid, sizeof guid);
  return std::string(reinterpret_cast<const char*>(text), 22);
}

// Each child attaches itself to the parent given to its constructor and is freed with it, so the
// plain new needs no matching delete.
std::unique_ptr<gloox::Tag> XmppClient::FreeForChatPresence() {
  auto presence = std::make_unique<gloox::Tag>("presence");
  new gloox::Tag(presence.get(), "show", "chat");
  new gloox::Tag(presence.get(), "status", "free for chat");
  return presence;
}

// --- the network thread -----------------------------------------------------

namespace {

class Link;

// The library client; its element hook is the observer of every incoming element.
class LinkClient : public gloox::Client {
 public:
  LinkClient(Link& link, const gloox::JID& jid, const std::string& password, int port)
      : gloox::Client(jid, password, port), link_(link) {}
  void handleTag(gloox::Tag* tag) override;

 private:
  // The library would send its own initial presence here; the first presence the
  // server sees is the "free for chat" one the attempt sends after the roster.
  void rosterFilled() override {
    notifyStreamEvent(gloox::StreamEventFinished);
    // This calls Link::onConnect, where the roster request starts.
    notifyOnConnect();
  }

  Link& link_;
};

}  // namespace

// State shared by the client object and its network thread. The lock guards commands, stopping and
// observer; config is filled before the thread starts and not changed afterwards.
struct XmppClient::Impl {
  XmppConfig config;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> commands;
  bool stopping = false;
  Observer observer;  // under lock
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);

  // Network thread only.
  std::unique_ptr<Link> link;
  // Goes up by one with each attempt. A link compares it with its own number, so a superseded
  // attempt cannot report a result.
  uint64_t generation = 0;

  void Post(std::function<void()> command) {
    {
      std::lock_guard guard(lock);
      commands.push_back(std::move(command));
    }
    wake.notify_one();
  }
  // Returns a copy so that the observer runs without the lock and may itself post commands or
  // replace the observer. A call already under way finishes with the old one.
  Observer CurrentObserver() {
    std::lock_guard guard(lock);
    return observer;
  }
  void Run();
  void Guarded(const char* what, const std::function<void()>& step);
  void CloseLink();
  void StartAttempt(ConnectDone done);
};

namespace {

// One connection: the library client and its connection chain, its attempt state
// and its pending replies. Lives on the network thread.
class Link : public gloox::ConnectionListener, public gloox::TLSHandler {
 public:
  Link(XmppClient::Impl& owner, uint64_t generation, XmppClient::ConnectDone done)
      : owner_(owner), generation_(generation), done_(std::move(done)),
        logging_("[" + owner.config.bareJid + "]") {}

  ~Link() override {
    if (client_) {
      // Unhooked first, so that the client's own destruction does not report to a listener that is
      // being destroyed.
      client_->removeConnectionListener(this);
      client_->logInstance().removeLogHandler(&logging_);
    }
  }

  // Builds the client and its connection chain, then begins connecting. Name resolution happens
  // here on the network thread, so queued commands wait for it. Exceptions pass to StartAttempt.
  void Start() {
    const XmppConfig& c = owner_.config;
    XmppSettings settings = XmppSettings::Get();
    SrvResolver resolver(settings.dnsServers, settings.resolveTimeoutMs);
    XmppEndpoint endpoint = resolver.Resolve(c.server, c.port);

    gloox::JID jid;
    jid.setUsername(c.username);
    jid.setServer(c.domain);
    client_ = std::make_unique<LinkClient>(*this, jid, c.password, endpoint.port);
    // The JID carries the XMPP domain, and the client would connect to that name by default. The
    // resolved host has to replace it after construction.
    client_->setServer(endpoint.host);
    client_->setPort(endpoint.port);
    MamExtensions::Register(*client_);
    client_->disableRoster();  // the roster is fetched, and awaited, by the attempt itself
    client_->registerConnectionListener(this);
    client_->logInstance().registerLogHandler(gloox::LogLevelDebug,
                                              gloox::LogAreaXmlIncoming | gloox::LogAreaXmlOutgoing, &logging_);

    auto* tcp = new gloox::ConnectionTCPClient(client_->logInstance(), endpoint.host, endpoint.port);
    detect_ = new DetectConnectionHandler(tcp);
    // With direct TLS the chain runs client, DirectTls, detect_, TCP. Otherwise it is client,
    // detect_, TCP, and the client upgrades the stream itself through the CheckedTls handed to it.
    // In both cases detect_ sits next to the socket, and the client takes ownership of the
    // connection it is given.
    if (endpoint.directTls) {
      client_->setTls(gloox::TLSDisabled);  // the whole connection is TLS already
      auto* tls = new DirectTls(client_.get(), detect_, client_->logInstance(), c.domain, settings.caFile);
      tls->registerTLSHandler(this);
      client_->setConnectionImpl(tls);
    } else {
      client_->setTls(gloox::TLSRequired);
      detect_->registerConnectionDataHandler(client_.get());
      client_->setConnectionImpl(detect_);
      auto* tls = new CheckedTls(client_.get(), c.domain, settings.caFile);
      tls->init(gloox::EmptyString, gloox::EmptyString, gloox::StringList());
      client_->setEncryptionImpl(tls);
    }
    // Set before connect, because callbacks made inside that call must already be able to fail the
    // attempt.
    attempting_ = true;
    // A non-blocking connect: it returns early and Poll carries the attempt on. If a callback has
    // already failed the attempt, this Fail does nothing.
    if (!client_->connect(false)) Fail("connection to " + endpoint.host + ":" + std::to_string(endpoint.port) + " failed");
  }

  // Tells Run how to wait: on the socket while this is true, on the condition variable otherwise.
  bool Active() const { return client_ && !closed_; }
  bool Attempting() const { return attempting_; }
  gloox::Client* Client() { return client_.get(); }

  void Poll() {
    gloox::ConnectionError e = client_->recv(kRecvPollUs);
    // Checked before the read error, so the caller learns why the certificate was refused instead
    // of getting a general connection error.
    if (refused_) {
      Fail(refusedText_);
    } else if (e != gloox::ConnNoError) {
      Closed(e);
    }
    // Fail and Closed just mark the link. The stream is shut here, after recv has returned, and
    // not from inside one of its callbacks.
    if (closed_) Shut();
  }

  // Drops the attempt without a completion and closes the stream.
  void Abandon() {
    // Cleared before Shut, because the disconnect comes back through onDisconnect and would
    // otherwise fail the attempt.
    attempting_ = false;
    done_ = nullptr;
    Shut();
  }

  // Takes ownership of the stanza in every case: it is deleted here when there is no connected
  // stream, and otherwise passed to the library, which frees it.
  bool Send(gloox::Tag* stanza) {
    if (!client_ || closed_ || client_->state() != gloox::StateConnected) {
      delete stanza;
      return false;
    }
    // The library's send returns nothing, so a failure shows as a change in the count: 3 before
    // and 4 after means this stanza was not written.
    const long before = detect_->FailedWrites();
    client_->send(stanza);
    return detect_->FailedWrites() == before;
  }

  // Call this before sending, so that the answer finds its entry. A second entry with the same id
  // replaces the first.
  void Expect(const std::string& id, XmppClient::Reply reply) { replies_[id] = std::move(reply); }

  // Incoming elements: observer first, then the library.
  void OnElement(const gloox::Tag& tag) {
    const std::string& name = tag.name();
    // Stream-level and prefixed elements stop here; just the three plain stanza kinds reach the
    // observer and the pending replies.
    if (!tag.prefix().empty() || (name != "presence" && name != "message" && name != "iq")) return;
    if (auto observer = owner_.CurrentObserver()) observer(tag);
    if (name == "iq") {
      const std::string type = tag.findAttribute("type");
      if (type == "result" || type == "error") {
        auto it = replies_.find(tag.findAttribute("id"));
        if (it != replies_.end()) {
          // Moved out and erased before the call, so the reply runs once and may register further
          // replies without disturbing this entry.
          auto reply = std::move(it->second);
          replies_.erase(it);
          if (reply) reply(tag);
        }
      }
    }
  }

  // gloox::ConnectionListener
  void onConnect() override {
    // Bound: fetch the roster (no version) and wait for it before the presence.
    auto iq = std::make_unique<gloox::Tag>("iq");
    const std::string id = XmppClient::NewId();
    iq->addAttribute("type", "get");
    iq->addAttribute("id", id);
    // With four arguments the constructor sets an attribute, here the namespace; the
    // three-argument form used for the presence sets text.
    new gloox::Tag(iq.get(), "query", "xmlns", "jabber:iq:roster");
    // Capturing this is sound because the callback is stored in this link's own map and goes away
    // with it.
    Expect(id, [this](const gloox::Tag& answer) {
      if (answer.findAttribute("type") != "result") {
        Fail("roster request refused");
        return;
      }
      if (!Send(XmppClient::FreeForChatPresence().release())) {
        Fail("the presence could not be sent");
        return;
      }
      Succeed();
    });
    if (!Send(iq.release())) Fail("the roster request could not be sent");
  }
  void onDisconnect(gloox::ConnectionError e) override { Closed(e); }
  // Returning false makes the library drop the connection. The reason is kept, because the
  // library's own error would not name the certificate.
  bool onTLSConnect(const gloox::CertInfo& info) override {
    if (CertificateTrusted(info)) return true;
    refusedText_ = CertificateError(info);
    refused_ = true;
    return false;
  }

  // gloox::TLSHandler, for direct TLS: the handshake result decides the connection.
  void handleEncryptedData(const gloox::TLSBase*, const std::string&) override {}
  void handleDecryptedData(const gloox::TLSBase*, const std::string&) override {}
  // This callback cannot return a verdict, so it records the refusal and closes the connection
  // itself. Poll then reports the text.
  void handleHandshakeResult(const gloox::TLSBase*, bool success, gloox::CertInfo& info) override {
    if (success && CertificateTrusted(info)) return;
    refusedText_ = success ? CertificateError(info) : "TLS handshake failed";
    refused_ = true;
    if (detect_) detect_->disconnect();  // nothing more is written to an untrusted peer
  }

 private:
  // Marked closed first, since disconnect can re-enter through onDisconnect. The state check
  // avoids disconnecting a stream that is already down.
  void Shut() {
    closed_ = true;
    if (client_ && client_->state() != gloox::StateDisconnected) client_->disconnect();
  }
  // After a successful attempt this just marks the link closed, which ends polling. During an
  // attempt it also supplies the error text.
  void Closed(gloox::ConnectionError e) {
    closed_ = true;
    if (attempting_) Fail(refused_ ? refusedText_ : ConnectionErrorText(e, client_->authError()));
  }
  void Succeed() {
    if (!attempting_) return;
    attempting_ = false;
    // The flag is cleared and the callback moved out before the call, so the result is reported at
    // most once even if the callback leads back here.
    auto done = std::move(done_);
    if (done && owner_.generation == generation_) done(true, "");
  }
  // The first failure wins; later ones find attempting_ false and return.
  void Fail(const std::string& error) {
    if (!attempting_) return;
    attempting_ = false;
    closed_ = true;
    auto done = std::move(done_);
    if (done && owner_.generation == generation_) done(false, error);
  }

  XmppClient::Impl& owner_;
  const uint64_t generation_;
  XmppClient::ConnectDone done_;
  ChatLoggingHandler logging_;
  // Declared after logging_, so it is destroyed before the log handler it was given.
  std::unique_ptr<LinkClient> client_;
  DetectConnectionHandler* detect_ = nullptr;  // owned by the connection chain
  std::map<std::string, XmppClient::Reply> replies_;
  bool attempting_ = false;
  bool closed_ = false;
  bool refused_ = false;
  std::string refusedText_;
};

void LinkClient::handleTag(gloox::Tag* tag) {
  if (tag) link_.OnElement(*tag);
  gloox::Client::handleTag(tag);
}

}  // namespace

// An exception that left the thread function would end the process. Here it costs the current
// link, and the loop goes on to the next command.
void XmppClient::Impl::Guarded(const char* what, const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    Logger::LogError(std::string("chat network ") + what + " failed: " + e.what());
    link.reset();
  } catch (...) {
    Logger::LogError(std::string("chat network ") + what + " failed");
    link.reset();
  }
}

void XmppClient::Impl::CloseLink() {
  if (!link) return;
  link->Abandon();  // the library writes the stream footer before it closes
  link.reset();
}

void XmppClient::Impl::StartAttempt(ConnectDone done) {
  CloseLink();  // a silent connection is closed before the next attempt
  link = std::make_unique<Link>(*this, ++generation, std::move(done));
  Link* attempt = link.get();
  try {
    attempt->Start();
  } catch (const std::exception& e) {
    Logger::LogError(std::string("chat connect failed: ") + e.what());
    link.reset();
    // Passed on to the command posted by Connect, which reports the text to the caller.
    throw;
  }
}

void XmppClient::Impl::Run() {
  for (;;) {
    std::deque<std::function<void()>> batch;
    bool stop;
    {
      std::unique_lock guard(lock);
      // Sleeps just when there is nothing to run and no socket to read. Waking early or after 200
      // ms does no harm, as an empty batch simply goes round again.
      if (commands.empty() && !stopping && !(link && link->Active()))
        wake.wait_for(guard, std::chrono::milliseconds(200));
      // Swapped out so that commands run without the lock and may post others, which run in the
      // next round.
      batch.swap(commands);
      stop = stopping;
    }
    for (auto& command : batch) Guarded("command", command);
    // Tested after the batch, so commands queued before the stop request are still carried out.
    if (stop) break;
    if (link && link->Active()) Guarded("read", [this] { link->Poll(); });
  }
  Guarded("close", [this] { CloseLink(); });
}

XmppClient::XmppClient(XmppConfig config) : config_(std::move(config)), impl_(std::make_shared<Impl>()) {
  impl_->config = config_;
  // The captured shared_ptr keeps the state alive until the thread ends. The flag is set last, so
  // whoever sees it can join almost at once.
  impl_->thread = std::thread([impl = impl_] {
    impl->Run();
    impl->ended->store(true);
  });
}

XmppClient::~XmppClient() {
  // Cleared before stopping, so elements that arrive while the stream closes find no observer.
  SetObserver(nullptr);
  {
    std::lock_guard guard(impl_->lock);
    impl_->stopping = true;
  }
  impl_->wake.notify_one();
  if (!impl_->thread.joinable()) return;  // shut down already
  // The thread holds its own state and ends after closing the stream.
  RetiredThreads::Add(std::move(impl_->thread), impl_->ended);
}

void XmppClient::SetObserver(Observer observer) {
  std::lock_guard guard(impl_->lock);
  impl_->observer = std::move(observer);
}

void XmppClient::Connect(ConnectDone done) {
  // A raw pointer, because a shared one stored in the state's own queue would keep that state
  // alive through itself. The thread's reference covers the time in which commands run.
  Impl* impl = impl_.get();
  impl_->Post([impl, done = std::move(done)]() mutable {
    try {
      // Passed as a copy: when Start throws, the link is destroyed with its copy, and the handler
      // below still needs this one.
      impl->StartAttempt(done);
    } catch (const std::exception& e) {
      if (done) done(false, e.what());
    }
  });
}

void XmppClient::Send(std::unique_ptr<gloox::Tag> stanza, Sent sent) {
  Impl* impl = impl_.get();
  // std::function needs a copyable callable and a unique_ptr is not, hence the shared holder. If
  // the stanza is not released, it is freed with the closure.
  auto held = std::make_shared<std::unique_ptr<gloox::Tag>>(std::move(stanza));
  impl_->Post([impl, held, sent = std::move(sent)] {
    bool written = impl->link && impl->link->Send(held->release());
    // True means the write did not fail, not that the server has received the stanza.
    if (sent) sent(written);
  });
}

void XmppClient::SendIq(std::unique_ptr<gloox::Tag> iq, Reply reply) {
  Impl* impl = impl_.get();
  auto held = std::make_shared<std::unique_ptr<gloox::Tag>>(std::move(iq));
  impl_->Post([impl, held, reply = std::move(reply)]() mutable {
    if (!impl->link) return;
    // The id is read and the reply registered before release gives the tag away.
    impl->link->Expect((*held)->findAttribute("id"), std::move(reply));
    impl->link->Send(held->release());
  });
}

void XmppClient::Disconnect(int /*timeoutMs*/) {
  Impl* impl = impl_.get();
  // The library writes the footer and closes at once, well inside any time-out.
  impl_->Post([impl] { impl->CloseLink(); });
}

void XmppClient::Shutdown(int timeoutMs) {
  SetObserver(nullptr);
  {
    std::lock_guard guard(impl_->lock);
    impl_->stopping = true;  // the thread closes the stream on its way out
  }
  impl_->wake.notify_one();
  // The network thread cannot wait for itself. Its handle then stays joinable, and the destructor
  // passes it to RetiredThreads.
  if (!impl_->thread.joinable() || impl_->thread.get_id() == std::this_thread::get_id()) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  // std::thread has no join with a time-out, so the flag is polled. A negative time-out counts as
  // 0 and gives a single check.
  while (!impl_->ended->load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (impl_->ended->load()) {
    impl_->thread.join();
  } else {
    Logger::LogError("chat: the network thread did not end within " + std::to_string(timeoutMs) + " ms");
    // The detached thread still owns its state, so it can finish closing after this object is
    // gone.
    impl_->thread.detach();
  }
}

}  // namespace KXW::Chat
