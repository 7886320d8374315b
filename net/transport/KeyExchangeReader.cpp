/*
 * Hands one received block to OnBlock, with a lock around the pointer to the socket.
 */
#include "net/transport/KeyExchangeReader.h"

#include <string>

#include "engine/runtime/Log.h"

namespace Net::Tcp::Common {

std::shared_ptr<AsyncSocket> KeyExchangeReader::Socket() {
  std::lock_guard lock(m_Lock);
  return m_Socket;
}

std::shared_ptr<AsyncSocket> KeyExchangeReader::TakeSocket() {
  std::lock_guard lock(m_Lock);
  // Moving out leaves m_Socket null, so Socket() returns null from then on.
  return std::move(m_Socket);
}

bool KeyExchangeReader::IOCPReceived(Net::Common::RecvContext& e) {
  if (e.UserToken.get() != this) return false;
  int32_t length = 0;
  switch (m_Reader.Received(e, length)) {
    case BlockReader::Result::More:
      return true;
    case BlockReader::Result::BadLength:
      engine::Log::Error("Aes Key IV block len error " + std::to_string(length));
      IOCPClose();
      return false;
    case BlockReader::Result::Block:
      // The answer is false even on success, because one block is all this reader takes.
      OnBlock(e.Buffer);
      return false;
  }
  return false;
}

}  // namespace Net::Tcp::Common
