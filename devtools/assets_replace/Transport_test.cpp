#include <gtest/gtest.h>

#include <numeric>

#include "devtools/assets_replace/ToolFixture.h"

namespace KXW::AssetsReplace {
namespace {

using testing::Pump;
using testing::Tool;

Bytes Frame(const std::string& payload) {
  return NetPacker::Encode(std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
}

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
  r.Feed(Frame("x"));
  ASSERT_EQ(r.frames.size(), 5u);
  EXPECT_TRUE(r.frames[3].empty());
  EXPECT_EQ(r.frames[4], Bytes{'x'});
}

TEST(NetPacker, GrowsTheBufferToThePowerOfTwoAboveTheFrame) {
  struct Case {
    uint32_t frameWithHeader;
    int grown;
  };
  for (Case c : {Case{1048577, 2097152}, Case{2097152, 4194304}, Case{3 * 1048576 + 4, 4194304},
                 Case{1048576, 1048576}}) {
    Receiver r;
    Bytes start = Header(c.frameWithHeader - 4);
    start.push_back(7);
    r.Feed(start);
    EXPECT_EQ(r.size, c.grown) << c.frameWithHeader;
    EXPECT_EQ(static_cast<int>(r.buffer.size()), c.grown);
    EXPECT_EQ(r.received, 5);
    EXPECT_EQ(r.buffer[4], 7);
    EXPECT_TRUE(r.frames.empty());
  }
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
  explicit RawPeer(int port) { socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)}); }
  void Write(const Bytes& b) { asio::write(socket, asio::buffer(b)); }
  // True once the game has closed its side.
  bool ReadsEnd() {
    std::error_code ec;
    uint8_t byte;
    socket.read_some(asio::buffer(&byte, 1), ec);
    return ec == asio::error::eof || ec == asio::error::connection_reset;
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
  for (uint32_t n : {0xFFFFFFF0u, 0x7FFFFFFFu}) {
    RawPeer peer(ARShell::ServerPort());
    ASSERT_TRUE(Pump([] { return DataHandler::HandlerCount() == 2; }));
    Bytes b = Header(n);
    b.push_back(1);
    peer.Write(b);
    EXPECT_TRUE(peer.ReadsEnd());
    ASSERT_TRUE(Pump([] { return DataHandler::HandlerCount() == 1; }));
  }
  ARShell::Log("still here");
  ASSERT_TRUE(tool.Await(1));
  EXPECT_EQ(tool.Texts().back(), "<L>still here");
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
  ASSERT_TRUE(Pump([&] { return tool->IsConnected() && handler->ConnectionCount() == 1; }));
  tool->Close("");
  EXPECT_FALSE(tool->IsRunning());
  ASSERT_TRUE(Pump([&] { return handler->ConnectionCount() == 0; }));
}

}  // namespace
}  // namespace KXW::AssetsReplace
