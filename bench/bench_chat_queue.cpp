// A burst of received presences: the network thread's copy into the receive
// queue, the drain and the receive entry, per element, against the library's
// own parse of the same stanzas.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/ChatStanzas.h"
#include "chat/ChatImplement.h"
#include "chat/ChatMsgMgr.h"

namespace {

constexpr int kBurst = 500;

std::string Burst() {
  std::string xml = "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>";
  for (int i = 0; i < kBurst; ++i) {
    xml += "<presence from='room" + std::to_string(i % 7) + "@conference.localhost/user" + std::to_string(i) +
           "' to='alice@localhost/res' id='p" + std::to_string(i) +
           "'><x xmlns='http://jabber.org/protocol/muc#user'><item affiliation='member' role='participant'/></x>"
           "<show>chat</show><status>free for chat</status></presence>";
  }
  return xml;
}

void BM_GlooxParseBurst(benchmark::State& state) {
  const std::string xml = Burst();
  for (auto _ : state) {
    benchmark::DoNotOptimize(chat_bench::CountParsed(xml));
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_GlooxParseBurst);

void BM_QueueDrainReceiveBurst(benchmark::State& state) {
  const auto tags = chat_bench::ParseAll(Burst());
  for (auto _ : state) {
    for (const auto& tag : tags) KXW::Chat::ChatMsgMgr::AddMsg(KXW::Chat::Element(tag->clone()));
    while (KXW::Chat::ChatMsgMgr::Count() > 0) KXW::Chat::ChatMsgMgr::FixedUpdate();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_QueueDrainReceiveBurst);

}  // namespace

BENCHMARK_MAIN();
