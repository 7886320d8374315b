#pragma once
// Settings of the own TCP transport. Plain static values, read on every use,
// so the owner (or a test) may change them before connecting.
#include <cstdint>
#include <string>

namespace Net {

class TransportSettings {
 public:
  static constexpr int32_t kDefaultMaxFrameLength = 16 * 1024 * 1024;
  static constexpr int64_t kDefaultConnectTimeoutMs = 10'000;
  static constexpr int64_t kDefaultExchangeTimeoutMs = 30'000;
  static constexpr int64_t kDefaultMaxQueuedSendBytes = 8 * 1024 * 1024;

  // Largest frame length a peer may announce; a longer one closes the connection.
  static int32_t MaxFrameLength();
  static void SetMaxFrameLength(int32_t length);

  // Time from TCPClient::Connect until the key exchange must have finished.
  static int64_t ConnectTimeoutMs();
  static void SetConnectTimeoutMs(int64_t ms);

  // Time an accepted socket has to finish its key exchange, and a connection
  // to receive the rest of a frame it has started; past it the socket closes.
  // 0 or less: no limit.
  static int64_t ExchangeTimeoutMs();
  static void SetExchangeTimeoutMs(int64_t ms);

  // Bytes a connection may hold queued for sending; a peer that reads slower
  // than that loses its connection.
  static int64_t MaxQueuedSendBytes();
  static void SetMaxQueuedSendBytes(int64_t bytes);

  // The default RSA key pair in the XML key form: the client's public half and
  // the server's private half. Never logged.
  static std::string DefaultRsaPub();
  static std::string DefaultRsaKey();
  static void SetDefaultRsaKeyPair(const std::string& pub, const std::string& key);

  static void ResetForTests();
};

}  // namespace Net
