
/*
 * Runs Lua scripts against the exported classes and checks the values they return, so names,
 * argument conversion and callbacks are tested together. The host and the facades live in statics,
 * so the fixture resets the host before and after each test and bootstraps only the share and
 * analytics facades.
 */
#include <gtest/gtest.h>

#include "core/common/DCapture.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"
#include "platform/analytics/SDKAnalytics.h"
#include "platform/host/SDKMgr.h"
#include "platform/plugins/SDKShare.h"

namespace KXW {
namespace {

class PlatformExportsTest : public engine::testing::EngineTest {
 protected:
  PlatformExportsTest() {
    SDKMgr::ResetForTests();
    SDKShare::Bootstrap();
    SDKAnalytics::Bootstrap();
  }
  ~PlatformExportsTest() override {
    // Cleared so that the next test's Bootstrap doesn't meet a facade left over from this one.
    SDKShare::_inst = nullptr;
    SDKAnalytics::_inst = nullptr;
    SDKMgr::ResetForTests();
  }
  testing::DCapture d;
};

TEST_F(PlatformExportsTest, ShareInTheEditorAnswersAtOnce) {
  engine::Application::SetIsEditor(true);
  engine::Application::SetPlatform(engine::RuntimePlatform::OSXEditor);
  engine::lua::LuaEnv env;
  auto r = env.DoString(R"(
    local S = KXW.SDKShare
    local code, msg
    S.ShareText(S.Platform.Facebook, "title", "text", false, function(c, m) code, msg = c, m end, "", "", "")
    return code, msg, S.ResultCode.OK
  )");
  // The script returns straight after ShareText, so code and msg are set only if the callback ran
  // inside the call; a later answer would leave them nil.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].AsInteger(), 1);
  EXPECT_EQ(r[1].AsString(), "{}");
  EXPECT_EQ(r[2].AsInteger(), 1);
}

TEST_F(PlatformExportsTest, ScriptsDriveTheHost) {
  engine::lua::LuaEnv env;
  auto r = env.DoString(R"(
    local M = KXW.SDKMgr
    M.Init()
    local got = {}
    M.RunOnMainThread(KXW.SDKAction.New(function(d) got[#got + 1] = d.n end, { n = 7 }))
    M.RunOnMainThread(nil)
    M.Update()
    local A = KXW.SDKAnalytics
    local p = KXW.SDKAnalyticsParameter.New()
    p.VType = KXW.SDKAnalyticsParameter.P_TYPE_S
    p.ValueS = "v"
    A.TraceEventList(A.Mode.Adjust, "ev", { p })
    A.SetMinimumSessionDuration(A.Mode.Adjust, 1.5)
    A.Init(A.Mode.Firebase, nil, "", "", "", false, nil)
    return got[1], M.sSDKSceneObject.Name, A.GetADID(A.Mode.AppsFlyer), KXW.SDKPush.Mode.FM, KXW.SDKHelper.Mode.Helpshift,
           KXW.SDKDebug.Mode.Bugly, A.Mode.Adjust
  )");
  // The nil action has to be accepted without stopping the script. The event list, the duration
  // and Init have no result to check: they pass if the script reaches its return.
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0].AsInteger(), 7);
  EXPECT_EQ(r[1].AsString(), "SDKRoot");
  EXPECT_TRUE(r[2].IsNil());  // no proxy for the mode
  EXPECT_EQ(r[3].AsInteger(), 0);
  EXPECT_EQ(r[4].AsInteger(), 0);
  EXPECT_EQ(r[5].AsInteger(), 0);
  EXPECT_EQ(r[6].AsInteger(), 5);
}

}  // namespace
}  // namespace KXW
