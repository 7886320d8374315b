// Messages and sessions between real accounts on a loopback Prosody.
#include <gtest/gtest.h>

#include "chat/ChatTesting.h"
#include "engine/io/TempFolder.h"
#include "testing/Eventually.h"
#include "tools/loopback/chat/ProsodyServer.h"

namespace KXW::Chat {
namespace {

using loopback::chat::ProsodyServer;

// Built on the first call and kept until the process ends, so the tests here share one server and
// whatever it stores.
ProsodyServer& Server() {
  static ProsodyServer server;
  return server;
}

using testing::ChatStanza;
using testing::Parse;
using testing::Peer;

// XmppSettings holds for the whole process, so the fixture sets the server's certificate file
// before a test and the destructor puts the defaults back for the next one.
class ChatMessagingTest : public testing::ChatTest {
 protected:
  ChatMessagingTest() {
    XmppSettings settings;
    settings.caFile = ProsodyServer::CaFile();
    XmppSettings::Set(settings);
  }
  ~ChatMessagingTest() override { XmppSettings::Set({}); }

  // Logs in as user (password "<user>-pw") and waits for the result.
  bool LogIn(testing::RecordingHandler& h, const std::string& user) {
    // Logins already seen are counted first, so a second login in the same test waits for its own
    // event and is not satisfied by the old one.
    const size_t before = h.Count("OnLogin(true, )");
    ChatImplement::Login(user + "@localhost", user + "-pw", "127.0.0.1", Server().C2sPort());
    return PumpUntil([&] { return h.Count("OnLogin(true, )") > before; });
  }
  // Within this fixture the name Text means this function, not the optional string type of the
  // namespace.
  static std::shared_ptr<PayloadValueBase> Text(const std::string& content) {
    return PayloadHelper::CreateTextPayloadValue(content, std::nullopt);
  }

  engine::TempFolder folder;
};

Peer MakePeer(const std::string& user) { return Peer(user, Server().C2sPort()); }

TEST_F(ChatMessagingTest, ATextMessageReachesItsPeerAndSharesOneSessionBothWays) {
  auto handler = StartChat(false, false, folder.Path());
  Peer bob = MakePeer("bob");
  ASSERT_TRUE(LogIn(*handler, "alice"));
  // Bob has to be online before the send, or the server would store the message instead of
  // delivering it at once. His side does not depend on the chat engine's updates, so a plain wait
  // is enough, while the engine's own events need PumpUntil.
  ASSERT_TRUE(testing_fixtures::Eventually([&] { return bob.Online(); }));
  // The returned id is the one the later completion or failure event carries, which is how a
  // caller matches the two.
  const std::string id = ChatImplement::SendMessage("bob@localhost", MsgType::PeerToPeer, Text("hi bob 😀"), "meta-1");
  EXPECT_EQ(id.size(), 22u);
  // The session event comes at once, the completion after the write.
  EXPECT_EQ(handler->Events().back(), "OnSessionListUpdate");
  ASSERT_TRUE(PumpUntil([&] { return handler->Count("OnSendMessageComplete(" + id + ")") == 1; }));
  ASSERT_TRUE(testing_fixtures::Eventually([&] { return bob.Received() == 1; }));
  auto body = Payload::FromJson(bob.Body(0));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->meta, "meta-1");
  EXPECT_EQ(body->textPayloadValue->content, "hi bob 😀");

  // Bob answers: the same session, keyed by bob's address; the arrival time is the clock's.
  engine::Clock::Advance(1'000'000'000);
  bob.Send(ChatStanza("alice@localhost", "chat", PayloadHelper::CreatePayload(Text("hi alice"), std::nullopt)->ToJson()));
  ASSERT_TRUE(PumpUntil([&] { return handler->Count("OnReceiveMessage(bob@localhost)") == 1; }));
  const ChatMessage got = handler->Messages().back();
  EXPECT_EQ(got.messageType, MsgType::PeerToPeer);
  EXPECT_EQ(got.timeStamp, engine::Clock::UtcTicks());
  EXPECT_EQ(got.to, "alice@localhost");
  EXPECT_EQ(handler->Events().back(), "OnSessionUpdate(bob@localhost)");
  auto* table = ChatImplement::GetSessionList();
  // Two messages but one session: the sent one is filed under its receiver and the received one
  // under its sender, and both are bob's bare address.
  ASSERT_EQ(table->Count(), 1);
  EXPECT_EQ(table->At("bob@localhost")->latestMessage.payload->textPayloadValue->content, "hi alice");

  // An older message changes nothing.
  const size_t events = handler->Events().size();
  ChatMessage old = got;
  // Ten ticks are one microsecond. A message even that much older than the session's latest must
  // neither replace it nor raise an event.
  old.timeStamp -= 10;
  ChatImplement::UpdateSessionList(old);
  EXPECT_EQ(handler->Events().size(), events);
}

// Writing a message and delivering it are separate outcomes: the same id first gets a completion
// for the write and then a failure when the server sends the message back.
TEST_F(ChatMessagingTest, AMessageToAnUnknownUserBouncesIntoSendFailed) {
  auto handler = StartChat(false, false, folder.Path());
  ASSERT_TRUE(LogIn(*handler, "alice"));
  const std::string id = ChatImplement::SendMessage("nobody@localhost", MsgType::PeerToPeer, Text("anyone?"), "");
  // The server's bounce has the message's id and the error, but no body.
  ASSERT_TRUE(PumpUntil([&] { return handler->Count("OnSendMessageFailed(" + id + ", service-unavailable)") == 1; }))
      << ::testing::PrintToString(handler->Events());
  // The failed message is handed over with kind Error, and its sender is the address that could
  // not be reached.
  const ChatMessage failed = handler->Messages().back();
  EXPECT_EQ(failed.messageType, MsgType::Error);
  EXPECT_EQ(failed.from, "nobody@localhost");
  EXPECT_EQ(handler->Count("OnSendMessageComplete(" + id + ")"), 1u);  // the write itself went well

  // A bounce that echoes the body gives the payload back.
  const size_t before = handler->Messages().size();
  // Fed straight into the receive entry, so the events are there when the call returns. The reason
  // reported is the error's text, "no such user", and not its condition item-not-found.
  ChatImplement::OnReceiveStanza(*Parse(
      "<message type='error' id='e9' from='nobody@localhost'><body>" +
      PayloadHelper::CreatePayload(Text("echo"), std::nullopt)->ToJson() +
      "</body><error type='cancel'><item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
      "<text xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>no such user</text></error></message>"));
  ASSERT_EQ(handler->Messages().size(), before + 1);
  EXPECT_EQ(handler->Events().back(), "OnSendMessageFailed(e9, no such user)");
  EXPECT_EQ(handler->Messages().back().payload->textPayloadValue->content, "echo");
}

TEST_F(ChatMessagingTest, RoomMessagesWithoutBodyMakeSessionsAndSubjectsBecomeTitles) {
  auto handler = StartChat(false, false, folder.Path());
  ASSERT_TRUE(LogIn(*handler, "alice"));
  // A subject without a body is not a chat message, yet it still counts: the title and the session
  // are both filed under the room's bare address, with the "/carol" part cut off.
  ChatImplement::OnReceiveStanza(*Parse("<message type='groupchat' from='lobby@conference.localhost/carol' "
                                        "to='alice@localhost/r'><subject>Lobby talk</subject></message>"));
  EXPECT_EQ(ChatImplement::RoomTitles().at("lobby@conference.localhost"), "Lobby talk");
  EXPECT_TRUE(ChatImplement::GetSessionList()->ContainsKey("lobby@conference.localhost"));
  EXPECT_EQ(handler->Events().back(), "OnSessionListUpdate");
  // The three stanzas that follow must raise no event: one has no body, one has a body that is not
  // JSON, and one is JSON whose meta is a number.
  const size_t events = handler->Events().size();
  ChatImplement::OnReceiveStanza(*Parse("<message type='chat' from='bob@localhost/x'/>"));  // no body: consumed
  ChatImplement::OnReceiveStanza(*Parse("<message type='chat' from='bob@localhost/x'><body>{bad</body></message>"));
  ChatImplement::OnReceiveStanza(*Parse("<message type='chat' from='bob@localhost/x'><body>{\"meta\":1}</body></message>"));
  EXPECT_EQ(handler->Events().size(), events);

  // The body "null" is well formed and stands for no payload, so unlike the malformed ones this
  // message is delivered, with a null payload. Its sender is the room, without the nickname.
  ChatImplement::OnReceiveStanza(*Parse("<message type='groupchat' from='lobby@conference.localhost/carol' id='g1'>"
                                        "<body>null</body></message>"));
  ASSERT_EQ(handler->Messages().size(), 1u);
  EXPECT_EQ(handler->Messages()[0].from, "lobby@conference.localhost");
  EXPECT_EQ(handler->Messages()[0].messageType, MsgType::PeerToGroup);
  EXPECT_EQ(handler->Messages()[0].payload, nullptr);
  // A type without a mapping gives kind Invalid, but the message is still delivered.
  ChatImplement::OnReceiveStanza(*Parse("<message type='headline' from='news@localhost' id='h1'><body>null</body></message>"));
  EXPECT_EQ(handler->Messages().back().messageType, MsgType::Invalid);
}

TEST_F(ChatMessagingTest, BodiesThatAreNoPayloadOrNestTooDeepAreDroppedWithAWarning) {
  auto handler = StartChat(true, false, folder.Path());
  Peer bob = MakePeer("bob");
  ASSERT_TRUE(LogIn(*handler, "alice"));
  ASSERT_TRUE(testing_fixtures::Eventually([&] { return bob.Online(); }));
  // nested(3) gives "[[[]]]".
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  const std::string payload = PayloadHelper::CreatePayload(Text("fine"), std::nullopt)->ToJson();
  // Cuts off the payload's closing brace, appends the extra member and closes the object again, so
  // the body differs from a good one only in its depth. Counting the object itself, 40 levels make
  // 41, past the limit of 16, and 10 make 11, which is within it.
  auto withExtra = [&](int levels) { return payload.substr(0, payload.size() - 1) + ",\"extra\":" + nested(levels) + "}"; };
  struct Case {
    std::string body;
    std::string reason;  // empty: delivered
  };
  const Case cases[] = {
      {"hello from a plain client", "malformed payload: not JSON"},
      {withExtra(40), "malformed payload: nested deeper than 16 levels"},
      {withExtra(10), ""},
  };
  std::vector<std::string> ids;
  for (const Case& c : cases) {
    auto stanza = ChatStanza("alice@localhost", "chat", c.body);
    // Read before the send, because the stanza is moved away there.
    ids.push_back(stanza->findAttribute("id"));
    bob.Send(std::move(stanza));
  }
  // The last one arrives after the others.
  ASSERT_TRUE(PumpUntil([&] { return handler->Count("OnReceiveMessage(bob@localhost)") >= 1; }));
  // One more update, so that a body delivered by mistake would still show in the count below.
  ChatImplement::Update();
  EXPECT_EQ(handler->Count("OnReceiveMessage(bob@localhost)"), 1u);
  EXPECT_EQ(handler->Messages().back().id, ids[2]);
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[i].body.substr(0, 30));
    size_t warned = 0;
    for (const std::string& line : Log().Lines()) {
      // The sender is matched up to the slash, because bob's resource is not known here, and the
      // stanza id ties the line to its case.
      if (line.rfind("message from bob@localhost/", 0) == 0 && line.find("(id " + ids[i] + ") dropped: ") != std::string::npos) {
        ++warned;
        // An empty reason is found in any line, so the delivered case is decided by the count of
        // warnings below, which must be 0.
        EXPECT_NE(line.find(cases[i].reason), std::string::npos) << line;
      }
    }
    EXPECT_EQ(warned, cases[i].reason.empty() ? 0u : 1u);
  }
}

TEST_F(ChatMessagingTest, AMessageToOneselfKeepsToTheOwnSession) {
  auto handler = StartChat(false, false, folder.Path());
  ASSERT_TRUE(LogIn(*handler, "alice"));
  ChatImplement::SendMessage("alice@localhost", MsgType::PeerToPeer, Text("note to self"), "");
  ASSERT_TRUE(PumpUntil([&] { return handler->Count("OnReceiveMessage(alice@localhost)") == 1; }))
      << ::testing::PrintToString(handler->Events());
  // The receiver must be the user's own address and not empty, or a second session under the key
  // "" would appear beside the real one.
  EXPECT_EQ(handler->Messages().back().to, "alice@localhost");
  auto* table = ChatImplement::GetSessionList();
  EXPECT_FALSE(table->ContainsKey(""));
  EXPECT_EQ(table->Count(), 1);
  EXPECT_TRUE(table->ContainsKey("alice@localhost"));
}

TEST_F(ChatMessagingTest, SystemAndOfflineMessagesArriveWithTheirArrivalTime) {
  auto handler = StartChat(false, false, folder.Path());
  {
    // The block ends both peers' lifetime before alice logs in, so the message can reach her only
    // from the server's store.
    Peer platform = MakePeer("platform");
    ASSERT_TRUE(testing_fixtures::Eventually([&] { return platform.Online(); }));
    platform.Send(ChatStanza("alice@localhost", "chat",
                             PayloadHelper::CreatePayload(Text("maintenance"), std::nullopt)->ToJson()));
    // Stored for alice, who is offline; the round trip of a second stanza shows it reached the server.
    Peer probe = MakePeer("carol");
    ASSERT_TRUE(testing_fixtures::Eventually([&] { return probe.Online(); }));
  }
  // Puts five seconds between sending and login, so that the equal time below proves the arrival
  // time is used and not the time of sending.
  engine::Clock::Advance(5'000'000'000);
  ASSERT_TRUE(LogIn(*handler, "alice"));
  ASSERT_TRUE(PumpUntil([&] { return handler->Count("OnReceiveMessage(platform@localhost)") == 1; }));
  const ChatMessage m = handler->Messages().back();
  EXPECT_TRUE(m.isSystem());
  EXPECT_EQ(m.timeStamp, engine::Clock::UtcTicks());
  EXPECT_TRUE(ChatImplement::GetSessionList()->ContainsKey("platform@localhost"));
}

}  // namespace
}  // namespace KXW::Chat
