// A server whose certificate names another domain is never logged in to.
#include <gtest/gtest.h>

#include "chat/ChatLoggingHandler.h"
#include "chat/ChatTesting.h"
#include "tools/loopback/chat/DnsResponder.h"
#include "tools/loopback/chat/ProsodyServer.h"

namespace KXW::Chat {
namespace {

using loopback::chat::DnsResponder;
using loopback::chat::ProsodyOptions;
using loopback::chat::ProsodyServer;

// Started on the first call and shared by later ones until the process ends. Its certificate names
// other.test, which matches neither the account's domain nor the hosts used below.
ProsodyServer& OtherServer() {
  static ProsodyServer server([] {
    ProsodyOptions o;
    o.certificate = "other.test";
    return o;
  }());
  return server;
}

class ChatTlsTest : public testing::ChatTest {
 protected:
  // The settings are global, so they are put back even when an ASSERT leaves the test early.
  ~ChatTlsTest() override { XmppSettings::Set({}); }
};

TEST_F(ChatTlsTest, ACertificateForAnotherDomainIsRefusedBeforeAuthentication) {
  DnsResponder dns;
  // The record leads direct.test to the server's direct TLS port on localhost.
  dns.AddSrv("_xmpps-client._tcp.direct.test",
             {0, 0, static_cast<uint16_t>(OtherServer().DirectTlsPort()), "localhost"});
  XmppSettings settings;
  settings.caFile = ProsodyServer::CaFile();
  settings.dnsServers = dns.Servers();
  XmppSettings::Set(settings);
  auto handler = StartChat(true);
  // The first round connects straight to the client port, the second goes through the SRV record.
  for (const auto& [server, port] : {std::pair<std::string, int>{"127.0.0.1", OtherServer().C2sPort()},
                                     std::pair<std::string, int>{"direct.test", 1}}) {
    SCOPED_TRACE(server);
    // Events add up across rounds: the first waits for a count above 0, the second for one above
    // the count left by the first.
    const size_t before = handler->Count("OnLogin(false, 连接至聊天服失败!!!)");
    ChatImplement::Login("alice@localhost", "alice-pw", server, port);
    ASSERT_TRUE(PumpUntil([&] { return handler->Count("OnLogin(false, 连接至聊天服失败!!!)") > before; }));
  }
  EXPECT_EQ(handler->Count("OnLogin(true, )"), 0u);
  EXPECT_FALSE(Log().Contains(ChatLoggingHandler::SaslNotice));  // no authentication was attempted
  EXPECT_TRUE(Log().Contains("certificate refused"));
}

}  // namespace
}  // namespace KXW::Chat
