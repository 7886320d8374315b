/*
 * Drives the registry through its public static functions with small Lua chunks and real
 * environments. The fixture empties the shared registry around each test and collects error and
 * exception messages, so a test can count what was logged. Results are read back through Run, Call
 * and Lua globals.
 */
#include "engine/patch/PatchRegistry.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/runtime/EngineTesting.h"

namespace {

using engine::patch::PatchError;
using engine::patch::PatchRegistry;

struct PatchRegistryTest : engine::testing::EngineTest {
  std::vector<std::string> errors;
  int handler = 0;
  void SetUp() override {
    PatchRegistry::ResetForTests();
    handler = engine::Log::AddAnyThreadHandler([this](const std::string& msg, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Error || type == engine::LogType::Exception) errors.push_back(msg);
    });
  }
  void TearDown() override {
    // The handler captures this, so it must be gone before the fixture is destroyed.
    engine::Log::RemoveHandler(handler);
    PatchRegistry::ResetForTests();
  }
};

TEST_F(PatchRegistryTest, BadDataThrowsAndHoldsNothing) {
  struct Case {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"hotfix.Register('A', function() end)", true},
      {"", true},
      {"hotfix.Register('A', function() ", false},
      {"\x1bLua\x54 precompiled", false},  // only source chunks are accepted
      {"return = 3", false},
  };
  size_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::istringstream in(c.bytes);
    if (c.valid) {
      // The count doubles as a name suffix: p0 and p1 are distinct, so the second patch adds to
      // the list and does not replace the first.
      EXPECT_NO_THROW(PatchRegistry::Load(in, "p" + std::to_string(expected)));
      ++expected;
    } else {
      EXPECT_THROW(PatchRegistry::Load(in, "bad"), PatchError);
    }
    EXPECT_EQ(PatchRegistry::HeldCount(), expected);
  }
}

TEST_F(PatchRegistryTest, HeldPatchesRunWhenAnEnvironmentIsCreatedAndReplaceAnOperation) {
  PatchRegistry::Load(std::string_view("hotfix.Register('KXW.Op', function(a, b) ran = a + b; return a * b end)"), "Game");
  EXPECT_FALSE(PatchRegistry::Run("KXW.Op", 1, 2)) << "nothing runs before an environment exists";

  engine::lua::LuaEnv env;
  PatchRegistry::ApplyTo(env);
  EXPECT_TRUE(PatchRegistry::Run("KXW.Op", 3, 4));
  // The replacement sets the global to 3 + 4; Run discards the product it returns.
  EXPECT_EQ(env.GetPath("ran").AsInteger(), 7);
  EXPECT_EQ(PatchRegistry::Call<int>("KXW.Op", 5, 6), 30);
  EXPECT_FALSE(PatchRegistry::Run("KXW.Other"));
  EXPECT_FALSE(PatchRegistry::Call<int>("KXW.Other").has_value());
}

TEST_F(PatchRegistryTest, ReloadReplacesAPatchOfTheSameNameAndALiveEnvironmentGetsItAtOnce) {
  engine::lua::LuaEnv env;
  PatchRegistry::ApplyTo(env);
  PatchRegistry::Load(std::string_view("n = (n or 0) + 1; hotfix.Register('Op', function() return 1 end)"), "Game");
  EXPECT_EQ(PatchRegistry::Call<int>("Op"), 1);
  // The live environment has now run both versions, so its n went from 1 to 11, yet only the newer
  // one stays held.
  PatchRegistry::Load(std::string_view("n = (n or 0) + 10; hotfix.Register('Op', function() return 2 end)"), "Game");
  EXPECT_EQ(PatchRegistry::HeldCount(), 1u);
  EXPECT_EQ(PatchRegistry::Call<int>("Op"), 2);

  engine::lua::LuaEnv second;
  PatchRegistry::ApplyTo(second);
  // A new environment starts without n, so one run gives 0 + 10; holding both versions would give
  // 11.
  EXPECT_EQ(second.GetPath("n").AsInteger(), 10) << "only the newer patch runs in a new environment";
}

TEST_F(PatchRegistryTest, AFailingPatchIsLoggedAndSkipped) {
  PatchRegistry::Load(std::string_view("hotfix.Register('A', function() return 1 end)"), "first");
  // This compiles, so Load accepts it; the error is raised only when ApplyTo runs the chunk.
  PatchRegistry::Load(std::string_view("error('boom')"), "second");
  PatchRegistry::Load(std::string_view("hotfix.Register('C', function() return 3 end)"), "third");
  engine::lua::LuaEnv env;
  PatchRegistry::ApplyTo(env);
  EXPECT_EQ(PatchRegistry::Call<int>("A"), 1);
  EXPECT_EQ(PatchRegistry::Call<int>("C"), 3);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("second"), std::string::npos);
}

TEST_F(PatchRegistryTest, ReplacementErrorsAreLoggedAndRemovalAndEnvironmentCloseDropReplacements) {
  engine::lua::LuaEnv env;
  PatchRegistry::ApplyTo(env);
  env.DoString("hotfix.Register('Bad', function() error('inside') end); hotfix.Register('Ok', function() end)");
  // True means a replacement was found and called, even though it raised an error.
  EXPECT_TRUE(PatchRegistry::Run("Bad"));
  EXPECT_EQ(errors.size(), 1u);
  // Logs a second failure, which is why the count is checked before this call.
  EXPECT_FALSE(PatchRegistry::Call<int>("Bad").has_value());

  env.DoString("hotfix.Register('Ok', nil)");
  EXPECT_FALSE(PatchRegistry::Has("Ok"));

  engine::lua::LuaEnv other;
  // This environment was never applied, so its address does not match the attached one and nothing
  // is dropped.
  PatchRegistry::DropReplacements(&other);
  EXPECT_TRUE(PatchRegistry::Has("Bad")) << "closing another environment keeps these";
  PatchRegistry::DropReplacements(&env);
  EXPECT_FALSE(PatchRegistry::Has("Bad"));
}

}  // namespace
