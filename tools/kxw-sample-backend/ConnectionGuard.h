#pragma once
// Limits for the sample backend's listening sides, which the HTTP library
// does not give on its own: every read and write is timed, a connection has a
// deadline for its whole request head (a client that sends a header line now
// and then no longer holds a worker for good), and workers are made as
// connections arrive, up to a bound well above a handful of idle clients.
// One request per connection: each head has the deadline from its accept.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace httplib {
class Server;
}

namespace sample_backend {

struct ConnectionLimits {
  std::chrono::milliseconds readTimeout{2000};
  std::chrono::milliseconds writeTimeout{5000};
  std::chrono::milliseconds headDeadline{5000};
  size_t maxWorkers = 64;
};

class ConnectionGuard {
 public:
  // Sets the limits on a server that has not started listening; the guard
  // must outlive its listening. port gives the port it is bound to.
  ConnectionGuard(httplib::Server& server, std::function<int()> port, ConnectionLimits limits = {});
  ~ConnectionGuard();
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

  // Connections whose head deadline passed and which were shut down.
  size_t HeadsTimedOut() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace sample_backend
