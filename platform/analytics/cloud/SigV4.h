#pragma once
// Signature Version 4 of the cloud services: the canonical request, the
// string to sign, the derived signing key and the Authorization header, with
// OpenSSL's SHA-256 and HMAC-SHA256.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KXW::Cloud {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as it is signed: the path and query unencoded; the headers must
// hold "host" and "x-amz-date" (any case), and every header given is signed.
struct SigV4Request {
  std::string method = "POST";
  std::string path = "/";
  HeaderList query;
  HeaderList headers;
  std::string payload;
};

struct SigV4Scope {
  std::string date;  // yyyyMMdd
  std::string region;
  std::string service;
  std::string Text() const { return date + "/" + region + "/" + service + "/aws4_request"; }
};

std::string Sha256Hex(std::string_view bytes);
// RFC 3986: unreserved characters stay, every other byte is "%XX" (upper case).
std::string UriEncode(std::string_view text, bool encodeSlash);
// "yyyyMMddTHHmmssZ" of 100-ns ticks since 0001-01-01 UTC.
std::string AmzDate(int64_t utcTicks);

class SigV4 {
 public:
  static std::string CanonicalRequest(const SigV4Request& request);
  // The lower-case names of the signed headers, sorted, joined by ";".
  static std::string SignedHeaders(const SigV4Request& request);
  static std::string StringToSign(const SigV4Request& request, const std::string& amzDate, const SigV4Scope& scope);
  static std::string Signature(const SigV4Request& request, const std::string& secretKey, const std::string& amzDate,
                               const SigV4Scope& scope);
  static std::string Authorization(const SigV4Request& request, const std::string& accessKey,
                                   const std::string& secretKey, const std::string& amzDate, const SigV4Scope& scope);
};

}  // namespace KXW::Cloud
