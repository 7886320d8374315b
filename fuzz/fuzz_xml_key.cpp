// The XML key form: loading and kind checks of any text, and a key that loads
// is usable or refused by the RSA functions without harm.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/runtime/Log.h"
#include "net/transport/Rsa.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    Crypto::Rsa::CheckIsPub(text);
    Crypto::Rsa::CheckIsKey(text);
    Crypto::RsaKey key;
    Crypto::RsaExtention::fromXmlString(key, text);
    // Keep the big-number work small: the transport's keys are 1024 bits.
    if (key.Modulus && key.Modulus->size() <= 256) {
      Net::Bytes cipher, plain;
      if (Crypto::Rsa::Encrypt(text, Net::Bytes(16, 0x5A), cipher)) Crypto::Rsa::Decrypt(text, cipher, plain);
    }
  } catch (const Net::TransportError&) {
  }
  return 0;
}
