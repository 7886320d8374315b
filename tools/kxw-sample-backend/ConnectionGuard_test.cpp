// The listening sides' limits over real loopback sockets: idle and slow
// clients do not keep the others out.
#include "tools/kxw-sample-backend/ConnectionGuard.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "tools/loopback/LoopbackHttpServer.h"
#include "tools/kxw-sample-backend/PlatformFace.h"

namespace sample_backend {
namespace {

// A client socket that connects and then sends only what the test says.
class RawClient {
 public:
  explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    timeval limit{20, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Connected() const { return connected_; }
  bool Send(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // True when the server ended the connection (end of stream or reset) rather
  // than the read timing out.
  bool Ended() {
    char c;
    const ssize_t n = ::recv(fd_, &c, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }

 private:
  int fd_;
  bool connected_ = false;
};

class GuardedServer : public ::testing::Test {
 protected:
  GuardedServer() {
    server.Server().Get("/ping", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("pong", "text/plain");
    });
  }
  ~GuardedServer() override { server.Stop(); }

  std::string Ping() {
    httplib::Client c("127.0.0.1", server.Port());
    c.set_read_timeout(std::chrono::seconds(4));
    c.set_connection_timeout(std::chrono::seconds(4));
    auto r = c.Get("/ping");
    return r ? r->body : httplib::to_string(r.error());
  }

  loopback::LoopbackHttpServer server;
  ConnectionLimits limits{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000),
                          std::chrono::milliseconds(1000), 64};
  ConnectionGuard guard{server.Server(), [this] { return server.Port(); }, limits};
};

TEST_F(GuardedServer, ClientsThatSendNothingDoNotKeepOthersOut) {
  server.Start();
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(std::make_unique<RawClient>(server.Port()));
    ASSERT_TRUE(idle.back()->Connected());
  }
  EXPECT_EQ(Ping(), "pong");
  for (auto& c : idle) EXPECT_TRUE(c->Ended()) << "closed at the head deadline";
  EXPECT_EQ(guard.HeadsTimedOut(), 40u);
  EXPECT_EQ(Ping(), "pong");
}

TEST_F(GuardedServer, AHeadThatTricklesInEndsAtItsDeadline) {
  server.Start();
  RawClient slow(server.Port());
  ASSERT_TRUE(slow.Connected());
  ASSERT_TRUE(slow.Send("GET /ping HTTP/1.1\r\n"));
  // A header line more often than the read timeout, for longer than the deadline.
  bool sentAll = true;
  for (int i = 0; i < 6 && sentAll; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    sentAll = slow.Send("X-Slow: " + std::to_string(i) + "\r\n");
  }
  EXPECT_TRUE(slow.Ended());
  EXPECT_EQ(guard.HeadsTimedOut(), 1u);
  // A whole head in time is answered.
  RawClient quick(server.Port());
  ASSERT_TRUE(quick.Send("GET /ping HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(Ping(), "pong");
  EXPECT_EQ(guard.HeadsTimedOut(), 1u);
}

// The backend's HTTPS face with its own limits: a handful of clients that
// never finish a TLS handshake do not stop it for the others.
TEST(PlatformFaceLimits, IdleClientsDoNotStopTheFace) {
  PlatformFace face;
  face.Start();
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 30; ++i) idle.push_back(std::make_unique<RawClient>(face.Port()));
  const std::string host = std::string("auth2.") + PlatformFace::kDomain;
  httplib::SSLClient c(host, face.Port());
  c.set_hostname_addr_map({{host, "127.0.0.1"}});
  c.set_ca_cert_path(face.CaFile().c_str());
  c.enable_server_certificate_verification(true);
  c.set_read_timeout(std::chrono::seconds(4));
  c.set_connection_timeout(std::chrono::seconds(4));
  auto r = c.Get("/batchlocate");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_NE(r->status, 0);
}

}  // namespace
}  // namespace sample_backend
