/*
 * Parses XML key texts, builds OpenSSL keys from them and runs RSA encryption and decryption.
 * Encrypt and Decrypt differ in the OpenSSL functions they hand to Crypt, which loads the text
 * with fromXmlString, turns the numbers into a key with MakePkey and applies the padding. Inner
 * steps report failure by throwing Net::TransportError, and Crypt turns that into a log record and
 * false. The two Check functions take a separate path that looks at element names and decodes no
 * numbers.
 */
#include "net/transport/Rsa.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <array>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string_view>

#include "engine/runtime/Log.h"
#include "engine/text/Base64.h"

namespace Crypto {
namespace {

constexpr std::array<std::string_view, 6> kPrivateNames = {"P", "Q", "DP", "DQ", "InverseQ", "D"};

// Standard base64 with padding; white space between characters is skipped.
Net::Bytes DecodeBase64(std::string_view text) {
  auto bytes = engine::text::DecodeBase64(text);
  if (!bytes) throw Net::TransportError("The input is not a valid Base-64 string.");
  return std::move(*bytes);
}

// The returned node is a handle into doc, so the caller must keep doc alive while it uses the
// node.
pugi::xml_node LoadRoot(pugi::xml_document& doc, const std::string& xml) {
  const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
  if (!parsed) throw Net::TransportError(std::string("XML key text: ") + parsed.description());
  return doc.document_element();
}

// Names are copied into strings because the document is gone on return. The set folds repeated
// elements into one, so a duplicate cannot raise the count in PrivateCount.
std::set<std::string, std::less<>> ElementNames(const std::string& xml, bool& isKeyValue) {
  pugi::xml_document doc;
  const pugi::xml_node root = LoadRoot(doc, xml);
  isKeyValue = std::string_view(root.name()) == "RSAKeyValue";
  std::set<std::string, std::less<>> names;
  for (pugi::xml_node child : root.children()) {
    if (child.type() == pugi::node_element) names.insert(child.name());
  }
  return names;
}

// One deleter serves all the OpenSSL types through overloads. BN_clear_free wipes a number before
// freeing it, which matters for the private ones.
struct PkeyDeleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
  void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
  void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, PkeyDeleter>;

std::string OpenSslReason() {
  const unsigned long code = ERR_get_error();
  // The rest of the thread's error queue is dropped so that a later failure does not report a
  // stale reason.
  ERR_clear_error();
  if (code == 0) return "unknown OpenSSL error";
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

// Accepts a key with just the two public numbers or with all eight; anything between throws before
// OpenSSL is called.
Owned<EVP_PKEY> MakePkey(const RsaKey& k) {
  if (!k.Modulus || !k.Exponent) throw Net::TransportError("RSA key lacks its modulus or exponent");
  const bool anyPrivate = k.P || k.Q || k.DP || k.DQ || k.InverseQ || k.D;
  const bool allPrivate = k.P && k.Q && k.DP && k.DQ && k.InverseQ && k.D;
  if (anyPrivate && !allPrivate) throw Net::TransportError("RSA key lacks some of its private numbers");

  Owned<OSSL_PARAM_BLD> bld(OSSL_PARAM_BLD_new());
  // The builder keeps pointers to these numbers until OSSL_PARAM_BLD_to_param has run, so they
  // must stay alive past the pushes and cannot be locals of the lambda.
  std::vector<Owned<BIGNUM>> numbers;
  auto push = [&](const char* name, const Net::Bytes& bytes) {
    numbers.emplace_back(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    if (!numbers.back() || !OSSL_PARAM_BLD_push_BN(bld.get(), name, numbers.back().get())) {
      throw Net::TransportError("RSA key: " + OpenSslReason());
    }
  };
  if (!bld) throw Net::TransportError("RSA key: " + OpenSslReason());
  push(OSSL_PKEY_PARAM_RSA_N, *k.Modulus);
  push(OSSL_PKEY_PARAM_RSA_E, *k.Exponent);
  if (allPrivate) {
    push(OSSL_PKEY_PARAM_RSA_D, *k.D);
    push(OSSL_PKEY_PARAM_RSA_FACTOR1, *k.P);
    push(OSSL_PKEY_PARAM_RSA_FACTOR2, *k.Q);
    push(OSSL_PKEY_PARAM_RSA_EXPONENT1, *k.DP);
    push(OSSL_PKEY_PARAM_RSA_EXPONENT2, *k.DQ);
    push(OSSL_PKEY_PARAM_RSA_COEFFICIENT1, *k.InverseQ);
  }
  Owned<OSSL_PARAM> params(OSSL_PARAM_BLD_to_param(bld.get()));
  Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* raw = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &raw, allPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
    throw Net::TransportError("RSA key: " + OpenSslReason());
  }
  // EVP_PKEY_fromdata hands ownership to the caller; from here the smart pointer frees the key.
  return Owned<EVP_PKEY>(raw);
}

using CryptFn = int (*)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);
using InitFn = int (*)(EVP_PKEY_CTX*);

// Shared body of Encrypt and Decrypt. in and result must be different objects, because result is
// cleared before in is read.
bool Crypt(const char* what, const std::string& xmlKey, const Net::Bytes& in, Net::Bytes& result, InitFn init,
           CryptFn crypt) {
  result.clear();
  try {
    RsaKey key;
    RsaExtention::fromXmlString(key, xmlKey);
    Owned<EVP_PKEY> pkey = MakePkey(key);
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
    size_t outLen = 0;
    // The order matters: init picks the operation, and the padding settings are accepted only
    // after it. Both ends must use the same OAEP and MGF1 digests, or decryption fails. The last
    // call passes a null output to ask for the buffer size.
    if (!ctx || init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha1()) != 1 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha1()) != 1 ||
        crypt(ctx.get(), nullptr, &outLen, in.data(), in.size()) != 1) {
      throw Net::TransportError(OpenSslReason());
    }
    Net::Bytes out(outLen);
    if (crypt(ctx.get(), out.data(), &outLen, in.data(), in.size()) != 1) throw Net::TransportError(OpenSslReason());
    // The size query gives an upper bound, and the second call stores the true length. A 16-byte
    // message decrypted with a 1024-bit key may get a 128-byte buffer, which is cut to 16 here.
    out.resize(outLen);
    result = std::move(out);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Exception(std::string(what) + " failed: " + e.what());
    return false;
  }
}

}  // namespace

// Numbers already in rsa are not reset first, and those read before a throw stay set, so pass a
// fresh RsaKey. Whether the key is complete is left to MakePkey.
void RsaExtention::fromXmlString(RsaKey& rsa, const std::string& xmlString) {
  pugi::xml_document doc;
  const pugi::xml_node root = LoadRoot(doc, xmlString);
  if (std::string_view(root.name()) != "RSAKeyValue") throw Net::TransportError("Invalid XML RSA key.");
  for (pugi::xml_node child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    // Names match exactly, including case. An unknown element gets no slot and its text is never
    // decoded, while a repeated one overwrites the earlier value.
    std::optional<Net::Bytes>* slot = name == "Modulus"    ? &rsa.Modulus
                                      : name == "Exponent" ? &rsa.Exponent
                                      : name == "P"        ? &rsa.P
                                      : name == "Q"        ? &rsa.Q
                                      : name == "DP"       ? &rsa.DP
                                      : name == "DQ"       ? &rsa.DQ
                                      : name == "InverseQ" ? &rsa.InverseQ
                                      : name == "D"        ? &rsa.D
                                                           : nullptr;
    // An empty element sets an empty number, which is not the same as an unset one.
    if (slot) *slot = DecodeBase64(child.text().get());
  }
}

bool Rsa::Encrypt(const std::string& xmlPublicKey, const Net::Bytes& EncryptString, Net::Bytes& result) {
  return Crypt("Rsa.Encrypt", xmlPublicKey, EncryptString, result, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt);
}

bool Rsa::Decrypt(const std::string& xmlPrivateKey, const Net::Bytes& DecryptString, Net::Bytes& result) {
  return Crypt("Rsa.Decrypt", xmlPrivateKey, DecryptString, result, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt);
}

namespace {

// How many of the six private numbers a key text names, or -1 when it is no
// RSAKeyValue with Modulus and Exponent.
int PrivateCount(const std::string& xml) {
  bool isKeyValue = false;
  const auto names = ElementNames(xml, isKeyValue);
  if (!isKeyValue || !names.count("Modulus") || !names.count("Exponent")) return -1;
  int count = 0;
  for (std::string_view n : kPrivateNames) count += names.count(n) ? 1 : 0;
  return count;
}

}  // namespace

// A count of -1 or of 1 to 5 matches neither this check nor CheckIsKey, so such a text is neither
// kind of key.
bool Rsa::CheckIsPub(const std::string& xml) { return PrivateCount(xml) == 0; }

bool Rsa::CheckIsKey(const std::string& xml) { return PrivateCount(xml) == static_cast<int>(kPrivateNames.size()); }

}  // namespace Crypto
