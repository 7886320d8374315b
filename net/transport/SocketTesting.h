#pragma once
// Socket-side helpers of the transport's tests: a handler that records what it
// hears, and a raw POSIX peer that speaks (or mangles) the wire format by hand.
// Waits are for events, bounded by a generous limit so a fault fails instead of hanging.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <optional>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "net/transport/AesEncryptor.h"
#include "net/transport/AesKeyIV.h"
#include "net/transport/CPack.h"
#include "net/transport/IConnection.h"
#include "net/transport/NetHelper.h"
#include "net/transport/Rsa.h"
#include "net/transport/TransportSettings.h"

namespace Net::TestUtil {

constexpr auto kEventLimit = std::chrono::seconds(30);
constexpr int kEventLimitMs = 30'000;

class RecordingHandler : public Common::IHandlerMessage {
 public:
  void HandleInitialize(const std::shared_ptr<Common::IConnection>& conn) override {
    Record("init", [&] { m_Connection = conn; });
  }
  void HandleConnected(bool v) override { Record(v ? "connected" : "failed"); }
  void Handle(const Bytes& message) override {
    std::function<void(const Bytes&)> onMessage;
    {
      std::lock_guard lock(m_Lock);
      onMessage = m_OnMessage;
    }
    if (onMessage) onMessage(message);
    Record("", [&] { m_Messages.push_back(message); });
  }
  void HandleDisconnected() override {
    Record("disconnected", [&] { m_Connection.reset(); });
    std::function<void()> onDisconnected;
    {
      std::lock_guard lock(m_Lock);
      onDisconnected = m_OnDisconnected;
    }
    if (onDisconnected) onDisconnected();
  }
  void HandleClose() override { Record("close"); }

  // Runs on the socket thread before the message is recorded.
  void OnMessage(std::function<void(const Bytes&)> fn) {
    std::lock_guard lock(m_Lock);
    m_OnMessage = std::move(fn);
  }

  // Runs on the closing thread after the disconnect is recorded.
  void OnDisconnected(std::function<void()> fn) {
    std::lock_guard lock(m_Lock);
    m_OnDisconnected = std::move(fn);
  }

  std::vector<std::string> Events() const {
    std::lock_guard lock(m_Lock);
    return m_Events;
  }
  std::vector<Bytes> Messages() const {
    std::lock_guard lock(m_Lock);
    return m_Messages;
  }
  std::shared_ptr<Common::IConnection> Connection() const {
    std::lock_guard lock(m_Lock);
    return m_Connection;
  }
  size_t Count(const std::string& event) const {
    std::lock_guard lock(m_Lock);
    return static_cast<size_t>(std::count(m_Events.begin(), m_Events.end(), event));
  }
  bool WaitEvent(const std::string& event, size_t times = 1) const {
    return WaitUntil([&] { return static_cast<size_t>(std::count(m_Events.begin(), m_Events.end(), event)) >= times; });
  }
  bool WaitMessages(size_t n) const {
    return WaitUntil([&] { return m_Messages.size() >= n; });
  }

 private:
  void Record(const std::string& event, const std::function<void()>& change = {}) {
    {
      std::lock_guard lock(m_Lock);
      if (change) change();
      if (!event.empty()) m_Events.push_back(event);
    }
    m_Cv.notify_all();
  }
  bool WaitUntil(const std::function<bool()>& pred) const {
    std::unique_lock lock(m_Lock);
    return m_Cv.wait_for(lock, kEventLimit, pred);
  }

  mutable std::mutex m_Lock;
  mutable std::condition_variable m_Cv;
  std::vector<std::string> m_Events;
  std::vector<Bytes> m_Messages;
  std::shared_ptr<Common::IConnection> m_Connection;
  std::function<void(const Bytes&)> m_OnMessage;
  std::function<void()> m_OnDisconnected;
};

// The server-side handlers a registry made, kept so a test can look at them
// after their connection closed. Install Make with SetHandleConnFunc.
template <class T>
class MadeHandlers {
 public:
  using MakeConn = std::function<std::shared_ptr<Common::IConnection>(std::shared_ptr<Common::IHandlerMessage>)>;
  static std::shared_ptr<Common::IConnection> Make(const MakeConn& make) {
    auto h = std::make_shared<T>();
    {
      std::lock_guard lock(s_Lock);
      s_All.push_back(h);
    }
    s_Cv.notify_all();
    return make(h);
  }
  static std::vector<std::shared_ptr<T>> All() {
    std::lock_guard lock(s_Lock);
    return s_All;
  }
  // The n-th handler made (from 0), once it exists.
  static std::shared_ptr<T> Wait(size_t n) {
    std::unique_lock lock(s_Lock);
    if (!s_Cv.wait_for(lock, kEventLimit, [&] { return s_All.size() > n; })) return nullptr;
    return s_All[n];
  }
  static void Reset() {
    std::lock_guard lock(s_Lock);
    s_All.clear();
  }

 private:
  static inline std::mutex s_Lock;
  static inline std::condition_variable s_Cv;
  static inline std::vector<std::shared_ptr<T>> s_All;
};

// A blocking loopback socket driven by the test thread.
class RawSocket {
 public:
  RawSocket() = default;
  explicit RawSocket(int fd) : m_Fd(fd) {}
  RawSocket(RawSocket&& o) noexcept : m_Fd(o.m_Fd) { o.m_Fd = -1; }
  RawSocket& operator=(RawSocket&& o) noexcept {
    std::swap(m_Fd, o.m_Fd);
    return *this;
  }
  ~RawSocket() { Close(); }

  static RawSocket Connect(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = Loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      return RawSocket();
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return RawSocket(fd);
  }

  bool Valid() const { return m_Fd >= 0; }
  int Fd() const { return m_Fd; }
  // This end's port: the server sees it as the connection's remote port.
  uint16_t LocalPort() const {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return ntohs(addr.sin_port);
  }
  void Close() {
    if (m_Fd >= 0) ::close(m_Fd);
    m_Fd = -1;
  }

  bool Send(const Bytes& data) { return Send(data.data(), data.size()); }
  bool Send(const uint8_t* p, size_t n) {
    while (n > 0) {
      const ssize_t k = ::send(m_Fd, p, n, MSG_NOSIGNAL);
      if (k <= 0) return false;
      p += k;
      n -= static_cast<size_t>(k);
    }
    return true;
  }

  // Exactly n bytes, or nothing when the peer closed or the limit passed.
  std::optional<Bytes> Receive(size_t n) {
    Bytes out(n);
    size_t got = 0;
    while (got < n) {
      if (!Readable()) return std::nullopt;
      const ssize_t k = ::recv(m_Fd, out.data() + got, n - got, 0);
      if (k <= 0) return std::nullopt;
      got += static_cast<size_t>(k);
    }
    return out;
  }

  // True when the peer closes (end of stream or reset); data before it is dropped.
  bool WaitClosed() {
    uint8_t buf[4096];
    for (;;) {
      if (!Readable()) return false;
      const ssize_t k = ::recv(m_Fd, buf, sizeof buf, 0);
      if (k <= 0) return true;
    }
  }

  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
  }

 private:
  bool Readable() {
    pollfd p{m_Fd, POLLIN, 0};
    return ::poll(&p, 1, kEventLimitMs) == 1;
  }

  int m_Fd = -1;
};

// A listening raw socket on an OS-chosen loopback port.
class RawListener {
 public:
  RawListener() {
    m_Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = RawSocket::Loopback(0);
    ::bind(m_Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(m_Fd, 16);
    socklen_t len = sizeof addr;
    ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_Port = ntohs(addr.sin_port);
  }
  ~RawListener() { ::close(m_Fd); }
  uint16_t Port() const { return m_Port; }
  RawSocket Accept() { return AcceptWithin(kEventLimitMs); }
  // A connection already waiting, or none.
  RawSocket TryAccept() { return AcceptWithin(0); }

 private:
  RawSocket AcceptWithin(int ms) {
    pollfd p{m_Fd, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return RawSocket();
    return RawSocket(::accept(m_Fd, nullptr, nullptr));
  }

  int m_Fd = -1;
  uint16_t m_Port = 0;
};

// A loopback port on which nothing listens (the OS just handed it out).
inline uint16_t ClosedPort() {
  RawListener l;
  return l.Port();
}

// The client half of the exchange done by hand: the session key, or nothing.
inline std::optional<Bytes> ClientExchange(RawSocket& s, const std::string& pub = TransportSettings::DefaultRsaPub()) {
  const Bytes kc = Tcp::Common::AesKeyIV::GenKeyIV();
  if (!s.Send(Tcp::Common::AesKeyIV::MakeAesKeyIVRsa(pub, kc))) return std::nullopt;
  auto m2 = s.Receive(20);
  if (!m2 || Helper::NetHelper::ToInt32(*m2, 0) != 16) return std::nullopt;
  Crypto::AesDecryptor dec(kc, kc);
  return dec.Decrypt(*m2, 4, 16);
}

// Reads message 1 by hand: the client's key, or nothing.
inline std::optional<Bytes> ReadMessageOne(RawSocket& s) {
  auto head = s.Receive(4);
  if (!head) return std::nullopt;
  auto block = s.Receive(static_cast<size_t>(Helper::NetHelper::ToInt32(*head, 0)));
  if (!block) return std::nullopt;
  Bytes kc;
  if (!Crypto::Rsa::Decrypt(TransportSettings::DefaultRsaKey(), *block, kc)) return std::nullopt;
  return kc;
}

// One peer's view of a default-codec stream, keyed like a connection.
struct CPackStream {
  explicit CPackStream(const Bytes& key) : enc(key, key), dec(key, key) {}
  Bytes Encode(const Bytes& message) {
    Bytes frame = pack.Encode(message, enc, sendIdx, 224);
    sendIdx = (sendIdx + 1) % 31;
    return frame;
  }
  // The next frame from the socket: its flag byte and its message.
  std::optional<std::pair<uint8_t, Bytes>> Read(RawSocket& s) {
    auto head = s.Receive(4);
    if (!head) return std::nullopt;
    auto body = s.Receive(static_cast<size_t>(Helper::NetHelper::ToInt32(*head, 0)));
    if (!body) return std::nullopt;
    Bytes message = pack.Decode(*body, 0, static_cast<int>(body->size()), dec, recvIdx);
    recvIdx = (recvIdx + 1) % 31;
    return std::make_pair((*body)[0], std::move(message));
  }
  Common::CPack pack;
  Crypto::AesEncryptor enc;
  Crypto::AesDecryptor dec;
  int sendIdx = 0;
  int recvIdx = 0;
};

}  // namespace Net::TestUtil
