// Incoming XMPP bytes through the library's parser into the chat engine's receive entry.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <gloox/parser.h>
#include <gloox/taghandler.h>

#include "chat/ChatImplement.h"

namespace {

struct Receive : gloox::TagHandler {
  void handleTag(gloox::Tag* tag) override {
    if (tag) KXW::Chat::ChatImplement::OnReceiveStanza(*tag);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pending requests of every kind (and one unknown), so the callbacks' value building runs too.
  using KXW::Chat::CallbackName;
  using KXW::Chat::ChatImplement;
  using KXW::Chat::StanzaValue;
  for (int kind = 1; kind <= 6; ++kind)
    ChatImplement::RegisterStanzaCallback("id" + std::to_string(kind), static_cast<CallbackName>(kind),
                                          [](const auto&) {});
  // Answers read as the member list and the archive read them: items, error conditions,
  // forwarded messages with delay stamps collected under "q".
  ChatImplement::RegisterStanzaCallback("members", CallbackName::OnGetMucRoomMember,
                                        [](const std::vector<StanzaValue>& v) {
                                          if (auto* t = std::get_if<const gloox::Tag*>(&v[0]))
                                            ChatImplement::OnGetMucRoomMember(**t);
                                        });
  ChatImplement::RegisterStanzaCallback("fin", CallbackName::OnGetHistoryMessage,
                                        [](const std::vector<StanzaValue>& v) {
                                          auto* t = std::get_if<const gloox::Tag*>(&v[0]);
                                          ChatImplement::OnGetHistoryMessageOver(t ? *t : nullptr, "q", "w");
                                        });
  Receive receive;
  gloox::Parser parser(&receive);
  // Stanzas arrive inside the stream element.
  std::string text = "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>" +
                     std::string(reinterpret_cast<const char*>(data), size);
  parser.feed(text);
  return 0;
}
