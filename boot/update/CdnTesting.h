#pragma once
// A content-delivery server on loopback for the update tests: it serves the
// files of a folder, counts the requests in flight (and the most at once),
// records the order in which paths were asked for, and per path can fail
// (HTTP 500), stall before answering or before failing, or send half the
// body and stall there, each stall until that path is released. Include it from tests only.
#include <httplib.h>

#include "tests/fixtures/LoopbackHttpServer.h"

#include <algorithm>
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

namespace AB::testing {

class Cdn : public testing_fixtures::LoopbackHttpServer {
 public:
  enum class Mode { Serve, Fail, Stall, StallThenFail, StallHalfway };

  explicit Cdn(std::string root) : root_(std::move(root)) {
    // More workers than downloads: a stalled answer must not hold back the others.
    Server().new_task_queue = [] { return new httplib::ThreadPool(32); };
    Server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Answer(req.path, res); });
    Start();
  }
  // Stalled handlers are let go, and the server stopped, before the members they use go.
  ~Cdn() {
    ReleaseAll();
    Stop();
  }
  Cdn(const Cdn&) = delete;
  Cdn& operator=(const Cdn&) = delete;


  void Set(const std::string& path, Mode mode) {
    std::lock_guard lock(m_);
    modes_[path] = mode;
  }
  void Release(const std::string& path) {
    std::lock_guard lock(m_);
    released_.insert(path);
    cv_.notify_all();
  }
  void ReleaseAll() {
    std::lock_guard lock(m_);
    all_ = true;
    cv_.notify_all();
  }

  int InFlight() const { return inFlight_; }
  int MaxInFlight() const { return maxInFlight_; }
  // Answers held at a stall now.
  int Stalled() const { return stalled_; }
  std::vector<std::string> Asked() const {
    std::lock_guard lock(m_);
    return asked_;
  }
  int Hits(const std::string& path) const {
    auto a = Asked();
    return static_cast<int>(std::count(a.begin(), a.end(), path));
  }

 private:
  void Wait(const std::string& path) {
    std::unique_lock lock(m_);
    ++stalled_;
    cv_.wait(lock, [&] { return all_ || released_.count(path) > 0; });
    --stalled_;
  }

  void Answer(const std::string& path, httplib::Response& res) {
    // Counted until the handler returns, which is before the client has the
    // answer; a half-way stall streams after that and is not counted.
    struct InFlight {
      Cdn& c;
      explicit InFlight(Cdn& cdn) : c(cdn) {
        int now = ++c.inFlight_;
        int seen = c.maxInFlight_;
        while (now > seen && !c.maxInFlight_.compare_exchange_weak(seen, now)) {
        }
      }
      ~InFlight() { --c.inFlight_; }
    } counted(*this);
    Mode mode;
    {
      std::lock_guard lock(m_);
      asked_.push_back(path);
      auto it = modes_.find(path);
      mode = it == modes_.end() ? Mode::Serve : it->second;
    }
    if (mode == Mode::StallThenFail) Wait(path);
    if (mode == Mode::Fail || mode == Mode::StallThenFail) {
      res.status = 500;
      res.set_content("failed", "text/plain");
      return;
    }
    std::string file = root_ + path;
    if (!engine::Path::IsInside(root_, file) || !engine::File::Exists(file)) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    auto body = std::make_shared<std::string>();
    {
      engine::Bytes bytes = engine::File::ReadAllBytes(file);
      body->assign(bytes.begin(), bytes.end());
    }
    if (mode == Mode::Stall) Wait(path);
    if (mode != Mode::StallHalfway) {
      res.set_content(*body, "application/octet-stream");
      return;
    }
    // The length is announced, half the bytes go out, the rest after the release.
    res.set_content_provider(body->size(), "application/octet-stream",
                             [this, body, path, half = body->size() / 2](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset < half) return sink.write(body->data(), half);
                               Wait(path);
                               return sink.write(body->data() + offset, body->size() - offset);
                             });
  }

  std::string root_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::map<std::string, Mode> modes_;
  std::set<std::string> released_;
  bool all_ = false;
  std::vector<std::string> asked_;
  std::atomic<int> inFlight_{0};
  std::atomic<int> maxInFlight_{0};
  std::atomic<int> stalled_{0};
};

}  // namespace AB::testing
