#pragma once
// What a TCP server and its exchanges see of each other: the server's codec,
// and the registry that makes and keeps the server's connections.
#include <functional>
#include <memory>

#include "net/transport/IConnection.h"
#include "net/transport/IPack.h"

namespace Net::Tcp::Server {

class IServer {
 public:
  virtual ~IServer() = default;
  virtual std::shared_ptr<Net::Common::IPack> Pack() = 0;
};

class IHandlerServer {
 public:
  using CloseFunc = std::function<void(const std::shared_ptr<Net::Common::IConnection>&)>;
  // Builds a connection around a message handler and a close callback.
  using NewConnFunc = std::function<std::shared_ptr<Net::Common::IConnection>(
      std::shared_ptr<Net::Common::IHandlerMessage>, CloseFunc)>;

  virtual ~IHandlerServer() = default;
  virtual void Close() = 0;
  virtual void Add(const std::shared_ptr<Net::Common::IConnection>& conn) = 0;
  virtual void Remove(const std::shared_ptr<Net::Common::IConnection>& conn) = 0;
  // Makes, records and starts a connection; its handler, or none when refused.
  virtual std::shared_ptr<Net::Common::IHandlerMessage> HandleAcceptConnected(const NewConnFunc& newConnFunc) = 0;
};

}  // namespace Net::Tcp::Server
