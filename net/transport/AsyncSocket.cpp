/*
 * Owns the threads that run socket completions and wraps one socket so that its operations exclude
 * each other. The first request for the context creates the service with its threads; an
 * AsyncSocket then either opens a new socket on that context or takes over an accepted one. The
 * connected flag and the socket's open state together decide whether it counts as connected.
 */
#include "net/transport/AsyncSocket.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"

namespace Net::Tcp::Common {
namespace {

class Service {
 public:
  Service() : m_Guard(asio::make_work_guard(m_Context)) {
    // OpenSSL's exit-time cleanup must come after these threads have ended, or
    // their per-thread state is never freed: set it up (and its at-exit hook) first.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
    // A quarter of the hardware threads, within 2 to 4: 12 give 3, and an unknown count of 0 gives
    // 2.
    const unsigned n = std::clamp(std::thread::hardware_concurrency() / 4, 2u, 4u);
    for (unsigned i = 0; i < n; ++i) {
      m_Threads.emplace_back([this] {
        // An exception leaves run() without stopping the context, so the loop enters it again; a
        // normal return means the context was stopped.
        for (;;) {
          try {
            m_Context.run();
            break;
          } catch (const std::exception& e) {
            // Completions catch their own errors; this only keeps the thread alive.
            engine::LogCaughtException(e, "transport socket thread");
          } catch (...) {
            engine::LogUnknownException("transport socket thread");
          }
        }
        OPENSSL_thread_stop();
      });
    }
  }
  ~Service() {
    m_Guard.reset();
    m_Context.stop();
    for (auto& t : m_Threads) t.join();
  }
  asio::io_context& Context() { return m_Context; }

 private:
  asio::io_context m_Context;
  asio::executor_work_guard<asio::io_context::executor_type> m_Guard;
  std::vector<std::thread> m_Threads;
};

}  // namespace

asio::io_context& IOService::Context() {
  static Service service;
  return service.Context();
}

AsyncSocket::AsyncSocket(const asio::ip::tcp& protocol) : m_Socket(IOService::Context(), protocol) {}

AsyncSocket::AsyncSocket(asio::ip::tcp::socket&& accepted) : m_Socket(std::move(accepted)) {
  asio::error_code ec;
  // The lookup fails when the peer has already gone, and the socket then counts as not connected.
  m_Remote = m_Socket.remote_endpoint(ec);
  m_Connected = !ec;
}

asio::ip::tcp::endpoint AsyncSocket::RemoteEndPoint() const {
  std::lock_guard lock(m_Lock);
  return m_Remote;
}

bool AsyncSocket::IsConnected() const {
  std::lock_guard lock(m_Lock);
  return m_Connected && m_Socket.is_open();
}

bool AsyncSocket::MarkConnected() {
  std::lock_guard lock(m_Lock);
  m_Connected = m_Socket.is_open();
  return m_Connected;
}

void AsyncSocket::Write(const std::vector<asio::const_buffer>& buffers) {
  std::lock_guard lock(m_Lock);
  // The lock is held until all bytes are written, so a Close from another thread waits for it.
  asio::write(m_Socket, buffers);
}

void AsyncSocket::Close() {
  std::lock_guard lock(m_Lock);
  m_Connected = false;
  if (!m_Socket.is_open()) return;
  asio::error_code ignored;
  m_Socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  asio::error_code ec;
  m_Socket.close(ec);
  if (ec) engine::Log::Exception("Socket close error: " + ec.message());
}

}  // namespace Net::Tcp::Common
