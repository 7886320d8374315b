// The session table and its file, without a server: records written and read back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "chat/ChatImplement.h"
#include "chat/ChatTesting.h"
#include "chat/SessionInfo.h"
#include "engine/io/FileTesting.h"
#include "engine/io/TempFolder.h"

namespace KXW::Chat {
namespace {

// Starts a chat whose save path is a temporary folder, so the session file can be written,
// replayed and read back by hand.
class SessionListTest : public testing::ChatTest {
 protected:
  SessionListTest() { handler = StartChat(true, false, folder.Path()); }

  // The time also makes the id, so WithMessage(5) has the id "id5" and the time stamp 5. The
  // payload is null and the history id absent.
  static std::shared_ptr<SessionInfo> WithMessage(int64_t time, const std::string& meta = "m") {
    ChatMessage m = ChatImplement::CreateChatMessage("id" + std::to_string(time), "bob@localhost", "alice@localhost",
                                                     nullptr, MsgType::PeerToPeer, time, std::nullopt);
    return SessionInfo::CreateSessionInfo(m, meta);
  }
  // A null info gives the text "null", which together with deleted = true forms a deletion record.
  static std::string Line(const std::string& id, const std::shared_ptr<SessionInfo>& info, bool deleted = false) {
    return SessionRecords::SerializeSessionInfo(id, info.get(), deleted);
  }
  // Writes the file of user "alice" and replays it as a login would.
  ChatImplement::SessionTable& Replay(const std::vector<std::string>& lines, bool finalLineFeed = false) {
    std::ofstream out(SessionRecords::SessionFilePath(folder.Path(), "alice"), std::ios::binary);
    // Without finalLineFeed the last line stays open; with it, the reader finds one more, empty
    // piece at the end.
    for (size_t i = 0; i < lines.size(); ++i) out << lines[i] << (i + 1 < lines.size() || finalLineFeed ? "\n" : "");
    // Closed before the replay, so that the whole text is in the file when it is read.
    out.close();
    // InitSessionList only starts the replay; the table is complete after the flush, so reading it
    // in between could find it empty.
    ChatImplement::InitSessionList("alice");
    ChatImplement::FlushSessionFileForTests();
    return *ChatImplement::GetSessionList();
  }
  // The flush lets pending writes reach the file first, and binary mode keeps its bytes unchanged.
  std::string FileText() {
    ChatImplement::FlushSessionFileForTests();
    std::ifstream in(ChatImplement::SessionFilePath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Declared before the handler and ready before the constructor's body runs, which uses its path.
  engine::TempFolder folder;
  std::shared_ptr<testing::RecordingHandler> handler;
};

TEST_F(SessionListTest, EscapingKeepsEveryByteAndTheFileNameIsTheConvertedUserPart) {
  std::string all;
  // Byte values 1 to 255; zero is left out.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  const std::string escaped = SessionRecords::Escape(all);
  // "%" and "+" are missing from this set because the escaped text itself contains them.
  EXPECT_EQ(escaped.find_first_of(" \t\n@&;:<=>?\"'/\\!#$,{}|^[]`"), std::string::npos);
  EXPECT_EQ(SessionRecords::Unescape(escaped), all);
  // The last character is three bytes in UTF-8, and each becomes its own escape.
  EXPECT_EQ(SessionRecords::Escape("a b@c/中"), "a+b%40c%2f%e4%b8%ad");
  // Mixed-case digits decode and "+" turns into a space. "%zz" has no hex digits and the last "%"
  // has nothing after it, so both stay as they are.
  EXPECT_EQ(SessionRecords::Unescape("%E4%b8%AD+%zz%"), "中 %zz%");

  // A save path gives the same file with or without its closing slash.
  EXPECT_EQ(SessionRecords::SessionFilePath("/data/chat/", "a|b"), "/data/chat/sessionList_a_b");
  EXPECT_EQ(SessionRecords::SessionFilePath("/data/chat", "a|b"), "/data/chat/sessionList_a_b");
  EXPECT_EQ(SessionRecords::SessionFilePath("", "alice"), "");
  EXPECT_EQ(SessionRecords::ConvertStringToValidFileName("x@y/z|w"), "x_y_z_w");
}

TEST_F(SessionListTest, TheReplayKeepsTheNewestMessageAndTheLastMetaAndClear) {
  auto old5 = WithMessage(5, "first"), new7 = WithMessage(7, "second");
  // The same two records in both orders: the message with the higher time stamp has to win
  // wherever it stands in the file.
  for (const auto& order : {std::vector<std::string>{Line("bob@localhost", old5), Line("bob@localhost", new7)},
                            std::vector<std::string>{Line("bob@localhost", new7), Line("bob@localhost", old5)}}) {
    auto& table = Replay(order);
    ASSERT_TRUE(table.ContainsKey("bob@localhost"));
    EXPECT_EQ(table.At("bob@localhost")->latestMessage.timeStamp, 7);
  }
  // An older message, 5 against 7, in a later line. The message of time 7 stays, while the cleared
  // flag and the meta come from the later line.
  auto cleared = WithMessage(5, "meta after");
  cleared->hasLatestMessage = false;
  auto& table = Replay({Line("bob@localhost", new7), Line("bob@localhost", cleared)});
  EXPECT_EQ(table.At("bob@localhost")->latestMessage.timeStamp, 7);
  EXPECT_FALSE(table.At("bob@localhost")->hasLatestMessage);
  EXPECT_EQ(table.At("bob@localhost")->meta, "meta after");

  // A deletion wipes what came before it, but a record after it creates the session again. With
  // the deletion as the last line, the session is gone.
  auto& recreated = Replay({Line("r@c", old5), Line("r@c", nullptr, true), Line("r@c", new7)});
  EXPECT_EQ(recreated.At("r@c")->latestMessage.timeStamp, 7);
  auto& removed = Replay({Line("r@c", old5), Line("r@c", nullptr, true)});
  EXPECT_FALSE(removed.ContainsKey("r@c"));
  // The compact rewrite: one record per session.
  Replay({Line("a@x", old5), Line("a@x", new7), Line("b@x", old5)});
  const std::string text = FileText();
  // Three records for two sessions went in; two line feeds show that two records came out, each
  // ended by one.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_TRUE(handler->Events().empty());  // a replay raises nothing
}

// Eight lines and a closing line feed go in, and just the first yields a session. The record with
// an empty id parses, so it causes no log line, yet it is not in the table either.
TEST_F(SessionListTest, BadLinesAreLoggedAndSkipped) {
  Log().Clear();
  auto& table = Replay({Line("ok@x", WithMessage(1)), "no tabs here", "a\tb", Line("", WithMessage(2)),
                        SessionRecords::Escape("x@y") + "\t%7Bbad\tFalse", Line("x@y", WithMessage(3)) + "x",
                        // Nested deeper than any record of ours.
                        SessionRecords::Escape("deep@y") + "\t" +
                            SessionRecords::Escape(R"({"meta":"m","x":)" + std::string(20, '[') + std::string(20, ']') +
                                                   "}") +
                            "\tFalse"},
                       true);
  EXPECT_EQ(table.Count(), 1);
  size_t format = 0, exceptions = 0;
  for (const auto& line : Log().Lines()) {
    // The comparison adds 1 or 0.
    format += line == "deserialize sessionInfo fail! The format of the string to deserialize is wrong";
    // Searching from position 0 makes this a test of how the line begins, because the reason
    // follows the prefix.
    exceptions += line.rfind("deserialize sessionInfo fail! exception:", 0) == 0;
  }
  EXPECT_EQ(format, 3u);  // two lines without three fields, and the empty piece after the last line feed
  // One each for the text "{bad", which is not JSON, the flag "Falsex" and the deep nesting.
  EXPECT_EQ(exceptions, 3u);
  EXPECT_TRUE(Log().Contains("session text nests deeper than 16 levels"));
}

// The rewrite would shrink three records to two. When it fails, the old file must stay whole,
// since it is the only stored copy.
TEST_F(SessionListTest, ACompactRewriteOnAFullDiskKeepsTheRecords) {
  const std::vector<std::string> lines = {Line("a@x", WithMessage(1)), Line("a@x", WithMessage(2)),
                                          Line("b@x", WithMessage(3))};
  const std::string text = lines[0] + "\n" + lines[1] + "\n" + lines[2];
  std::ofstream(SessionRecords::SessionFilePath(folder.Path(), "alice"), std::ios::binary) << text;
  {
    // Lasts for this block only, so the later checks and the next login run without the limit. A
    // single record is already longer than 16 bytes.
    const engine::testing::FileSizeLimit full(16);
    Log().Clear();
    ChatImplement::InitSessionList("alice");
    ChatImplement::FlushSessionFileForTests();
    // The table is filled from what was read, so the failed rewrite does not empty it.
    EXPECT_EQ(ChatImplement::GetSessionList()->Count(), 2);
  }
  EXPECT_TRUE(Log().Contains("write back session list fail! exception:"));
  // Byte for byte the old text: still three records, without a line feed at the end.
  EXPECT_EQ(FileText(), text);
  ChatImplement::InitSessionList("alice");  // the next login
  ChatImplement::FlushSessionFileForTests();
  EXPECT_EQ(ChatImplement::GetSessionList()->Count(), 2);
}

// Follows one list through changes, a login, deletions and another login. The expected events also
// show which calls must stay silent.
TEST_F(SessionListTest, GameOperationsChangeExistingSessionsAndSurviveTheNextLogin) {
  ChatImplement::InitSessionList("alice");
  ChatImplement::UpdateSessionList(Text("room1@conference.localhost"));
  ChatImplement::UpdateSessionList(Text("room2@conference.localhost"));
  ChatImplement::UpdateSessionList(Text("room1@conference.localhost"));  // known: nothing
  ChatImplement::UpdateSessionList(Text(""));
  // One event for each new room; the known id and the empty one add none.
  EXPECT_EQ(handler->Count("OnSessionListUpdate"), 2u);
  // Only ids already in the table are changed, so "nobody@x" is neither created nor reported.
  ChatImplement::UpdateMetaInSessionInfo(std::map<std::string, std::string>{
      {"room1@conference.localhost", "pinned"}, {"nobody@x", "lost"}});
  ChatImplement::ClearLatestMessageInSession(std::vector<std::string>{"room2@conference.localhost", "nobody@x"});
  // No map at all is accepted and does nothing, like the empty list given to DeleteSession below.
  ChatImplement::UpdateMetaInSessionInfo(std::nullopt);
  ChatImplement::DeleteSession(std::vector<std::string>{"nobody@x"});  // absent: no event
  ChatImplement::DeleteSession(std::vector<std::string>{});
  // Compares the full list in order, so an extra event from any of the silent calls would fail
  // here. Content changes name their session, while additions do not.
  EXPECT_EQ(handler->Events(),
            (std::vector<std::string>{"OnSessionListUpdate", "OnSessionListUpdate",
                                      "OnSessionUpdate(room1@conference.localhost)",
                                      "OnSessionUpdate(room2@conference.localhost)"}));
  ChatImplement::FlushSessionFileForTests();

  // The next login finds the meta and the cleared state.
  ChatImplement::InitSessionList("alice");
  // The new login begins with an empty table; the stored sessions come in with the flush.
  EXPECT_EQ(ChatImplement::GetSessionList()->Count(), 0);
  ChatImplement::FlushSessionFileForTests();
  auto& table = *ChatImplement::GetSessionList();
  ASSERT_EQ(table.Count(), 2);
  EXPECT_EQ(table.At("room1@conference.localhost")->meta, "pinned");
  EXPECT_FALSE(table.At("room2@conference.localhost")->hasLatestMessage);

  // Two sessions are deleted in one call, but the count rises by one, from 2 to 3: the event is
  // raised per call and not per session. The empty id does no harm.
  ChatImplement::DeleteSession(std::vector<std::string>{"room1@conference.localhost", "room2@conference.localhost", ""});
  EXPECT_EQ(handler->Count("OnSessionListUpdate"), 3u);
  // The file must keep the order of the deletion and this new record; if they were swapped, the
  // replay below would drop room1.
  ChatImplement::UpdateSessionList(Text("room1@conference.localhost"));  // re-added after its deletion
  ChatImplement::FlushSessionFileForTests();
  ChatImplement::InitSessionList("alice");
  ChatImplement::FlushSessionFileForTests();
  // room2 stays deleted and does not return from its earlier records.
  EXPECT_EQ(ChatImplement::GetSessionList()->Count(), 1);
  EXPECT_TRUE(ChatImplement::GetSessionList()->ContainsKey("room1@conference.localhost"));
}

}  // namespace
}  // namespace KXW::Chat
