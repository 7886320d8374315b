#pragma once
// RSA-OAEP (SHA-1) over keys held as XML key texts: a document element
// RSAKeyValue whose children hold the key's numbers in base64.
#include <optional>
#include <string>

#include "net/transport/TransportError.h"

namespace Crypto {

// The numbers of one RSA key, unsigned big-endian; a number the text lacks stays unset.
struct RsaKey {
  std::optional<Net::Bytes> Modulus;
  std::optional<Net::Bytes> Exponent;
  std::optional<Net::Bytes> P;
  std::optional<Net::Bytes> Q;
  std::optional<Net::Bytes> DP;
  std::optional<Net::Bytes> DQ;
  std::optional<Net::Bytes> InverseQ;
  std::optional<Net::Bytes> D;
};

class RsaExtention {
 public:
  // Throws Net::TransportError: "Invalid XML RSA key." for another document
  // element, the parser's or the base64 decoder's error otherwise.
  static void fromXmlString(RsaKey& rsa, const std::string& xmlString);
};

class Rsa {
 public:
  // Never throw: a failure is logged as an exception record, result is left
  // empty and the answer is false.
  static bool Encrypt(const std::string& xmlPublicKey, const Net::Bytes& EncryptString, Net::Bytes& result);
  static bool Decrypt(const std::string& xmlPrivateKey, const Net::Bytes& DecryptString, Net::Bytes& result);

  // Whether the text is a public key (Modulus and Exponent, no private number)
  // or a full private key (all eight). Text that is not XML throws the parser's error.
  static bool CheckIsPub(const std::string& xml);
  static bool CheckIsKey(const std::string& xml);
};

}  // namespace Crypto
