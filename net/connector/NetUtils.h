#pragma once
// Network helpers the scripts call: byte arrays as text, address lookups, MD5.
#include <optional>
#include <string>

#include "net/transport/Asio.h"
#include "net/transport/TransportError.h"

namespace KXW {

class NetUtils {
 public:
  // "[item, item]" in base 2, 10 or 16; empty text for no array or another base.
  static std::string ByteArray2String(const Net::Bytes* data, int toBase);
  // Comma-separated items without brackets. A part that is no number in the base
  // throws std::invalid_argument, one out of range std::out_of_range.
  static Net::Bytes String2ByteArray(const std::string& str, int fromBase);
  // A literal address as itself, else the host's first IPv6 address (or its last
  // address when it has none); resolver failures are logged and give none.
  static std::optional<asio::ip::address> ParseIpAddressV6(const std::string& address);
  static std::string GetMacAddress();
  // Throws std::system_error when the host's own name does not resolve.
  static std::string GetIPAddress();
  static std::string GetMd5(const std::string& str);
};

}  // namespace KXW
