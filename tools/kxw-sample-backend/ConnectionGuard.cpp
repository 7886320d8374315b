/*
 * Serves an HTTP server's connections from a bounded set of worker threads and cuts off clients
 * that do not send their request head in time. The listener queues a job for each accepted socket,
 * and a worker runs it; the pre-routing handler marks the head as read, while a watcher thread
 * shuts down sockets whose deadline passes first. All of them share one state under one mutex and
 * one condition variable. Ending a listen stops and joins the threads, and the next listen starts
 * them again.
 */
#include "tools/kxw-sample-backend/ConnectionGuard.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace sample_backend {

using Clock = std::chrono::steady_clock;

struct ConnectionGuard::Shared {
  struct Connection {
    int watchFd;  // our own descriptor of the socket: shutting it down wakes the worker
    ino_t inode;
    Clock::time_point deadline;
    bool headDone = false;
  };

  ConnectionLimits limits;
  // Called with m held, so it must not call back into the guard, which would lock m again.
  std::function<int()> port;
  std::mutex m;
  std::condition_variable changed;
  bool stopping = false;
  uint64_t nextId = 1;
  std::map<uint64_t, Connection> connections;
  std::deque<std::pair<uint64_t, std::function<void()>>> jobs;
  size_t workers = 0;
  size_t idleWorkers = 0;
  std::vector<std::thread> threads;
  std::thread watcher;
  size_t headsTimedOut = 0;

  // Id of the connection this worker is serving, which lets HeadDone find it without an argument.
  // Ids start at 1, so 0 matches none.
  static inline thread_local uint64_t current = 0;

  // The socket the listener has just accepted: the library hands over only
  // the work for it, so it is the one connected socket of the port that no
  // connection holds yet. -1 when none is found.
  int AcceptedSocketLocked(ino_t& inode) const {
    // Compared by inode, because a duplicated descriptor has another number but the same inode.
    std::set<ino_t> held;
    for (const auto& [id, c] : connections) held.insert(c.inode);
    const int wanted = port();
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return -1;
    int found = -1;
    while (dirent* e = ::readdir(dir)) {
      char* end = nullptr;
      const long fd = std::strtol(e->d_name, &end, 10);
      if (end == e->d_name || *end != '\0' || fd == ::dirfd(dir)) continue;
      struct stat st {};
      if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode) || held.count(st.st_ino)) continue;
      sockaddr_storage local{};
      socklen_t len = sizeof local;
      // Listening sockets share the port and are skipped through SO_ACCEPTCONN.
      int listening = 1;
      socklen_t optLen = sizeof listening;
      if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
          ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &optLen) != 0 || listening)
        continue;
      int localPort = -1;
      if (local.ss_family == AF_INET) localPort = ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
      if (local.ss_family == AF_INET6) localPort = ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
      sockaddr_storage peer{};
      socklen_t peerLen = sizeof peer;
      if (localPort != wanted || ::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0)
        continue;
      found = static_cast<int>(fd);
      inode = st.st_ino;
      break;
    }
    ::closedir(dir);
    return found;
  }

  void Enqueue(std::function<void()> fn) {
    std::unique_lock lock(m);
    if (stopping) return;
    ino_t inode = 0;
    const int fd = AcceptedSocketLocked(inode);
    // The copy stays valid after the library closes its own descriptor, so the watcher cannot hit
    // a reused number.
    const int watchFd = fd >= 0 ? ::dup(fd) : -1;
    const uint64_t id = nextId++;
    // The deadline runs from here, so time spent waiting for a worker counts. Without a descriptor
    // the job still runs, but unwatched.
    if (watchFd >= 0) connections[id] = Connection{watchFd, inode, Clock::now() + limits.headDeadline};
    jobs.emplace_back(id, std::move(fn));
    if (idleWorkers == 0 && workers < limits.maxWorkers) {
      ++workers;
      threads.emplace_back([this] { Work(); });
    }
    // Workers and the watcher wait on the same condition; notify_one could wake just the watcher
    // and leave the job lying.
    changed.notify_all();
  }

  void Work() {
    std::unique_lock lock(m);
    for (;;) {
      ++idleWorkers;
      changed.wait(lock, [&] { return stopping || !jobs.empty(); });
      --idleWorkers;
      // Reached with no jobs only when stopping, so jobs already queued are still run before the
      // workers end.
      if (jobs.empty()) {
        --workers;
        return;
      }
      auto [id, fn] = std::move(jobs.front());
      jobs.pop_front();
      // The job may take long and calls HeadDone, which locks m itself.
      lock.unlock();
      current = id;
      fn();
      current = 0;
      lock.lock();
      if (auto it = connections.find(id); it != connections.end()) {
        ::close(it->second.watchFd);
        // Closed and erased under the lock, so the watcher never sees a closed descriptor.
        connections.erase(it);
      }
    }
  }

  void HeadDone() {
    std::lock_guard lock(m);
    if (auto it = connections.find(current); it != connections.end()) it->second.headDone = true;
  }

  // Sleeps until the nearest open deadline. With a headDeadline of 5 s, now at 10 s and deadlines
  // at 12 s and 14 s, it wakes at 12 s; with none open it wakes at 15 s. An early wake-up only
  // causes another scan.
  void Watch() {
    std::unique_lock lock(m);
    while (!stopping) {
      const auto now = Clock::now();
      auto next = now + limits.headDeadline;
      for (auto& [id, c] : connections) {
        if (c.headDone || c.watchFd < 0) continue;
        if (c.deadline <= now) {
          ::shutdown(c.watchFd, SHUT_RDWR);
          c.headDone = true;  // once
          ++headsTimedOut;
        } else if (c.deadline < next) {
          next = c.deadline;
        }
      }
      changed.wait_until(lock, next);
    }
  }

  void Shutdown() {
    std::vector<std::thread> ending;
    {
      std::lock_guard lock(m);
      if (stopping) return;
      stopping = true;
      // Heads still awaited end now, so the workers can finish.
      for (auto& [id, c] : connections) ::shutdown(c.watchFd, SHUT_RDWR);
      // Joined outside the lock, since the workers need m to finish. With stopping set, Enqueue
      // adds no more threads after the swap.
      ending.swap(threads);
    }
    changed.notify_all();
    for (std::thread& t : ending) t.join();
    if (watcher.joinable()) watcher.join();
  }
};

namespace {

// The library's work queue, served by the guard's workers.
class GuardedQueue : public httplib::TaskQueue {
 public:
  explicit GuardedQueue(std::shared_ptr<ConnectionGuard::Shared> shared) : shared_(std::move(shared)) {}
  void enqueue(std::function<void()> fn) override { shared_->Enqueue(std::move(fn)); }
  void shutdown() override { shared_->Shutdown(); }

 private:
  // Shared ownership keeps the state alive for as long as the library holds the queue.
  std::shared_ptr<ConnectionGuard::Shared> shared_;
};

}  // namespace

ConnectionGuard::ConnectionGuard(httplib::Server& server, std::function<int()> port, ConnectionLimits limits)
    : shared_(std::make_shared<Shared>()) {
  shared_->limits = limits;
  shared_->port = std::move(port);
  server.set_read_timeout(limits.readTimeout);
  server.set_write_timeout(limits.writeTimeout);
  // One request per connection: headDone is set once and never cleared, so a second head on the
  // same socket would have no deadline.
  server.set_keep_alive_max_count(1);
  server.set_pre_routing_handler([shared = shared_](const httplib::Request&, httplib::Response&) {
    shared->HeadDone();
    // Unhandled lets the normal routing go on.
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // The library makes a queue for each listen and shuts it down when the listen ends.
  server.new_task_queue = [shared = shared_]() -> httplib::TaskQueue* {
    {
      std::lock_guard lock(shared->m);
      // An earlier listen left this true, and Enqueue would drop each job.
      shared->stopping = false;
    }
    // Shutdown joined the previous watcher, so it is no longer joinable and a new one starts.
    if (!shared->watcher.joinable()) shared->watcher = std::thread([shared] { shared->Watch(); });
    return new GuardedQueue(shared);
  };
}

// Does nothing more if the end of the listen has already shut the state down.
ConnectionGuard::~ConnectionGuard() { shared_->Shutdown(); }

size_t ConnectionGuard::HeadsTimedOut() const {
  std::lock_guard lock(shared_->m);
  return shared_->headsTimedOut;
}

}  // namespace sample_backend
