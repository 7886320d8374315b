#pragma once
// Byte order of every 4-byte integer of the transport, and host-name parsing.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "net/transport/Asio.h"
#include "net/transport/TransportError.h"

namespace Helper {

class NetHelper {
 public:
  // False: the transport's integers are little-endian; true: big-endian.
  static std::atomic<bool> NetBigEndian;

  // Reverses len bytes at offset when the host's order is not the transport's;
  // a negative len means the whole array.
  static void CheckReverse(Net::Bytes& bytes, int offset, int len);
  // Throws std::out_of_range when fewer than 4 bytes follow offset.
  static int32_t ToInt32(const Net::Bytes& bytes, int offset);
  static Net::Bytes ToBytes(int32_t i);

  // The unchecked forms behind them, for callers that have checked the bounds.
  static int32_t ReadInt32(const uint8_t* p);
  static void WriteInt32(uint8_t* p, int32_t value);

  // A literal IPv4/IPv6 address as itself; a host name through the system
  // resolver, in its order. Resolver failures are thrown (std::system_error).
  static std::vector<asio::ip::address> ParseIPAddresses(const std::string& address);
};

}  // namespace Helper
