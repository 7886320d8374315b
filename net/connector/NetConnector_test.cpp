/*
 * Drives connectors against a loopback game server and hand-made sockets, and checks what
 * listeners hear, what the peer receives and what is logged. Socket threads queue their work:
 * ThreadMgr::FixedUpdate runs the connect and disconnect listeners, while NetMgr::FixedUpdate
 * delivers received messages. A test therefore waits for a queue to fill and then drains it on its
 * own thread, which keeps the order of events under its control. The dispatcher and the connector
 * registry are global and are reset around each test. The final test takes the same road from Lua,
 * with protobuf encoding at both ends.
 */
#include "net/connector/NetConnector.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "boot/entrance/Entrance.h"
#include "core/dispatch/ThreadMgr.h"
#include "core/script/LuaHost.h"
#include "net/connector/ConnectorTesting.h"
#include "net/connector/NetMgr.h"
#include "net/proto/ProtoMgr.h"
#include "net/proto/ProtoParser.h"
#include "net/transport/AsyncSocket.h"
#include "net/transport/SocketTesting.h"
#include "net/transport/TCPClient.h"
#include "net/transport/TCPConnection.h"
#include "net/transport/TransportSettings.h"
#include "testing/GameServer.h"
#include "testing/ScriptHost.h"

namespace KXW {
namespace {

using Net::TestUtil::RawListener;
using Net::TestUtil::RawSocket;
using testing_fixtures::Eventually;
using testing_fixtures::GameServer;

// What one connector's listeners heard on the main thread.
struct Heard {
  std::vector<bool> results;
  std::vector<int> disconnects;
};

struct NetConnectorTest : testing::ConnectorFixture {
  std::unique_ptr<GameServer> server;

  void SetUp() override {
    ConnectorFixture::SetUp();
    ThreadMgr::ResetForTests();
    ThreadMgr::Init();
    NetMgr::ResetForTests();
    server = std::make_unique<GameServer>();
  }
  void TearDown() override {
    // The registry and the server go before the dispatcher, because their connections queue events
    // into it.
    NetMgr::ResetForTests();
    server.reset();
    ThreadMgr::ResetForTests();
    Net::TransportSettings::ResetForTests();
    ConnectorFixture::TearDown();
  }

  // The listeners hold heard by reference, so it must outlive every event this connector can still
  // raise.
  static std::shared_ptr<NetConnector> Connector(Heard& heard) {
    auto c = NetMgr::CreateConnector("game");
    c->RegisterConnectResult([&heard](bool v) { heard.results.push_back(v); });
    c->RegisterDisconnected([&heard](int e) { heard.disconnects.push_back(e); });
    return c;
  }
  // The next event of a socket thread, run by the main thread's drain.
  static void NextEvent() {
    // A failed ASSERT leaves only this helper, so the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(Eventually([] { return ThreadMgr::QueuedCount() > 0; }));
    ThreadMgr::FixedUpdate();
  }
  // Connected and told so.
  void Connect(NetConnector& c, Heard& heard) {
    // Needs a fresh Heard, because the whole result list is compared with a single true.
    ASSERT_TRUE(c.ConnectToServer("127.0.0.1", server->Port()));
    NextEvent();
    ASSERT_EQ(heard.results, std::vector<bool>{true});
    ASSERT_TRUE(c.IsConnected());
    EXPECT_FALSE(c.IsConnecting);
  }
  static size_t Drain() {
    size_t delivered = 0;
    NetMsgMgr::AddListener("count", [&](const NetMsgData&) { ++delivered; });
    NetMgr::FixedUpdate();
    return delivered;
  }
};

TEST_F(NetConnectorTest, ConnectsExchangesMessagesBothWaysAndDisconnects) {
  Heard heard;
  auto c = Connector(heard);
  Connect(*c, heard);
  ThreadMgr::FixedUpdate();
  EXPECT_EQ(heard.results.size(), 1u) << "told once";

  auto peer = server->WaitPeer();
  ASSERT_TRUE(peer);
  EXPECT_TRUE(c->SendToServerRaw(7, {0x01, 0x02}));
  EXPECT_TRUE(c->SendToServerRaw(8));
  // SendToServer expects the id already in front of the body, whereas SendToServerRaw adds it.
  EXPECT_TRUE(c->SendToServer(NetMsgData::MakeByte(9, {0xFF})));
  ASSERT_TRUE(peer->WaitReceived(3));
  const auto got = peer->Received();
  EXPECT_EQ(got[0].MsgID, 7u);
  EXPECT_EQ(got[0].Buff, (Net::Bytes{0x01, 0x02}));
  EXPECT_EQ(got[1].MsgID, 8u);
  EXPECT_TRUE(got[1].Buff.empty());
  EXPECT_EQ(got[2].MsgID, 9u);

  // Received messages drain in arrival order, at most fifty per call.
  std::vector<uint32_t> order;
  NetMsgMgr::AddListener("order", [&](const NetMsgData& d) { order.push_back(d.MsgID); });
  for (uint32_t i = 0; i < 120; ++i) peer->Send(1000 + i, {static_cast<uint8_t>(i)});
  // Draining before all 120 have arrived would make the counts depend on timing. With the full
  // queue, the cap of fifty gives 50, 50 and 20.
  ASSERT_TRUE(Eventually([] { return NetMsgMgr::QueuedCount() == 120; }));
  EXPECT_EQ(Drain(), 50u);
  EXPECT_EQ(Drain(), 50u);
  EXPECT_EQ(Drain(), 20u);
  ASSERT_EQ(order.size(), 120u);
  for (uint32_t i = 0; i < 120; ++i) EXPECT_EQ(order[i], 1000 + i);

  // A message too short for an id is logged and dropped; the link goes on.
  TakeRecords();
  peer->SendBytes({0x01, 0x02});
  peer->Send(5, {});
  // The valid message was sent after the short one, so once it is queued the short one has been
  // handled and its error logged. A count of 1 also shows that the short one was not queued.
  ASSERT_TRUE(Eventually([] { return NetMsgMgr::QueuedCount() == 1; }));
  EXPECT_EQ(Messages(KDBLogType::Error),
            std::vector<std::string>{"[NetConnector] game: a message of 2 bytes has no message id; dropped"});
  EXPECT_TRUE(c->IsConnected());

  c->DisconnectFromServer();
  EXPECT_FALSE(c->IsConnected());
  EXPECT_TRUE(peer->WaitClosed());
  // The connection had been reported as connected, so even a disconnect asked for on this side is
  // told to the listeners.
  NextEvent();
  EXPECT_EQ(heard.disconnects, std::vector<int>{NetConnector::kDisconnectedError});
  ThreadMgr::FixedUpdate();
  EXPECT_EQ(heard.disconnects.size(), 1u);
  EXPECT_EQ(heard.results.size(), 1u);

  TakeRecords();
  // Each call leaves one warning: SendToServerRaw returns before reaching SendToServer, whose own
  // warning has no message number.
  EXPECT_FALSE(c->SendToServerRaw(7, {0x01}));
  EXPECT_FALSE(c->SendToServer({0x01}));
  EXPECT_EQ(Messages(KDBLogType::Warning),
            (std::vector<std::string>{"Socket.Send 失败，没有连接服务器. msgNo = 7", "Socket.Send 失败，没有连接服务器."}));
}

TEST_F(NetConnectorTest, AServerCloseIsToldOnceAndTheConnectorMayConnectAgain) {
  Heard heard;
  auto c = Connector(heard);
  Connect(*c, heard);
  server->WaitPeer()->Close();
  NextEvent();
  EXPECT_EQ(heard.disconnects, std::vector<int>{NetConnector::kDisconnectedError});
  EXPECT_FALSE(c->IsConnected());
  ThreadMgr::FixedUpdate();
  EXPECT_EQ(heard.disconnects.size(), 1u);

  ASSERT_TRUE(c->ConnectToServer("127.0.0.1", server->Port()));
  NextEvent();
  EXPECT_EQ(heard.results, (std::vector<bool>{true, true}));
  EXPECT_TRUE(c->SendToServerRaw(3));
  // Peer 1 is the second connection the server accepted, peer 0 being the one closed above.
  ASSERT_TRUE(server->WaitPeer(1)->WaitReceived(1));

  // A send on a connection that has gone reports false.
  server->Stop();
  NextEvent();
  EXPECT_EQ(heard.disconnects.size(), 2u);
  // HandleDisconnected drops the held connection before it queues the event, so after NextEvent
  // this send finds none.
  EXPECT_FALSE(c->SendToServerRaw(3));
}

// Both lists: registration order, a change during a call counts from the next
// one, removal by key takes the latest registration, and a failing listener
// ends the call and passes to the main thread's drain.
TEST_F(NetConnectorTest, ListenersRunInOrderAndAFailurePassesToTheDrain) {
  auto c = NetMgr::CreateConnector("game");
  std::vector<std::string> calls;
  int owner = 0, other = 0;
  bool added = false;
  c->RegisterConnectResult([&](bool) {
    calls.push_back("first");
    // The flag adds the extra listener only once, although this one runs again on the second
    // connect.
    if (!std::exchange(added, true)) c->RegisterConnectResult([&](bool) { calls.push_back("added"); });
  });
  c->RegisterConnectResult([&](bool) { calls.push_back("second"); }, {&owner, 1});
  c->RegisterConnectResult({}, {&owner, 2});  // an empty listener is not kept
  c->RegisterDisconnected([&](int) { calls.push_back("d1"); }, {&owner, 1});
  c->RegisterDisconnected([&](int) { calls.push_back("d2"); }, {&other, 1});
  c->RegisterDisconnected([&](int) { calls.push_back("d3"); }, {&owner, 1});
  // Of d1 and d3, which share this key, the later d3 goes; d2 has another owner. The connect
  // listener "second" uses the same key but sits in the other list, so it stays.
  c->UnregisterDisconnected({&owner, 1});
  ASSERT_TRUE(c->ConnectToServer("127.0.0.1", server->Port()));
  NextEvent();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  calls.clear();
  server->WaitPeer()->Close();
  NextEvent();
  EXPECT_EQ(calls, (std::vector<std::string>{"d1", "d2"})) << "the latest of the key went";

  calls.clear();
  // Takes "second" and d1, leaving "first", "added" and d2, which were registered without a key or
  // with another owner's.
  c->RemoveListenersOf(&owner);
  c->RegisterConnectResult([](bool) { throw std::runtime_error("listener failed"); });
  c->RegisterConnectResult([&](bool) { calls.push_back("after the failure"); });
  ASSERT_TRUE(c->ConnectToServer("127.0.0.1", server->Port()));
  ASSERT_TRUE(Eventually([] { return ThreadMgr::QueuedCount() > 0; }));
  EXPECT_THROW(ThreadMgr::FixedUpdate(), std::runtime_error);
  // The second connect runs "first", then "added", then the listener that throws, so the one
  // registered after it is not reached.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"})) << "the owner's listeners went";
}

TEST_F(NetConnectorTest, EveryConnectThatCannotFinishEndsInAFalseResult) {
  // How the server side fails the attempt, with the test thread playing it.
  struct Case {
    const char* name;
    std::function<void(RawListener&)> serve;
  };
  std::string wrongKey = Net::TransportSettings::DefaultRsaPub();
  // Offset 40 counts from the start of the nine-character tag, so the changed character is at
  // index 31 of the modulus text. Flipping one bit keeps the length.
  wrongKey[wrongKey.find("<Modulus>") + 40] ^= 0x01;  // another modulus, same length
  const Case cases[] = {
      {"nothing listens", nullptr},
      {"the server closes during the exchange",
       [](RawListener& l) {
         RawSocket s = l.Accept();
         // The socket goes out of scope right after the client's first message is read, which ends
         // the connection in the middle of the exchange.
         ASSERT_TRUE(Net::TestUtil::ReadMessageOne(s));
       }},
      {"the server never answers the exchange",
       [](RawListener& l) {
         RawSocket s = l.Accept();
         ASSERT_TRUE(s.Valid());
         // Moves the manual clock 100 ms past the connect timeout, with the factor turning
         // milliseconds into nanoseconds; no real waiting is needed.
         engine::Clock::Advance((Net::TransportSettings::ConnectTimeoutMs() + 100) * 1'000'000);
         // The event is awaited here, while the accepted socket is still open, so that the timeout
         // and not a closed socket ends the attempt.
         NextEvent();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Heard heard;
    // Each round replaces the "game" connector of the round before. That one was never announced
    // as connected, so replacing it queues no disconnect for a Heard that no longer exists.
    auto connector = Connector(heard);
    RawListener listener;
    const uint16_t port = c.serve ? listener.Port() : Net::TestUtil::ClosedPort();
    // True even when nothing listens: the attempt has started, and its failure comes later as an
    // event.
    ASSERT_TRUE(connector->ConnectToServer("127.0.0.1", port));
    if (c.serve) c.serve(listener);
    // The timeout case has already drained its event, and a second wait would find nothing to run.
    if (heard.results.empty()) NextEvent();
    EXPECT_EQ(heard.results, std::vector<bool>{false});
    EXPECT_FALSE(connector->IsConnecting);
    EXPECT_FALSE(connector->IsConnected());
    EXPECT_TRUE(heard.disconnects.empty());
  }

  // A server key that is not the one the client holds: the server cannot read the client's key.
  Entrance::SetEntranceInfo(Entrance::EntranceInfoKeys::rsaPK, wrongKey);
  Heard heard;
  auto connector = Connector(heard);
  // The altered key still lets the connect start, so this failure arrives as a false result and
  // not as a false return.
  ASSERT_TRUE(connector->ConnectToServer("127.0.0.1", server->Port()));
  NextEvent();
  EXPECT_EQ(heard.results, std::vector<bool>{false});

  // What cannot even start is a warning and false, with no event.
  TakeRecords();
  Entrance::SetEntranceInfo(Entrance::EntranceInfoKeys::rsaPK, "not a key");
  EXPECT_FALSE(connector->ConnectToServer("127.0.0.1", server->Port()));
  EXPECT_FALSE(connector->IsConnecting);
  const auto warnings = Messages(KDBLogType::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  // Only the fixed start is compared, because the rest is the exception's own text.
  EXPECT_EQ(warnings[0].rfind("发起服务器连接失败, Exception: ", 0), 0u) << warnings[0];
  EXPECT_EQ(ThreadMgr::QueuedCount(), 0u);
}

TEST_F(NetConnectorTest, ADisconnectCancelsAConnectStillInProgress) {
  Heard heard;
  auto c = Connector(heard);
  RawListener listener;
  // Nobody accepts or answers on this listener, so the connect stays in progress until it is
  // cancelled.
  ASSERT_TRUE(c->ConnectToServer("127.0.0.1", listener.Port()));
  EXPECT_TRUE(c->IsConnecting);
  c->DisconnectFromServer();
  EXPECT_FALSE(c->IsConnecting);

  // The transport's late success of that connect: a connection that starts with the connector as its handler.
  asio::ip::tcp::acceptor acceptor(Net::Tcp::Common::IOService::Context(),
                                   asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  RawSocket peer = RawSocket::Connect(acceptor.local_endpoint().port());
  auto sock = std::make_shared<Net::Tcp::Common::AsyncSocket>(acceptor.accept());
  // Takes the connector itself as handler, since its Link class is private. The callbacks reach
  // the same methods either way.
  auto late = std::make_shared<Net::Tcp::Common::TCPConnection>(sock, c, std::make_shared<KXWPack>(), nullptr,
                                                                Net::Bytes(16, 7), 224);
  // HandleConnected(true) now finds no pending connect, so the connector takes the connection out
  // of its state and closes it.
  late->Initialize();
  EXPECT_TRUE(peer.WaitClosed()) << "the unwanted connection is closed";
  EXPECT_FALSE(c->IsConnected());
  ThreadMgr::FixedUpdate();
  EXPECT_TRUE(heard.results.empty());
  // The late connection was never announced, so closing it must not raise a disconnect either.
  EXPECT_TRUE(heard.disconnects.empty());
  EXPECT_EQ(ThreadMgr::QueuedCount(), 0u);
}

TEST_F(NetConnectorTest, TheRegistryReplacesDestroysAndFindsConnectorsByName) {
  Heard heard;
  auto first = Connector(heard);
  Connect(*first, heard);
  TakeRecords();
  // The name is taken, so the registry warns, disconnects the old connector and puts the new one
  // in its place; first survives through the pointer held here.
  auto second = NetMgr::CreateConnector("game");
  EXPECT_FALSE(first->IsConnected()) << "the old one is disconnected";
  EXPECT_EQ(NetMgr::GetConnector("game"), second);
  EXPECT_EQ(second->Name, "game");

  auto other = NetMgr::CreateConnector("chat");
  // An unknown name is ignored: it adds no warning and no disconnect to the counts below.
  NetMgr::DestroyConnector("unknown");
  NetMgr::DestroyConnector("game");
  EXPECT_EQ(NetMgr::GetConnector("game"), nullptr);
  EXPECT_EQ(NetMgr::GetConnector("chat"), other);
  NetMgr::DestroyConnectorAll();
  EXPECT_EQ(NetMgr::GetConnector("chat"), nullptr);

  std::vector<std::string> warnings;
  int disconnected = 0;
  // Both kinds are gathered in one pass, because taking the records empties the queue and a second
  // call to Messages would find nothing.
  for (const auto& r : TakeRecords()) {
    if (r.Type == KDBLogType::Warning) warnings.push_back(r.Message);
    disconnected += r.Type == KDBLogType::Log && r.Message == "Socket 连接已断开";
  }
  EXPECT_EQ(warnings, std::vector<std::string>{"已存在同名的 NetConnector (game)."});
  EXPECT_EQ(disconnected, 3) << "replaced, destroyed, destroyed with all";
  EXPECT_FALSE(first->SendToServerRaw(1)) << "a destroyed connector stays usable and says it is not connected";
}

TEST_F(NetConnectorTest, ASendThatFailsReportsFalse) {
  Heard heard;
  auto c = Connector(heard);
  // The connection the transport hands over, whose socket is already gone.
  auto gone = std::make_shared<Net::Tcp::Common::TCPConnection>(nullptr, c, std::make_shared<KXWPack>(), nullptr,
                                                                Net::Bytes(16, 7), 224);
  // Handing over the connection directly makes IsConnected true without any connect, so the sends
  // get past the first check and fail in the transport.
  c->HandleInitialize(gone);
  ASSERT_TRUE(c->IsConnected());
  EXPECT_FALSE(c->SendToServerRaw(1, {0x01}));
  // False whether the failed send above left a stopped connection in place or had it dropped.
  EXPECT_FALSE(c->SendToServer({0x01, 0, 0, 0}));
}

// The road of one message: a script encodes a table, the connector sends it,
// the server answers, and the script's listener decodes the answer.
struct NetConnectorScriptTest : NetConnectorTest {
  void SetUp() override {
    NetConnectorTest::SetUp();
    Google::Protobuf::ProtoMgr::ResetForTests();
    Google::Protobuf::ProtoMgr::CheckInstance();
    // Serves the one schema from memory; its path is the "proto" folder and the file name that the
    // script passes to NetMgr.Init. Any other path counts as not found.
    Google::Protobuf::ProtoParser::SetTextLoader([](const std::string& path) -> std::optional<std::string> {
      if (path != "proto/login.proto") return std::nullopt;
      return std::string(R"(syntax = "proto3";
message LoginReq {
  string account = 1;
  int32 zone = 2;
}
message LoginAck {
  int32 code = 1;
  string token = 2;
}
)");
    });
    testing_fixtures::StartScriptHost();
  }
  void TearDown() override {
    // Scripts end first, while the message tables and connectors they use still exist.
    LuaHost::ResetForTests();
    Google::Protobuf::ProtoMgr::ResetForTests();
    IProtoMgr::ResetForTests();
    NetConnectorTest::TearDown();
  }
  static std::vector<engine::lua::LuaValue> Run(const std::string& code) { return LuaMgr::DoString(code); }
};

TEST_F(NetConnectorScriptTest, AScriptTableReachesTheServerAndItsAnswerDecodesBackIntoATable) {
  // Message ids are hashes of the type names, so the test computes the ids that the scripts and
  // the server exchange.
  const uint32_t reqId = Google::Protobuf::ProtoMgr::BKDRHash("LoginReq");
  const uint32_t ackId = Google::Protobuf::ProtoMgr::BKDRHash("LoginAck");
  Run("port, reqId, ackId = " + std::to_string(server->Port()) + ", " + std::to_string(reqId) + ", " +
      std::to_string(ackId));
  // The results are kept in Lua globals because every Run is a chunk of its own, and locals would
  // be gone by the next one.
  Run(R"(
    KXW.NetMgr.Init("proto", "msgid", {"login.proto"})
    game = KXW.NetMgr.CreateConnector("game")
    game:RegisterConnectResult(function(ok) connected = ok end)
    game:RegisterDisconnected(function(code) closedWith = code end)
    KXW.NetMsgMgr.AddListener("login", function(m) answerId, answer = helper.DecodeToLua(m) end)
    started = game:ConnectToServer("127.0.0.1", port)
  )");
  NextEvent();
  ASSERT_TRUE(Run("return started and connected and game.IsConnected")[0].ToBool());

  auto peer = server->WaitPeer();
  ASSERT_TRUE(peer);
  // In the answer, 0x08 marks field 1 as a varint, and C8 01 gives 0x48 + (1 << 7) = 72 + 128 =
  // 200. Then 0x12 marks field 2 as length-delimited, with two bytes of text.
  peer->OnMessage([reqId, ackId](GameServer::Peer& p, const NetMsgData& d) {
    // code = 200, token = "ok"
    if (d.MsgID == reqId) p.Send(ackId, {0x08, 0xC8, 0x01, 0x12, 0x02, 'o', 'k'});
  });
  ASSERT_TRUE(Run("return game:SendToServerRaw(reqId, helper.EncodeFromLuaRaw(reqId, {account = '张三', zone = 7}))")[0]
                  .ToBool());
  ASSERT_TRUE(peer->WaitReceived(1));
  const NetMsgData req = peer->Received()[0];
  EXPECT_EQ(req.MsgID, reqId);
  // 0x0A is field 1 with a length of 6, since the two characters take three UTF-8 bytes each; 0x10
  // is field 2 as a varint, holding 7. The id is not part of these bytes.
  EXPECT_EQ(req.Buff, (Net::Bytes{0x0A, 0x06, 0xE5, 0xBC, 0xA0, 0xE4, 0xB8, 0x89, 0x10, 0x07}));

  ASSERT_TRUE(Eventually([] { return NetMsgMgr::QueuedCount() == 1; }));
  // The drain runs inside the script call, so the listener has set the globals before they are
  // returned.
  const auto r = Run("KXW.NetMgr.FixedUpdate() return answerId, answer.code, answer.token");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].AsInteger(), ackId);
  EXPECT_EQ(r[1].AsInteger(), 200);
  EXPECT_EQ(r[2].AsString(), "ok");

  // The full encoder output travels unchanged inside the encryption.
  const auto full = Run(R"(
    local bytes = helper.EncodeFromLua(reqId, {zone = 1})
    return bytes, game:SendToServer(bytes)
  )");
  ASSERT_TRUE(full[1].ToBool());
  ASSERT_TRUE(peer->WaitReceived(2));
  const NetMsgData whole = peer->Received()[1];
  // The server splits id and body, so they are joined again to compare with what the encoder
  // returned.
  const Net::Bytes sent = NetMsgData::MakeByte(whole.MsgID, whole.Buff);
  EXPECT_EQ(std::string(sent.begin(), sent.end()), full[0].AsString());

  Run("game:DisconnectFromServer()");
  NextEvent();
  EXPECT_EQ(Run("return closedWith")[0].AsInteger(), NetConnector::kDisconnectedError);

  // The script's listeners go with its environment.
  LuaMgr::Init("");
  // The registry holds the connector, so it outlives the script environment that created it and
  // can connect again.
  auto game = NetMgr::GetConnector("game");
  ASSERT_TRUE(game);
  ASSERT_TRUE(game->ConnectToServer("127.0.0.1", server->Port()));
  NextEvent();  // no listener is left to fail
  // Uses the id the old script listened for, so a listener left behind would be called with this
  // message.
  NetMsgMgr::AddMsg({ackId, {}});
  EXPECT_NO_THROW(NetMgr::FixedUpdate());
  // No records were taken earlier in this test, so this covers errors from the whole exchange.
  EXPECT_TRUE(Messages(KDBLogType::Error).empty());
}

}  // namespace
}  // namespace KXW
