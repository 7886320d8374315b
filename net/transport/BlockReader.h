#pragma once
// Reads one length-prefixed block through a receive context: the 4-byte length
// first, then exactly that many bytes. The key exchange reads its two messages so.
#include <cstdint>

#include "net/transport/BufferManager.h"

namespace Net::Tcp::Common {

class BlockReader {
 public:
  enum class ReadState { Head, Body };
  enum class Result { More, Block, BadLength };
  // A key-exchange block is one RSA cipher text or one AES key, far below this.
  static constexpr int32_t kMaxBlockLength = 4096;

  // The window becomes the first 4 bytes of the context's buffer.
  void Initialize(Net::Common::RecvContext& e);
  // More: receive again into the (moved) window. Block: e.Buffer holds the whole
  // block. BadLength: the announced length (in length) is out of bounds.
  Result Received(Net::Common::RecvContext& e, int32_t& length);
  ReadState State() const { return m_ReadState; }

 private:
  ReadState m_ReadState = ReadState::Head;
};

}  // namespace Net::Tcp::Common
