// The room and archive stanzas, as exact XML.
#include <gtest/gtest.h>

#include "chat/MamExtensions.h"
#include "chat/MucExtensions.h"
#include "engine/text/DateTime.h"

namespace KXW::Chat {
namespace {

// The start shared by all expected forms. Its x element is left open so that each case can append
// its own fields and the closing tag.
const std::string kForm =
    "<x xmlns='jabber:x:data' type='submit'><field var='FORM_TYPE' type='hidden'><value>urn:xmpp:mam:2</value></field>";

TEST(RoomStanzasTest, ArchiveQueriesPageByMessageIdOrByTime) {
  // 89 milliseconds must come out as ".089": the fraction is padded to three digits.
  const int64_t time = engine::text::TicksFromDate(2019, 3, 4, 5, 6, 7, 89);
  EXPECT_EQ(MamExtensions::FormatTime(time), "2019-03-04T05:06:07.089Z");
  struct Case {
    std::string xml, expected;
  };
  // The first two cases page by id and the next two by time. An id goes into the "after" or
  // "before" element of the result set, whereas a time becomes a "start" or "end" field of the
  // form. Reading up to a time also adds an empty "before", which asks for the last page. The
  // reserved partner moves to the iq's "to" attribute, so its form closes without a "with" field.
  const Case cases[] = {
      {MamExtensions::CreateQueryArchiveIq("bob@localhost", "A1", true, 10, "queryID0", "s1")->xml(),
       "<iq type='set' id='s1'><query xmlns='urn:xmpp:mam:2' queryid='queryID0'>" + kForm +
           "<field var='with'><value>bob@localhost</value></field></x>"
           "<set xmlns='http://jabber.org/protocol/rsm'><max>10</max><after>A1</after></set></query></iq>"},
      {MamExtensions::CreateQueryArchiveIq("bob@localhost", "A1", false, 5, "q", "s2")->xml(),
       "<iq type='set' id='s2'><query xmlns='urn:xmpp:mam:2' queryid='q'>" + kForm +
           "<field var='with'><value>bob@localhost</value></field></x>"
           "<set xmlns='http://jabber.org/protocol/rsm'><max>5</max><before>A1</before></set></query></iq>"},
      {MamExtensions::CreateQueryArchiveIq("bob@localhost", time, true, 20, "q", "s3")->xml(),
       "<iq type='set' id='s3'><query xmlns='urn:xmpp:mam:2' queryid='q'>" + kForm +
           "<field var='with'><value>bob@localhost</value></field>"
           "<field var='start'><value>2019-03-04T05:06:07.089Z</value></field></x>"
           "<set xmlns='http://jabber.org/protocol/rsm'><max>20</max></set></query></iq>"},
      {MamExtensions::CreateQueryArchiveIq("bob@localhost", time, false, 20, "q", "s4")->xml(),
       "<iq type='set' id='s4'><query xmlns='urn:xmpp:mam:2' queryid='q'>" + kForm +
           "<field var='with'><value>bob@localhost</value></field>"
           "<field var='end'><value>2019-03-04T05:06:07.089Z</value></field></x>"
           "<set xmlns='http://jabber.org/protocol/rsm'><max>20</max><before/></set></query></iq>"},
      {MamExtensions::CreateQueryArchiveIq("reserved|lobby@conference.localhost", "A1", false, 3, "q", "s5")->xml(),
       "<iq type='set' id='s5' to='reserved|lobby@conference.localhost'><query xmlns='urn:xmpp:mam:2' queryid='q'>" +
           kForm + "</x><set xmlns='http://jabber.org/protocol/rsm'><max>3</max><before>A1</before></set></query></iq>"},
  };
  // Whole strings are compared, so the order of attributes and children is fixed too: even a
  // reordering in the builders fails here.
  for (const Case& c : cases) EXPECT_EQ(c.xml, c.expected);
}

TEST(RoomStanzasTest, RoomStanzasCarryTheCallersIdAndOnlyWhatTheyAskFor) {
  const std::string room = "lobby@conference.localhost";
  // std::nullopt leaves the password element out; the next case passes an empty string and expects
  // an empty element.
  EXPECT_EQ(MucExtensions::CreateEnterRoomStanza("s1", room, "alice", std::nullopt, true)->xml(),
            "<presence to='lobby@conference.localhost/alice' id='s1'>"
            "<x xmlns='http://jabber.org/protocol/muc'><history maxchars='0'/></x></presence>");
  EXPECT_EQ(MucExtensions::CreateEnterRoomStanza("s1", room, "alice", std::string(), true)->xml(),
            "<presence to='lobby@conference.localhost/alice' id='s1'>"
            "<x xmlns='http://jabber.org/protocol/muc'><password/><history maxchars='0'/></x></presence>");
  // The resource "carol" is dropped for the nickname, and with disableHistory false there is no
  // history element at all.
  EXPECT_EQ(MucExtensions::CreateEnterRoomStanza("s1", room + "/carol", "alice", "pw", false)->xml(),
            "<presence to='lobby@conference.localhost/alice' id='s1'>"
            "<x xmlns='http://jabber.org/protocol/muc'><password>pw</password></x></presence>");
  gloox::Tag since("history", "since", "2019-03-04T05:06:07Z");
  // disableHistory is true here, yet only the given history appears, because it takes precedence.
  // The builder clones it, so the tag on the stack is not deleted by the tree.
  EXPECT_EQ(MucExtensions::CreateEnterRoomStanza("s1", room, "alice", std::nullopt, true, &since)->xml(),
            "<presence to='lobby@conference.localhost/alice' id='s1'>"
            "<x xmlns='http://jabber.org/protocol/muc'><history since='2019-03-04T05:06:07Z'/></x></presence>");
  // No id is expected: it is added only when LeaveMucRoom sends.
  EXPECT_EQ(MucExtensions::CreateLeaveRoomStanza(room, "alice")->xml(),
            "<presence type='unavailable' to='lobby@conference.localhost/alice'/>");
  EXPECT_EQ(MucExtensions::CreateMemberListQuery(room, "s3")->xml(),
            "<iq type='get' to='lobby@conference.localhost' id='s3'>"
            "<query xmlns='http://jabber.org/protocol/muc#admin'><item affiliation='member'/></query></iq>");
  EXPECT_EQ(MucExtensions::CreateSubjectMessage(room, "s4", "Title")->xml(),
            "<message type='groupchat' to='lobby@conference.localhost' id='s4'><subject>Title</subject></message>");
  auto role = MucExtensions::CreateRoleChange(room, "bob", MucRole::Visitor);
  // The id is generated inside CreateRoleChange, so only its length is checked and the query is
  // compared apart from it.
  EXPECT_EQ(role->findAttribute("id").size(), 22u);
  EXPECT_EQ(role->findChild("query")->xml(),
            "<query xmlns='http://jabber.org/protocol/muc#admin'><item nick='bob' role='visitor'/></query>");
}

}  // namespace
}  // namespace KXW::Chat
