/*
 * Converts 4-byte integers between the host's byte order and the transport's, and turns an address
 * text into IP addresses. The integer functions and CheckReverse ask MustReverse, which compares
 * the host's order with the shared NetBigEndian switch, so a change of the switch affects later
 * calls. ToInt32 adds a bounds check to ReadInt32.
 */
#include "net/transport/NetHelper.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace Helper {

std::atomic<bool> NetHelper::NetBigEndian{false};

namespace {

bool MustReverse() {
  const bool hostBig = std::endian::native == std::endian::big;
  return hostBig != NetHelper::NetBigEndian.load(std::memory_order_relaxed);
}

}  // namespace

void NetHelper::CheckReverse(Net::Bytes& bytes, int offset, int len) {
  if (len < 0) len = static_cast<int>(bytes.size());
  // A negative len has become the full size by now, so it passes with offset 0 and throws with a
  // larger one.
  if (offset < 0 || static_cast<size_t>(offset) + static_cast<size_t>(len) > bytes.size()) {
    throw std::out_of_range("NetHelper.CheckReverse: range outside the array");
  }
  if (MustReverse()) std::reverse(bytes.begin() + offset, bytes.begin() + offset + len);
}

int32_t NetHelper::ReadInt32(const uint8_t* p) {
  uint32_t v;
  // p may be unaligned, as for an integer at offset 1, so the bytes are copied rather than read
  // through a cast pointer.
  std::memcpy(&v, p, 4);
  if (MustReverse()) v = __builtin_bswap32(v);
  return static_cast<int32_t>(v);
}

void NetHelper::WriteInt32(uint8_t* p, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  if (MustReverse()) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

int32_t NetHelper::ToInt32(const Net::Bytes& bytes, int offset) {
  if (offset < 0 || static_cast<size_t>(offset) + 4 > bytes.size()) {
    throw std::out_of_range("NetHelper.ToInt32: fewer than 4 bytes at the offset");
  }
  return ReadInt32(bytes.data() + offset);
}

Net::Bytes NetHelper::ToBytes(int32_t i) {
  Net::Bytes out(4);
  WriteInt32(out.data(), i);
  return out;
}

std::vector<asio::ip::address> NetHelper::ParseIPAddresses(const std::string& address) {
  asio::error_code ec;
  auto literal = asio::ip::make_address(address, ec);
  if (!ec) return {literal};
  asio::io_context io;
  asio::ip::tcp::resolver resolver(io);
  auto results = resolver.resolve(address, "");
  std::vector<asio::ip::address> out;
  for (const auto& entry : results) out.push_back(entry.endpoint().address());
  return out;
}

}  // namespace Helper
