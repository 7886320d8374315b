/*
 * These tests drive the console from end to end over real loopback sockets. The fixture starts the
 * debugger with a system-chosen port, a Peer connects as the tool would, and D::Update stands for
 * one frame that runs the queued commands. Network steps finish on their own time, so each test
 * waits for a registered or queued count before it goes on. Two tests go below Peer, using raw
 * sockets or a hand-made connection, to reach cases a normal client cannot produce on demand.
 */
#include "devtools/console/KDBEditorShellRemote.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>

#include "devtools/console/ConsoleTesting.h"
#include "devtools/console/KDBUtils.h"
#include "devtools/console/LuaShell.h"
#include "net/transport/SocketTesting.h"
#include "net/transport/TCPClient.h"
#include "net/transport/TCPConnection.h"
#include "net/transport/TCPServer.h"
#include "testing/Eventually.h"

namespace KXW::Debugger {
namespace {

using Net::TestUtil::CPackStream;
using Net::TestUtil::RawSocket;
using Net::TestUtil::RecordingHandler;
using MsgHandle = KDBEditorShellRemoteMsgHandle;
using testing_fixtures::Eventually;

Net::Bytes Text(const std::string& s) { return Net::Bytes(s.begin(), s.end()); }

// The developer tool's side: our transport client with the default codec and
// the console's public key, reading every message back as a record.
class Peer {
 public:
  Peer() : handler_(std::make_shared<RecordingHandler>()), client_(Net::Tcp::Client::TCPClient::Create(handler_)) {
    // The callback and the test both use records_, so it is touched only under lock_, and each
    // arrival wakes WaitFor.
    handler_->OnMessage([this](const Net::Bytes& m) {
      std::lock_guard lock(lock_);
      records_.push_back(KDBUtils::ByteArrToObj<KDBLogNode>(m));
      cv_.notify_all();
    });
  }
  // Members are destroyed in reverse order, records_ and lock_ before the client, so the
  // connection is closed while the callback's targets still exist.
  ~Peer() { client_->Close(); }

  // The default argument is evaluated at each call, so it follows the key pair set at that moment.
  bool Connect(int port, const std::string& pub = RSA::RsaPub()) {
    client_->Connect("127.0.0.1", port, pub);
    return handler_->WaitEvent("connected");
  }
  void Send(const std::string& text) { handler_->Connection()->Send(Text(text)); }
  void Close() { client_->Close(); }

  // Waits for a record with this message; its index among the records.
  std::optional<size_t> WaitFor(const std::string& message) {
    std::unique_lock lock(lock_);
    std::optional<size_t> at;
    // The predicate scans from the start each time, so it also finds a record that came before the
    // wait and returns the earliest match. Assigning to the optional and asking has_value gives
    // true for index 0 too. On a timeout the result stays empty.
    cv_.wait_for(lock, Net::TestUtil::kEventLimit, [&] {
      for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i].Message == message) return (at = i).has_value();
      return false;
    });
    return at;
  }
  std::vector<KDBLogNode> Records() {
    std::lock_guard lock(lock_);
    return records_;
  }

 private:
  std::shared_ptr<RecordingHandler> handler_;
  std::shared_ptr<Net::Tcp::Client::TCPClient> client_;
  std::mutex lock_;
  std::condition_variable cv_;
  std::vector<KDBLogNode> records_;
};

// Order matters in SetUp: the slots must be filled and the port set to 0 before the debugger
// starts, since the console reads the port when it is constructed. The port actually bound is then
// read back for the peers.
struct RemoteConsoleTest : testing::ConsoleFixture {
  void SetUp() override {
    ConsoleFixture::SetUp();
    KDBEditorShellRemote::RegisterWithDebugger();
    KDBEditorShellRemote::SetListenPort(0);
    StartDebugger();
    ASSERT_TRUE(KDBOutputer::GetInstance().mEditorShellRemote) << "the debug setting is on";
    port = KDBEditorShellRemote::Port;
    ASSERT_NE(port, 0);
  }
  // Connected and registered.
  void Join(Peer& peer, size_t registered) {
    ASSERT_TRUE(peer.Connect(port));
    // The client may see itself connected before the server side has registered the handle, so the
    // count is awaited too. The argument is the total expected after joining, not an increment.
    ASSERT_TRUE(Eventually([&] { return MsgHandle::RegisteredCount() == registered; }));
  }
  int port = 0;
};

TEST_F(RemoteConsoleTest, APeerSendsVersionAndLuaAndReadsTheOutcomesBackAsRecords) {
  WritePackageFile("build.info", "1.4.2 (build 7781)");
  Peer peer;
  Join(peer, 1);
  for (const char* command : {"version", "return 1 + 1", "quiet = 5", "error('boom')"}) peer.Send(command);
  // With all four queued first, a single Update runs them together.
  ASSERT_TRUE(Eventually([] { return MsgHandle::QueuedCount() == 4; }));
  D::Update();
  // A marker: records reach the peer in order, so once it has arrived the outcomes before it have
  // too.
  D::Log("end of frame");

  ASSERT_TRUE(peer.WaitFor("end of frame"));
  const auto records = peer.Records();
  const auto first = peer.WaitFor("1.4.2 (build 7781)");
  ASSERT_TRUE(first);
  std::vector<std::pair<KDBLogType, std::string>> outcomes;
  // Starts at the version text, skipping startup records, and stops before the last one, the
  // marker. With the version at index k and the marker at k + 3, that leaves k, k + 1 and k + 2.
  for (size_t i = *first; i + 1 < records.size(); ++i) outcomes.emplace_back(records[i].Type, records[i].Message);
  ASSERT_EQ(outcomes.size(), 3u) << "the assignment leaves no record";
  EXPECT_EQ(outcomes[0], std::make_pair(KDBLogType::Log, std::string("1.4.2 (build 7781)")));
  EXPECT_EQ(outcomes[1], std::make_pair(KDBLogType::Log, std::string(LuaShell::kResultText)));
  EXPECT_EQ(outcomes[2].first, KDBLogType::Exception);
  EXPECT_NE(outcomes[2].second.find("boom"), std::string::npos);
  // Records made through engine::Log are marked native; the marker, logged through D, is not.
  EXPECT_TRUE(records[*first].IsNative);
  EXPECT_EQ(records[*first].Time, testing::kMay1Local) << "the local time of the stepped clock";
  EXPECT_FALSE(records.back().IsNative);
  // The silent assignment did run, in the same Lua state the test reads.
  EXPECT_EQ(LuaMgr::DoString("return quiet")[0].AsInteger(), 5);
}

TEST_F(RemoteConsoleTest, CommandsOfTwoPeersRunInArrivalOrderInOneFrameAndBothSeeEveryRecord) {
  LuaMgr::DoString("order = ''");
  Peer a, b;
  Join(a, 1);
  Join(b, 2);
  a.Send("order = order .. 'a'");
  // Two sockets have no order between them, so a's command must be in the queue before b sends.
  ASSERT_TRUE(Eventually([] { return MsgHandle::QueuedCount() == 1; }));
  b.Send("order = order .. 'b'");
  ASSERT_TRUE(Eventually([] { return MsgHandle::QueuedCount() == 2; }));
  // An empty text is counted in the queue but runs nothing, so the order stays "ab".
  a.Send("");
  ASSERT_TRUE(Eventually([] { return MsgHandle::QueuedCount() == 3; }));
  D::Update();
  EXPECT_EQ(LuaMgr::DoString("return order")[0].AsString(), "ab");
  EXPECT_EQ(MsgHandle::QueuedCount(), 0u);

  D::Log("to both");
  EXPECT_TRUE(a.WaitFor("to both"));
  EXPECT_TRUE(b.WaitFor("to both"));

  // A peer that leaves is deregistered; its queued command still runs while another is there.
  a.Send("order = order .. 'late'");
  // The command must have been queued before a closes, or it could be lost with the connection.
  ASSERT_TRUE(Eventually([] { return MsgHandle::QueuedCount() == 1; }));
  a.Close();
  ASSERT_TRUE(Eventually([] { return MsgHandle::RegisteredCount() == 1; }));
  // The queue is drained through whichever handle is registered; b's handle takes the text a left
  // behind.
  D::Update();
  EXPECT_EQ(LuaMgr::DoString("return order")[0].AsString(), "ablate");
}

TEST_F(RemoteConsoleTest, ListensOnLoopbackUnlessTheSettingSaysOtherwiseAndASecondListenStopsTheFirst) {
  auto& console = KDBOutputer::GetInstance().mEditorShellRemote;
  EXPECT_EQ(KDBEditorShellRemote::kDefaultPort, 30015);
  Peer peer;
  Join(peer, 1);

  // Both consoles can listen at once because the configured port is 0. Port is shared between them
  // and now holds the second one's.
  KDBEditorShellRemote second;  // listens on the configured port, as the first one did
  const int secondPort = KDBEditorShellRemote::Port;
  ASSERT_TRUE(second.IsListening());
  EXPECT_EQ(second.mServer->EndPoint().address().to_string(), "127.0.0.1");
  second.Listen(0);
  EXPECT_NE(KDBEditorShellRemote::Port, secondPort);
  EXPECT_FALSE(RawSocket::Connect(static_cast<uint16_t>(secondPort)).Valid()) << "the first server stopped";

  KDBEditorShellRemote::SetListenAddress("0.0.0.0");
  second.Listen(0);
  EXPECT_TRUE(second.mServer->EndPoint().address().is_unspecified());
  KDBEditorShellRemote::SetListenAddress("not an address");
  // Discards what was logged so far, so the count below covers only the failed Listen.
  TakeRecords();
  second.Listen(0);
  EXPECT_FALSE(second.IsListening());
  int exceptions = 0;
  for (const auto& [type, message] : TakeLogged()) exceptions += type == KDBLogType::Exception;
  EXPECT_EQ(exceptions, 1) << "the failure is one exception record";

  // Pause and resume stop and restart the fan-out's console on the configured port.
  KDBEditorShellRemote::SetListenAddress(KDBEditorShellRemote::kDefaultListenAddress);
  D::OnApplicationPause(true);
  ASSERT_TRUE(Eventually([] { return MsgHandle::RegisteredCount() == 0; })) << "its peers are closed";
  D::OnApplicationPause(false);
  Peer again;
  // The failed Listen left Port at 0; a connection is possible because the resumed console has
  // written its bound port there.
  ASSERT_TRUE(again.Connect(KDBEditorShellRemote::Port));
  ASSERT_TRUE(console);
}

TEST_F(RemoteConsoleTest, ClosingAnOlderConnectionKeepsANewerOneFromTheSamePeerAddress) {
  // Two console servers, and two peers on one local port: the same key, as a
  // reconnect that reuses its port produces.
  auto serve = [] {
    auto registry = std::make_shared<Net::Tcp::Server::TCPServerHandler>();
    registry->H<MsgHandle>();
    auto s = std::make_shared<Net::Tcp::Server::TCPServer>(registry, asio::ip::make_address("127.0.0.1"), 0,
                                                           RSA::RsaKey());
    s->Start();
    return s;
  };
  // TCP tells connections apart by both ends, so one local port can serve two connections only if
  // the remote ports differ; hence two servers.
  auto older = serve();
  auto newer = serve();
  KDBOutputer::GetInstance().mEditorShellRemote->Release();
  auto fromPort = [](uint16_t local, uint16_t remote) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Both options are needed before bind, since the second socket takes the local port while the
    // first still holds it.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    sockaddr_in self = RawSocket::Loopback(local);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self), 0);
    sockaddr_in to = RawSocket::Loopback(remote);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    return RawSocket(fd);
  };
  const uint16_t local = Net::TestUtil::ClosedPort();
  RawSocket first = fromPort(local, older->EndPoint().port());
  auto firstKey = Net::TestUtil::ClientExchange(first, RSA::RsaPub());
  ASSERT_TRUE(firstKey);
  first.Send(CPackStream(*firstKey).Encode(Text("a = 1")));
  // A queued command shows that the server side has finished the handshake and registered the
  // handle.
  ASSERT_TRUE(Eventually([] { return MsgHandle::QueuedCount() == 1; }));

  RawSocket second = fromPort(local, newer->EndPoint().port());
  auto secondKey = Net::TestUtil::ClientExchange(second, RSA::RsaPub());
  ASSERT_TRUE(secondKey);
  CPackStream secondStream(*secondKey);
  second.Send(secondStream.Encode(Text("b = 1")));
  ASSERT_TRUE(Eventually([] { return MsgHandle::QueuedCount() == 2; }));
  EXPECT_EQ(MsgHandle::RegisteredCount(), 1u) << "the newer connection replaced the older under one key";

  // The older handle closes with the same key as the newer. Only the identity check in HandleClose
  // keeps the entry, so the count must still be 1.
  older->Stop();  // closes the older connection on this thread
  EXPECT_EQ(MsgHandle::RegisteredCount(), 1u);
  D::Log("still here");
  // Other records may come before the expected one, so frames are read until it appears; a closed
  // stream fails the assertion instead of looping.
  for (;;) {
    auto frame = secondStream.Read(second);
    ASSERT_TRUE(frame) << "the newer peer hears the record";
    if (KDBUtils::ByteArrToObj<KDBLogNode>(frame->second).Message == "still here") break;
  }
  newer->Stop();
  EXPECT_EQ(MsgHandle::RegisteredCount(), 0u);
}

TEST_F(RemoteConsoleTest, ASendThatFailsDoesNotSendItsOwnFailureRecordToTheFailingConnection) {
  Peer peer;
  Join(peer, 1);
  // A registered connection whose socket is gone: every send to it fails and is logged.
  auto dead = std::make_shared<MsgHandle>();
  auto conn = std::make_shared<Net::Tcp::Common::TCPConnection>(nullptr, dead, std::make_shared<Net::Common::CPack>(),
                                                                nullptr, Net::Bytes(16, 1), 224);
  // Registers the handle by hand, as the server would for an accepted connection.
  dead->HandleInitialize(conn);
  ASSERT_EQ(MsgHandle::RegisteredCount(), 2u);
  TakeRecords();

  // Sending "hello" fails on the dead connection and logs one exception, which goes to the healthy
  // peer only. "done" does the same, so two records make two failures; without the skip each
  // failure would cause another.
  D::Log("hello");
  D::Log("done");
  int local = 0;
  for (const auto& r : TakeRecords()) local += r.Type == KDBLogType::Exception;
  EXPECT_EQ(local, 2) << "one failure record per record sent";
  const auto failures = [&] {
    int n = 0;
    for (const auto& r : peer.Records()) n += r.Type == KDBLogType::Exception;
    return n;
  };
  EXPECT_TRUE(Eventually([&] { return failures() == 2; })) << "the failures still reach the healthy peer";
  EXPECT_TRUE(peer.WaitFor("hello"));
  EXPECT_TRUE(peer.WaitFor("done"));
}

TEST_F(RemoteConsoleTest, WithTheDebugSettingOffThereIsNoConsole) {
  KDBOutputer::GetInstance().Quit();
  ResetLogState();
  // The slots are filled again after the reset, so a missing console is due to the setting and not
  // to an empty slot.
  KDBEditorShellRemote::RegisterWithDebugger();
  DebugFlag::SetDebugForTests(false);
  D::Init();
  EXPECT_FALSE(KDBOutputer::GetInstance().mEditorShellRemote);
}

}  // namespace
}  // namespace KXW::Debugger
