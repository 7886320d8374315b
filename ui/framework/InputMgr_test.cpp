/*
 * Checks touch dispatch with scripted touches: the order and consumption of handlers, replacement
 * under a used id, changes made during a dispatch, throwing handlers, and the same calls made from
 * Lua. The handlers write to a local list or counter, which is compared after each Update. The
 * fixture resets the static handler maps around each test, so no registration leaks into the next.
 */
#include "ui/framework/InputMgr.h"

#include <gtest/gtest.h>

#include "engine/lua/LuaEnv.h"
#include "ui/framework/FrameworkTesting.h"

namespace KXW {
namespace {

using engine::Input;
using engine::Touch;

class InputMgrTest : public testing::FrameworkTest {
 protected:
  // The frame is stepped before the dispatch, so a touch begun just before this call is still in
  // its first phase when the handlers see it, and has left that phase by the following call.
  void Update() {
    Frame();
    InputMgr::Update();
  }
};

// Each entry is the handler's id, followed by the touch count for \"a\" or the finger id for
// \"s\". Handler \"c\" stays silent as long as \"b\" consumes.
TEST_F(InputMgrTest, MultiTouchHandlersRunInOrderUntilOneConsumes) {
  std::vector<std::string> calls;
  InputMgr::RegisterMultiPointTouch("a", [&](const std::vector<Touch>& t) {
    calls.push_back("a" + std::to_string(t.size()));
    return false;
  });
  InputMgr::RegisterMultiPointTouch("b", [&](const std::vector<Touch>&) {
    calls.push_back("b");
    return true;
  });
  InputMgr::RegisterMultiPointTouch("c", [&](const std::vector<Touch>&) {
    calls.push_back("c");
    return false;
  });
  InputMgr::RegisterSinglePointTouch("s", [&](const Touch& t) {
    calls.push_back("s" + std::to_string(t.fingerId));
    return true;
  });
  Update();  // no touch: every multi handler until one consumes
  EXPECT_EQ(calls, (std::vector<std::string>{"a0", "b"}));
  calls.clear();
  Input::BeginTouch(3, {10, 10});
  Update();  // one finger in its first frame: single handlers too, though consumed
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b", "s3"}));
  EXPECT_EQ(InputMgr::touchCount, 1);
  calls.clear();
  Update();  // held: no single handler
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b"}));
  calls.clear();
  // Finger 4 is new, but finger 3 is still down, so the list holds two touches and the
  // single-touch condition fails.
  Input::BeginTouch(4, {20, 20});
  Update();
  EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b"}));  // two fingers: no single handler
  EXPECT_EQ(InputMgr::touchCount, 2);
  EXPECT_EQ(InputMgr::Touches().size(), 2u);

  // A second handler under an id in use replaces the first, with the assertion.
  InputMgr::RegisterMultiPointTouch("a", [&](const std::vector<Touch>&) {
    calls.push_back("a'");
    return false;
  });
  EXPECT_TRUE(DLogged("Assert Failed: MultiPointTouch callback 回调 id(a) 重复，已覆盖."));
  InputMgr::RegisterSinglePointTouch("s", [](const Touch&) { return false; });
  EXPECT_TRUE(DLogged("Assert Failed: SinglePointTouch callback 回调 id(s) 重复，已覆盖."));
  InputMgr::ResisterMouseWheel("w", [](auto&, auto&, int, int) { return false; });
  InputMgr::ResisterMouseWheel("w", [](auto&, auto&, int, int) { return false; });
  EXPECT_TRUE(DLogged("Assert Failed: MouseWheel callback 回调 id(w) 重复，已覆盖."));
  calls.clear();
  InputMgr::UnRegisterMultiPointTouch("b");
  // Removing an id that was not registered has no effect.
  InputMgr::UnRegisterMultiPointTouch("nope");
  Update();
  EXPECT_EQ(calls, (std::vector<std::string>{"a'", "c"}));  // the replaced id keeps its place
  InputMgr::UnResisterMouseWheel("w");
  EXPECT_EQ(InputMgr::MouseWheelCount(), 0);

  // Init must both restore the zoom flag and drop the handlers that are still registered.
  InputMgr::EnableZoom = false;
  InputMgr::Init();
  EXPECT_TRUE(InputMgr::EnableZoom);
  calls.clear();
  Update();
  EXPECT_TRUE(calls.empty());
}

// The first dispatch works on a snapshot holding just \"first\", so \"late\" is stored but not
// called. By the second, \"first\" has removed itself and \"late\" runs alone.
TEST_F(InputMgrTest, HandlersChangedDuringADispatchCountFromTheNextOne) {
  int late = 0;
  InputMgr::RegisterMultiPointTouch("first", [&](const std::vector<Touch>&) {
    InputMgr::RegisterMultiPointTouch("late", [&](const std::vector<Touch>&) {
      ++late;
      return false;
    });
    InputMgr::UnRegisterMultiPointTouch("first");
    return false;
  });
  Update();
  EXPECT_EQ(late, 0);
  Update();
  EXPECT_EQ(late, 1);
  // A handler that throws is logged and consumes nothing.
  InputMgr::RegisterMultiPointTouch("bad", [](const std::vector<Touch>&) -> bool { throw std::runtime_error("bad"); });
  Update();
  EXPECT_EQ(late, 2);
  EXPECT_TRUE(WasLogged(engine::LogType::Exception, "bad"));
}

// Lua sees the touches as a table counted from 1. In the expected text the position prints as a
// float, \"30.0\", and the Began phase arrives as the number 0.
TEST_F(InputMgrTest, ScriptsRegisterTouchHandlersThatAnswerBooleans) {
  engine::lua::LuaEnv env;
  env.DoString(R"(
    seen = {}
    KXW.InputMgr.RegisterMultiPointTouch("map", function(touches)
      seen[#seen + 1] = "multi " .. #touches .. (touches[1] and (" " .. touches[1].fingerId .. "@" .. touches[1].x) or "")
      return false
    end)
    KXW.InputMgr.RegisterSinglePointTouch("tap", function(t)
      seen[#seen + 1] = "single " .. t.phase
      return true
    end)
  )");
  Input::BeginTouch(2, {30, 40});
  Frame();
  // The multi-touch function answers false and the single-touch one true; both entries appear, in
  // that order, within one dispatch.
  env.DoString("KXW.InputMgr.Update()");
  auto r = env.DoString("return table.concat(seen, ','), KXW.InputMgr.touchCount, KXW.InputMgr.EnableZoom");
  EXPECT_EQ(r[0].AsString(), "multi 1 2@30.0,single 0");
  EXPECT_EQ(r[1].AsNumber(), 1);
  EXPECT_EQ(r[2], engine::lua::LuaValue(true));
}

}  // namespace
}  // namespace KXW
