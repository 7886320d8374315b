// One archive page: 50 results and the final answer through the receive queue,
// the receive entry and the collection, against the library's parse of the same stanzas.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/ChatStanzas.h"
#include "chat/ChatImplement.h"
#include "chat/ChatMsgMgr.h"

namespace {

// Writes one archive page as XML text and times two ways through it. The first parses the text on
// every iteration; the second parses it once beforehand and sends copies of the stanzas through
// the queue until it is empty. A page counts as collected when the callback for its closing answer
// has run.
constexpr int kPage = 50;

std::string Page() {
  const std::string body =
      R"({"payloadTypeInString":"text","payloadTypeInEnum":0,"meta":null,"textPayloadValue":{"content":"a line of )"
      R"(chat","contentTranslated":null,"payloadTypeInString":"text","payloadTypeInEnum":0},"imagePayloadValue":null,)"
      R"("audioPayloadValue":null,"videoPayloadValue":null,"userDefinedPayloadValue":null,"source":"player"})";
  std::string xml = "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>";
  for (int i = 0; i < kPage; ++i) {
    xml += "<message to='alice@localhost/r' id='c" + std::to_string(i) +
           "'><result xmlns='urn:xmpp:mam:2' queryid='q' id='arch" + std::to_string(i) +
           "'><forwarded xmlns='urn:xmpp:forward:0'><delay xmlns='urn:xmpp:delay' stamp='2024-05-01T09:30:12.045Z'/>"
           "<message type='chat' from='bob@localhost/x' to='alice@localhost' id='m" + std::to_string(i) +
           "'><body>" + body + "</body></message></forwarded></result></message>";
  }
  // The closing answer names arch0 and arch49, the first and last of 50 results, so it has to
  // change together with kPage. Its id, fin, is the key the callback is registered under.
  xml += "<iq type='result' id='fin'><fin xmlns='urn:xmpp:mam:2' complete='true'><set "
         "xmlns='http://jabber.org/protocol/rsm'><first>arch0</first><last>arch49</last></set></fin></iq>";
  return xml;
}

void BM_GlooxParseArchivePage(benchmark::State& state) {
  const std::string xml = Page();
  for (auto _ : state) {
    benchmark::DoNotOptimize(chat_bench::CountParsed(xml));
  }
  // 50 results and the closing answer make 51 stanzas per page.
  state.SetItemsProcessed(state.iterations() * (kPage + 1));
}
BENCHMARK(BM_GlooxParseArchivePage);

void BM_QueueDrainCollectArchivePage(benchmark::State& state) {
  using namespace KXW::Chat;
  // Parsing happens outside the timed loop, so its cost is not in this figure.
  const auto tags = chat_bench::ParseAll(Page());
  size_t collected = 0;
  for (auto _ : state) {
    ChatImplement::RegisterStanzaCallback("fin", CallbackName::OnGetHistoryMessage, [&](const auto& v) {
      // The "q" is the queryid that Page() writes into every result; the two must match.
      ChatImplement::OnGetHistoryMessageOver(std::get<const gloox::Tag*>(v[0]), "q", "bob@localhost");
      ++collected;
    });
    // Queues clones so that the parsed tags remain for the next iteration; the cloning is part of
    // the measured time.
    for (const auto& tag : tags) ChatMsgMgr::AddMsg(Element(tag->clone()));
    while (ChatMsgMgr::Count() > 0) ChatMsgMgr::FixedUpdate();
  }
  // Exactly one completion per iteration is expected. Without this check, a page that was dropped
  // would look like a fast one.
  if (collected != static_cast<size_t>(state.iterations())) state.SkipWithError("a page did not complete");
  state.SetItemsProcessed(state.iterations() * (kPage + 1));
}
BENCHMARK(BM_QueueDrainCollectArchivePage);

}  // namespace

BENCHMARK_MAIN();
