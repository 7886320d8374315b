/*
 * Tests the tool transport at three levels. The framing tests feed bytes to the splitter without a
 * socket, the fixture tests drive the running shell over loopback with tools and raw peers, and
 * the last ones start a Server and a Client directly. Socket threads do their work in the
 * background, so a test polls a condition through Pump, or waits for a number of texts, before it
 * relies on the result.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>
#include <numeric>
#include <thread>

#include "devtools/assets_replace/ReplaceToolTesting.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Log.h"
#include "net/transport/TransportSettings.h"

namespace KXW::AssetsReplace {
namespace {

using testing::Pump;
using testing::Tool;

Bytes Frame(const std::string& payload) {
  return NetPacker::Encode(std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
}

// Builds only the four length bytes, highest first, so a test can announce a payload it never
// sends: 1000 gives 0, 0, 3, 232.
Bytes Header(uint32_t n) {
  return {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
          static_cast<uint8_t>(n)};
}

// The receive state of one connection, fed as the socket would.
struct Receiver {
  Bytes buffer = Bytes(Connection::BufferSize);
  int received = 0;
  int size = Connection::BufferSize;
  std::vector<Bytes> frames;

  // Appends at the received mark without growing the buffer, so the caller must pass at most size
  // - received bytes. SplitPack then takes out the whole frames and updates the buffer, the mark
  // and the size for the next call.
  void Feed(const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), buffer.begin() + received);
    received += static_cast<int>(bytes.size());
    NetPacker::SplitPack(buffer, received, size, [&](Bytes b) { frames.push_back(std::move(b)); });
  }
};

TEST(NetPacker, EncodesABigEndianLengthBeforeThePayload) {
  EXPECT_EQ(Frame("abc"), (Bytes{0, 0, 0, 3, 'a', 'b', 'c'}));
  EXPECT_EQ(Frame(""), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(NetPacker::Decode(Bytes{1, 2}), (Bytes{1, 2}));
}

TEST(NetPacker, SplitsFramesAcrossReceives) {
  Receiver r;
  Bytes two = Frame("one");
  Bytes second = Frame("two");
  two.insert(two.end(), second.begin(), second.end());
  r.Feed(two);
  ASSERT_EQ(r.frames.size(), 2u);
  EXPECT_EQ(r.frames[0], (Bytes{'o', 'n', 'e'}));
  EXPECT_EQ(r.frames[1], (Bytes{'t', 'w', 'o'}));
  EXPECT_EQ(r.received, 0);

  // Split over three receives: delivered once, when its last byte arrives.
  Bytes split = Frame("split");
  r.Feed(Bytes(split.begin(), split.begin() + 2));
  r.Feed(Bytes(split.begin() + 2, split.begin() + 6));
  EXPECT_EQ(r.frames.size(), 2u);
  r.Feed(Bytes(split.begin() + 6, split.end()));
  ASSERT_EQ(r.frames.size(), 3u);
  EXPECT_EQ(r.frames[2], (Bytes{'s', 'p', 'l', 'i', 't'}));

  // An empty frame at the very end waits: a header is read only while more than four bytes remain.
  r.Feed(Frame(""));
  EXPECT_EQ(r.frames.size(), 3u);
  EXPECT_EQ(r.received, 4);
  // With 4 bytes held, these 5 make 9: the waiting zero header is now read and gives the empty
  // frame, and the 5 left are enough to give 'x' too.
  r.Feed(Frame("x"));
  ASSERT_EQ(r.frames.size(), 5u);
  EXPECT_TRUE(r.frames[3].empty());
  EXPECT_EQ(r.frames[4], Bytes{'x'});
}

TEST(NetPacker, TheBufferGrowsWithTheBytesThatArriveNotWithTheAnnouncedLength) {
  // A header alone, even of the largest frame, allocates nothing.
  Receiver idle;
  Bytes start = Header(static_cast<uint32_t>(NetPacker::MaxFrameLength));
  // The fifth byte is needed for the length to be looked at, because a header alone is left
  // waiting.
  start.push_back(7);
  idle.Feed(start);
  EXPECT_EQ(idle.size, Connection::BufferSize);
  EXPECT_EQ(idle.buffer.size(), static_cast<size_t>(Connection::BufferSize));
  EXPECT_EQ(idle.received, 5);

  // Filled, it doubles, and at the end it is the frame's size; the frame comes out whole.
  const uint32_t payload = 5 * Connection::BufferSize + 3;
  Bytes frame = Header(payload);
  for (uint32_t i = 0; i < payload; ++i) frame.push_back(static_cast<uint8_t>(i));
  Receiver r;
  std::vector<int> sizes;
  for (size_t at = 0; at < frame.size();) {
    // Offers just what fits, so the splitter must make room whenever the buffer is full; otherwise
    // n would be 0 and the loop would not end.
    const size_t n = std::min(frame.size() - at, static_cast<size_t>(r.size - r.received));
    r.Feed(Bytes(frame.begin() + static_cast<long>(at), frame.begin() + static_cast<long>(at + n)));
    at += n;
    if (sizes.empty() || sizes.back() != r.size) sizes.push_back(r.size);
    EXPECT_EQ(r.buffer.size(), static_cast<size_t>(r.size));
  }
  const int b = Connection::BufferSize;
  // The whole frame is 5 * 4096 + 3 + 4 = 20487 bytes. The size goes from 4096 to 8192 and 16384,
  // and the last step stops at 20487 where doubling would give 32768.
  EXPECT_EQ(sizes, (std::vector<int>{2 * b, 4 * b, static_cast<int>(payload) + 4}));
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.frames[0], Bytes(frame.begin() + 4, frame.end()));
  EXPECT_EQ(r.received, 0);
}

TEST(NetPacker, RefusesANegativeOrOversizedLengthBeforeAllocating) {
  for (uint32_t n : {0x80000000u, 0xFFFFFFFFu, static_cast<uint32_t>(NetPacker::MaxFrameLength) + 1}) {
    Receiver r;
    Bytes b = Header(n);
    b.push_back(0);
    EXPECT_THROW(r.Feed(b), FrameError) << n;
    EXPECT_EQ(r.size, Connection::BufferSize);
  }
}

// A raw TCP peer, for bytes no well-behaved tool sends.
struct RawPeer {
  asio::io_context io;
  asio::ip::tcp::socket socket{io};
  explicit RawPeer(int port) {
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)});
    // A read that would wait for ever is a failure, not a hang.
    timeval limit{30, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  void Write(const Bytes& b) { asio::write(socket, asio::buffer(b)); }
  // True once the game has closed its side; what it sent before is read past.
  bool ReadsEnd() {
    std::error_code ec;
    uint8_t bytes[4096];
    while (!ec) socket.read_some(asio::buffer(bytes), ec);
    // A reset counts as closed as well: TCP can send one instead of a normal end when a socket is
    // closed with received bytes still unread.
    return ec == asio::error::eof || ec == asio::error::connection_reset;
  }
};

struct LogLines {
  std::mutex lock;
  std::vector<std::string> lines;
  // Registered last, after the lock and the list are built, because the handler may be called from
  // another thread as soon as it is added.
  int id = engine::Log::AddAnyThreadHandler([this](const std::string& m, const std::string&, engine::LogType) {
    std::lock_guard g(lock);
    lines.push_back(m);
  });
  ~LogLines() { engine::Log::RemoveHandler(id); }
  std::vector<std::string> StartingWith(const std::string& prefix) {
    std::lock_guard g(lock);
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.starts_with(prefix)) out.push_back(l);
    return out;
  }
};

using Transport = testing::ShellTest;

TEST_F(Transport, DeliversFramesInOrderAndWholeOnTheMainThread) {
  Tool tool;
  Connect(tool);
  RawPeer peer(ARShell::ServerPort());
  ASSERT_TRUE(Pump([] { return DataHandler::HandlerCount() == 2; }));
  // Two match lists in one write; then a 3 MiB store in pieces.
  Bytes two = Frame("$W a.png");
  Bytes second = Frame("$W b.png");
  two.insert(two.end(), second.begin(), second.end());
  peer.Write(two);
  ASSERT_TRUE(tool.Await(2));
  EXPECT_EQ(tool.Texts(), (std::vector<std::string>{"<L>Recv FileName: a.png", "<L>Recv FileName: b.png"}));
  EXPECT_EQ(AssetsReplace::MatchList, (std::map<std::string, std::string>{{"b", "b.png"}}));

  std::string big = "$$ big.bin W ";
  big.resize(big.size() + 3 * 1048576, 'z');
  Bytes frame = Frame(big);
  // The frame is 4 + 13 + 3145728 = 3145745 bytes, so it goes out as four writes of 700000 and one
  // of 345745.
  for (size_t at = 0; at < frame.size(); at += 700000)
    peer.Write(Bytes(frame.begin() + static_cast<long>(at), frame.begin() + static_cast<long>(std::min(frame.size(), at + 700000))));
  ASSERT_TRUE(tool.Await(5));
  EXPECT_EQ(tool.Texts()[4], "<C>File Send Success!");
  EXPECT_EQ(std::filesystem::file_size(CacheFile("big.bin")), 3u * 1048576);
}

TEST_F(Transport, TextsReachEveryConnectedToolUntilItLeaves) {
  Tool a, b;
  Connect(a);
  Connect(b);
  ARShell::Log("both");
  ASSERT_TRUE(a.Await(1));
  ASSERT_TRUE(b.Await(1));
  EXPECT_EQ(a.Texts(), std::vector<std::string>{"<L>both"});
  EXPECT_EQ(b.Texts(), std::vector<std::string>{"<L>both"});

  a.client->Close("");
  // The server learns of the close later, on a socket thread; texts sent before the count drops
  // could still be addressed to a.
  ASSERT_TRUE(Pump([] { return DataHandler::HandlerCount() == 1; }));
  ARShell::Warning("only b");
  ARShell::CommandOut("out");
  ARShell::Error("err");
  ASSERT_TRUE(b.Await(4));
  EXPECT_EQ(b.Texts(), (std::vector<std::string>{"<L>both", "<W>only b", "<C>out", "<E>err"}));
  EXPECT_EQ(a.Texts().size(), 1u);
}

TEST_F(Transport, ABadLengthClosesOnlyItsConnection) {
  Tool tool;
  Connect(tool);
  // Read as signed numbers, the first is -16 and the second the largest positive value, so both
  // the sign and the upper bound are tried.
  for (uint32_t n : {0xFFFFFFF0u, 0x7FFFFFFFu}) {
    RawPeer peer(ARShell::ServerPort());
    ASSERT_TRUE(Pump([] { return DataHandler::HandlerCount() == 2; }));
    Bytes b = Header(n);
    b.push_back(1);
    peer.Write(b);
    EXPECT_TRUE(peer.ReadsEnd());
    // The count must be back at 1 before the next peer connects, or the wait for 2 could be met by
    // the old one.
    ASSERT_TRUE(Pump([] { return DataHandler::HandlerCount() == 1; }));
  }
  ARShell::Log("still here");
  ASSERT_TRUE(tool.Await(1));
  EXPECT_EQ(tool.Texts().back(), "<L>still here");
}

// The game transport's limits: a started frame has the exchange time to arrive
// whole, and a tool that stops reading loses its connection once the bytes
// queued for it pass the bound; the other tools go on.
class TransportLimits : public testing::ShellTest {
 protected:
  void TearDown() override {
    // The clock and the limits are static and outlive the fixture, so without this later tests
    // would run with a stopped clock or a small queue.
    engine::Clock::SetManual(false);
    Net::TransportSettings::ResetForTests();
    ShellTest::TearDown();
  }
};

TEST_F(TransportLimits, AFrameStartedAndNotFinishedClosesAtTheTimeLimit) {
  engine::Clock::SetManual(true);
  Net::TransportSettings::SetExchangeTimeoutMs(10'000);
  Tool tool;
  Connect(tool);
  RawPeer peer(ARShell::ServerPort());
  ASSERT_TRUE(Pump([] { return DataHandler::HandlerCount() == 2; }));
  // One write carries a whole frame, then a header for 1000 bytes with a single byte after it, so
  // the unfinished frame starts in the middle of the written bytes.
  Bytes start = Frame("$W a.png");
  Bytes header = Header(1000);
  start.insert(start.end(), header.begin(), header.end());
  start.push_back('$');
  peer.Write(start);
  ASSERT_TRUE(tool.Await(1));
  // Advance counts in nanoseconds: this is 9 s of the 10 s limit. The real sleep after it gives
  // the socket threads time to show a close that comes too early.
  engine::Clock::Advance(9'000'000'000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(DataHandler::HandlerCount(), 2u) << "within the limit";
  // Each try adds 0.1 s, so the tenth one reaches 10 s.
  ASSERT_TRUE(Pump([] {
    engine::Clock::Advance(100'000'000);
    return DataHandler::HandlerCount() == 1;
  }));
  EXPECT_TRUE(peer.ReadsEnd());
  ARShell::Log("still here");
  ASSERT_TRUE(tool.Await(2));
  EXPECT_EQ(tool.Texts().back(), "<L>still here");
}

TEST_F(TransportLimits, AToolThatDoesNotReadIsDroppedAtTheQueueBound) {
  Net::TransportSettings::SetMaxQueuedSendBytes(256 * 1024);
  LogLines log;
  Tool reader;
  Connect(reader);
  RawPeer stalled(ARShell::ServerPort());  // never reads
  ASSERT_TRUE(Pump([] { return DataHandler::HandlerCount() == 2; }));
  const std::string line(4000, 'x');
  // The reader keeps up line by line, so on a loaded machine only the stalled peer reaches the bound.
  const size_t base = reader.handler->Frames().size();
  // The stalled peer's queue builds up only once the kernel's socket buffers are full, so the
  // number of lines needed is not known beforehand. About 66 queued lines pass the bound; the
  // 65536 passes just keep the loop finite.
  for (int i = 0; i < 64 * 1024 && DataHandler::HandlerCount() == 2; ++i) {
    ARShell::Log(line);
    ARShell::Update();
    reader.Await(base + static_cast<size_t>(i) + 1);
  }
  ASSERT_TRUE(Pump([] { return DataHandler::HandlerCount() == 1; }));
  EXPECT_EQ(log.StartingWith("BeginSend Exception: send queue over 262144 bytes, 127.0.0.1:").size(), 1u);
  ARShell::Log("still here");
  ASSERT_TRUE(Pump([&] { return !reader.Texts().empty() && reader.Texts().back() == "<L>still here"; }));
}

// A listening socket shut down for reading fails every accept at once, as one
// at the descriptor limit does: the accepts pause on the engine clock, and the
// run of failures is logged when it starts and, with its count, when it ends.
TEST_F(TransportLimits, FailingAcceptsBackOffAndAreLoggedOncePerRun) {
  engine::Clock::SetManual(true);
  LogLines log;
  int fd = -1;
  // Looks through the process's own descriptors for a socket on the server's port, as Server does
  // not hand out its listening one. SO_ACCEPTCONN tells the listener from accepted sockets, which
  // have the same local port.
  for (int i = 0; i < 4096 && fd < 0; ++i) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    int listening = 0;
    socklen_t optLen = sizeof listening;
    if (::getsockname(i, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
        addr.sin_family == AF_INET && ntohs(addr.sin_port) == ARShell::ServerPort() &&
        ::getsockopt(i, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optLen) == 0 && listening)
      fd = i;
  }
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::shutdown(fd, SHUT_RD), 0);
  const std::string prefix = "Server Accept Exception: ";
  ASSERT_TRUE(Pump([&] { return !log.StartingWith(prefix).empty(); }));
  for (int i = 0; i < 10; ++i) {
    engine::Clock::Advance(1'000'000'000);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(log.StartingWith(prefix).size(), 1u) << "one line while the run lasts";

  // Listening again ends the failures. The port is read from the socket afresh, so the tool
  // connects to wherever it is bound now.
  ASSERT_EQ(::listen(fd, 16), 0);
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  Tool tool;
  tool.Connect(ntohs(addr.sin_port));
  ASSERT_TRUE(Pump([&] {
    // An accept may still be paused on the engine clock, so time must go on for the tool to be let
    // in.
    engine::Clock::Advance(1'000'000'000);
    return DataHandler::HandlerCount() == 1;
  }));
  const auto lines = log.StartingWith(prefix);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].starts_with(lines[0] + ", ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(" times in a row")) << lines[1];
}

TEST(TransportServer, StopClosesEveryConnectionAndEmptiesTheRegistries) {
  auto handler = std::make_shared<ServerHandler<DataHandler>>();
  auto server = Server::Create(handler, asio::ip::make_address("127.0.0.1"), 0);
  server->Start(16);
  EXPECT_TRUE(server->IsRunning());
  EXPECT_NE(server->Port(), 0);
  Tool a, b;
  a.Connect(server->Port());
  b.Connect(server->Port());
  ASSERT_TRUE(Pump([&] { return handler->ConnectionCount() == 2 && DataHandler::HandlerCount() == 2; }));

  // No Pump follows: Stop closes the connections before it returns, so the server's counts are
  // zero at once, while the tools see the end later and have to be waited for.
  server->Stop();
  EXPECT_FALSE(server->IsRunning());
  EXPECT_EQ(handler->ConnectionCount(), 0u);
  EXPECT_EQ(DataHandler::HandlerCount(), 0u);
  EXPECT_TRUE(a.handler->WaitClosed());
  EXPECT_TRUE(b.handler->WaitClosed());
  // No new tool gets in.
  Tool late;
  EXPECT_THROW(late.Connect(server->Port()), std::system_error);
}

TEST(TransportServer, ServerSideHandlersSeeTheEmptyCloseMessage) {
  auto handler = std::make_shared<ServerHandler<ToolHandler>>();
  auto server = Server::Create(handler, asio::ip::make_address("127.0.0.1"), 0);
  server->Start(16);
  Tool a;
  a.Connect(server->Port());
  ASSERT_TRUE(Pump([&] { return handler->ConnectionCount() == 1; }));
  auto inside = handler->Handlers().front();
  a.handler->Send("ping");
  ASSERT_TRUE(inside->WaitFor([](const auto& f) { return f.size() == 1; }));
  EXPECT_EQ(inside->Texts(), std::vector<std::string>{"ping"});
  // The server side is closed inside Stop with the empty message that ServerHandler::Close passes;
  // the tool finds its stream ended and reports NoData.
  server->Stop();
  EXPECT_TRUE(inside->Closed());
  EXPECT_EQ(inside->CloseMessage(), "");
  EXPECT_TRUE(a.handler->WaitClosed());
  EXPECT_EQ(a.handler->CloseMessage(), "NoData");
}

TEST(TransportClient, ConnectsAsynchronously) {
  auto tool = Client::Create<ToolHandler>();

  auto handler = std::make_shared<ServerHandler<ToolHandler>>();
  auto server = Server::Create(handler, asio::ip::make_address("127.0.0.1"), 0);
  server->Start(4);
  auto sem = tool->Connect("127.0.0.1", server->Port(), true);
  EXPECT_TRUE(sem->try_acquire_for(std::chrono::seconds(20)));
  // The semaphore tells only that the connect attempt is over; the server accepts separately, so
  // its count is polled.
  ASSERT_TRUE(Pump([&] { return tool->IsConnected() && handler->ConnectionCount() == 1; }));
  tool->Close("");
  EXPECT_FALSE(tool->IsRunning());
  ASSERT_TRUE(Pump([&] { return handler->ConnectionCount() == 0; }));
}

}  // namespace
}  // namespace KXW::AssetsReplace
