/*
 * Drives the chat facade through a Lua environment, as scripts would, and checks what reaches
 * them. Events are raised either directly on a handler or through ChatImplement, and the Lua side
 * records them in globals that the test reads back. The cases cover registration, calls made
 * before Init, queued events and the limits of history times.
 */
#include "chat/SDKChat.h"

#include <gtest/gtest.h>

#include "chat/ChatTesting.h"
#include "engine/lua/LuaEnv.h"

namespace KXW::Chat {
namespace {

// Slots and singleton belong to the whole process, so each test resets them at both ends;
// otherwise a callback or a started client would carry over into the next test.
class SDKChatTest : public testing::ChatTest {
 protected:
  SDKChatTest() {
    SDKChat::ResetForTests();
  }
  // A destructor's body runs before the members are destroyed, so functions registered from Lua
  // are released while env still exists.
  ~SDKChatTest() override { SDKChat::ResetForTests(); }
  engine::lua::LuaEnv env;
};

TEST_F(SDKChatTest, ScriptsRegisterOneFunctionPerEventAndTheLastOneWins) {
  env.DoString(R"(
    seen = {}
    KXW.Chat.SDKChat.InitCallbackOnLogin(function(ok) seen[#seen + 1] = "first " .. tostring(ok) end)
    KXW.Chat.SDKChat.InitCallbackOnLogin(function(...) seen[#seen + 1] = select('#', ...) .. " " .. tostring(...) end)
    KXW.Chat.SDKChat.InitCallbackOnDisconnect(function() seen[#seen + 1] = "gone" end)
    KXW.Chat.SDKChat.InitCallbackOnDisconnect(nil)
    KXW.Chat.SDKChat.InitCallbackOnEnterMucRoom(function(room, ok, err)
      seen[#seen + 1] = room .. " " .. tostring(ok) .. " " .. err end)
    KXW.Chat.SDKChat.Init("/tmp/first", false)
    KXW.Chat.SDKChat.Init("/tmp/second", true)
  )");
  // The second Init changed neither the path nor the log switch.
  EXPECT_EQ(ChatImplement::SavePath(), "/tmp/first");
  EXPECT_FALSE(Logger::Enabled());
  // A handler made here works as well as the one from Init, because both read the same static
  // slots.
  ChatClientHandler handler;
  handler.OnLogin(false, "连接至聊天服失败!!!");  // scripts see only the flag
  handler.OnDisconnect();                         // no function: dropped
  handler.OnEnterMucRoom("room@conference.localhost", true, "");
  // The replaced login function and the removed disconnect function left no entry, so two remain.
  // The "1" in "1 false" is the number of arguments the login function received.
  auto r = env.DoString("return #seen, seen[1], seen[2]");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].AsInteger(), 2);
  EXPECT_EQ(r[1].AsString(), "1 false");
  EXPECT_EQ(r[2].AsString(), "room@conference.localhost true ");
}

TEST_F(SDKChatTest, BeforeInitUpdateAndTheLogSwitchDoNothingWhileForwardingOperationsFail) {
  env.DoString("KXW.Chat.SDKChat.Update() KXW.Chat.SDKChat.SetInternalLogEnable(true)");
  EXPECT_FALSE(Logger::Enabled());
  EXPECT_ANY_THROW(env.DoString("KXW.Chat.SDKChat.IsOnline()"));
  EXPECT_ANY_THROW(env.DoString("KXW.Chat.SDKChat.Login('alice@localhost', 'pw', '127.0.0.1', 5222)"));
  // The failed Login must not have created a client as a side effect.
  EXPECT_EQ(ChatImplement::Client(), nullptr);
  auto r = env.DoString(R"(
    KXW.Chat.SDKChat.Init("", false)
    KXW.Chat.SDKChat.SetInternalLogEnable(true)
    return KXW.Chat.SDKChat.IsOnline()
  )");
  EXPECT_FALSE(r[0].ToBool());
  EXPECT_TRUE(Logger::Enabled());
}

TEST_F(SDKChatTest, EventsQueuedForTheMainThreadReachScriptsInUpdate) {
  env.DoString(R"(
    calls = 0
    KXW.Chat.SDKChat.InitCallbackOnLogin(function(ok) calls = calls + 1 end)
    KXW.Chat.SDKChat.Init("", false)
  )");
  ChatImplement::OnLoginFail();  // as a failed attempt reports it, from the network thread
  // Still zero: the event waits in the queue until Update runs.
  EXPECT_EQ(env.DoString("return calls")[0].AsInteger(), 0);
  env.DoString("KXW.Chat.SDKChat.Update()");
  EXPECT_EQ(env.DoString("return calls")[0].AsInteger(), 1);
}

}  // namespace
}  // namespace KXW::Chat

namespace KXW::Chat {
namespace {

TEST_F(SDKChatTest, AHistoryTimeOutsideTheDateRangeIsAnErrorToTheScript) {
  env.DoString("KXW.Chat.SDKChat.Init('', false)");
  // The second value is one tick above the highest accepted one, which is used below. Keeping the
  // ticks as text puts them into the script digit for digit.
  for (const char* ticks : {"-1", "3155378976000000000"})
    EXPECT_ANY_THROW(env.DoString(std::string("KXW.Chat.SDKChat.GetHistoryMessageByTimeStamp('bob@localhost', ") +
                                  ticks + ", true, 10)"));
  // In range but before a login: nothing is sent, nothing fails.
  env.DoString("KXW.Chat.SDKChat.GetHistoryMessageByTimeStamp('bob@localhost', 3155378975999999999, false, 10)");
  // No callback is waiting and the first query id is still unused, so none of the three calls
  // started a request.
  EXPECT_EQ(ChatImplement::PendingCallbackCount(), 0u);
  EXPECT_EQ(ChatImplement::NextQueryID(), "queryID0");
}

}  // namespace
}  // namespace KXW::Chat
