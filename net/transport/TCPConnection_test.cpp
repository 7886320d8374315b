/*
 * Tests the connection in three layers, from frame cutting up to whole clients and servers. The
 * SplitPack tests copy bytes into a receive context by hand, so piece sizes, buffer growth and
 * refused lengths are exact and no socket is involved. The TCPConnection tests join one connection
 * to a raw loopback peer that encodes its own frames, which lets a test send a wrong index. The
 * ClientServer tests run real clients against an echo server and compare what the recording
 * handlers heard. Events that arrive over a socket are waited for before they are compared.
 */
#include "net/transport/TCPConnection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "net/transport/SocketTesting.h"
#include "net/transport/TCPClient.h"
#include "net/transport/TCPServer.h"
#include "net/transport/TransportTesting.h"

namespace {

using Net::Bytes;
using Net::Common::BufferManager;
using Net::Common::RecvContext;
using Net::Tcp::Common::TCPConnection;
using Net::TestUtil::RecordingHandler;

using Frame = std::pair<int, int>;  // offset, size

// Receives the stream into the context in the given piece sizes, splitting after each.
std::vector<Bytes> Split(RecvContext& e, const Bytes& stream, const std::vector<size_t>& pieces, int maxLength,
                         TCPConnection::SplitResult* last = nullptr) {
  std::vector<Bytes> frames;
  size_t pos = 0;
  for (size_t piece : pieces) {
    // A piece is cut to the free window, as a real receive would be, so the sizes given are upper
    // limits. Once the stream is used up n is 0, and SplitPack must then deliver nothing new.
    const size_t n = std::min({piece, static_cast<size_t>(e.Count), stream.size() - pos});
    std::memcpy(e.Buffer.data() + e.Offset, stream.data() + pos, n);
    pos += n;
    int32_t bad = 0;
    // The frame handed to push lies in the receive buffer, which later pieces overwrite, so the
    // body is copied out.
    const auto r = TCPConnection::SplitPack(
        e, static_cast<int>(n), 5, maxLength,
        [&](const Bytes& b, int offset, int size) { frames.emplace_back(b.begin() + offset, b.begin() + offset + size); },
        bad);
    if (last) *last = r;
    if (r != TCPConnection::SplitResult::Ok) break;
  }
  return frames;
}

// The length field counts the body without its own 4 bytes: FrameOf(5, 1) is 9 bytes long. A
// negative length gives the field alone, since it would otherwise turn into a huge size in resize.
Bytes FrameOf(int32_t length, uint8_t fill) {
  Bytes f = Helper::NetHelper::ToBytes(length);
  f.resize(4 + static_cast<size_t>(std::max(length, 0)), fill);
  return f;
}

// The first n bytes of a frame of the given length.
Bytes FrameStart(int32_t length, size_t n) {
  const Bytes f = FrameOf(length, 3);
  return Bytes(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n));
}

// The generator has a fixed seed, so a failing round can be repeated. Bodies start at 5 bytes, the
// minimum that Split passes on.
TEST(SplitPack, DeliversWholeFramesInOrderThroughAnySplit) {
  std::mt19937 rng(4);
  std::vector<Bytes> bodies;
  Bytes stream;
  for (int i = 0; i < 200; ++i) {
    // Every 17th body may reach 20,004 bytes, well past the 4096-byte buffer, so growth is
    // exercised among frames of at most 304 bytes.
    const int len = 5 + static_cast<int>(rng() % (i % 17 == 0 ? 20'000 : 300));
    Bytes f = FrameOf(len, 0);
    for (size_t k = 4; k < f.size(); ++k) f[k] = static_cast<uint8_t>(rng());
    bodies.emplace_back(f.begin() + 4, f.end());
    stream.insert(stream.end(), f.begin(), f.end());
  }
  for (int round = 0; round < 20; ++round) {
    std::vector<size_t> pieces;
    for (size_t total = 0; total < stream.size();) {
      // Odd rounds use pieces of 1 to 7 bytes, which often cut through a length field; even rounds
      // go up to 6000, which can carry many frames at once.
      pieces.push_back(1 + rng() % (round % 2 ? 7 : 6000));
      total += pieces.back();
    }
    pieces.resize(pieces.size() + 10'000, 4096);  // drain whatever a small window left
    RecvContext e;
    BufferManager::Alloc(e);
    EXPECT_EQ(Split(e, stream, pieces, 1 << 24), bodies) << "round " << round;
  }
}

// Each case is one receive into a fresh 4096-byte buffer. A body of 4092 with its 4-byte field
// fills that buffer exactly, so it needs no growth. A body of 4093 makes a frame of 4097, so the
// full buffer grows by one byte instead of doubling to 8192.
TEST(SplitPack, BufferGrowthAndHeldBytes) {
  struct Case {
    const char* name;
    Bytes stream;
    size_t frames;
    size_t bufferSize;
    int held;
  };
  const Case cases[] = {
      {"two frames in one receive", Net::TestUtil::Concat(FrameOf(5, 1), FrameOf(6, 2)), 2, 4096, 0},
      {"a length field alone stays held", Helper::NetHelper::ToBytes(0), 0, 4096, 4},
      {"4092 fits the buffer", FrameStart(4092, 100), 0, 4096, 100},
      // An announced length allocates nothing until its bytes fill the buffer.
      {"9 bytes announcing 16 MiB", FrameStart(16 << 20, 9), 0, 4096, 9},
      {"a full buffer of a 16 MiB frame doubles", FrameStart(16 << 20, 4096), 0, 8192, 4096},
      {"a full buffer of a 4093 frame grows to the frame", FrameStart(4093, 4096), 0, 4097, 4096},
  };
  for (const auto& c : cases) {
    RecvContext e;
    BufferManager::Alloc(e);
    const auto frames = Split(e, c.stream, {c.stream.size()}, 1 << 24);
    EXPECT_EQ(frames.size(), c.frames) << c.name;
    EXPECT_EQ(e.Buffer.size(), c.bufferSize) << c.name;
    EXPECT_EQ(e.Offset, c.held) << c.name;
    // The next receive window is what remains behind the held bytes, for example 4097 - 4096 = 1
    // in the last case.
    EXPECT_EQ(e.Count, static_cast<int>(c.bufferSize) - c.held) << c.name;
  }
  // A frame split inside its length field arrives once, after its last piece.
  RecvContext e;
  BufferManager::Alloc(e);
  // After 2 bytes half the length field is there, after 7 the field and 3 body bytes, and after 14
  // the whole frame.
  EXPECT_EQ(Split(e, FrameOf(10, 7), {2, 5, 7}, 1 << 24), std::vector<Bytes>{Bytes(10, 7)});
}

TEST(SplitPack, TheBufferStaysWithinTwiceTheBytesHeldAndTheFrameSize) {
  const Bytes big = FrameOf(1 << 20, 9);
  RecvContext e;
  BufferManager::Alloc(e);
  size_t pos = 0;
  int frames = 0;
  while (pos < big.size() && frames == 0) {
    // The window can be smaller than 1000: after four pieces 4000 bytes are held and 96 are free.
    // The fifth piece fills the buffer at 4096, which then doubles to 8192, exactly twice the
    // bytes received.
    const size_t n = std::min<size_t>(static_cast<size_t>(e.Count), 1000);
    std::memcpy(e.Buffer.data() + e.Offset, big.data() + pos, n);
    pos += n;
    int32_t bad = 0;
    ASSERT_EQ(TCPConnection::SplitPack(e, static_cast<int>(n), 5, 1 << 24, [&](const Bytes&, int, int) { ++frames; },
                                       bad),
              TCPConnection::SplitResult::Ok);
    EXPECT_LE(e.Buffer.size(), std::max<size_t>(4096, 2 * pos)) << pos;
    // The frame is 1,048,580 bytes. Doubling from 4096 reaches 1,048,576, and the last growth adds
    // just the 4 bytes still missing.
    EXPECT_LE(e.Buffer.size(), big.size()) << pos;
  }
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(pos, big.size());
}

TEST(SplitPack, RefusesLengthsOutOfBoundsBeforeBuffering) {
  // With bounds of 5 and 1024, the values 4 and 1025 lie just outside; the rest cover zero,
  // negative lengths and both ends of the integer range.
  for (int32_t bad : {4, 0, -1, INT32_MIN, 1025, INT32_MAX}) {
    RecvContext e;
    BufferManager::Alloc(e);
    TCPConnection::SplitResult r;
    Bytes stream = Net::TestUtil::Concat(FrameOf(5, 1), Helper::NetHelper::ToBytes(bad));
    // A length field with nothing behind it is held, as the table above shows for length 0, so one
    // more byte is needed to have it judged.
    stream.push_back(0);
    const auto frames = Split(e, stream, {stream.size()}, 1024, &r);
    EXPECT_EQ(r, TCPConnection::SplitResult::BadLength) << bad;
    EXPECT_EQ(frames.size(), 1u) << "frames before the bad one still arrive";
    EXPECT_EQ(e.Buffer.size(), 4096u) << "nothing was allocated for it";
  }
}

// Calls of a connection's close callback, which may come on a socket thread.
class CloseCalls {
 public:
  void Add() {
    std::lock_guard lock(m_Lock);
    ++m_Count;
    m_Cv.notify_all();
  }
  int Count() {
    std::lock_guard lock(m_Lock);
    return m_Count;
  }
  bool WaitFor(int n) {
    std::unique_lock lock(m_Lock);
    // The predicate is tested before waiting, so calls made earlier count too. On timeout the
    // result tells whether the count was reached after all.
    return m_Cv.wait_for(lock, Net::TestUtil::kEventLimit, [&] { return m_Count >= n; });
  }

 private:
  std::mutex m_Lock;
  std::condition_variable m_Cv;
  int m_Count = 0;
};

// A connection over a real loopback socket whose peer is a raw socket.
struct ConnectionPair {
  Net::TestUtil::RawSocket peer;
  std::shared_ptr<TCPConnection> conn;
  std::shared_ptr<RecordingHandler> handler;
  std::shared_ptr<CloseCalls> closeCalls = std::make_shared<CloseCalls>();
  // Must hold the same 16 bytes as the key given to the connection in Connected, or neither end
  // could decode the other. It also carries the peer's send index, so one stream serves one
  // connection.
  Net::TestUtil::CPackStream stream{Bytes(16, 0x5A)};
};

std::unique_ptr<ConnectionPair> Connected(bool withHandler = true) {
  Net::TestUtil::RawListener listener;
  asio::ip::tcp::socket s(Net::Tcp::Common::IOService::Context());
  // Connecting before Accept works on a single thread because the system completes the handshake
  // for a listening socket.
  s.connect({asio::ip::make_address("127.0.0.1"), listener.Port()});
  auto p = std::make_unique<ConnectionPair>();
  p->peer = listener.Accept();
  if (withHandler) p->handler = std::make_shared<RecordingHandler>();
  // The callback shares the counter and not the pair, so a close reported after the pair is gone
  // still has a valid object to count in.
  auto calls = p->closeCalls;
  p->conn = std::make_shared<TCPConnection>(
      std::make_shared<Net::Tcp::Common::AsyncSocket>(std::move(s)), p->handler,
      std::make_shared<Net::Common::CPack>(), [calls](const auto&) { calls->Add(); }, Bytes(16, 0x5A), 224);
  return p;
}

TEST(TCPConnection, BeforeItStartsItSendsButHearsNothing) {
  auto p = Connected();
  p->conn->Send({5});
  auto frame = p->stream.Read(p->peer);
  ASSERT_TRUE(frame);
  // The first value of the frame is 0x40 at send index 0 and 0x41 at index 1, as the second frame
  // below shows.
  EXPECT_EQ(frame->first, 0x40);
  EXPECT_EQ(frame->second, Bytes{5});
  EXPECT_FALSE(p->conn->Running());
  EXPECT_TRUE(p->handler->Events().empty());

  p->conn->Initialize();
  // The repeated call must change nothing: the handler still hears init and connected once.
  p->conn->Initialize();
  EXPECT_EQ(p->handler->Events(), (std::vector<std::string>{"init", "connected"}));
  p->conn->Send({6});
  frame = p->stream.Read(p->peer);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->first, 0x41) << "the send index went on from the early frame";
  p->conn->Close();
}

TEST(TCPConnection, ClosedBeforeItStartsItNeverStarts) {
  auto p = Connected();
  p->conn->Close();
  EXPECT_TRUE(p->peer.WaitClosed());
  // Read without waiting, since Close runs the callback before it returns.
  EXPECT_EQ(p->closeCalls->Count(), 1);
  p->conn->Initialize();
  EXPECT_FALSE(p->conn->Running());
  EXPECT_TRUE(p->handler->Events().empty()) << "a handler never started hears no close either";
}

TEST(TCPConnection, WithoutAHandlerFramesStillMoveTheReceiveIndex) {
  auto p = Connected(false);
  p->conn->Initialize();
  Net::TestUtil::LogCapture log;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(p->peer.Send(p->stream.Encode({static_cast<uint8_t>(i)})));
  // Three frames have moved the connection's receive index to 3. Setting the peer back to 0 makes
  // the next frame arrive with the wrong index, which is logged and closes the connection. Had
  // frames been skipped for want of a handler, index 0 would have been accepted.
  p->stream.sendIdx = 0;
  ASSERT_TRUE(p->peer.Send(p->stream.Encode({9})));
  EXPECT_TRUE(p->peer.WaitClosed());
  ASSERT_TRUE(p->closeCalls->WaitFor(1));
  EXPECT_TRUE(log.Contains("Recv error idx 0   lidx3"));
}

TEST(TCPConnection, CloseFromTwoThreadsActsOnce) {
  // Repeated because each round may interleave the two calls differently. Whichever call wins, the
  // callback runs once and the handler hears one ordered set of events.
  for (int round = 0; round < 20; ++round) {
    auto p = Connected();
    p->conn->Initialize();
    std::thread other([&] { p->conn->Close(); });
    p->conn->Close();
    other.join();
    EXPECT_EQ(p->closeCalls->Count(), 1);
    EXPECT_EQ(p->handler->Events(), (std::vector<std::string>{"init", "connected", "disconnected", "close"}));
    p->conn->Close();
    EXPECT_EQ(p->closeCalls->Count(), 1);
  }
}

// The server-side handler: sends every message back.
class EchoHandler : public RecordingHandler {
 public:
  EchoHandler() {
    // The handler owns this callback, so the plain pointer to itself stays valid for as long as
    // the callback exists. Without a connection the reply is dropped.
    OnMessage([this](const Bytes& m) {
      if (auto c = Connection()) c->Send(m);
    });
  }
};
using Echoes = Net::TestUtil::MadeHandlers<EchoHandler>;

std::shared_ptr<Net::Tcp::Server::TCPServer> StartEchoServer() {
  // The list of made handlers is shared by the tests in this process, so it is emptied before a
  // server can add to it.
  Echoes::Reset();
  auto registry = std::make_shared<Net::Tcp::Server::TCPServerHandler>();
  registry->SetHandleConnFunc(Echoes::Make);
  // Port 0 lets the system choose a free port; tests read the real one from EndPoint after Start.
  auto server = std::make_shared<Net::Tcp::Server::TCPServer>(registry, asio::ip::make_address("127.0.0.1"), 0, "");
  server->Start();
  return server;
}

TEST(ClientServer, ThousandsOfFramesBothWaysInOrder) {
  auto server = StartEchoServer();
  auto handler = std::make_shared<RecordingHandler>();
  auto client = Net::Tcp::Client::TCPClient::Create(handler);
  client->Connect("127.0.0.1", server->EndPoint().port(), "");
  ASSERT_TRUE(handler->WaitEvent("connected"));
  EXPECT_EQ(handler->Events(), (std::vector<std::string>{"init", "connected"}));

  std::mt19937 rng(8);
  std::vector<Bytes> sent;
  for (int i = 0; i < 3000; ++i) {
    // Every 97th message has 20,000 to 49,999 bytes and the rest 0 to 2999, so empty messages are
    // allowed as well.
    const size_t len = i % 97 == 0 ? 20'000 + rng() % 30'000 : rng() % 3000;
    sent.push_back(Net::TestUtil::RandomBytes(rng, len));
  }
  auto conn = handler->Connection();
  ASSERT_TRUE(conn);
  // Two senders at once: frames stay whole and each thread's order is kept.
  std::thread other([&] {
    for (size_t i = 1; i < sent.size(); i += 2) conn->Send(sent[i]);
  });
  for (size_t i = 0; i < sent.size(); i += 2) conn->Send(sent[i]);
  other.join();
  ASSERT_TRUE(handler->WaitMessages(sent.size()));

  const auto servers = Echoes::All();
  ASSERT_EQ(servers.size(), 1u);
  // An echo follows its message, so once all echoes are back the server's handler has received
  // everything.
  const auto received = servers[0]->Messages();
  EXPECT_EQ(handler->Messages(), received) << "the echo comes back in the order the server got it";
  // How the two senders interleave is not fixed, so the received messages are parted by sender and
  // each half is compared with its own sending order.
  std::vector<Bytes> evens, odds;
  for (const Bytes& m : received) {
    const auto it = std::find(sent.begin(), sent.end(), m);
    ASSERT_NE(it, sent.end());
    ((it - sent.begin()) % 2 ? odds : evens).push_back(m);
  }
  std::vector<Bytes> wantEvens, wantOdds;
  for (size_t i = 0; i < sent.size(); ++i) (i % 2 ? wantOdds : wantEvens).push_back(sent[i]);
  EXPECT_EQ(evens, wantEvens);
  EXPECT_EQ(odds, wantOdds);
  server->Stop();
}

TEST(ClientServer, StopClosesBothSidesAndEachHandlerHearsItOnce) {
  auto server = StartEchoServer();
  auto h1 = std::make_shared<RecordingHandler>(), h2 = std::make_shared<RecordingHandler>();
  auto c1 = Net::Tcp::Client::TCPClient::Create(h1), c2 = Net::Tcp::Client::TCPClient::Create(h2);
  c1->Connect("127.0.0.1", server->EndPoint().port(), "");
  c2->Connect("127.0.0.1", server->EndPoint().port(), "");
  ASSERT_TRUE(h1->WaitEvent("connected") && h2->WaitEvent("connected"));
  auto registry = std::static_pointer_cast<Net::Tcp::Server::TCPServerHandler>(server->Handler());
  // The server side may still be finishing its half; wait until both are recorded.
  for (int i = 0; i < 2; ++i) {
    h1->Connection()->Send({1});
    h2->Connection()->Send({2});
  }
  ASSERT_TRUE(h1->WaitMessages(2) && h2->WaitMessages(2));
  // The registry adds a connection before initializing it, and an uninitialized one hears nothing,
  // so the echoes prove that both entries exist.
  EXPECT_EQ(registry->Count(), 2u);

  server->Stop();
  EXPECT_FALSE(server->Running());
  EXPECT_EQ(registry->Count(), 0u);
  // Stop closes the registered connections before it returns, so the server side needs no wait.
  // The clients learn of it through their sockets and are waited for below.
  for (const auto& s : Echoes::All()) {
    EXPECT_EQ(s->Events(), (std::vector<std::string>{"init", "connected", "disconnected", "close"}));
  }
  ASSERT_TRUE(h1->WaitEvent("close") && h2->WaitEvent("close"));
  for (auto& h : {h1, h2}) {
    EXPECT_EQ(h->Events(), (std::vector<std::string>{"init", "connected", "disconnected", "close"}));
  }
  EXPECT_FALSE(c1->Running());
  // Stopping again and closing a client that is already closed must not produce a second close
  // event.
  server->Stop();
  c1->Close();
  EXPECT_EQ(h1->Count("close"), 1u);
}

TEST(ClientServer, AConnectionClosedByItsPeerLeavesTheRegistry) {
  auto server = StartEchoServer();
  auto h = std::make_shared<RecordingHandler>();
  auto c = Net::Tcp::Client::TCPClient::Create(h);
  c->Connect("127.0.0.1", server->EndPoint().port(), "");
  ASSERT_TRUE(h->WaitEvent("connected"));
  h->Connection()->Send({1});
  ASSERT_TRUE(h->WaitMessages(1));
  auto registry = std::static_pointer_cast<Net::Tcp::Server::TCPServerHandler>(server->Handler());
  ASSERT_EQ(registry->Count(), 1u);
  auto serverSide = Echoes::All().at(0);

  // Taken before the close so that the closed connection can still be used for the Send at the
  // end.
  auto conn = h->Connection();
  c->Close();
  ASSERT_TRUE(serverSide->WaitEvent("close"));
  EXPECT_EQ(h->Events(), (std::vector<std::string>{"init", "connected", "disconnected", "close"}));
  EXPECT_EQ(registry->Count(), 0u);
  server->Stop();
  EXPECT_EQ(serverSide->Count("close"), 1u) << "Stop does not close it again";

  // Sending on the closed connection writes nothing, is logged and changes nothing.
  Net::TestUtil::LogCapture log;
  conn->Send({1});
  EXPECT_TRUE(log.Has(engine::LogType::Exception, "Send on a closed connection"));
  EXPECT_EQ(h->Count("close"), 1u);
  EXPECT_EQ(serverSide->Messages().size(), 1u);
}

}  // namespace
