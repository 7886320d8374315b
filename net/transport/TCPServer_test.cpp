/*
 * Runs a TCP server on loopback and checks it from outside, through raw sockets that write the
 * wire bytes themselves and through the matching client. The fixture starts the server on an
 * OS-chosen port before a test and stops it afterwards. A raw peer usually finishes the key
 * exchange first and then sends frames, while recording handlers made on the server's side keep
 * the events and messages that the tests compare. Captured log lines tell why a connection went.
 * Tests of time limits switch the engine clock to manual before their peers connect and then step
 * it by hand.
 */
#include "net/transport/TCPServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/runtime/Clock.h"

#include "net/transport/SocketTesting.h"
#include "net/transport/TCPClient.h"
#include "net/transport/TransportTesting.h"

namespace {

using Net::Bytes;
using Net::TestUtil::CPackStream;
using Net::TestUtil::LogCapture;
using Net::TestUtil::RawSocket;
using Net::TestUtil::RecordingHandler;
using Net::Tcp::Server::TCPServer;
using Net::Tcp::Server::TCPServerHandler;

using Peer = Net::TestUtil::MadeHandlers<RecordingHandler>;

// The list of made handlers, the transport settings and the engine clock outlive a single test, so
// SetUp or TearDown resets them; otherwise a limit or clock mode set in one test would carry over
// into the next.
class TCPServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Peer::Reset();
    registry = std::make_shared<TCPServerHandler>();
    // The maker is set before Start, so a connection accepted right away already finds it.
    registry->SetHandleConnFunc(Peer::Make);
    // Port 0 lets the OS pick a free port, so Port() gives a usable number only after Start.
    server = std::make_shared<TCPServer>(registry, asio::ip::make_address("127.0.0.1"), 0, "");
    server->Start();
  }
  void TearDown() override {
    // StartStopAndTheirFailures has already stopped the server when this runs, so Stop must allow
    // a second call.
    server->Stop();
    Net::TransportSettings::ResetForTests();
    engine::Clock::ResetForTests();
  }
  uint16_t Port() const { return server->EndPoint().port(); }

  // A raw peer that has finished the exchange, and its stream.
  std::pair<RawSocket, std::unique_ptr<CPackStream>> ExchangedPeer() {
    RawSocket s = RawSocket::Connect(Port());
    auto key = Net::TestUtil::ClientExchange(s);
    // ASSERT_TRUE cannot be used in a function that returns a value. A failed exchange is
    // therefore only recorded here, and value_or lets the function return without reading an empty
    // optional.
    EXPECT_TRUE(key.has_value());
    return {std::move(s), std::make_unique<CPackStream>(key.value_or(Bytes(16)))};
  }

  // The server-side handler of a raw peer. Handlers are made on the server's
  // threads after message 2 has gone out, so two exchanges may finish in either
  // order: find it by the peer's port, not by its place in the list.
  std::shared_ptr<RecordingHandler> ServerSideOf(const RawSocket& peer) {
    // The search has no upper bound of its own: it ends with a match, or with nullptr when Wait
    // yields no handler for index n or that handler does not report "connected" in time.
    for (size_t n = 0;; ++n) {
      auto h = Peer::Wait(n);
      if (!h || !h->WaitEvent("connected")) return nullptr;
      auto conn = h->Connection();
      if (conn && conn->EndPoint().port() == peer.LocalPort()) return h;
    }
  }

  // The server still serves a well-behaved client end to end.
  void ExpectStillServing() {
    // The count taken before connecting is the index of the handler about to be made. This holds
    // only while no other peer connects at the same time.
    const size_t before = Peer::All().size();
    auto h = std::make_shared<RecordingHandler>();
    auto client = Net::Tcp::Client::TCPClient::Create(h);
    client->Connect("127.0.0.1", Port(), "");
    ASSERT_TRUE(h->WaitEvent("connected"));
    h->Connection()->Send({7, 7});
    auto serverSide = Peer::Wait(before);
    ASSERT_TRUE(serverSide && serverSide->WaitMessages(1));
    EXPECT_EQ(serverSide->Messages().back(), (Bytes{7, 7}));
  }

  std::shared_ptr<TCPServerHandler> registry;
  std::shared_ptr<TCPServer> server;
};

TEST_F(TCPServerTest, SplitFramesArriveWholeAndIndicesWrapOnTheWire) {
  auto [sock, stream] = ExchangedPeer();
  auto serverSide = Peer::Wait(0);
  ASSERT_TRUE(serverSide && serverSide->WaitEvent("connected"));

  // The fixed seed gives the same payloads and cuts on every run, so a failure can be repeated.
  std::mt19937 rng(6);
  std::vector<Bytes> sent;
  Bytes wire;
  for (int i = 0; i < 400; ++i) {
    // Payloads 0, 50, 100 and so on up to 350 have 9000 bytes; the others have 0 to 199, so empty
    // messages can occur too.
    sent.push_back(Net::TestUtil::RandomBytes(rng, i % 50 == 0 ? 9000 : rng() % 200));
    const Bytes frame = stream->Encode(sent.back());
    wire.insert(wire.end(), frame.begin(), frame.end());
  }
  for (size_t pos = 0; pos < wire.size();) {
    // Pieces of 1 to 700 bytes ignore frame borders: a large frame is spread over many of them,
    // while one piece may hold several small frames or end inside a length field.
    const size_t n = std::min<size_t>(wire.size() - pos, 1 + rng() % 700);
    ASSERT_TRUE(sock.Send(wire.data() + pos, n));
    pos += n;
  }
  ASSERT_TRUE(serverSide->WaitMessages(sent.size()));
  EXPECT_EQ(serverSide->Messages(), sent);

  // The server's frames carry indices 0..30 and then 0 again.
  auto conn = serverSide->Connection();
  for (int i = 0; i < 33; ++i) conn->Send({static_cast<uint8_t>(i)});
  for (int i = 0; i < 33; ++i) {
    auto frame = stream->Read(sock);
    ASSERT_TRUE(frame);
    // The index sits in the low bits beside 0x40: message 30 gives 0x5E, message 31 gives 0x40
    // again and message 32 gives 0x41.
    EXPECT_EQ(frame->first, 0x40 | (i % 31));
    EXPECT_EQ(frame->second, Bytes{static_cast<uint8_t>(i)});
  }
}

TEST_F(TCPServerTest, HostilePeersLoseTheirConnectionAndNothingElse) {
  const int32_t maxLength = 1 << 16;
  // The server is already running, but the limit is read on use, so it still applies to the frames
  // below. With 65536 allowed, 65537 is the smallest length that is too long.
  Net::TransportSettings::SetMaxFrameLength(maxLength);
  // act receives a null stream when exchangeFirst is false, so those cases write raw bytes. A null
  // logged means that no particular log line is required.
  struct Case {
    const char* name;
    bool exchangeFirst;
    std::function<void(RawSocket&, CPackStream*)> act;
    const char* logged;  // a fragment of the line the server writes
  };
  // Sends a length field and one more byte, then nothing. The server has to refuse on the
  // announced number alone instead of waiting for the rest. The exchange cases reuse it because
  // their block starts with the same kind of length field.
  auto lengthOnly = [](int32_t length) {
    return [length](RawSocket& s, CPackStream*) {
      Bytes b = Helper::NetHelper::ToBytes(length);
      b.push_back(0x40);
      s.Send(b);
    };
  };
  const Case cases[] = {
      {"oversized frame", true, lengthOnly(maxLength + 1), "Recv error len 65537"},
      {"negative frame length", true, lengthOnly(-8), "Recv error len -8"},
      {"frame shorter than its head", true, lengthOnly(3), "Recv error len 3"},
      {"wrong sequence index", true,
       [](RawSocket& s, CPackStream* st) {
         // The server expects index 0 on the first frame, the lidx0 of the log line, so 4 is out
         // of order.
         st->sendIdx = 4;
         s.Send(st->Encode({1}));
       },
       "Recv error idx 4   lidx0"},
      {"bad CRC", true,
       [](RawSocket& s, CPackStream* st) {
         Bytes f = st->Encode({1, 2});
         // f[4] is the first byte after the four length bytes. With bit 0x20 set there, the server
         // refuses the frame for its CRC.
         f[4] |= 0x20;
         s.Send(f);
       },
       "Recv error crc32"},
      {"corrupt compressed payload", true,
       [](RawSocket& s, CPackStream*) {
         // The length 11 covers a 5-byte head and a 6-byte block. The block's size prefix 0, 0, 0,
         // 0x10 promises 16 bytes, which passes the ratio check since 16 <= 2 * 255. The two LZ4
         // bytes then announce 16 literals that do not follow, so the failure comes from the
         // decompression itself.
         Bytes f = Helper::NetHelper::ToBytes(5 + 6);
         f.insert(f.end(), {0x80, 0, 0, 0, 0, 0, 0, 0, 0x10, 0xF0, 0x01});
         s.Send(f);
       },
       "ZLib.UnZip"},
      {"truncated frame, then gone", true,
       [](RawSocket& s, CPackStream* st) {
         Bytes f = st->Encode(Bytes(100, 1));
         f.resize(50);
         s.Send(f);
         s.Close();
       },
       nullptr},
      {"exchange block too long", false, lengthOnly(5000), "Aes Key IV block len error 5000"},
      {"exchange block length negative", false, lengthOnly(-1), "Aes Key IV block len error -1"},
      {"exchange block that is no cipher text", false,
       [](RawSocket& s, CPackStream*) { s.Send(Net::TestUtil::Concat(Helper::NetHelper::ToBytes(128), Bytes(128, 3))); },
       "Rsa Decrypt Error "},
      {"exchange key of 15 bytes", false,
       [](RawSocket& s, CPackStream*) {
         // The block is encrypted with the matching public key, so it decrypts properly and only
         // the check of the key's length can refuse it. With the 1024-bit modulus the cipher text
         // has 1024 / 8 = 128 bytes.
         Bytes cipher;
         Crypto::Rsa::Encrypt(Net::TransportSettings::DefaultRsaPub(), Bytes(15, 1), cipher);
         s.Send(Net::TestUtil::Concat(Helper::NetHelper::ToBytes(128), cipher));
       },
       "Aes Key IV len error 15"},
      {"truncated exchange, then gone", false,
       [](RawSocket& s, CPackStream*) {
         s.Send(Net::TestUtil::Concat(Helper::NetHelper::ToBytes(128), Bytes(60, 3)));
         s.Close();
       },
       nullptr},
      {"gone inside the length field", false,
       [](RawSocket& s, CPackStream*) {
         // Two of the four length bytes, so the server never learns how long the block would be.
         s.Send(Bytes{128, 0});
         s.Close();
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case keeps a line logged by an earlier case from satisfying this one.
    LogCapture log;
    const size_t peersBefore = Peer::All().size();
    RawSocket sock;
    std::unique_ptr<CPackStream> stream;
    if (c.exchangeFirst) {
      std::tie(sock, stream) = ExchangedPeer();
    } else {
      sock = RawSocket::Connect(Port());
    }
    c.act(sock, stream.get());
    // Cases that closed their own socket have nothing left to wait on.
    if (sock.Valid()) {
      EXPECT_TRUE(sock.WaitClosed()) << "the server must close the connection";
    }
    if (c.exchangeFirst) {
      auto serverSide = Peer::Wait(peersBefore);
      ASSERT_TRUE(serverSide && serverSide->WaitEvent("close"));
      // Comparing the whole list also proves that no event came twice or out of order.
      EXPECT_EQ(serverSide->Events(), (std::vector<std::string>{"init", "connected", "disconnected", "close"}));
      EXPECT_TRUE(serverSide->Messages().empty());
    } else {
      EXPECT_EQ(Peer::All().size(), peersBefore) << "no connection for a failed exchange";
    }
    if (c.logged) {
      EXPECT_TRUE(log.Contains(c.logged));  // logged before the socket closes
    }
    // The registry must be empty after each case, so a refused peer leaves no entry behind.
    EXPECT_EQ(registry->Count(), 0u);
  }
  ExpectStillServing();
}

TEST_F(TCPServerTest, AThrowingHandlerClosesOnlyItsOwnConnection) {
  struct Case {
    const char* name;
    std::function<void(RecordingHandler&, RawSocket&, CPackStream&)> act;
    const char* logged;
  };
  const Case cases[] = {
      {"Handle throws an error",
       [](RecordingHandler& h, RawSocket& s, CPackStream& st) {
         // The callback is installed before the frame is sent, so it is in place when the message
         // arrives.
         h.OnMessage([](const Bytes&) { throw std::runtime_error("handler broke"); });
         s.Send(st.Encode({1}));
       },
       "handler broke"},
      {"Handle throws what is no exception class",
       [](RecordingHandler& h, RawSocket& s, CPackStream& st) {
         // An int does not derive from std::exception, so only a catch-all can stop it, and there
         // is no message text to log.
         h.OnMessage([](const Bytes&) { throw 7; });
         s.Send(st.Encode({1}));
       },
       "unknown exception"},
      {"HandleDisconnected throws what is no exception class, when the peer leaves",
       [](RecordingHandler& h, RawSocket& s, CPackStream&) {
         // Here the throw happens during the teardown itself; the "close" event and the removal
         // from the registry must still follow.
         h.OnDisconnected([] { throw 7; });
         s.Close();
       },
       "unknown exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both connections are open together, so damage done by the bad one would show on the good
    // one.
    auto [good, goodStream] = ExchangedPeer();
    auto [bad, badStream] = ExchangedPeer();
    auto goodSide = ServerSideOf(good), badSide = ServerSideOf(bad);
    ASSERT_TRUE(goodSide && badSide);
    ASSERT_NE(goodSide, badSide);

    LogCapture log;
    c.act(*badSide, bad, *badStream);
    if (bad.Valid()) {
      EXPECT_TRUE(bad.WaitClosed());
    }
    ASSERT_TRUE(badSide->WaitEvent("close"));
    EXPECT_EQ(badSide->Events(), (std::vector<std::string>{"init", "connected", "disconnected", "close"}));
    EXPECT_TRUE(log.Contains(c.logged));

    good.Send(goodStream->Encode({2}));
    ASSERT_TRUE(goodSide->WaitMessages(1));
    EXPECT_EQ(goodSide->Messages().back(), Bytes{2});
    // Only the good connection is still registered. It is closed before the next round, which
    // would otherwise count 2 here.
    EXPECT_EQ(registry->Count(), 1u);
    good.Close();
    ASSERT_TRUE(goodSide->WaitEvent("close"));
  }
  ExpectStillServing();
}

TEST_F(TCPServerTest, TwoPeersGetTheirOwnHandlersAndSessionKeys) {
  // Both sockets connect before either exchange starts, so the server has two unfinished exchanges
  // at once.
  RawSocket a = RawSocket::Connect(Port()), b = RawSocket::Connect(Port());
  auto ka = Net::TestUtil::ClientExchange(a), kb = Net::TestUtil::ClientExchange(b);
  ASSERT_TRUE(ka && kb);
  EXPECT_NE(*ka, *kb);
  // Indices start at 0, so waiting for 1 means waiting for the second handler; only then is the
  // list complete.
  ASSERT_TRUE(Peer::Wait(1));
  auto peers = Peer::All();
  ASSERT_EQ(peers.size(), 2u);
  EXPECT_NE(peers[0], peers[1]);
}

// Polls for what other threads bring about, within the tests' event limit.
bool Eventually(const std::function<bool()>& done,
                std::chrono::steady_clock::duration within = Net::TestUtil::kEventLimit) {
  // Real time is used on purpose: the engine clock stands still in manual mode and would never
  // reach the limit. The condition is tested before the limit, so it is checked at least once.
  const auto limit = std::chrono::steady_clock::now() + within;
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// True when the peer has closed; waits no wall time.
bool ClosedNow(RawSocket& s) {
  pollfd p{s.Fd(), POLLIN, 0};
  uint8_t b;
  // A readable socket whose recv gives 0 has been closed in order, and a negative result is an
  // error such as a reset. MSG_PEEK leaves a waiting byte in place for later reads. Unread data
  // yields false, even if a close lies behind it.
  return ::poll(&p, 1, 0) == 1 && ::recv(s.Fd(), &b, 1, MSG_PEEK) <= 0;
}

// Steps the engine clock a second at a time until every peer is closed.
bool ClosedAfterSteps(std::vector<RawSocket*> peers) {
  // At most 120 engine seconds pass. The server's threads get up to 200 ms of real time after each
  // step to react, so a failing call takes about 24 seconds.
  for (int step = 0; step < 120; ++step) {
    engine::Clock::Advance(1'000'000'000);
    const auto allClosed = [&] {
      return std::all_of(peers.begin(), peers.end(), [](RawSocket* p) { return ClosedNow(*p); });
    };
    if (Eventually(allClosed, std::chrono::milliseconds(200))) return true;
  }
  return false;
}

TEST_F(TCPServerTest, SilentAndHalfDoneExchangesCloseAtTheTimeLimit) {
  // Manual mode comes before the first connection, so that the time limits of all four peers run
  // on the stepped clock.
  engine::Clock::SetManual(true);
  LogCapture log;
  RawSocket silent = RawSocket::Connect(Port());
  RawSocket inLength = RawSocket::Connect(Port());
  ASSERT_TRUE(inLength.Send(Bytes{0, 0}));
  RawSocket inBlock = RawSocket::Connect(Port());
  ASSERT_TRUE(inBlock.Send(Net::TestUtil::Concat(Helper::NetHelper::ToBytes(128), Bytes(60, 3))));
  auto [done, stream] = ExchangedPeer();
  // The clock must not move before the server has accepted everyone: a limit that starts after the
  // step of 29 seconds would end later than the test assumes.
  ASSERT_TRUE(Eventually([&] {
    const auto lines = log.Lines();
    return std::count_if(lines.begin(), lines.end(),
                         [](const auto& l) { return l.message.starts_with("NetServer ProcessAccept"); }) == 4;
  })) << "all four accepted";

  // One second short of the default limit of 30000 ms, so nobody may be closed yet.
  engine::Clock::Advance(29'000'000'000);
  EXPECT_FALSE(ClosedNow(silent) || ClosedNow(inLength) || ClosedNow(inBlock));
  ASSERT_TRUE(ClosedAfterSteps({&silent, &inLength, &inBlock}));
  EXPECT_TRUE(log.Contains("NetServer key exchange time-out after 30000 ms: 127.0.0.1:"));

  // A finished exchange is not limited: its connection still carries frames.
  ASSERT_TRUE(done.Send(stream->Encode({4, 2})));
  auto serverSide = ServerSideOf(done);
  ASSERT_TRUE(serverSide && serverSide->WaitMessages(1));
  EXPECT_EQ(serverSide->Messages()[0], (Bytes{4, 2}));
  EXPECT_EQ(registry->Count(), 1u);
}

TEST_F(TCPServerTest, AFrameStartedAndNotFinishedClosesAtTheTimeLimit) {
  engine::Clock::SetManual(true);
  // Set before the peer connects, so its connection works with 10 seconds instead of the default
  // 30.
  Net::TransportSettings::SetExchangeTimeoutMs(10'000);
  LogCapture log;
  auto [peer, stream] = ExchangedPeer();
  auto serverSide = ServerSideOf(peer);
  ASSERT_TRUE(serverSide);
  // A whole frame, then 9 bytes announcing the largest frame allowed.
  Bytes start = Helper::NetHelper::ToBytes(Net::TransportSettings::MaxFrameLength());
  // The four length bytes grow to nine with five bytes of 0x40. That fills the 5-byte head but
  // brings no payload, so the server is left in the middle of a frame.
  start.resize(9, 0x40);
  ASSERT_TRUE(peer.Send(Net::TestUtil::Concat(stream->Encode({1}), start)));
  // The whole frame must get through although the unfinished one was sent together with it.
  ASSERT_TRUE(serverSide->WaitMessages(1));

  // 9 of the 10 seconds: the unfinished frame is still within its limit.
  engine::Clock::Advance(9'000'000'000);
  EXPECT_FALSE(ClosedNow(peer));
  ASSERT_TRUE(ClosedAfterSteps({&peer}));
  ASSERT_TRUE(serverSide->WaitEvent("close"));
  EXPECT_TRUE(log.Contains("Recv time-out: a frame was not complete within 10000 ms: 127.0.0.1:"));
  ExpectStillServing();
}

TEST_F(TCPServerTest, APeerThatDoesNotReadLosesOnlyItsOwnConnection) {
  // 256 * 1024 is the 262144 that the log line below names.
  Net::TransportSettings::SetMaxQueuedSendBytes(256 * 1024);
  LogCapture log;
  auto [stalled, stalledStream] = ExchangedPeer();
  auto [reader, readerStream] = ExchangedPeer();
  auto stalledSide = ServerSideOf(stalled);
  auto readerSide = ServerSideOf(reader);
  ASSERT_TRUE(stalledSide && readerSide);
  auto conn = stalledSide->Connection();
  std::mt19937 rng(3);
  const Bytes burst = Net::TestUtil::RandomBytes(rng, 4096);  // does not compress
  // Far more than the socket buffers take; the queue fills and the connection goes.
  for (int i = 0; i < 64 * 1024 && stalledSide->Count("close") == 0; ++i) conn->Send(burst);
  ASSERT_TRUE(stalledSide->WaitEvent("close"));
  // The port in the text ties the line to the stalled peer and not to the reader.
  EXPECT_TRUE(log.Contains("Send queue over 262144 bytes, connection closed: 127.0.0.1:" +
                           std::to_string(stalled.LocalPort())));
  EXPECT_EQ(registry->Count(), 1u);

  readerSide->Connection()->Send({9});
  auto frame = readerStream->Read(reader);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->second, Bytes{9});
}

// The descriptor of the socket listening on the port.
int ListeningFd(uint16_t port) {
  // Tries descriptor numbers one by one; getsockname fails for closed ones and for files that are
  // no sockets, which skips them.
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    int listening = 0;
    socklen_t optLen = sizeof listening;
    // Accepted connections have the same local port as the listener, so the port alone is not
    // enough: SO_ACCEPTCONN tells the listening socket apart.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 && addr.sin_family == AF_INET &&
        ntohs(addr.sin_port) == port && ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optLen) == 0 &&
        listening) {
      return fd;
    }
  }
  return -1;
}

// A listening socket shut down for reading fails every accept at once, as one
// at the descriptor limit does, until it listens again. The accept is retried
// on the engine clock, not at once again and again; the run of failures is
// logged when it starts and, with its count, when it ends.
TEST_F(TCPServerTest, FailingAcceptsBackOffAndAreLoggedOncePerRun) {
  engine::Clock::SetManual(true);
  LogCapture log;
  auto errors = [&] {
    std::vector<std::string> out;
    for (const auto& l : log.Lines())
      if (l.message.starts_with("NetServer accept error")) out.push_back(l.message);
    return out;
  };
  const int fd = ListeningFd(Port());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::shutdown(fd, SHUT_RD), 0);
  // The first failure must be logged before the clock moves, so that the steps below fall within
  // the run of failures.
  ASSERT_TRUE(Eventually([&] { return !errors().empty(); }));
  for (int i = 0; i < 10; ++i) engine::Clock::Advance(1'000'000'000);

  // Listening again binds afresh: an OS-chosen port is not kept.
  ASSERT_EQ(::listen(fd, 16), 0);
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  // The kernel completes this connection from the listen backlog, so the peer is valid before the
  // server's next accept takes it.
  RawSocket peer = RawSocket::Connect(ntohs(addr.sin_port));
  ASSERT_TRUE(peer.Valid());
  for (int i = 0; i < 60 && !log.Contains("NetServer ProcessAccept"); ++i) {
    engine::Clock::Advance(1'000'000'000);
    // The result is not needed, since the loop condition looks at the log again. The wait gives
    // the server's threads real time to run a retry that has come due.
    Eventually([&] { return log.Contains("NetServer ProcessAccept"); }, std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(log.Contains("NetServer ProcessAccept"));
  const auto lines = errors();
  // Exactly two lines: the retries in between failed silently and show only in the count of the
  // second line.
  ASSERT_EQ(lines.size(), 2u) << lines.back();
  EXPECT_EQ(lines[0], "NetServer accept error: Invalid argument");
  EXPECT_TRUE(lines[1].starts_with("NetServer accept error: Invalid argument, ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(" times in a row")) << lines[1];
  // A finished exchange shows that the accepted socket is really served, not just logged.
  EXPECT_TRUE(Net::TestUtil::ClientExchange(peer).has_value());
}

TEST_F(TCPServerTest, StartStopAndTheirFailures) {
  const auto endpoint = server->EndPoint();
  EXPECT_NE(endpoint.port(), 0) << "the OS-chosen port is known after Start";
  EXPECT_EQ(server->CCCFlag(), 224);
  // The arguments differ from the values in use, so an unchanged flag and endpoint show that they
  // were ignored.
  server->Start(16, 0x20);  // running: changes nothing
  EXPECT_EQ(server->CCCFlag(), 224);
  EXPECT_EQ(server->EndPoint(), endpoint);

  // A second server on the same port cannot bind and stays stopped.
  auto other = std::make_shared<TCPServer>(std::make_shared<TCPServerHandler>(), asio::ip::make_address("127.0.0.1"),
                                           endpoint.port(), "");
  // The first server still holds the port, so the bind fails and Start reports it by throwing.
  EXPECT_THROW(other->Start(), std::system_error);
  EXPECT_FALSE(other->Running());

  server->Stop();
  EXPECT_FALSE(server->Running());
  EXPECT_THROW(server->Start(), std::system_error) << "a stopped server's socket is closed";
  EXPECT_FALSE(server->Running());
}

TEST_F(TCPServerTest, KeyTexts) {
  // A try block instead of EXPECT_THROW, because the message text is checked too, including its
  // trailing space.
  try {
    TCPServer::Create<RecordingHandler>(0, Net::TransportSettings::DefaultRsaPub());
    ADD_FAILURE() << "a public key is not a private key";
  } catch (const Net::TransportError& e) {
    EXPECT_STREQ(e.what(), "RasKey error ");
  }
  // An opening tag alone is no key; the text must be refused when the server is created, not at
  // the first exchange.
  EXPECT_THROW(TCPServer::Create<RecordingHandler>(0, "<RSAKeyValue>"), Net::TransportError);

  // Create with an empty key uses the default pair: a client with the default public key gets through.
  auto created = TCPServer::Create<RecordingHandler>(0, "");
  created->Start();
  auto h = std::make_shared<RecordingHandler>();
  auto client = Net::Tcp::Client::TCPClient::Create(h);
  client->Connect("127.0.0.1", created->EndPoint().port(), "");
  EXPECT_TRUE(h->WaitEvent("connected"));
  // TearDown stops only the fixture's server, so this one is stopped here. Stopping must also
  // close the open connection, which the client sees as "close".
  created->Stop();
  EXPECT_TRUE(h->WaitEvent("close"));
}

}  // namespace
