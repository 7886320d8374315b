
/*
 * Runs short Lua chunks against the exported types while native code queues the messages, so the
 * string and byte conversions are crossed in both directions. It also checks that listeners share
 * one object for each message.
 */
#include <gtest/gtest.h>

#include "engine/lua/LuaEnv.h"
#include "net/connector/ConnectorTesting.h"

namespace KXW {
namespace {

using NetExportsTest = testing::ConnectorFixture;

TEST_F(NetExportsTest, ScriptsFrameMessagesAndDrainTheQueueIntoListeners) {
  engine::lua::LuaEnv env;
  env.DoString(R"(
    got = {}
    KXW.NetMsgMgr.AddListener("t", function(m) got[#got + 1] = m.MsgID .. ":" .. KXW.NetUtils.ByteArray2String(m.Buff, 16) end)
  )");
  NetMsgMgr::AddMsg({7, {0x0A, 0x0B}});
  // 258 is 0x0102, so its id needs two bytes: MakeByte writes 02 01 00 00 and then the two body
  // bytes, which gives the length 6 expected below.
  auto r = env.DoString(R"(
    KXW.NetMgr.FixedUpdate()
    local raw = KXW.NetMsgData.MakeByte(258, "\1\2")
    local back = KXW.NetMsgData.FromByte(raw)
    return got[1], #raw, back.MsgID, KXW.NetUtils.ByteArray2String(back.Buff, 10), KXW.NetMsgData.HeadSize,
           KXW.NetUtils.GetMd5("abc"), KXW.NetUtils.ByteArray2String(nil, 16), KXW.NetMsgMgr.DebugMsg
  )");
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0].AsString(), "7:[0A, 0B]");
  EXPECT_EQ(r[1].AsInteger(), 6);
  EXPECT_EQ(r[2].AsInteger(), 258);
  EXPECT_EQ(r[3].AsString(), "[1, 2]");
  EXPECT_EQ(r[4].AsInteger(), 4);
  EXPECT_EQ(r[5].AsString(), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(r[6].AsString(), "");
  EXPECT_FALSE(r[7].ToBool());
  // Three bytes are one short of an id, so the native exception has to come out as a failed
  // script.
  EXPECT_ANY_THROW(env.DoString("KXW.NetMsgData.FromByte('abc')"));
}

TEST_F(NetExportsTest, EveryScriptListenerGetsTheSameRecord) {
  engine::lua::LuaEnv env;
  // The listeners run in registration order, so "a" has stored the record before "b" compares it.
  // A different object would put false into seen in place of the id.
  env.DoString(R"(
    seen = {}
    KXW.NetMsgMgr.AddListener("a", function(m) first = m end)
    KXW.NetMsgMgr.AddListener("b", function(m) seen[#seen + 1] = rawequal(first, m) and m.MsgID end)
  )");
  NetMsgMgr::AddMsg({3, {0x01}});
  NetMsgMgr::AddMsg({4, {}});
  auto r = env.DoString("KXW.NetMgr.FixedUpdate() return seen[1], seen[2]");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].AsInteger(), 3);
  EXPECT_EQ(r[1].AsInteger(), 4);
}

}  // namespace
}  // namespace KXW
