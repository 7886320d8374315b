
/*
 * Checks from Lua scripts that the exported dispatcher and audio classes are reachable and share
 * their state with C++. Both use process-wide statics, so the tests put back what they change.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/audio/SDKWwiseMgr.h"
#include "core/dispatch/ThreadMgr.h"
#include "engine/lua/LuaEnv.h"

namespace KXW {
namespace {

TEST(DispatchExportsTest, ScriptsQueueAndDrainActions) {
  // Forgets the main thread of earlier tests, so that the script's Init call makes this thread the
  // main one.
  ThreadMgr::ResetForTests();
  engine::lua::LuaEnv env;
  env.DoString(R"(
    KXW.ThreadMgr.Init()
    order = {}
    KXW.ThreadMgr.RunInMainThread(function() order[#order + 1] = "a" end)
    KXW.ThreadMgr.RunInMainThread(function() order[#order + 1] = "b" end)
  )");
  // A worker posts too; its action runs on the main thread at the drain.
  std::thread w([] { ThreadMgr::RunInMainThread([] {}); });
  // Joining before the drain ensures that the worker's action is already queued.
  w.join();
  auto r = env.DoString(R"(
    KXW.ThreadMgr.FixedUpdate()
    return table.concat(order, ","), KXW.ThreadMgr.IsMainThread()
  )");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].AsString(), "a,b");
  EXPECT_TRUE(r[1].ToBool());
  ThreadMgr::ResetForTests();
}

TEST(DispatchExportsTest, ScriptsReachAudioFacadeAndSettings) {
  engine::lua::LuaEnv env;
  auto r = env.DoString(R"(
    local m = KXW.SDKWwiseMgr
    m.PlayAudio = false
    m.PlayEvent("ev", nil)
    m.StopAll()
    local cb = m.CustomizeAkCallbackType
    return m.GetMusicVolume(), m.WwiseABPath, m.PlayAudio, m.AKWwiseComponent.AkAudioListener,
           cb.AK_EndOfEvent | cb.AK_Marker, cb.AK_Bank
  )");
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].AsInteger(), 100);
  EXPECT_EQ(r[1].AsString(), "Assets/Res/Audio/");
  EXPECT_FALSE(r[2].ToBool());
  EXPECT_EQ(r[3].AsInteger(), 2);
  // The two flags combine with a bitwise OR, so scripts must see them as integers.
  EXPECT_EQ(r[4].AsInteger(), 0x5);
  EXPECT_EQ(r[5].AsInteger(), 0x40000000);
  // The script set this static to false; later tests would inherit it.
  SDKWwiseMgr::PlayAudio = true;
}

}  // namespace
}  // namespace KXW
