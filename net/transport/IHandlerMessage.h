#pragma once
// What the owner of a connection is told; every call may come on a socket thread.
#include <memory>

#include "net/transport/TransportError.h"

namespace Net::Common {

class IConnection;

class IHandlerMessage {
 public:
  virtual ~IHandlerMessage() = default;
  // Once, when the connection starts.
  virtual void HandleInitialize(const std::shared_ptr<IConnection>& conn) = 0;
  // True right after HandleInitialize; false when no connection could be made.
  virtual void HandleConnected(bool v) = 0;
  // Each received message, in order.
  virtual void Handle(const Bytes& message) = 0;
  // Once, when the connection closes.
  virtual void HandleDisconnected() = 0;
  // Right after HandleDisconnected, and after a failed connect.
  virtual void HandleClose() = 0;
};

}  // namespace Net::Common
