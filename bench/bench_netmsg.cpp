// Received game messages per second: decrypt a frame, split id and body, queue,
// drain into a script listener that reads each message into a table. First in
// memory (the frames made beforehand), then from a loopback game server through
// a real connection, the listener decoding each body with the table codec.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "core/dispatch/ThreadMgr.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Log.h"
#include "net/connector/KXWPack.h"
#include "net/connector/NetMgr.h"
#include "net/connector/NetMsgMgr.h"
#include "net/proto/ProtoMgr.h"
#include "net/proto/ProtoParser.h"
#include "net/transport/AesEncryptor.h"
#include "testing/GameServer.h"
#include "testing/ScriptHost.h"

namespace {

void BM_DecryptQueueDrainIntoLua(benchmark::State& state) {
  engine::lua::LuaEnv env;
  // Each message overwrites the last table, so the earlier ones become garbage and Lua's collector
  // is part of the measured cost.
  env.DoString(R"(
    last = nil
    KXW.NetMsgMgr.AddListener("bench", function(m) last = { id = m.MsgID, body = m.Buff } end)
  )");
  const Net::Bytes key(16, 0x21);
  // Encryptor and decryptor are built from the same values; otherwise the decoded frames would not
  // match the message.
  Crypto::AesEncryptor enc(key, key);
  Crypto::AesDecryptor dec(key, key);
  KXW::KXWPack pack;
  const Net::Bytes msg = KXW::NetMsgData::MakeByte(1001, Net::Bytes(static_cast<size_t>(state.range(0)), 0x5C));
  // One FixedUpdate follows each batch, so the batch is kept to the queue's own MAX_INVOKE_COUNT.
  // A bigger one could leave messages over, and these would pile up from one iteration to the
  // next.
  constexpr int kBatch = KXW::NetMsgMgr::MAX_INVOKE_COUNT;
  std::vector<Net::Bytes> frames;
  for (auto _ : state) {
    state.PauseTiming();
    frames.clear();
    // Encoding is the sender's work, so it runs with the clock stopped.
    for (int i = 0; i < kBatch; ++i) frames.push_back(pack.Encode(msg, enc, 0, 0));
    state.ResumeTiming();
    for (const auto& f : frames) {
      // Decoding starts after the frame's first 4 bytes and covers the rest: a frame of 100 bytes
      // is passed as offset 4 and length 96.
      KXW::NetMsgMgr::AddMsg(KXW::NetMsgData::FromByte(pack.Decode(f, 4, static_cast<int>(f.size()) - 4, dec, 0)));
    }
    KXW::NetMsgMgr::FixedUpdate();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  // NetMsgMgr's state is static and outlives this function, but the listener's Lua environment
  // does not, so it is reset before env is destroyed.
  KXW::NetMsgMgr::ResetForTests();
}
BENCHMARK(BM_DecryptQueueDrainIntoLua)->Arg(32)->Arg(1024);

// The field numbers and types must agree with the bytes that CityInfoBody writes by hand.
constexpr const char* kProto = R"(syntax = "proto3";
message CityInfo {
  int64 uid = 1;
  int32 x = 2;
  int32 z = 3;
  string name = 4;
  repeated int32 buildings = 5;
}
)";

// A CityInfo body of about 60 bytes: uid, position, name and twenty building levels.
Net::Bytes CityInfoBody() {
  const std::string name = "北境要塞·七";
  Net::Bytes b = {0x08, 0xD2, 0x85, 0xD8, 0xCC, 0x04, 0x10, 0xF4, 0x03, 0x18, 0xA8, 0x07, 0x22};
  // Protobuf lengths are varints, and a single byte is enough below 128; this name takes 17 bytes
  // in UTF-8.
  b.push_back(static_cast<uint8_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  // The tag is (5 << 3) | 2 = 0x2A: field 5, length-delimited, the packed form of a repeated
  // int32. The values 1 to 20 take one byte each, so the length 20 is also their count.
  b.push_back(0x2A);
  b.push_back(20);
  for (uint8_t i = 0; i < 20; ++i) b.push_back(static_cast<uint8_t>(i + 1));
  return b;
}

void BM_LoopbackServerToLuaTables(benchmark::State& state) {
  engine::Log::SetConsoleEcho(false);
  KXW::ThreadMgr::ResetForTests();
  KXW::ThreadMgr::Init();
  Google::Protobuf::ProtoMgr::ResetForTests();
  Google::Protobuf::ProtoMgr::CheckInstance();
  Google::Protobuf::ProtoParser::SetTextLoader(
      [](const std::string&) -> std::optional<std::string> { return std::string(kProto); });
  testing_fixtures::StartScriptHost();
  testing_fixtures::GameServer server;
  // The id sent with each body is the hash of the message's type name.
  const uint32_t id = Google::Protobuf::ProtoMgr::BKDRHash("CityInfo");
  LuaMgr::DoString("port = " + std::to_string(server.Port()));
  LuaMgr::DoString(R"(
    KXW.NetMgr.Init("proto", "msgid", {"city.proto"})
    game = KXW.NetMgr.CreateConnector("game")
    game:RegisterConnectResult(function(ok) connected = ok end)
    KXW.NetMsgMgr.AddListener("city", function(m) local _, t = helper.DecodeToLua(m) last = t end)
    game:ConnectToServer("127.0.0.1", port)
  )");
  while (KXW::ThreadMgr::QueuedCount() == 0) std::this_thread::yield();
  // Runs the queued connection result on this thread, which lets the script set connected before
  // it is checked below.
  KXW::ThreadMgr::FixedUpdate();
  auto peer = server.WaitPeer();
  if (!peer || !LuaMgr::DoString("return connected")[0].ToBool()) {
    state.SkipWithError("no connection to the loopback server");
    return;
  }
  const Net::Bytes body = CityInfoBody();
  constexpr size_t kBatch = KXW::NetMsgMgr::MAX_INVOKE_COUNT;
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) peer->Send(id, body);
    while (KXW::NetMsgMgr::QueuedCount() < kBatch) std::this_thread::yield();
    // Called only once the whole batch has arrived, so each iteration covers sending, receiving
    // and decoding kBatch messages.
    KXW::NetMgr::FixedUpdate();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
  // Checks the last decoded body, so a run whose decoding failed is reported as an error and not
  // as a speed.
  if (LuaMgr::DoString("return last.name")[0].AsString() != "北境要塞·七") state.SkipWithError("bodies decoded wrongly");
  // The connector goes first, while the Lua callback registered with it still exists; the script
  // host and the static managers follow.
  KXW::NetMgr::DestroyConnectorAll();
  LuaHost::ResetForTests();
  KXW::NetMsgMgr::ResetForTests();
  KXW::ThreadMgr::ResetForTests();
}
// Wall time is used because this thread waits for messages that arrive through other threads,
// whose work its own CPU time does not show.
BENCHMARK(BM_LoopbackServerToLuaTables)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
