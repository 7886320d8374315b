// Received game messages per second: decrypt a frame, split id and body, queue,
// drain into a script listener that reads each message into a table.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/lua/LuaEnv.h"
#include "net/connector/KXWPack.h"
#include "net/connector/NetExports.h"
#include "net/connector/NetMsgMgr.h"
#include "net/transport/AesEncryptor.h"

namespace {

void BM_DecryptQueueDrainIntoLua(benchmark::State& state) {
  KXW::ExportNetConnector();
  engine::lua::LuaEnv env;
  env.DoString(R"(
    last = nil
    KXW.NetMsgMgr.AddListener("bench", function(m) last = { id = m.MsgID, body = m.Buff } end)
  )");
  const Net::Bytes key(16, 0x21);
  Crypto::AesEncryptor enc(key, key);
  Crypto::AesDecryptor dec(key, key);
  KXW::KXWPack pack;
  const Net::Bytes msg = KXW::NetMsgData::MakeByte(1001, Net::Bytes(static_cast<size_t>(state.range(0)), 0x5C));
  constexpr int kBatch = KXW::NetMsgMgr::MAX_INVOKE_COUNT;
  std::vector<Net::Bytes> frames;
  for (auto _ : state) {
    state.PauseTiming();
    frames.clear();
    for (int i = 0; i < kBatch; ++i) frames.push_back(pack.Encode(msg, enc, 0, 0));
    state.ResumeTiming();
    for (const auto& f : frames) {
      KXW::NetMsgMgr::AddMsg(KXW::NetMsgData::FromByte(pack.Decode(f, 4, static_cast<int>(f.size()) - 4, dec, 0)));
    }
    KXW::NetMsgMgr::FixedUpdate();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  KXW::NetMsgMgr::ResetForTests();
}
BENCHMARK(BM_DecryptQueueDrainIntoLua)->Arg(32)->Arg(1024);

}  // namespace
BENCHMARK_MAIN();
