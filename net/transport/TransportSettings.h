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

  // Largest frame length a peer may announce; a longer one closes the connection.
  static int32_t MaxFrameLength();
  static void SetMaxFrameLength(int32_t length);

  // Time from TCPClient::Connect until the key exchange must have finished.
  static int64_t ConnectTimeoutMs();
  static void SetConnectTimeoutMs(int64_t ms);

  // The default RSA key pair in the XML key form: the client's public half and
  // the server's private half. Never logged.
  static std::string DefaultRsaPub();
  static std::string DefaultRsaKey();
  static void SetDefaultRsaKeyPair(const std::string& pub, const std::string& key);

  static void ResetForTests();
};

}  // namespace Net
