#pragma once
// One established connection, as its owner and its handler see it.
#include <memory>

#include "net/transport/Asio.h"
#include "net/transport/IHandlerMessage.h"

namespace Net::Common {

class IConnection {
 public:
  virtual ~IConnection() = default;
  virtual void Close() = 0;
  virtual void Initialize() = 0;
  // Frames and sends one message; a failure is logged and closes the connection.
  virtual void Send(const Bytes& buffer) = 0;
  virtual std::shared_ptr<IHandlerMessage> Handler() const = 0;
  virtual asio::ip::tcp::endpoint EndPoint() const = 0;
};

}  // namespace Net::Common
