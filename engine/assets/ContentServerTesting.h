#pragma once
// A content-delivery server on loopback for tests: it serves the files of a
// folder by their path under it, counts the requests per path, can hold
// answers until released (a server that stalls) and can answer a path with
// other bytes (a tampered copy). Include it from tests only.
#include <httplib.h>

#include "tests/fixtures/LoopbackHttpServer.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/File.h"
#include "engine/io/Path.h"
#include "engine/net/WebRequest.h"

namespace engine::testing {

class ContentServer : public testing_fixtures::LoopbackHttpServer {
 public:
  explicit ContentServer(std::string root) : root_(std::move(root)) {
    Server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Answer(req.path, res); });
    Start();
  }
  // Stalled handlers are let go, and the server stopped, before the members they use go.
  ~ContentServer() {
    Release();
    Stop();
  }
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // "http://127.0.0.1:<port>" + path.
  int Hits(const std::string& path) const {
    std::lock_guard lock(m_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
  }
  int TotalHits() const {
    std::lock_guard lock(m_);
    int n = 0;
    for (const auto& [path, count] : hits_) n += count;
    return n;
  }
  // Answers for path with these bytes instead of the file's.
  void Override(const std::string& path, std::vector<uint8_t> bytes) {
    std::lock_guard lock(m_);
    overrides_[path] = std::move(bytes);
  }
  // Requests for path wait until Release.
  void Stall(const std::string& path) {
    std::lock_guard lock(m_);
    stalled_.insert(path);
  }
  // Blocks until n requests are waiting at stalled paths.
  void WaitForStalled(int n) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return waiting_ >= n; });
  }
  void Release() {
    std::lock_guard lock(m_);
    released_ = true;
    cv_.notify_all();
  }

  // Advances web requests, waiting for network activity rather than for
  // time, until done() or a bound of rounds.
  template <class F>
  static bool PumpUntil(F done) {
    for (int i = 0; i < 3000 && !done(); ++i) WebRequests::Update(10);
    return done();
  }
  // Lets the requests reach the stalled paths and settle there.
  void PumpUntilStalled(int n) {
    std::atomic<bool> there{false};
    std::thread waiter([&] {
      WaitForStalled(n);
      there = true;
    });
    PumpUntil([&] { return there.load(); });
    waiter.join();
  }

 private:
  void Answer(const std::string& path, httplib::Response& res) {
    std::vector<uint8_t> body;
    bool found = false;
    {
      std::unique_lock lock(m_);
      ++hits_[path];
      if (stalled_.count(path)) {
        ++waiting_;
        cv_.notify_all();
        cv_.wait(lock, [this] { return released_; });
      }
      if (auto it = overrides_.find(path); it != overrides_.end()) {
        body = it->second;
        found = true;
      }
    }
    std::string file = root_ + path;
    if (!found && Path::IsInside(root_, file) && File::Exists(file)) {
      body = File::ReadAllBytes(file);
      found = true;
    }
    if (!found) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    res.set_content(std::string(body.begin(), body.end()), "application/octet-stream");
  }

  std::string root_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::map<std::string, int> hits_;
  std::map<std::string, std::vector<uint8_t>> overrides_;
  std::set<std::string> stalled_;
  int waiting_ = 0;
  bool released_ = false;
};

}  // namespace engine::testing
