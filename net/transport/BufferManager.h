#pragma once
// The pool of 4096-byte receive buffers, and the receive context that one
// receive loop reuses for every receive.
#include <memory>
#include <system_error>

#include "net/transport/TransportError.h"

namespace Net::Tcp::Common {
class IIOCP;
}

namespace Net::Common {

// One receive loop's state: where the next bytes go (Buffer[Offset, Offset + Count)),
// what the last receive brought, and the receiver it serves.
struct RecvContext {
  Bytes Buffer;
  int Offset = 0;
  int Count = 0;
  int BytesTransferred = 0;
  std::error_code SocketError;
  std::shared_ptr<Tcp::Common::IIOCP> UserToken;

  void SetBuffer(Bytes buffer, int offset, int count) {
    Buffer = std::move(buffer);
    SetBuffer(offset, count);
  }
  void SetBuffer(int offset, int count) {
    Offset = offset;
    Count = count;
  }
};

class BufferManager {
 public:
  static constexpr size_t kBufferSize = 4096;

  // A free buffer, or a new one.
  static Bytes Pop();
  // Keeps the buffer for reuse when it is exactly 4096 bytes; drops others.
  static void Push(Bytes&& buffer);
  // Gives the context a buffer, the window covering all of it.
  static void Alloc(RecvContext& e);
  // Returns the context's buffer to the pool and leaves it without one.
  static void Free(RecvContext& e);
  // Buffers in the pool now.
  static size_t Count();
};

}  // namespace Net::Common
