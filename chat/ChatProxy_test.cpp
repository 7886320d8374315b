// The loopback proxy the connection tests steer: a mode holds for every
// connection made after it is set, whatever the proxy was waiting on then.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools/loopback/chat/Loopback.h"
#include "tools/loopback/chat/TcpProxy.h"

namespace {

using loopback::chat::ConnectLoopback;
using loopback::chat::LoopbackAddress;
using loopback::chat::TcpProxy;

constexpr int kBoundMs = 10'000;  // only bounds a hang; never reached when the proxy is right

int Listen(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = LoopbackAddress();
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) return -1;
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// True when the proxy closed the client's side.
bool Cut(int client) {
  pollfd p{client, POLLIN, 0};
  char c;
  return poll(&p, 1, kBoundMs) == 1 && recv(client, &c, 1, 0) <= 0;
}

TEST(ChatProxyTest, AModeHoldsForTheConnectionsMadeAfterItIsSet) {
  int targetPort = 0;
  const int target = Listen(targetPort);
  ASSERT_GE(target, 0);
  TcpProxy proxy(targetPort);
  // Each round leaves the proxy waiting with the old mode in force when the new one is set.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    proxy.SetMode(TcpProxy::Mode::Away);
    const int away = ConnectLoopback(proxy.Port());
    ASSERT_GE(away, 0);
    EXPECT_TRUE(Cut(away));
    close(away);

    proxy.SetMode(TcpProxy::Mode::Pass);
    const int pass = ConnectLoopback(proxy.Port());
    ASSERT_GE(pass, 0);
    // Either the proxy reaches the target, or it cuts the client.
    pollfd ready[] = {{target, POLLIN, 0}, {pass, POLLIN, 0}};
    ASSERT_GT(poll(ready, 2, kBoundMs), 0);
    EXPECT_FALSE(ready[1].revents) << "a connection made after Pass was cut";
    ASSERT_TRUE(ready[0].revents & POLLIN);
    const int server = accept(target, nullptr, nullptr);
    ASSERT_GE(server, 0);
    ASSERT_EQ(send(pass, "x", 1, MSG_NOSIGNAL), 1);
    char c = 0;
    pollfd in{server, POLLIN, 0};
    ASSERT_EQ(poll(&in, 1, kBoundMs), 1);
    EXPECT_EQ(recv(server, &c, 1, 0), 1);
    EXPECT_EQ(c, 'x');
    close(server);
    close(pass);
  }
  EXPECT_EQ(proxy.Accepted(), 10);
  close(target);
}

}  // namespace
