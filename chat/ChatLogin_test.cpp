// Login, connection and the connection monitor against a real Prosody on loopback.
#include <gtest/gtest.h>

#include "chat/ChatLoggingHandler.h"
#include "chat/ChatMsgMgr.h"
#include "chat/ChatTesting.h"
#include "chat/SrvResolver.h"
#include "testing/Eventually.h"
#include "tools/loopback/chat/DnsResponder.h"
#include "tools/loopback/chat/ProsodyServer.h"
#include "tools/loopback/chat/TcpProxy.h"

// Leaks inside the XMPP library, not ours: it never frees the channel-binding
// data it asks GnuTLS for (SCRAM-*-PLUS logins), nor a TLS object's credentials.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:gnutls_session_channel_binding\nleak:gnutls_certificate_allocate_credentials\n";
}

namespace KXW::Chat {
namespace {

using loopback::chat::DnsResponder;
using loopback::chat::ProsodyOptions;
using loopback::chat::ProsodyServer;
using loopback::chat::TcpProxy;

// Clock units in one millisecond: Step multiplies by this, so the tests can pass the monitor's
// intervals as they stand.
constexpr int64_t kMs = 1'000'000;
// Compared with whole logged lines, so it must match the client's serialized presence character
// for character, including the order of the elements.
const std::string kFreeForChat = "<presence><show>chat</show><status>free for chat</status></presence>";

// One server for the whole test program, started by the first test that asks for it and reused by
// the later ones.
ProsodyServer& Server() {
  static ProsodyServer server;
  return server;
}

using testing::Parse;

class ChatLoginTest : public testing::ChatTest {
 protected:
  // The test CA must be in the settings before a login starts its TLS handshake, so it is set
  // before the body of each test runs.
  ChatLoginTest() { Trust(""); }
  // The settings are global; restoring the defaults keeps this suite's CA and DNS servers from
  // leaking into tests that run later.
  ~ChatLoginTest() override { XmppSettings::Set({}); }

  // Replaces the settings as a whole, so a test that needs its own DNS servers calls this again
  // and still gets the CA file.
  static void Trust(const std::string& dnsServers) {
    XmppSettings settings;
    settings.caFile = ProsodyServer::CaFile();
    settings.dnsServers = dnsServers;
    XmppSettings::Set(settings);
  }
  // The count covers all events since the handler was made, not just new ones: a test waiting for
  // its second good login has to pass n = 2, or it returns at once on the first.
  bool LoggedIn(const testing::RecordingHandler& h, size_t n = 1) {
    return PumpUntil([&] { return h.Count("OnLogin(true, )") >= n; });
  }
  bool Failed(const testing::RecordingHandler& h, size_t n = 1) {
    return PumpUntil([&] { return h.Count("OnLogin(false, 连接至聊天服失败!!!)") >= n; });
  }
  // Steps the engine clock and waits for what the timer threads make true.
  static void Step(int64_t ms) { engine::Clock::Advance(ms * kMs); }
};

// Arguments are checked in the order userID, password, serverUrl, and the first bad one ends the
// login. With all three missing only userID is reported. An empty password counts as given, so
// that case goes on to complain about serverUrl. The user needs exactly one @, but the part before
// it may be empty.
TEST_F(ChatLoginTest, LoginArgumentsAreCheckedBeforeAnyClientIsMade) {
  struct Case {
    ChatImplement::Text user, password, server;
    std::string logged;  // empty: accepted
    std::string username, domain;
  };
  const std::string format = "userID格式错误! userID必须为'username@domain'格式";
  const Case cases[] = {
      {"alice@localhost", "pw", "127.0.0.1", "", "alice", "localhost"},
      {"@localhost", "pw", "127.0.0.1", "", "", "localhost"},
      {"alice", "pw", "127.0.0.1", format, "", ""},
      {"alice@a@b", "pw", "127.0.0.1", format, "", ""},
      {std::nullopt, std::nullopt, std::nullopt, "参数不能为空! userID", "", ""},
      {"alice@localhost", std::nullopt, std::nullopt, "参数不能为空! password", "", ""},
      {"alice@localhost", "", std::nullopt, "参数不能为空! serverUrl", "", ""},
  };
  auto handler = StartChat(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user.value_or("(none)"));
    // Without the reset, the client made by an accepted case would still be there, and the null
    // check of a rejected case would fail.
    ChatImplement::ResetForTests();
    Log().Clear();
    ChatImplement::Login(c.user, c.password, c.server, 1);
    auto client = ChatImplement::Client();
    if (c.logged.empty()) {
      ASSERT_NE(client, nullptr);
      EXPECT_EQ(client->Config().username, c.username);
      EXPECT_EQ(client->Config().domain, c.domain);
      EXPECT_EQ(client->Config().bareJid, *c.user);
    } else {
      EXPECT_EQ(client, nullptr);
      EXPECT_TRUE(Log().Contains(c.logged));
      // Contains alone would not notice a second complaint; this proves that checking stopped
      // before serverUrl unless serverUrl is the expected error.
      EXPECT_FALSE(Log().Contains("参数不能为空! serverUrl") && c.logged != "参数不能为空! serverUrl");
    }
  }
  ChatImplement::Update();
  EXPECT_TRUE(handler->Events().empty());
}

// Covers the good and the bad login on one handler. The good one must also start the monitor and
// the heartbeat; the bad one must end in OnLogin(false) with no retry pending.
TEST_F(ChatLoginTest, AFirstLoginReportsOnceInTheNextUpdateAndAWrongPasswordFails) {
  auto handler = StartChat(true);
  EXPECT_FALSE(ConnectionMgr::Instance().IsOnline());
  ChatImplement::Disconnect();  // before any login: nothing
  ChatImplement::Login("alice@localhost", "alice-pw", "127.0.0.1", Server().C2sPort());
  ASSERT_TRUE(LoggedIn(*handler)) << ::testing::PrintToString(Log().Lines());
  EXPECT_TRUE(ConnectionMgr::Instance().IsOnline());
  EXPECT_TRUE(ConnectionMgr::Instance().IsMonitoring());
  EXPECT_TRUE(HeartBeat::Instance().IsBeating());
  // Twenty more frames give a repeated report the chance to show up; the exact event list then
  // proves there was only one.
  for (int i = 0; i < 20; ++i) ChatImplement::Update();
  EXPECT_EQ(handler->Events(), std::vector<std::string>{"OnLogin(true, )"});

  ChatImplement::Login("bob@localhost", "wrong", "127.0.0.1", Server().C2sPort());
  ASSERT_TRUE(Failed(*handler));
  EXPECT_FALSE(ConnectionMgr::Instance().IsReconnectPending());  // auto-reconnect is off here
}

// The traffic log serves as the witness of the sending order, so the internal log has to be on:
// StartChat gets true.
TEST_F(ChatLoginTest, TheServerSeesNoPresenceBeforeTheRosterAndThenFreeForChat) {
  auto handler = StartChat(true);
  ChatImplement::Login("alice@localhost", "alice-pw", "127.0.0.1", Server().C2sPort());
  ASSERT_TRUE(LoggedIn(*handler));
  std::vector<std::string> sent;
  for (const auto& line : Log().Lines())
    if (line.rfind("SEND: ", 0) == 0) sent.push_back(line.substr(6));
  // The list's size stands for "not seen yet", so each index keeps its first match. If no roster
  // request was sent, roster stays at the size and the ASSERT_LT below fails.
  size_t roster = sent.size(), presence = sent.size(), presences = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent[i].find("jabber:iq:roster") != std::string::npos && roster == sent.size()) roster = i;
    if (sent[i].rfind("<presence", 0) == 0) {
      ++presences;
      if (presence == sent.size()) presence = i;
    }
  }
  EXPECT_EQ(presences, 1u);
  ASSERT_LT(roster, presence);
  EXPECT_EQ(sent[presence], kFreeForChat);
}

// The first login runs with the log off and must leave no traffic lines. The second runs after
// switching it on, in the same process, and must leave lines without the password in plain or
// encoded form.
TEST_F(ChatLoginTest, TheTrafficLogIsSilentWhenOffAndNeverCarriesTheCredentials) {
  auto handler = StartChat(false);
  ChatImplement::Login("alice@localhost", "alice-pw", "127.0.0.1", Server().C2sPort());
  ASSERT_TRUE(LoggedIn(*handler));
  EXPECT_EQ(Log().CountPrefix("RECV: ") + Log().CountPrefix("SEND: "), 0u);

  Logger::SetInternalLogEnable(true);
  ChatImplement::Login("bob@localhost", "bob-pw", "127.0.0.1", Server().C2sPort());
  ASSERT_TRUE(LoggedIn(*handler, 2));
  // Without these lower bounds the loop below would also pass on an empty log.
  EXPECT_GT(Log().CountPrefix("RECV: "), 3u);
  EXPECT_GT(Log().CountPrefix("SEND: "), 3u);
  const std::string plain = std::string("\0bob\0bob-pw", 11);
  for (const auto& line : Log().Lines()) {
    EXPECT_EQ(line.find("bob-pw"), std::string::npos) << line;
    EXPECT_EQ(line.find("AGJvYgBib2ItcHc"), std::string::npos) << line;  // PLAIN's Base64
  }
  // Shows that the exchange went through the log and was replaced there, rather than never having
  // been recorded.
  EXPECT_TRUE(Log().Contains(std::string("SEND: ") + ChatLoggingHandler::SaslNotice));
}

// A free-for-chat presence is sent again only when an unavailable presence comes from the user's
// own account and its id belongs to no pending request.
TEST_F(ChatLoginTest, PresenceRulesResendFreeForChatOnlyForTheOwnAddress) {
  auto handler = StartChat(true);
  ChatImplement::Login("alice@localhost", "alice-pw", "127.0.0.1", Server().C2sPort());
  ASSERT_TRUE(LoggedIn(*handler));
  auto sentPresences = [&] {
    size_t n = 0;
    for (const auto& line : Log().Lines()) n += line == "SEND: " + kFreeForChat;
    return n;
  };
  ASSERT_EQ(sentPresences(), 1u);
  // The first ignored stanza comes from alice's own account and is unavailable, so it would
  // trigger a resend if this registration did not claim its id.
  ChatImplement::RegisterStanzaCallback("pending-1", CallbackName::OnLeaveMucRoom, [](const auto&) {});
  const char* ignored[] = {
      "<presence type='unavailable' id='pending-1' from='alice@localhost/other'/>",  // a registered id
      "<presence from='alice@localhost/other'/>",                                    // available
      "<presence type='unavailable'/>",                                              // no sender
      "<presence type='unavailable' from=''/>",
      "<presence type='unavailable' from='bob@localhost/x'/>",                       // someone else
  };
  // Nothing is asserted right after these; a resend caused by one of them would show up in the
  // exact counts below, which go from 1 to 2 to 3.
  for (const char* xml : ignored) ChatImplement::OnReceiveStanza(*Parse(xml));
  ChatImplement::OnReceiveStanza(*Parse("<presence type='unavailable' from='alice@localhost/phone'/>"));
  EXPECT_TRUE(PumpUntil([&] { return sentPresences() == 2u; }));
  // The bare address counts as the own one just like the full address with a resource above.
  ChatImplement::OnReceiveStanza(*Parse("<presence type='unavailable' from='alice@localhost'/>"));
  EXPECT_TRUE(PumpUntil([&] { return sentPresences() == 3u; }));
}

// Calls OnReceiveStanza directly, so no login is needed. An answer is matched by its id alone, and
// what the callback receives depends on the CallbackName it was registered under.
TEST_F(ChatLoginTest, AnIdCompletesItsCallbackOnceWhateverTheSender) {
  StartChat();
  std::vector<std::string> seen;
  // A history callback gets one value, the stanza itself. The pointer is read inside the callback,
  // while the parsed stanza still exists.
  ChatImplement::RegisterStanzaCallback("q1", CallbackName::OnGetHistoryMessage, [&](const auto& values) {
    ASSERT_EQ(values.size(), 1u);
    seen.push_back(std::get<const gloox::Tag*>(values[0])->findAttribute("from"));
  });
  // An enter-room callback gets three values: the room's address without the nickname, a success
  // flag, and the error condition, which is empty (monostate) when the answer names none, as e3
  // shows.
  ChatImplement::RegisterStanzaCallback("e1", CallbackName::OnEnterMucRoom, [&](const auto& values) {
    ASSERT_EQ(values.size(), 3u);
    seen.push_back(std::get<std::string>(values[0]) + (std::get<bool>(values[1]) ? " ok" : " failed ") +
                   (std::holds_alternative<std::string>(values[2]) ? std::get<std::string>(values[2]) : "(none)"));
  });
  ChatImplement::RegisterStanzaCallback("e2", CallbackName::OnEnterMucRoom, [&](const auto&) { seen.push_back("e2"); });
  ChatImplement::RegisterStanzaCallback("e3", CallbackName::OnEnterMucRoom, [&](const auto& values) {
    seen.push_back(std::get<bool>(values[1]) ? "e3 ok" : (std::holds_alternative<std::monostate>(values[2]) ? "e3 none" : "e3 text"));
  });
  ChatImplement::OnReceiveStanza(*Parse("<iq type='result' id='q1' from='x@localhost'/>"));
  // The same id from another sender finds nothing any more, because the first answer already
  // removed the callback; seen therefore holds no y@localhost.
  ChatImplement::OnReceiveStanza(*Parse("<iq type='result' id='q1' from='y@localhost'/>"));
  ChatImplement::OnReceiveStanza(*Parse(
      "<presence type='error' id='e1' from='room@conference.localhost/alice'><error type='auth'>"
      "<not-authorized xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></presence>"));
  ChatImplement::OnReceiveStanza(*Parse("<message id='e2' from='room@conference.localhost'/>"));  // not a presence
  ChatImplement::OnReceiveStanza(*Parse("<presence type='error' id='e3' from='r@c/alice'/>"));
  EXPECT_EQ(seen, (std::vector<std::string>{"x@localhost", "room@conference.localhost failed not-authorized",
                                            "e3 none"}));
  // Zero also covers e2: its answer was a message and not a presence, so the callback was dropped
  // without being called.
  EXPECT_EQ(ChatImplement::PendingCallbackCount(), 0u);
}

// Checks the resolver alone, then a login through it. The names resolve to different loopback
// addresses, so the host found tells which record was used.
TEST_F(ChatLoginTest, SrvRecordsArePreferredDirectTlsFirst) {
  DnsResponder dns;
  dns.AddSrv("_xmpps-client._tcp.both.test", {0, 5, static_cast<uint16_t>(Server().DirectTlsPort()), "xmpp.both.test"});
  dns.AddSrv("_xmpp-client._tcp.both.test", {0, 5, static_cast<uint16_t>(Server().C2sPort()), "xmpp.both.test"});
  // The far record comes first but has the higher priority number, 10 against 0. The lower number
  // wins, so near.plain.test must be chosen whatever the order of the records.
  dns.AddSrv("_xmpp-client._tcp.plain.test", {10, 0, 7, "far.plain.test"});
  dns.AddSrv("_xmpp-client._tcp.plain.test", {0, 0, static_cast<uint16_t>(Server().C2sPort()), "near.plain.test"});
  dns.AddA("xmpp.both.test", "127.0.0.1");
  dns.AddA("near.plain.test", "127.0.0.2");
  dns.AddA("none.test", "127.0.0.3");
  SrvResolver resolver(dns.Servers(), 3000);
  struct Case {
    std::string server;
    int port;
    std::string host;
    int expectedPort;
    bool direct;
  };
  // Port 1 in the first two cases must give way to the record's port. Without an SRV record, or
  // with a literal address, the port passed in is kept.
  const Case cases[] = {
      {"both.test", 1, "127.0.0.1", Server().DirectTlsPort(), true},
      {"plain.test", 1, "127.0.0.2", Server().C2sPort(), false},
      {"none.test", 5222, "127.0.0.3", 5222, false},
      {"127.0.0.1", 5222, "127.0.0.1", 5222, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    XmppEndpoint e = resolver.Resolve(c.server, c.port);
    EXPECT_EQ(e.host, c.host);
    EXPECT_EQ(e.port, c.expectedPort);
    EXPECT_EQ(e.directTls, c.direct);
  }

  // A whole login over the direct-TLS record; the plain port given is never used.
  Trust(dns.Servers());
  auto handler = StartChat();
  // The lookup goes by the server argument: the records exist for both.test, while the user's
  // domain is localhost.
  ChatImplement::Login("alice@localhost", "alice-pw", "both.test", 1);
  ASSERT_TRUE(LoggedIn(*handler)) << Server().Log();
}

// A link that stays open but carries nothing is ended after a full period without received data.
// The replacement comes even though StartChat is not given the auto-reconnect flag that the retry
// test below passes.
TEST_F(ChatLoginTest, ASilentConnectionIsLostOnceAndReplaced) {
  TcpProxy proxy(Server().C2sPort());
  auto handler = StartChat(true);
  ChatImplement::Login("alice@localhost", "alice-pw", "127.0.0.1", proxy.Port());
  ASSERT_TRUE(LoggedIn(*handler));
  auto& monitor = ConnectionMgr::Instance();
  proxy.SetMode(TcpProxy::Mode::Silent);
  // The login's own traffic counts for the first period.
  Step(ConnectionMgr::longTermMonitorInterval);
  // Waits until the timer thread has closed the first period and cleared the flag. Stepping on
  // before that could run two periods into one.
  ASSERT_TRUE(testing_fixtures::Eventually([&] { return !monitor.receiveMsgInMonitorInterval.load(); }));
  EXPECT_TRUE(monitor.IsOnline());
  Step(HeartBeat::heartBeatInterval);  // a ping nobody answers
  // Together with the heartbeat step this makes exactly one more monitor period, in which the ping
  // goes out but nothing comes back.
  Step(ConnectionMgr::longTermMonitorInterval - HeartBeat::heartBeatInterval);
  // Bytes of the login the client had not read yet when the link froze may still count for this
  // period on a loaded machine: then the next silent period is the one that ends the connection.
  const auto disconnected = [&] { return handler->Count("OnDisconnect") > 0; };
  for (int extra = 0; extra < 2 && !PumpUntil(disconnected, std::chrono::seconds(5)); ++extra)
    Step(ConnectionMgr::longTermMonitorInterval);
  ASSERT_TRUE(LoggedIn(*handler, 2)) << ::testing::PrintToString(handler->Events());
  // The exact list rules out a second OnDisconnect and a failed attempt between the loss and the
  // new login.
  EXPECT_EQ(handler->Events(), (std::vector<std::string>{"OnLogin(true, )", "OnDisconnect", "OnLogin(true, )"}));
  // The first connection and a single replacement.
  EXPECT_EQ(proxy.Accepted(), 2);
  EXPECT_TRUE(Log().Contains("检测到网路连接已断开，尝试重新连接......"));
  EXPECT_TRUE(Log().Contains("正在重新连接......"));
  EXPECT_TRUE(monitor.IsOnline());
}

// Auto-reconnect is on here, so a failed attempt schedules the next one. The proxy counts the
// connections it accepts, which makes attempts visible even while they fail.
TEST_F(ChatLoginTest, FailedAttemptsAreRetriedEveryFiveSecondsWhileTheServerIsAway) {
  TcpProxy proxy(Server().C2sPort());
  proxy.SetMode(TcpProxy::Mode::Away);
  auto handler = StartChat(false, true);
  ChatImplement::Login("alice@localhost", "alice-pw", "127.0.0.1", proxy.Port());
  ASSERT_TRUE(Failed(*handler, 1));
  auto& monitor = ConnectionMgr::Instance();
  EXPECT_TRUE(monitor.IsReconnectPending());
  // One millisecond short of the interval there must be no new attempt, and the later Step(1) must
  // set it off, so the pair pins the delay to the millisecond.
  Step(ConnectionMgr::reconnectInterval - 1);
  for (int i = 0; i < 20; ++i) ChatImplement::Update();
  EXPECT_EQ(proxy.Accepted(), 1);
  Step(1);
  ASSERT_TRUE(Failed(*handler, 2));
  EXPECT_EQ(proxy.Accepted(), 2);
  proxy.SetMode(TcpProxy::Mode::Pass);
  // The pending retry has to run out its interval even though the server is back; nothing tells
  // the client so earlier.
  Step(ConnectionMgr::reconnectInterval);
  ASSERT_TRUE(LoggedIn(*handler)) << proxy.Accepted() << " accepted, " << ::testing::PrintToString(handler->Events());
  EXPECT_FALSE(monitor.IsReconnectPending());
  // Still two failures: the third attempt was the one that succeeded.
  EXPECT_EQ(handler->Count("OnLogin(false, 连接至聊天服失败!!!)"), 2u);
}

}  // namespace
}  // namespace KXW::Chat
