#pragma once
// The receiving half shared by both ends of the key exchange: reads one
// length-prefixed block from the socket, then hands it on and ends its loop.
#include <memory>
#include <mutex>

#include "net/transport/BlockReader.h"
#include "net/transport/IOCPConn.h"

namespace Net::Tcp::Common {

class KeyExchangeReader : public IIOCP {
 public:
  std::shared_ptr<AsyncSocket> Socket() override;
  void IOCPInitialize(Net::Common::RecvContext& e) override { m_Reader.Initialize(e); }
  bool IOCPReceived(Net::Common::RecvContext& e) override;
  BlockReader::ReadState ReadState() const { return m_Reader.State(); }

 protected:
  explicit KeyExchangeReader(std::shared_ptr<AsyncSocket> sock) : m_Socket(std::move(sock)) {}
  // The whole block has arrived; the loop ends after this.
  virtual void OnBlock(const Bytes& block) = 0;
  // Forgets the socket and returns it.
  std::shared_ptr<AsyncSocket> TakeSocket();

 private:
  std::mutex m_Lock;
  std::shared_ptr<AsyncSocket> m_Socket;
  BlockReader m_Reader;
};

}  // namespace Net::Tcp::Common
