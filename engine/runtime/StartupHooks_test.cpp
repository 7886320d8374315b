/*
 * Checks that start-up hooks run once, at the right moment around loading the first scene, and
 * that a failing hook or one added during the pass does not upset the others. Hooks write what
 * they see to a shared list. Registrations last for the whole process, so each test removes those
 * it made.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> gRan;

// Registered the way game code registers them: at namespace scope.
StartupHook gEarly(StartupPhase::BeforeFirstScene, "early", [] {
  gRan.push_back("early sees " + std::to_string(SceneManager::SceneCount()) + " scenes");
});
StartupHook gLate(StartupPhase::AfterFirstScene, "late", [] {
  gRan.push_back("late sees " + SceneManager::ActiveScene()->Name());
});

class StartupHooksTest : public testing::EngineTest {
 protected:
  StartupHooksTest() { gRan.clear(); }
};

TEST_F(StartupHooksTest, EachPhaseRunsItsHooksOnceAroundTheFirstScene) {
  int failing = StartupHooks::Register(StartupPhase::BeforeFirstScene, "failing", [] { throw std::runtime_error("hook failed"); });
  int second = StartupHooks::Register(StartupPhase::BeforeFirstScene, "second", [] { gRan.push_back("second"); });
  EngineOptions options;
  options.firstScene = "Boot";
  Engine::Start(options);
  // The engine's start has already run both phases, so these two calls must add nothing to the
  // list.
  StartupHooks::Run(StartupPhase::BeforeFirstScene);
  StartupHooks::Run(StartupPhase::AfterFirstScene);
  EXPECT_THAT(gRan, ElementsAre("early sees 0 scenes", "second", "late sees Boot"));
  EXPECT_TRUE(WasLogged(LogType::Exception, "hook failed"));
  EXPECT_TRUE(StartupHooks::HasRun(gLate.id));

  StartupHooks::ResetForTests();
  EXPECT_FALSE(StartupHooks::HasRun(gEarly.id));
  StartupHooks::Unregister(failing);
  StartupHooks::Unregister(second);
  StartupHooks::Run(StartupPhase::BeforeFirstScene);
  // The two local hooks are gone, so the early hook writes last, and the Boot scene now makes the
  // count 1.
  EXPECT_EQ(gRan.back(), "early sees 1 scenes");
}

TEST_F(StartupHooksTest, HookRegisteredByAHookOfItsPhaseRunsInTheSamePass) {
  int inner = 0;
  int outer = StartupHooks::Register(StartupPhase::AfterFirstScene, "outer", [&inner] {
    // The id goes out through the captured reference, so the test can remove the inner hook as
    // well.
    inner = StartupHooks::Register(StartupPhase::AfterFirstScene, "inner", [] { gRan.push_back("inner"); });
  });
  StartupHooks::Run(StartupPhase::AfterFirstScene);
  EXPECT_EQ(gRan.back(), "inner");
  StartupHooks::Unregister(outer);
  StartupHooks::Unregister(inner);
}

}  // namespace
}  // namespace engine
