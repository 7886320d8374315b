#pragma once
// The sample backend's HTTPS face: the platform web services the client finds
// through its locator (the name service, "auth2", "gateway", "translate") and
// the file service, all on one loopback TLS port under every service host
// name of the gold domain. The CA and the server certificate are made for each
// run; the runner trusts the CA and maps each host's port 443 to this port.
// Every service but the name service wants a token that "auth2" issued.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace loopback {
class LoopbackHttpsServer;
}

namespace sample_backend {

class ConnectionGuard;

class PlatformFace {
 public:
  // The service domain the client's gold environment locates under.
  static constexpr const char* kDomain = "kxw.localhost";

  PlatformFace();
  ~PlatformFace();
  PlatformFace(const PlatformFace&) = delete;
  PlatformFace& operator=(const PlatformFace&) = delete;

  // Listens on a loopback port the OS chooses; the port.
  int Start();
  void Stop();

  int Port() const;
  // The CA certificate (PEM) the server's certificate chains to.
  const std::string& CaFile() const;
  // "HOST:443=127.0.0.1:PORT" for every service host: the runner's --map-host values.
  std::vector<std::string> HostMappings() const;
  static std::vector<std::string> HostNames();
  // The upload address of the file service.
  static std::string UploadAddress();

  // The sample's stand-in for a translation: the text with "&" put into the
  // target language's word for "and", or marked with the target.
  static std::string Translate(const std::string& text, const std::string& target);

 private:
  struct StoredFile {
    std::string mime;
    std::string name;
    std::string content;
  };

  void Route();
  bool ValidToken(const std::string& token);

  std::unique_ptr<loopback::LoopbackHttpsServer> server_;
  std::unique_ptr<ConnectionGuard> guard_;
  std::mutex mutex_;
  std::map<std::string, int> accounts_;  // user -> account id
  std::set<std::string> tokens_;
  std::map<std::string, StoredFile> files_;  // by "env/dir_prefix/file_name"
  size_t storedBytes_ = 0;
};

}  // namespace sample_backend
