#pragma once
// One TCP socket of the transport, shared by the stages that use it in turn
// (connect, key exchange, connection). Completions run on the transport's own
// threads; every operation on the socket object itself is taken under one lock,
// so a close from any thread never races with a read or write being started.
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/transport/Asio.h"

namespace Net::Tcp::Common {

// The threads that run every socket completion of the transport.
class IOService {
 public:
  static asio::io_context& Context();
};

class AsyncSocket {
 public:
  // A socket still to be connected, of the endpoint's family.
  explicit AsyncSocket(const asio::ip::tcp& protocol);
  // An accepted socket.
  explicit AsyncSocket(asio::ip::tcp::socket&& accepted);
  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;

  // The remote end, known once connected.
  asio::ip::tcp::endpoint RemoteEndPoint() const;
  bool IsConnected() const;

  template <class Handler>
  void AsyncConnect(const asio::ip::tcp::endpoint& remote, Handler&& handler) {
    std::lock_guard lock(m_Lock);
    m_Remote = remote;
    m_Socket.async_connect(remote, std::forward<Handler>(handler));
  }
  // Records a finished connect; false when the socket was closed meanwhile.
  bool MarkConnected();

  template <class Handler>
  void AsyncReceive(uint8_t* data, size_t count, Handler&& handler) {
    std::lock_guard lock(m_Lock);
    m_Socket.async_read_some(asio::buffer(data, count), std::forward<Handler>(handler));
  }

  template <class Handler>
  void AsyncWrite(const std::vector<asio::const_buffer>& buffers, Handler&& handler) {
    std::lock_guard lock(m_Lock);
    asio::async_write(m_Socket, buffers, std::forward<Handler>(handler));
  }

  // A blocking write of all the buffers; throws std::system_error.
  void Write(const std::vector<asio::const_buffer>& buffers);

  // Shuts down both ways (errors ignored), then closes; a close error is logged.
  void Close();

 private:
  mutable std::mutex m_Lock;
  asio::ip::tcp::socket m_Socket;
  asio::ip::tcp::endpoint m_Remote;
  bool m_Connected = false;
};

}  // namespace Net::Tcp::Common
