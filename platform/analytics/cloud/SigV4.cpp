#include "platform/analytics/cloud/SigV4.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/text/DateTime.h"

namespace KXW::Cloud {
namespace {

std::string Hex(const unsigned char* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::string Hmac(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            data.size(), out, &n))
    throw std::runtime_error("HMAC-SHA256 failed");
  return std::string(reinterpret_cast<const char*>(out), n);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Leading and trailing blanks dropped, inner runs of blanks made one space.
std::string TrimValue(std::string_view v) {
  std::string out;
  bool blank = false;
  for (char c : v) {
    if (c == ' ' || c == '\t') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

HeaderList SortedHeaders(const SigV4Request& r) {
  HeaderList h;
  for (const auto& [k, v] : r.headers) h.emplace_back(Lower(k), TrimValue(v));
  std::stable_sort(h.begin(), h.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Repeated names are one header, their values joined by commas.
  HeaderList merged;
  for (auto& kv : h) {
    if (!merged.empty() && merged.back().first == kv.first)
      merged.back().second += "," + kv.second;
    else
      merged.push_back(std::move(kv));
  }
  return merged;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_sha256(), nullptr))
    throw std::runtime_error("SHA-256 failed");
  return Hex(out, n);
}

std::string UriEncode(std::string_view text, bool encodeSlash) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || (c == '/' && !encodeSlash)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

std::string AmzDate(int64_t utcTicks) {
  return engine::text::FormatDateTime(utcTicks, "yyyyMMdd'T'HHmmss'Z'");
}

std::string SigV4::CanonicalRequest(const SigV4Request& r) {
  HeaderList query;
  for (const auto& [k, v] : r.query) query.emplace_back(UriEncode(k, true), UriEncode(v, true));
  std::sort(query.begin(), query.end());
  std::string q;
  for (const auto& [k, v] : query) {
    if (!q.empty()) q += '&';
    q += k + "=" + v;
  }
  std::string out = r.method + "\n" + UriEncode(r.path.empty() ? "/" : r.path, false) + "\n" + q + "\n";
  for (const auto& [k, v] : SortedHeaders(r)) out += k + ":" + v + "\n";
  out += "\n";
  out += SignedHeaders(r) + "\n" + Sha256Hex(r.payload);
  return out;
}

std::string SigV4::SignedHeaders(const SigV4Request& r) {
  std::string out;
  for (const auto& [k, v] : SortedHeaders(r)) {
    if (!out.empty()) out += ';';
    out += k;
  }
  return out;
}

std::string SigV4::StringToSign(const SigV4Request& r, const std::string& amzDate, const SigV4Scope& scope) {
  std::string out = "AWS4-HMAC-SHA256\n";
  out += amzDate + "\n" + scope.Text() + "\n" + Sha256Hex(CanonicalRequest(r));
  return out;
}

std::string SigV4::Signature(const SigV4Request& r, const std::string& secretKey, const std::string& amzDate,
                             const SigV4Scope& scope) {
  std::string key = "AWS4";
  key += secretKey;
  std::string k = Hmac(key, scope.date);
  k = Hmac(k, scope.region);
  k = Hmac(k, scope.service);
  k = Hmac(k, "aws4_request");
  const std::string sig = Hmac(k, StringToSign(r, amzDate, scope));
  return Hex(reinterpret_cast<const unsigned char*>(sig.data()), sig.size());
}

std::string SigV4::Authorization(const SigV4Request& r, const std::string& accessKey, const std::string& secretKey,
                                 const std::string& amzDate, const SigV4Scope& scope) {
  std::string out = "AWS4-HMAC-SHA256 Credential=";
  out += accessKey + "/" + scope.Text() + ", SignedHeaders=" + SignedHeaders(r) +
         ", Signature=" + Signature(r, secretKey, amzDate, scope);
  return out;
}

}  // namespace KXW::Cloud
