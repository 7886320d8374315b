/*
 * Converts between byte arrays and comma-separated number text, and looks up network addresses,
 * the hardware address and MD5 digests. Both conversions accept the same bases and log the same
 * warning for another one, but only the formatter writes brackets, so its text can't be parsed
 * back as it stands. The parser splits at commas and hands each part to one helper that trims,
 * checks and computes it. No state is kept between calls.
 */
#include "net/connector/NetUtils.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "core/log/D.h"
#include "net/transport/NetHelper.h"

namespace KXW {
namespace {

bool KnownBase(int base) { return base == 2 || base == 10 || base == 16; }

void WarnBase(int base) { D::Warning("NetUtils.ByteArray2LogString() error, n = {0}", base); }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

uint8_t ParsePart(const std::string& part, int base) {
  const std::string t = Trim(part);
  // A blank part counts as zero, so "0A, ,FF" in base 16 gives 0A, 00, FF.
  if (t.empty()) return 0;
  for (char c : t) {
    // Signs and prefixes fail here too: "-1" and "0x1F" are no numbers in any base.
    const bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                               : (c >= '0' && c < static_cast<char>('0' + std::min(base, 10)));
    if (!ok) throw std::invalid_argument("'" + t + "' is not a base " + std::to_string(base) + " number");
  }
  unsigned long long v = 0;
  for (char c : t) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    v = v * base + digit;
    // Checked after every digit, which keeps v far below the limit of its type however long the
    // part is. Base 2 admits 32 bits and the return keeps the low eight: "100000001" is 257 and
    // comes back as 1.
    if (base == 2 ? v > 0xFFFFFFFFull : v > 255) {
      throw std::out_of_range("'" + t + "' is too large for a " + (base == 2 ? "32-bit number" : "byte"));
    }
  }
  return static_cast<uint8_t>(v & 0xFF);
}

}  // namespace

std::string NetUtils::ByteArray2String(const Net::Bytes* data, int toBase) {
  if (data == nullptr) return "";
  if (!KnownBase(toBase)) {
    WarnBase(toBase);
    return "";
  }
  std::string out = "[";
  char buf[9];
  for (size_t i = 0; i < data->size(); ++i) {
    const uint8_t b = (*data)[i];
    if (i > 0) out += ", ";
    if (toBase == 16) {
      std::snprintf(buf, sizeof buf, "%02X", b);
    } else if (toBase == 10) {
      std::snprintf(buf, sizeof buf, "%u", b);
    } else {
      // Highest bit first: 10 becomes 00001010, which with its terminator fills buf exactly.
      for (int bit = 0; bit < 8; ++bit) buf[bit] = (b & (0x80 >> bit)) ? '1' : '0';
      buf[8] = '\0';
    }
    out += buf;
  }
  return out + "]";
}

Net::Bytes NetUtils::String2ByteArray(const std::string& str, int fromBase) {
  if (!KnownBase(fromBase)) {
    WarnBase(fromBase);
    return {};
  }
  Net::Bytes out;
  size_t start = 0;
  // Runs once more after the last comma, so "1," yields two items and empty text yields a single
  // zero.
  while (true) {
    const size_t comma = str.find(',', start);
    out.push_back(ParsePart(str.substr(start, comma == std::string::npos ? std::string::npos : comma - start), fromBase));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::optional<asio::ip::address> NetUtils::ParseIpAddressV6(const std::string& address) {
  std::error_code ec;
  auto literal = asio::ip::make_address(address, ec);
  if (!ec) return literal;
  try {
    std::optional<asio::ip::address> result;
    // Each address replaces the one before until an IPv6 address stops the loop; an empty list
    // leaves no result.
    for (const auto& a : ::Helper::NetHelper::ParseIPAddresses(address)) {
      result = a;
      if (a.is_v6()) break;
    }
    return result;
  } catch (const std::exception& e) {
    D::Warning(e.what());
    return std::nullopt;
  }
}

std::string NetUtils::GetMacAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "";
  std::string found;
  for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
    std::string text;
    char buf[3];
    bool allZero = true;
    for (int i = 0; i < ll->sll_halen; ++i) {
      std::snprintf(buf, sizeof buf, "%02X", ll->sll_addr[i]);
      text += buf;
      allZero = allZero && ll->sll_addr[i] == 0;
    }
    // The loopback interface reports an all-zero address: it is no hardware address.
    if (allZero) text.clear();
    // An interface named en0 ends the search even with empty text; otherwise the first one with a
    // non-zero address wins.
    if (std::string(it->ifa_name) == "en0" || !text.empty()) {
      found = text;
      break;
    }
  }
  freeifaddrs(list);
  return found;
}

std::string NetUtils::GetIPAddress() {
  // Zero-filled and one byte longer than the length passed on, so a truncated name still ends in a
  // terminator.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return "";
  for (const auto& a : ::Helper::NetHelper::ParseIPAddresses(host)) {
    if (!a.is_v4()) continue;
    const std::string text = a.to_string();
    // Compares the leading octet only; an address that starts otherwise is passed over and the
    // search goes on.
    if (text.rfind("172.", 0) == 0 || text.rfind("192.", 0) == 0) return text;
  }
  return "";
}

std::string NetUtils::GetMd5(const std::string& str) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(str.data(), str.size(), digest, &len, EVP_md5(), nullptr);
  std::string out;
  char buf[3];
  for (unsigned int i = 0; i < len; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", digest[i]);
    out += buf;
  }
  return out;
}

}  // namespace KXW
