#pragma once
// The tool's wire frames: a 4-byte big-endian signed length, then the payload.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/transport/Asio.h"

namespace KXW::AssetsReplace {

using Bytes = std::vector<uint8_t>;

// A length prefix that no frame may carry; it ends its connection.
class FrameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NetPacker {
 public:
  // Setting: the largest payload accepted, checked before anything is allocated.
  static inline int32_t MaxFrameLength = 64 << 20;
  // A receive hook; identity unless a build installs another (socket threads).
  static inline std::function<Bytes(Bytes)> DecodeHook;

  static Bytes Encode(std::span<const uint8_t> bytes);
  static Bytes Decode(Bytes bytes) { return DecodeHook ? DecodeHook(std::move(bytes)) : bytes; }
  // Calls push for each complete frame of buffer[0, receivedSize); the rest
  // moves to the buffer's start. A buffer left full by the start of a longer
  // frame is replaced by one twice its size, or the frame's size when that is
  // less. A negative or oversized length throws FrameError.
  static void SplitPack(Bytes& buffer, int& receivedSize, int& bufferSize, const std::function<void(Bytes)>& push);
  static std::optional<asio::ip::address> ParseIpAddressV6(const std::string& text);
};

}  // namespace KXW::AssetsReplace
