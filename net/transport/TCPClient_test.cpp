/*
 * Checks the client's connect, key exchange, time-out, replacement and close against real loopback
 * sockets. A raw listener plays the server by hand where a test needs a broken, silent or
 * precisely scripted peer, and a TCPServer does where an ordinary one will do. The usual course is
 * Connect, Accept, ReadMessageOne for the client's key, then an answer, after which the events
 * noted by the recording handler are compared as whole lists. Callbacks come from socket threads,
 * so tests wait for the last expected event before they compare.
 */
#include "net/transport/TCPClient.h"

#include <gtest/gtest.h>

#include "engine/runtime/Clock.h"
#include "net/transport/SocketTesting.h"
#include "net/transport/TCPServer.h"
#include "net/transport/TransportTesting.h"

namespace {

using Net::Bytes;
using Net::TestUtil::LogCapture;
using Net::TestUtil::RawListener;
using Net::TestUtil::RawSocket;
using Net::TestUtil::RecordingHandler;
using Net::Tcp::Client::TCPClient;
using Net::Tcp::Common::AesKeyIV;

// ReportFailure's two calls in their order: HandleConnected(false), then HandleClose.
const std::vector<std::string> kFailed{"failed", "close"};
const std::vector<std::string> kConnected{"init", "connected"};
const std::vector<std::string> kClosed{"init", "connected", "disconnected", "close"};

class TCPClientTest : public ::testing::Test {
 protected:
  // Clock mode and transport settings are process-wide, so a manual clock or a 5000 ms limit would
  // otherwise carry over into the next test.
  void TearDown() override {
    engine::Clock::ResetForTests();
    Net::TransportSettings::ResetForTests();
  }
  std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
  std::shared_ptr<TCPClient> client = TCPClient::Create(handler);
};

// Message 2 made from the client's key with a session key of the given size.
Bytes MessageTwo(const Bytes& kc, size_t keySize) {
  // kc serves as both key and IV. The length in front is that of the plain session key, not of the
  // encrypted block, so a size of 15 announces 15.
  Crypto::AesEncryptor enc(kc, kc);
  return Net::TestUtil::Concat(Helper::NetHelper::ToBytes(static_cast<int32_t>(keySize)), enc.Encrypt(Bytes(keySize, 1)));
}

TEST_F(TCPClientTest, FailedExchangesAreReportedAsFailedConnects) {
  struct Case {
    const char* name;
    std::function<void(RawSocket&, const Bytes& kc)> answer;
    const char* logged;
  };
  const Case cases[] = {
      {"closed without message 2", [](RawSocket& s, const Bytes&) { s.Close(); }, nullptr},
      {"session key of 15 bytes", [](RawSocket& s, const Bytes& kc) { s.Send(MessageTwo(kc, 15)); },
       "Aes Key IV len error 15"},
      {"session key of 17 bytes", [](RawSocket& s, const Bytes& kc) { s.Send(MessageTwo(kc, 17)); },
       "Aes Key IV len error 17"},
      {"truncated message 2, then gone",
       [](RawSocket& s, const Bytes& kc) {
         Bytes m = MessageTwo(kc, 16);
         // Leaves the 4 length bytes and the first 8 of the encrypted key, so the exchange is
         // still waiting for the rest when the peer goes.
         m.resize(12);
         s.Send(m);
         s.Close();
       },
       nullptr},
      {"negative block length", [](RawSocket& s, const Bytes&) { s.Send(Helper::NetHelper::ToBytes(-1)); },
       "Aes Key IV block len error -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    auto h = std::make_shared<RecordingHandler>();
    auto cl = TCPClient::Create(h);
    RawListener listener;
    cl->Connect("127.0.0.1", listener.Port(), "");
    RawSocket peer = listener.Accept();
    auto kc = Net::TestUtil::ReadMessageOne(peer);
    ASSERT_TRUE(kc);
    c.answer(peer, *kc);
    // close is the last event ReportFailure causes, so the list is complete when it is compared.
    ASSERT_TRUE(h->WaitEvent("close"));
    EXPECT_EQ(h->Events(), kFailed);
    EXPECT_FALSE(cl->Running());
    if (c.logged) {
      EXPECT_TRUE(log.Contains(c.logged));
    }
    // Cases that close their own end have nothing left to observe; in the others the client must
    // hang up.
    if (peer.Valid()) {
      EXPECT_TRUE(peer.WaitClosed());
    }
  }
}

TEST_F(TCPClientTest, RefusedAndAddresslessConnectsAreFailedConnects) {
  LogCapture log;
  const uint16_t closed = Net::TestUtil::ClosedPort();
  auto semaphore = client->Connect("127.0.0.1", closed, "");
  ASSERT_TRUE(handler->WaitEvent("close"));
  EXPECT_EQ(handler->Events(), kFailed);
  EXPECT_TRUE(log.Has(engine::LogType::Log, "NetClient connect failed 127.0.0.1:" + std::to_string(closed)));
  // The connect was not won, so the single release is absent: 1000 here against 1001 after a won
  // connect.
  EXPECT_EQ(semaphore->CurrentCount(), 1000) << "released by the close only";

  // No address at all: told like any failure, on a socket thread, not inside Connect.
  struct ThreadNoting : RecordingHandler {
    void HandleConnected(bool v) override {
      std::lock_guard lock(threadLock);
      // Noted before the base class records the event, so it is set by the time WaitEvent returns.
      thread = std::this_thread::get_id();
      RecordingHandler::HandleConnected(v);
    }
    std::mutex threadLock;
    std::thread::id thread;
  };
  auto h = std::make_shared<ThreadNoting>();
  auto cl = TCPClient::Create(h);
  cl->Connect(std::vector<asio::ip::address>{}, 1, "", 224);
  ASSERT_TRUE(h->WaitEvent("close"));
  EXPECT_EQ(h->Events(), kFailed);
  std::lock_guard lock(h->threadLock);
  EXPECT_NE(h->thread, std::this_thread::get_id());
}

TEST_F(TCPClientTest, AConnectThatNeverFinishesTimesOutOnTheEngineClock) {
  // Set before Connect, so that the deadline is computed from the manual clock.
  engine::Clock::SetManual(true);
  Net::TransportSettings::SetConnectTimeoutMs(5000);
  LogCapture log;
  RawListener listener;
  client->Connect("127.0.0.1", listener.Port(), "");
  RawSocket peer = listener.Accept();
  ASSERT_TRUE(Net::TestUtil::ReadMessageOne(peer));  // and then never answers
  // 4.9 s stays short of the 5 s deadline; another 0.2 s makes 5.1 s and passes it.
  engine::Clock::Advance(4'900'000'000);
  engine::Clock::Advance(200'000'000);
  ASSERT_TRUE(handler->WaitEvent("close"));
  EXPECT_EQ(handler->Events(), kFailed);
  EXPECT_TRUE(log.Has(engine::LogType::Error, "NetClient connect time-out after 5000 ms"));
  EXPECT_TRUE(peer.WaitClosed());
}

TEST_F(TCPClientTest, ClosingDuringTheExchangeLeavesNothingToTimeOut) {
  engine::Clock::SetManual(true);
  Net::TransportSettings::SetConnectTimeoutMs(5000);
  RawListener listener;
  client->Connect("127.0.0.1", listener.Port(), "");
  RawSocket peer = listener.Accept();
  ASSERT_TRUE(Net::TestUtil::ReadMessageOne(peer));
  // The TCP connect is already won here, so Close finishes the run and removes its deadline.
  client->Close();
  EXPECT_TRUE(peer.WaitClosed());

  // Time-outs fall due in deadline order, so once a later one has been told,
  // anything still due of the closed connect would have been told before it.
  engine::Clock::Advance(1'000'000'000);
  auto later = std::make_shared<RecordingHandler>();
  auto laterClient = TCPClient::Create(later);
  RawListener laterListener;
  laterClient->Connect("127.0.0.1", laterListener.Port(), "");
  RawSocket laterPeer = laterListener.Accept();
  ASSERT_TRUE(Net::TestUtil::ReadMessageOne(laterPeer));
  engine::Clock::Advance(6'000'000'000);
  ASSERT_TRUE(later->WaitEvent("close"));
  EXPECT_EQ(later->Events(), kFailed);
  EXPECT_TRUE(handler->Events().empty()) << "the owner closed it: no failed connect to tell";
}

TEST_F(TCPClientTest, MessageTwoIsReadExactlySoAFrameRightBehindItArrives) {
  RawListener listener;
  auto semaphore = client->Connect("127.0.0.1", listener.Port(), "");
  RawSocket peer = listener.Accept();
  auto kc = Net::TestUtil::ReadMessageOne(peer);
  ASSERT_TRUE(kc);
  const Bytes ks = AesKeyIV::GenKeyIV();
  Net::TestUtil::CPackStream stream(ks);
  // One send puts message 2 and the first frame back to back in the stream; an exchange that read
  // past its message would swallow the frame's first bytes.
  peer.Send(Net::TestUtil::Concat(AesKeyIV::MakeAesKeyIVAes(*kc, ks), stream.Encode({1, 2, 3})));
  ASSERT_TRUE(handler->WaitMessages(1));
  EXPECT_EQ(handler->Events(), kConnected);
  EXPECT_EQ(handler->Messages()[0], (Bytes{1, 2, 3}));
  EXPECT_EQ(semaphore->CurrentCount(), 1) << "released once by the TCP connect";

  // The client's frames use the same session key and its own index from 0.
  handler->Connection()->Send({9});
  auto frame = stream.Read(peer);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->first, 0x40);
  EXPECT_EQ(frame->second, Bytes{9});

  // Close runs the handler's calls on this thread before it returns, so the events need no wait.
  client->Close();
  EXPECT_EQ(handler->Events(), kClosed);
  // 1 from the TCP connect plus 1000 from the close.
  EXPECT_EQ(semaphore->CurrentCount(), 1001);
  EXPECT_TRUE(peer.WaitClosed());
  client->Close();
  // The first Close took the connection out, so the second has no one to tell.
  EXPECT_EQ(handler->Count("close"), 1u);
}

TEST_F(TCPClientTest, TheFirstAddressThatAnswersWins) {
  LogCapture log;
  RawListener listener;  // IPv4 loopback only: the IPv6 attempt is refused
  client->Connect({asio::ip::make_address("::1"), asio::ip::make_address("127.0.0.1")}, listener.Port(), "", 224);
  RawSocket peer = listener.Accept();
  auto kc = Net::TestUtil::ReadMessageOne(peer);
  ASSERT_TRUE(kc);
  peer.Send(AesKeyIV::MakeAesKeyIVAes(*kc, AesKeyIV::GenKeyIV()));
  ASSERT_TRUE(handler->WaitEvent("connected"));
  EXPECT_EQ(handler->Events(), kConnected);
  EXPECT_TRUE(log.Contains("NetClient connect failed ::1:" + std::to_string(listener.Port())));

  // Two attempts that both succeed: one key exchange, the other socket closed.
  auto h = std::make_shared<RecordingHandler>();
  auto cl = TCPClient::Create(h);
  // (The second attempt only starts when the first has not already won.)
  cl->Connect({asio::ip::make_address("127.0.0.1"), asio::ip::make_address("127.0.0.1")}, listener.Port(), "", 224);
  RawSocket winner = listener.Accept();
  auto kc2 = Net::TestUtil::ReadMessageOne(winner);
  // Accept order need not be the order in which the client saw the attempts succeed. A socket
  // closed without message 1 gives no key and marks the loser.
  const bool firstWon = kc2.has_value();
  if (!firstWon) {  // the first accepted was the loser, closed without a word
    winner = listener.Accept();
    kc2 = Net::TestUtil::ReadMessageOne(winner);
    ASSERT_TRUE(kc2);
  }
  winner.Send(AesKeyIV::MakeAesKeyIVAes(*kc2, AesKeyIV::GenKeyIV()));
  ASSERT_TRUE(h->WaitEvent("connected"));
  EXPECT_EQ(h->Events(), kConnected);
  if (firstWon) {
    // The other attempt may not have been started at all, so its absence is accepted.
    RawSocket loser = listener.TryAccept();
    if (loser.Valid()) {
      EXPECT_FALSE(Net::TestUtil::ReadMessageOne(loser)) << "only one key exchange runs";
    }
  }
}

TEST_F(TCPClientTest, ASupersededConnectIsNotReported) {
  RawListener silent;
  client->Connect("127.0.0.1", silent.Port(), "");
  RawSocket first = silent.Accept();
  ASSERT_TRUE(Net::TestUtil::ReadMessageOne(first));

  auto server = Net::Tcp::Server::TCPServer::Create<RecordingHandler>(0, "");
  server->Start();
  client->Connect("127.0.0.1", server->EndPoint().port(), "");
  EXPECT_TRUE(first.WaitClosed()) << "the pending exchange was closed";
  ASSERT_TRUE(handler->WaitEvent("connected"));
  // Nothing is heard of the first connect: the Close inside the second Connect finished its run
  // without telling the handler.
  EXPECT_EQ(handler->Events(), kConnected);

  // Connecting again closes the running connection first.
  client->Connect("127.0.0.1", server->EndPoint().port(), "");
  ASSERT_TRUE(handler->WaitEvent("connected", 2));
  // The same handler serves both connections, so its list shows the first ending fully before the
  // second begins.
  EXPECT_EQ(handler->Events(), (std::vector<std::string>{"init", "connected", "disconnected", "close", "init", "connected"}));
  server->Stop();
}

TEST_F(TCPClientTest, ConnectErrorsReachTheCaller) {
  auto server = Net::Tcp::Server::TCPServer::Create<RecordingHandler>(0, "");
  server->Start();
  const int port = server->EndPoint().port();
  client->Connect("127.0.0.1", port, "");
  ASSERT_TRUE(handler->WaitEvent("connected"));

  // An unknown host fails before anything is closed.
  EXPECT_THROW(client->Connect("", port, ""), std::system_error);
  EXPECT_TRUE(client->Running());
  EXPECT_EQ(handler->Events(), kConnected);

  // A key text that is no public key fails after the old connection was closed,
  // and the error names no key material.
  try {
    client->Connect("127.0.0.1", port, Net::TransportSettings::DefaultRsaKey());
    ADD_FAILURE() << "a private key is not a public key";
  } catch (const Net::TransportError& e) {
    EXPECT_STREQ(e.what(), "RsaPub error ");
  }
  EXPECT_EQ(handler->Events(), kClosed);
  EXPECT_THROW(client->Connect("127.0.0.1", port, "<RSAKeyValue"), Net::TransportError);
  // Above 65535, so the range check refuses it before any socket is opened.
  EXPECT_THROW(client->Connect("127.0.0.1", 70000, ""), Net::TransportError);
  server->Stop();
}

TEST_F(TCPClientTest, SetPackOnlyWhileNotRunning) {
  LogCapture log;
  auto other = std::make_shared<Net::Common::CPack>();
  RawListener listener;
  client->Connect("127.0.0.1", listener.Port(), "");
  const auto before = client->Pack();
  client->SetPack(other);
  EXPECT_TRUE(log.Has(engine::LogType::Error, "Please set before connect."));
  EXPECT_EQ(client->Pack(), before);
  client->Close();
  client->SetPack(other);
  EXPECT_EQ(client->Pack(), other);
  // Close keeps the key and flag of the last connect; the empty key text was stored as the default
  // key.
  EXPECT_EQ(client->RsaPub(), Net::TransportSettings::DefaultRsaPub());
  EXPECT_EQ(client->CCCFlag(), 224);
}

}  // namespace
