#pragma once
// The sample's game backend on loopback: the entrance service ("GET
// /entrance") and the content-delivery layout of the server content under
// "/cdn/", and the platform services' HTTPS face (PlatformFace.h). It listens
// on ports the OS chooses, on threads of its own, and stops by itself after
// its time limit, so a run that is killed leaves no server behind for long.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tools/kxw-sample-backend/ConnectionGuard.h"
#include "tools/kxw-sample-backend/PlatformFace.h"

namespace httplib {
class Server;
}

namespace sample_backend {

struct Options {
  // The packed server content: "cdn/" (the delivery layout) and
  // "res_version.txt" (its resource version).
  std::string contentDir;
  // Written with the port once the server listens; empty: none.
  std::string portFile;
  // Seconds until the server stops by itself; 0: never.
  double timeLimitSeconds = 120;
  // The update type the entrance answers ("hotfix").
  int hotfix = 2;
  // Written with the HTTPS face's CA certificate (PEM), and with its host
  // mappings (one runner --map-host value a line); empty: none.
  std::string caFile = {};
  std::string hostsFile = {};
};

class SampleBackend {
 public:
  explicit SampleBackend(Options options);
  ~SampleBackend();
  SampleBackend(const SampleBackend&) = delete;
  SampleBackend& operator=(const SampleBackend&) = delete;

  // Listens and serves; the port. Throws std::runtime_error when the content
  // has no resource version or no port can be bound.
  int Start();
  // Stops serving and joins the server's thread; idempotent.
  void Stop();
  // Until stopped, by Stop or by the time limit.
  void Wait();

  int Port() const { return port_; }
  std::string Url(const std::string& path = "") const;
  const std::string& ResVersion() const { return resVersion_; }
  const PlatformFace& Face() const { return *face_; }

  // The entrance answer: a JSON object of texts.
  static std::string EntranceAnswer(const std::string& resVersion, const std::string& cdnUrl, int hotfix);

 private:
  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<ConnectionGuard> guard_;
  std::unique_ptr<PlatformFace> face_;
  std::thread thread_;
  std::thread timer_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stopped_ = false;
  int port_ = 0;
  std::string resVersion_;
};

}  // namespace sample_backend
