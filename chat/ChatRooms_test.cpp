// Rooms and history against a loopback Prosody with rooms and message archives.
#include <gtest/gtest.h>

#include <chrono>

#include "chat/ChatLoggingHandler.h"
#include "chat/ChatTesting.h"
#include "chat/MamExtensions.h"
#include "chat/MucExtensions.h"
#include "engine/io/TempFolder.h"
#include "engine/text/DateTime.h"
#include "testing/Eventually.h"
#include "tools/loopback/chat/ProsodyServer.h"

namespace KXW::Chat {
namespace {

using testing::ChatStanza;
using testing::Parse;
using testing::Peer;
using loopback::chat::ProsodyOptions;
using loopback::chat::ProsodyServer;

const std::string kLobby = "lobby@conference.localhost";
const std::string kSecret = "secret@conference.localhost";

// One server for the tests of this file, built on the first call. Its archives last from one test
// to the next, so what one test sends can turn up in another's history unless it uses an account
// of its own.
ProsodyServer& RoomServer() {
  static ProsodyServer server([] {
    ProsodyOptions o;
    o.muc = true;
    // Dave talks with alice in one test only, so that no other test's messages are in that archive.
    o.users.emplace_back("dave", "dave-pw");
    // Erin writes to herself, and her archive holds nothing else of hers.
    o.users.emplace_back("erin", "erin-pw");
    return o;
  }());
  return server;
}

// Builds a request with a new id and an empty query child in the given namespace, which callers
// look up and fill. The gloox constructor that takes a parent attaches the child to it, and the
// parent deletes it, so the bare new here needs no delete.
std::unique_ptr<gloox::Tag> Iq(const std::string& type, const std::string& to, const std::string& ns) {
  auto iq = std::make_unique<gloox::Tag>("iq");
  iq->addAttribute("type", type);
  iq->addAttribute("to", to);
  iq->addAttribute("id", XmppClient::NewId());
  new gloox::Tag(iq.get(), "query", "xmlns", ns);
  return iq;
}

// Carol owns the rooms: the lobby, with alice as admin and bob and platform as
// members, and the password room, configured through the owner form.
class Owner {
 public:
  // Create an Owner before alice enters a room: when the constructor returns, the password and the
  // rights have been confirmed by the server.
  Owner() : carol_("carol", RoomServer().C2sPort()) {
    EXPECT_TRUE(testing_fixtures::Eventually([&] { return carol_.Online(); }));
    // Entering a room that does not exist yet creates it and makes carol its owner, which she has
    // to be for the requests below. Stanzas of one connection are handled in order, so the rooms
    // are there when the form arrives.
    for (const auto& room : {kLobby, kSecret})
      carol_.Send(MucExtensions::CreateEnterRoomStanza(XmppClient::NewId(), room, "carol", std::nullopt, true));
    auto form = Iq("set", kSecret, "http://jabber.org/protocol/muc#owner");
    auto* x = new gloox::Tag(form->findChild("query"), "x", "xmlns", "jabber:x:data");
    x->addAttribute("type", "submit");
    // FORM_TYPE tells the server which form is being answered; the other two fields turn the
    // password on and set it.
    for (const auto& [var, value] : std::vector<std::pair<std::string, std::string>>{
             {"FORM_TYPE", "http://jabber.org/protocol/muc#roomconfig"},
             {"muc#roomconfig_passwordprotectedroom", "1"},
             {"muc#roomconfig_roomsecret", "s3cret"}}) {
      auto* field = new gloox::Tag(x, "field", "var", var);
      new gloox::Tag(field, "value", value);
    }
    // Ask gives the type of the server's answer, so a refused form shows up as "error" here and
    // not as a puzzling failure later in a test.
    EXPECT_EQ(carol_.Ask(std::move(form)), "result");
    // One item per request: the server reads only the first.
    for (const auto& [jid, affiliation] : std::vector<std::pair<std::string, std::string>>{
             {"alice@localhost", "admin"}, {"bob@localhost", "member"}, {"platform@localhost", "member"}}) {
      auto grant = Iq("set", kLobby, MucExtensions::kAdminNs);
      auto* item = new gloox::Tag(grant->findChild("query"), "item", "jid", jid);
      item->addAttribute("affiliation", affiliation);
      EXPECT_EQ(carol_.Ask(std::move(grant)), "result");
    }
  }
  // Carol, as moderator, sets an occupant's role.
  std::string SetRole(const std::string& room, const std::string& nick, MucRole role) {
    return carol_.Ask(MucExtensions::CreateRoleChange(room, nick, role));
  }

 private:
  Peer carol_;
};

// Sets the server's certificate file for each test and restores the default settings afterwards,
// as they hold for the whole process.
class ChatRoomsTest : public testing::ChatTest {
 protected:
  ChatRoomsTest() {
    XmppSettings settings;
    settings.caFile = ProsodyServer::CaFile();
    XmppSettings::Set(settings);
  }
  ~ChatRoomsTest() override { XmppSettings::Set({}); }

  bool LogIn(testing::RecordingHandler& h, const std::string& user) {
    // Earlier logins are counted first, so that logging in twice in one test waits for the new
    // event.
    const size_t before = h.Count("OnLogin(true, )");
    ChatImplement::Login(user + "@localhost", user + "-pw", "127.0.0.1", RoomServer().C2sPort());
    return PumpUntil([&] { return h.Count("OnLogin(true, )") > before; });
  }
  // Waits until the event has been raised at least n times in the whole test. An event seen
  // earlier satisfies the default at once, so to wait for a repeat pass the new total, as the
  // history test does with 2.
  bool Raised(testing::RecordingHandler& h, const std::string& event, size_t n = 1) {
    return PumpUntil([&] { return h.Count(event) >= n; });
  }
  // Real time and not the engine clock, because the server stamps archived messages by its own
  // clock. A millisecond is 10'000 ticks, and kUnixEpochTicks moves the start from 1970 to that of
  // the tick scale.
  static int64_t NowTicks() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() * 10'000 +
           engine::Clock::kUnixEpochTicks;
  }

  engine::TempFolder folder;
};

TEST_F(ChatRoomsTest, EnterListTalkAndLeave) {
  Owner owner;
  auto handler = StartChat(true, false, folder.Path());
  ASSERT_TRUE(LogIn(*handler, "alice"));
  ChatImplement::EnterMucRoom(kLobby, std::nullopt, false);
  ASSERT_TRUE(Raised(*handler, "OnEnterMucRoom(" + kLobby + ", true, )")) << ::testing::PrintToString(handler->Events());
  // With maxchars 0 the room is asked for no past messages on entering; history is fetched from
  // the archive instead.
  EXPECT_TRUE(Log().Contains("<history maxchars='0'/>"));

  ChatImplement::EnterMucRoom(kSecret, "wrong", false);
  // Entering with a wrong password must fail with a reason. The wording is left open, so the
  // search takes an event with the right beginning and refuses the one whose reason is empty.
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& e : handler->Events())
      if (e.rfind("OnEnterMucRoom(" + kSecret + ", false, ", 0) == 0 && e != "OnEnterMucRoom(" + kSecret + ", false, )")
        return true;
    return false;
  })) << ::testing::PrintToString(handler->Events());
  ChatImplement::EnterMucRoom(kSecret, "s3cret", false);  // the first password stays stored
  // The entry itself uses the password given in the call and succeeds below, while the store keeps
  // the one from the first call.
  EXPECT_EQ(ChatImplement::RoomPasswords().at(kSecret), "wrong");
  EXPECT_TRUE(Log().Contains(ChatLoggingHandler::PasswordNotice));
  // The password just sent must not appear in the log; the notice is written in its place.
  EXPECT_FALSE(Log().Contains("s3cret"));
  ASSERT_TRUE(Raised(*handler, "OnEnterMucRoom(" + kSecret + ", true, )"));

  // Two members are expected, bob and platform. Alice is an admin and carol the owner, so neither
  // has the affiliation member.
  ChatImplement::GetMucRoomMember(kLobby);
  ASSERT_TRUE(Raised(*handler, "OnGetMucRoomMember(" + kLobby + ", 2, true, )"))
      << ::testing::PrintToString(handler->Events());
  auto members = handler->Members();
  // The test does not rely on the order in which the server lists members, so it sorts by address
  // before comparing by index.
  std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.jid < b.jid; });
  EXPECT_EQ(members[0].jid, "bob@localhost");
  EXPECT_EQ(members[0].affiliation, "member");
  EXPECT_EQ(members[1].jid, "platform@localhost");

  // A room sends a message to all its occupants, the sender included, so alice receives her own.
  ChatImplement::SendMessage(kLobby, MsgType::PeerToGroup, PayloadHelper::CreateTextPayloadValue("hello room", {}), "");
  ASSERT_TRUE(Raised(*handler, "OnReceiveMessage(" + kLobby + ")"));
  EXPECT_EQ(handler->Messages().back().messageType, MsgType::PeerToGroup);
  EXPECT_TRUE(ChatImplement::GetSessionList()->ContainsKey(kLobby));

  ChatImplement::LeaveMucRoom(kLobby);
  ASSERT_TRUE(Raised(*handler, "OnLeaveMucRoom(" + kLobby + ", true, )"));
  // The nickname is the part of the login address before the @.
  EXPECT_EQ(ChatImplement::GetSelfNickNameInMucRoom(), "alice");
}

TEST_F(ChatRoomsTest, OnlyTheUsersOwnDepartureReentersWithTheStoredPassword) {
  Owner owner;
  auto handler = StartChat(false, false, folder.Path());
  ASSERT_TRUE(LogIn(*handler, "alice"));
  ChatImplement::EnterMucRoom(kSecret, "s3cret", false);
  ChatImplement::EnterMucRoom(kLobby, std::nullopt, false);
  ASSERT_TRUE(Raised(*handler, "OnEnterMucRoom(" + kSecret + ", true, )"));
  ASSERT_TRUE(Raised(*handler, "OnEnterMucRoom(" + kLobby + ", true, )"));
  // The room's subject on entering made both sessions.
  ASSERT_TRUE(PumpUntil([&] { return ChatImplement::GetSessionList()->ContainsKey(kSecret); }));

  // Bob comes and goes: nothing to re-enter.
  {
    Peer bob("bob", RoomServer().C2sPort());
    ASSERT_TRUE(testing_fixtures::Eventually([&] { return bob.Online(); }));
    bob.Send(MucExtensions::CreateEnterRoomStanza(XmppClient::NewId(), kSecret, "bob", "s3cret", true));
    // Bob's leaving reaches alice as an unavailable presence from the room, much like her own
    // departure would, so the client has to tell whose it is before it enters again.
    bob.Send(MucExtensions::CreateLeaveRoomStanza(kSecret, "bob"));
  }
  // Taking away the role puts alice out of the room without her having asked to leave. The client
  // must notice that the departure is her own and enter again, with the password stored by the
  // first call, since no caller gives one now.
  EXPECT_EQ(owner.SetRole(kSecret, "alice", MucRole::None), "result");
  ASSERT_TRUE(Raised(*handler, "OnReEnterMucRoom(" + kSecret + ", true, )")) << ::testing::PrintToString(handler->Events());
  // Had bob's departure counted as well, there would be two. A re-entry has its own event, so the
  // count of first entries stays at 1.
  EXPECT_EQ(handler->Count("OnReEnterMucRoom(" + kSecret + ", true, )"), 1u);
  EXPECT_EQ(handler->Count("OnEnterMucRoom(" + kSecret + ", true, )"), 1u);
}

TEST_F(ChatRoomsTest, HistoryPagesByTimeAndByArchiveIdAndQueriesKeepTheirOwnResults) {
  auto handler = StartChat(true, false, folder.Path());
  ASSERT_TRUE(LogIn(*handler, "alice"));
  // An hour back, so that the three messages are later than this even if the clocks differ a
  // little.
  const int64_t before = NowTicks() - 3600 * engine::Clock::kTicksPerSecond;
  for (const char* text : {"one", "two", "three"}) {
    const std::string id = ChatImplement::SendMessage("bob@localhost", MsgType::PeerToPeer,
                                                      PayloadHelper::CreateTextPayloadValue(text, {}), "");
    // Each write is complete before the next send, so the archive holds the texts in this order.
    ASSERT_TRUE(Raised(*handler, "OnSendMessageComplete(" + id + ")"));
  }
  auto content = [](const ChatMessage& m) { return m.payload->textPayloadValue->content.value_or(""); };

  ChatImplement::GetHistoryMessage("bob@localhost", before, true, 2);  // the first page from the time
  ASSERT_TRUE(Raised(*handler, "OnHistoryMessage(bob@localhost, 2, true, )")) << ::testing::PrintToString(handler->Events());
  EXPECT_TRUE(Log().Contains("queryid='queryID0'"));
  auto page = handler->History().back();
  // Three messages with a page size of 2: the first page has "one" and "two", and the second has
  // only "three".
  EXPECT_EQ(content(page[0]), "one");
  EXPECT_EQ(content(page[1]), "two");
  // The message's id and the archive's id are separate, and paging goes by the latter. The next
  // query starts after the message named, so "two" does not come back.
  ASSERT_TRUE(page[1].historyId);
  EXPECT_NE(page[1].id, page[1].historyId);
  EXPECT_GT(page[0].timeStamp, before);

  ChatImplement::GetHistoryMessage("bob@localhost", *page[1].historyId, true, 2);  // the next page by archive id
  ASSERT_TRUE(Raised(*handler, "OnHistoryMessage(bob@localhost, 1, true, )"));
  EXPECT_TRUE(Log().Contains("queryid='queryID1'"));
  EXPECT_EQ(content(handler->History().back()[0]), "three");

  // Backwards from a later time, and a query that matches nothing, at once.
  ChatImplement::GetHistoryMessage("bob@localhost", NowTicks() + 3600 * engine::Clock::kTicksPerSecond, false, 2);
  // Made while the query before it may still be unanswered, so results for two queries can mix.
  // Each has to end up in the list of its own query: none for carol, two for bob.
  ChatImplement::GetHistoryMessage("carol@localhost", before, true, 5);
  ASSERT_TRUE(Raised(*handler, "OnHistoryMessage(carol@localhost, 0, true, )"));
  // The first page raised this same event, so the second occurrence is the one to wait for.
  ASSERT_TRUE(Raised(*handler, "OnHistoryMessage(bob@localhost, 2, true, )", 2));
  // The two answers may come in either order, so the page is found by its content. Fetched
  // backwards, it still runs from older to newer: "two", then "three".
  for (const auto& list : handler->History()) {
    if (list.size() == 2 && content(list[0]) == "two") {
      EXPECT_EQ(content(list[1]), "three");
    }
  }
  // An answered query takes its entry out, so nothing is left to time out.
  EXPECT_EQ(ChatImplement::PendingCallbackCount(), 0u);
}

TEST_F(ChatRoomsTest, ArchiveResultsAndAnswersAreReadFromTheStanzas) {
  auto handler = StartChat(false, false, folder.Path());
  ASSERT_TRUE(LogIn(*handler, "alice"));
  // Registers a query under a chosen id so that the test can play the archive. Results refer to
  // "queryX", while the closing iq must carry the stanza id returned here.
  const std::string h1 = ChatImplement::RegisterHistoryQuery("queryX", "bob@localhost");
  const std::string body = PayloadHelper::CreatePayload(PayloadHelper::CreateTextPayloadValue("old", {}), {})->ToJson();
  ChatImplement::OnReceiveStanza(*Parse(
      "<message id='carrier' to='alice@localhost/r'><result xmlns='urn:xmpp:mam:2' queryid='queryX' id='arch-1'>"
      "<forwarded xmlns='urn:xmpp:forward:0'><delay xmlns='urn:xmpp:delay' stamp='2019-03-04T05:06:07.089Z'/>"
      "<message type='chat' from='bob@localhost/x' to='alice@localhost' id='inner'><body>" + body +
      "</body></message></forwarded></result></message>"));
  ChatImplement::OnReceiveStanza(*Parse(  // an unreadable body is not collected
      "<message id='c2'><result xmlns='urn:xmpp:mam:2' queryid='queryX' id='arch-2'><forwarded xmlns='urn:xmpp:forward:0'>"
      "<delay xmlns='urn:xmpp:delay' stamp='2019-03-04T05:06:08Z'/><message type='chat' from='bob@localhost'>"
      "<body>{bad</body></message></forwarded></result></message>"));
  ChatImplement::OnReceiveStanza(*Parse(
      "<iq type='error' id='" + h1 + "'><error type='cancel'><item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
      "</error></iq>"));
  // An error ends the query but still hands over what was collected: one message, as the one with
  // the unreadable body was left out. The condition item-not-found is reported as one word,
  // ItemNotFound.
  ASSERT_EQ(handler->Count("OnHistoryMessage(bob@localhost, 1, false, ItemNotFound)"), 1u)
      << ::testing::PrintToString(handler->Events());
  const ChatMessage m = handler->History().back()[0];
  // The fields come from different layers of the stanza: id from the outer message and not
  // "inner", historyId from the result, the sender from the forwarded message without its
  // resource, and the time from the delay stamp, down to its 89 milliseconds.
  EXPECT_EQ(m.id, "carrier");
  EXPECT_EQ(m.historyId, "arch-1");
  EXPECT_EQ(m.from, "bob@localhost");
  EXPECT_EQ(m.timeStamp, engine::text::TicksFromDate(2019, 3, 4, 5, 6, 7, 89));
  // A member-list error gives the condition as one word.
  ChatImplement::RegisterStanzaCallback("m1", CallbackName::OnGetMucRoomMember, [](const auto&) {});
  EXPECT_EQ(ChatImplement::ConditionName(*Parse("<iq type='error'><error><not-allowed "
                                                 "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")),
            "NotAllowed");
}

TEST_F(ChatRoomsTest, AMessageToOneselfFetchedFromTheArchiveKeepsToTheOwnSession) {
  auto handler = StartChat(true, false, folder.Path());
  ASSERT_TRUE(LogIn(*handler, "erin"));
  ChatImplement::SendMessage("erin@localhost", MsgType::PeerToPeer, PayloadHelper::CreateTextPayloadValue("note", {}), "");
  ASSERT_TRUE(Raised(*handler, "OnReceiveMessage(erin@localhost)")) << ::testing::PrintToString(handler->Events());
  // Going backwards from an hour ahead makes sure that the message just sent is within the range.
  ChatImplement::GetHistoryMessage("erin@localhost", NowTicks() + 3600 * engine::Clock::kTicksPerSecond, false, 10);
  ASSERT_TRUE(PumpUntil([&] { return !handler->History().empty(); })) << ::testing::PrintToString(handler->Events());
  // The archive keeps the message as sent and as received, neither with a receiver.
  const std::vector<ChatMessage> archived = handler->History().back();
  ASSERT_FALSE(archived.empty());
  // Whichever copies the server returned, the missing receiver must have been filled in with
  // erin's own address, or a session would be filed under an empty key.
  for (const ChatMessage& m : archived) {
    EXPECT_EQ(m.to, "erin@localhost");
    EXPECT_EQ(m.payload->textPayloadValue->content, "note");
  }

  // A second account's message afterwards: its session joins erin's own, and no other appears.
  Peer bob("bob", RoomServer().C2sPort());
  ASSERT_TRUE(testing_fixtures::Eventually([&] { return bob.Online(); }));
  bob.Send(ChatStanza("erin@localhost", "chat", PayloadHelper::CreatePayload(PayloadHelper::CreateTextPayloadValue("hi erin", {}), {})->ToJson()));
  ASSERT_TRUE(Raised(*handler, "OnReceiveMessage(bob@localhost)")) << ::testing::PrintToString(handler->Events());
  auto* table = ChatImplement::GetSessionList();
  EXPECT_FALSE(table->ContainsKey(""));
  EXPECT_TRUE(table->ContainsKey("erin@localhost"));
  EXPECT_TRUE(table->ContainsKey("bob@localhost"));
  // Erin's own session and bob's; a third would mean that a message was filed under a wrong key.
  EXPECT_EQ(table->Count(), 2);
}

// One archived message as an archive sends it, under the query id given.
std::string ArchiveResult(const std::string& attributes, const std::string& queryID, const std::string& archiveID,
                          const std::string& stamp, const std::string& inner, const std::string& text) {
  const std::string body = PayloadHelper::CreatePayload(PayloadHelper::CreateTextPayloadValue(text, {}), {})->ToJson();
  return "<message " + attributes + "><result xmlns='urn:xmpp:mam:2' queryid='" + queryID + "' id='" + archiveID +
         "'><forwarded xmlns='urn:xmpp:forward:0'><delay xmlns='urn:xmpp:delay' stamp='" + stamp +
         "'/><message type='chat' " + inner + "><body>" + body + "</body></message></forwarded></result></message>";
}

// An archive result is an ordinary message stanza, so another account can send one too. Two things
// must hold before it is taken: its query id belongs to an open query, and its sender is the
// archive that was asked. The three parts of the test break one of these at a time.
TEST_F(ChatRoomsTest, ArchiveResultsAreTakenOnlyFromTheArchiveQueriedUnderAnOpenQuery) {
  auto handler = StartChat(true, false, folder.Path());
  ASSERT_TRUE(LogIn(*handler, "alice"));
  Peer bob("bob", RoomServer().C2sPort());
  ASSERT_TRUE(testing_fixtures::Eventually([&] { return bob.Online(); }));
  const int64_t before = NowTicks() - 3600 * engine::Clock::kTicksPerSecond;
  const std::string sent = ChatImplement::SendMessage("dave@localhost", MsgType::PeerToPeer,
                                                      PayloadHelper::CreateTextPayloadValue("real", {}), "");
  ASSERT_TRUE(Raised(*handler, "OnSendMessageComplete(" + sent + ")"));
  // The text of the latest message in the session with dave. The session keeps the message with
  // the later time, so a result dated 2999 would replace "real" here if it were taken.
  auto latest = [] {
    const auto* info = ChatImplement::GetSessionList()->Find("dave@localhost");
    return info ? (*info)->latestMessage.payload->textPayloadValue->content.value_or("") : "";
  };
  ASSERT_EQ(latest(), "real");

  // Bob forges a result of the query alice is about to make, dated far ahead; it
  // waits in alice's receive queue until the query is open.
  bob.Send(Parse(ArchiveResult("to='alice@localhost'", "queryID0", "forged-1", "2999-01-01T00:00:00Z",
                               "from='bob@localhost' to='alice@localhost'", "forged")));
  // Only waits and does not pump: the RECV line shows that the stanza has arrived, while it stays
  // queued until the main thread next drains the queue.
  ASSERT_TRUE(testing_fixtures::Eventually([&] {
    for (const std::string& line : Log().Lines())
      if (line.rfind("RECV: ", 0) == 0 && line.find("forged-1") != std::string::npos) return true;
    return false;
  }));
  // This query gets the id queryID0, the one the queued stanza names. When that stanza is handled
  // the id is open, so the check of the sender is what turns it away.
  ChatImplement::GetHistoryMessage("dave@localhost", before, true, 10);
  ASSERT_TRUE(PumpUntil([&] { return !handler->History().empty(); })) << ::testing::PrintToString(handler->Events());
  const auto page = handler->History().back();
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].payload->textPayloadValue->content, "real");
  EXPECT_EQ(latest(), "real");
  EXPECT_TRUE(Log().Contains("history result dropped: bob@localhost/")) << ::testing::PrintToString(Log().Lines());

  // Results without a sender are the user's own archive, but only under an open query id.
  for (const std::string& queryID : {std::string("queryID0"), std::string("queryID7")}) {
    // Emptied on each pass, so that the count of 1 below covers this pass alone.
    Log().Clear();
    // queryID0 was closed by its answer and queryID7 was not given out in this test. Without a
    // sender both stanzas pass as the user's own archive, so here the query id decides.
    ChatImplement::OnReceiveStanza(*Parse(ArchiveResult("id='late'", queryID, "a-" + queryID, "2999-01-01T00:00:00Z",
                                                        "from='bob@localhost' to='alice@localhost'", "stale")));
    EXPECT_EQ(Log().CountPrefix("history result dropped: queryid " + queryID + " is no open query of ours"), 1u)
        << ::testing::PrintToString(Log().Lines());
  }
  EXPECT_EQ(latest(), "real");

  // A room's archive answers from the room: its results count, another sender's do not.
  const std::string room = "reserved|lobby@conference.localhost";
  // With a room as the archive, results must come from the room's own address, and a missing
  // sender no longer fits.
  const std::string id = ChatImplement::RegisterHistoryQuery("queryR", room);
  // This result and the next name the same open query and differ in their outer sender: the room's
  // is collected, bob's is dropped. The iq then closes the query with one message.
  ChatImplement::OnReceiveStanza(*Parse(ArchiveResult("from='" + room + "'", "queryR", "r-1", "2019-03-04T05:06:07Z",
                                                      "from='" + room + "/carol'", "in the room")));
  ChatImplement::OnReceiveStanza(*Parse(ArchiveResult("from='bob@localhost/x'", "queryR", "r-2",
                                                      "2019-03-04T05:06:08Z", "from='" + room + "/carol'", "forged")));
  ChatImplement::OnReceiveStanza(*Parse("<iq type='result' id='" + id + "' from='" + room + "'/>"));
  ASSERT_EQ(handler->Count("OnHistoryMessage(" + room + ", 1, true, )"), 1u) << ::testing::PrintToString(handler->Events());
  EXPECT_EQ(handler->History().back()[0].historyId, "r-1");
  EXPECT_EQ(Log().CountPrefix("history result dropped: bob@localhost/x is not the archive queried"), 1u);
}

TEST_F(ChatRoomsTest, UnansweredRequestsAreDroppedAfterTheTimeOutAndAtTheNextLogin) {
  auto handler = StartChat(false, false, folder.Path());
  ASSERT_TRUE(LogIn(*handler, "alice"));
  ChatImplement::RegisterStanzaCallback("never", CallbackName::OnGetMucRoomMember, [](const auto&) {});
  // One millisecond short of the limit, so the entry must survive this update. The 2 ms added
  // below bring the wait to one past the limit, and the next update drops it.
  engine::Clock::Advance((ChatImplement::StanzaCallbackTimeoutMs.load() - 1) * 1'000'000);
  ChatImplement::Update();
  EXPECT_EQ(ChatImplement::PendingCallbackCount(), 1u);
  engine::Clock::Advance(2'000'000);
  ChatImplement::Update();
  EXPECT_EQ(ChatImplement::PendingCallbackCount(), 0u);
  ChatImplement::RegisterStanzaCallback("again", CallbackName::OnGetMucRoomMember, [](const auto&) {});
  // The clock has not moved since the request was registered, so it is the new login that drops it
  // and not the time limit.
  ASSERT_TRUE(LogIn(*handler, "alice"));
  EXPECT_EQ(ChatImplement::PendingCallbackCount(), 0u);
}

}  // namespace
}  // namespace KXW::Chat
