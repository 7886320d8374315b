#pragma once
// The receive loop that every reader of a socket plugs into: one receive
// outstanding per receiver, the receiver deciding after each whether to go on.
#include <memory>

#include "net/transport/AsyncSocket.h"
#include "net/transport/BufferManager.h"

namespace Net::Tcp::Common {

class IIOCP {
 public:
  virtual ~IIOCP() = default;
  virtual std::shared_ptr<AsyncSocket> Socket() = 0;
  // Once, before the first receive; may narrow the window.
  virtual void IOCPInitialize(Net::Common::RecvContext& e) = 0;
  // After each receive of at least one byte; true receives again into the
  // context's window, false ends the loop.
  virtual bool IOCPReceived(Net::Common::RecvContext& e) = 0;
  // The loop ended on an error or the end of the stream.
  virtual void IOCPClose() = 0;
};

class IOCPConn {
 public:
  static void Start(std::shared_ptr<IIOCP> iOCP);
  // A free context (or a new one) with a fresh buffer and no owner.
  static std::shared_ptr<Net::Common::RecvContext> Pop();
  static void Push(std::shared_ptr<Net::Common::RecvContext> e);
  static void Close(const std::shared_ptr<AsyncSocket>& sock);
  // Returns the context to the pool and tells its former owner IOCPClose.
  static void Close(std::shared_ptr<Net::Common::RecvContext> e);

 private:
  static void ProcessReceive(std::shared_ptr<Net::Common::RecvContext> e);
  // Starts the next receive into the context's window.
  static void ProcessSend(std::shared_ptr<Net::Common::RecvContext> e);
};

}  // namespace Net::Tcp::Common
