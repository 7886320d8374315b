/*
 * Runs a loopback HTTP server that answers the entrance request and serves the mounted content
 * folder. Start reads the version, mounts the folder, binds a port and listens on one thread; it
 * then starts the HTTPS face and writes the files that tell a runner where to connect. A second
 * thread enforces the time limit and shares stopped_ with Stop under m_. Wait blocks on the
 * listening thread, then uses Stop to wind up the rest.
 */
#include "tools/kxw-sample-backend/SampleBackend.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace sample_backend {
namespace {

// A file that cannot be opened reads as an empty string, just like a blank one; Start depends on
// this to reject a missing version.
std::string ReadTrimmed(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// Whole or not at all: a reader polling for the file never sees half of it.
void WriteWhole(const std::string& file, const std::string& text) {
  const std::string partial = file + ".part";
  {
    std::ofstream out(partial, std::ios::binary);
    out << text;
    // The flush brings out write errors before the rename, and the enclosing scope closes the
    // stream first.
    if (!out.flush()) throw std::runtime_error("cannot write " + partial);
  }
  if (std::rename(partial.c_str(), file.c_str()) != 0) throw std::runtime_error("cannot write " + file);
}

}  // namespace

// The guard gets the port through a callback because port_ stays 0 until Start has bound it.
SampleBackend::SampleBackend(Options options)
    : options_(std::move(options)),
      server_(std::make_unique<httplib::Server>()),
      guard_(std::make_unique<ConnectionGuard>(*server_, [this] { return port_; })),
      face_(std::make_unique<PlatformFace>()) {}

// Destroying a joinable std::thread ends the process, so the threads are joined here even when
// Start threw after launching them.
SampleBackend::~SampleBackend() { Stop(); }

std::string SampleBackend::EntranceAnswer(const std::string& resVersion, const std::string& cdnUrl, int hotfix) {
  nlohmann::ordered_json answer = {
      {"gate_addr", "127.0.0.1:0"},  // no game server in the sample
      {"res_version", resVersion},
      {"cdn_url", cdnUrl},
      {"hotfix", std::to_string(hotfix)},
      {"data_expires", "3600"},
  };
  return answer.dump();
}

int SampleBackend::Start() {
  resVersion_ = ReadTrimmed(options_.contentDir + "/res_version.txt");
  if (resVersion_.empty())
    throw std::runtime_error("no resource version in " + options_.contentDir + "/res_version.txt");
  // httplib refuses paths that climb out of the mounted folder.
  if (!server_->set_mount_point("/cdn", options_.contentDir + "/cdn"))
    throw std::runtime_error("no content folder " + options_.contentDir + "/cdn");
  // The URL is built per request, since the port is bound only after this handler is registered.
  server_->Get("/entrance", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(EntranceAnswer(resVersion_, Url("/cdn/"), options_.hotfix), "application/json");
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
  // Binding happens on the calling thread, so a failure throws from Start; only the blocking
  // listen loop moves to this one.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
  face_->Start();
  // The port file last: a reader waiting for it finds the others written.
  if (!options_.caFile.empty()) WriteWhole(options_.caFile, ReadTrimmed(face_->CaFile()) + "\n");
  if (!options_.hostsFile.empty()) {
    std::string lines;
    for (const std::string& mapping : face_->HostMappings()) lines += mapping + "\n";
    WriteWhole(options_.hostsFile, lines);
  }
  if (!options_.portFile.empty()) WriteWhole(options_.portFile, std::to_string(port_) + "\n");
  if (options_.timeLimitSeconds > 0) {
    timer_ = std::thread([this] {
      std::unique_lock lock(m_);
      // The predicate covers a Stop that came before this wait as well as spurious wakeups; false
      // means the limit passed with stopped_ still unset.
      const auto limit = std::chrono::duration<double>(options_.timeLimitSeconds);
      // Wait's Stop then ends the HTTPS face too.
      if (!cv_.wait_for(lock, limit, [this] { return stopped_; })) server_->stop();
    });
  }
  return port_;
}

void SampleBackend::Stop() {
  {
    // Setting the flag under the lock keeps the timer from missing the wakeup between its check
    // and its sleep.
    std::lock_guard lock(m_);
    stopped_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
  if (timer_.joinable()) timer_.join();
  face_->Stop();
}

void SampleBackend::Wait() {
  // The timer's server stop ends this join; Stop then finds thread_ no longer joinable and goes on
  // to the timer and the face.
  if (thread_.joinable()) thread_.join();
  Stop();
}

std::string SampleBackend::Url(const std::string& path) const {
  std::string url = "http://127.0.0.1:";
  url += std::to_string(port_);
  url += path;
  return url;
}

}  // namespace sample_backend
