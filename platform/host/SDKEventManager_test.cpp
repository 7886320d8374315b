/*
 * Checks the event table and the settings asset by calling their static functions and comparing
 * what was recorded. The state under test is static, so both fixtures reset it before and after a
 * test, and no registration leaks into the next one. Event callbacks append to one list of
 * strings, so a single comparison shows who was called, in what order and with how many arguments.
 * The settings tests count notices in plain integers and read the log through the engine's test
 * fixture.
 */
#include "platform/host/SDKEventManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "engine/assets/Resources.h"
#include "engine/runtime/EngineTesting.h"
#include "platform/host/SDKSettings.h"

namespace KXW {
namespace {

class SDKEventManagerTest : public ::testing::Test {
 protected:
  SDKEventManagerTest() { SDKEventManager::Initialize(); }
  ~SDKEventManagerTest() override { SDKEventManager::Initialize(); }

  // Makes a callback that records its name and the argument count: "b" fired with one argument
  // leaves "b:1". It holds `this`, so it must be dropped before the fixture goes; the destructor's
  // Initialize does that.
  SDKEventManager::Callback Note(std::string name) {
    return [this, name](const std::vector<std::any>& args) { calls.push_back(name + ":" + std::to_string(args.size())); };
  }

  int a = 0, b = 0, c = 0;  // listeners, by address
  std::vector<std::string> calls;
};

TEST_F(SDKEventManagerTest, OneCallbackPerListenerAndTypeInRegistrationOrder) {
  SDKEventManager::RegisterEvent(SDKEventType::AuthLoginSuccess, Note("a1"), &a);
  SDKEventManager::RegisterEvent(SDKEventType::AuthLoginSuccess, Note("b"), &b);
  SDKEventManager::RegisterEvent(SDKEventType::AuthLoginSuccess, Note("a2"), &a);  // replaces, keeps its place
  SDKEventManager::FireEvent(SDKEventType::AuthLoginSuccess, {});
  SDKEventManager::FireEvent(SDKEventType::AuthLoginFailed, {std::string("no token")});  // nobody listens
  // The second registration of `a` took over the first one's slot, so "a2" comes before "b" and
  // "a1" was never called.
  EXPECT_EQ(calls, (std::vector<std::string>{"a2:0", "b:0"}));
}

TEST_F(SDKEventManagerTest, FiringWalksACopy) {
  const auto type = SDKEventType::AuthLoginFailed;
  SDKEventManager::RegisterEvent(type, [&](const std::vector<std::any>& args) {
    // The cast needs an exact std::string: a bare literal would be stored as const char* and
    // throw, which is why the firings below wrap their text.
    calls.push_back("a:" + std::any_cast<std::string>(args.at(0)));
    SDKEventManager::UnregisterEvent(type, &b);
    SDKEventManager::RegisterEvent(type, Note("c"), &c);
  }, &a);
  SDKEventManager::RegisterEvent(type, Note("b"), &b);
  SDKEventManager::FireEvent(type, {std::string("why")});
  EXPECT_EQ(calls, (std::vector<std::string>{"a:why", "b:1"}));  // b still called, c not yet
  calls.clear();
  // The table now holds `a` and `c`. The callback of `a` registers `c` again, which replaces the
  // entry in place, so `c` is still called just once.
  SDKEventManager::FireEvent(type, {std::string("again")});
  EXPECT_EQ(calls, (std::vector<std::string>{"a:again", "c:1"}));
}

TEST_F(SDKEventManagerTest, UnregisteringByListenerByTypeAndAll) {
  SDKEventManager::RegisterEvent(SDKEventType::AuthLoginSuccess, Note("a-ok"), &a);
  SDKEventManager::RegisterEvent(SDKEventType::AuthLoginFailed, Note("a-fail"), &a);
  SDKEventManager::RegisterEvent(SDKEventType::AuthLoginFailed, Note("b-fail"), &b);
  // Without a type, the listener goes from both tables it is in, while `b` stays under
  // AuthLoginFailed.
  SDKEventManager::UnregisterEvent(&a);
  SDKEventManager::UnregisterEvent(SDKEventType::AuthLoginSuccess, &c);  // not there: nothing happens
  SDKEventManager::FireEvent(SDKEventType::AuthLoginSuccess, {});
  SDKEventManager::FireEvent(SDKEventType::AuthLoginFailed, {});
  EXPECT_EQ(calls, std::vector<std::string>{"b-fail:0"});
  ASSERT_NE(SDKEventManager::Listeners(SDKEventType::AuthLoginSuccess), nullptr);  // the type stays, empty
  EXPECT_TRUE(SDKEventManager::Listeners(SDKEventType::AuthLoginSuccess)->empty());

  // Dropping a whole type removes its table, so the lookup gives null, unlike the emptied table
  // above. A later registration makes a new one.
  SDKEventManager::UnregisterEvent(SDKEventType::AuthLoginFailed);
  EXPECT_EQ(SDKEventManager::Listeners(SDKEventType::AuthLoginFailed), nullptr);
  SDKEventManager::RegisterEvent(SDKEventType::AuthLoginFailed, Note("c"), &c);
  EXPECT_EQ(SDKEventManager::Listeners(SDKEventType::AuthLoginFailed)->size(), 1u);

  SDKEventManager::Initialize();
  EXPECT_EQ(SDKEventManager::Listeners(SDKEventType::AuthLoginFailed), nullptr);
}

TEST_F(SDKEventManagerTest, FailingCallbackEndsTheFiring) {
  SDKEventManager::RegisterEvent(SDKEventType::Default, [](const std::vector<std::any>&) {
    throw engine::InvalidOperationError("listener failed");
  }, &a);
  SDKEventManager::RegisterEvent(SDKEventType::Default, Note("b"), &b);
  // The exception of `a` comes out of FireEvent before the turn of `b`, so nothing is recorded.
  EXPECT_THROW(SDKEventManager::FireEvent(SDKEventType::Default, {}), engine::InvalidOperationError);
  EXPECT_TRUE(calls.empty());
}

class SDKSettingsTest : public engine::testing::EngineTest {
 protected:
  SDKSettingsTest() { SDKSettings::ResetForTests(); }
  ~SDKSettingsTest() override { SDKSettings::ResetForTests(); }

  // Each call makes a new pointer, and callbacks are matched by pointer. A test that wants to
  // unregister one must keep what this returned. The integer must outlive the registration.
  SDKSettings::OnSettingsChangeCallback Counter(int* n) {
    return std::make_shared<const std::function<void()>>([n] { ++*n; });
  }
};

TEST_F(SDKSettingsTest, MissingResourceGivesADefaultLoggedOnce) {
  // This lookup makes no default and logs nothing; the Instance call below does both.
  EXPECT_EQ(SDKSettings::NullableInstance(), nullptr);
  SDKSettings& s = SDKSettings::Instance();
  EXPECT_FALSE(s.mApplyMacroAfterChange);
  EXPECT_TRUE(s.mMacroNodeList->empty());
  // The default is kept, so the second call returns the same object and the error count stays at
  // one.
  EXPECT_EQ(&SDKSettings::Instance(), &s);
  EXPECT_EQ(CountLogged(engine::LogType::Error), 1u);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "SDKSettings Instance instance == null."));
}

TEST_F(SDKSettingsTest, LoadsTheBuiltInResourceOfItsType) {
  engine::Resources::AddBuiltIn("SDKSettings", std::make_shared<engine::TextAsset>("SDKSettings", "not settings"));
  // A failed lookup is not remembered, so the right asset added under the same name below is found
  // by the next call.
  EXPECT_EQ(SDKSettings::NullableInstance(), nullptr);  // mistyped

  auto asset = std::make_shared<SDKSettings>();
  asset->mApplyMacroAfterChange = true;
  SDKMacroSettingNode node;
  node.identifier = "Login";
  // The braces fill the fields in declaration order: the group is shown and titled, then its one
  // switch is on, with label, tip and symbol, and has no sub-switches.
  node.macroRoots.push_back({true, "Facebook", {{true, "FB", "tip", "KX_FACEBOOK", false, "", {}}}});
  asset->mMacroNodeList->push_back(node);
  engine::Resources::AddBuiltIn("SDKSettings", asset);
  EXPECT_EQ(SDKSettings::NullableInstance(), asset.get());
  EXPECT_TRUE(SDKSettings::ApplyMacroAfterChange());
  EXPECT_EQ(SDKSettings::MacroNodeList()->at(0).macroRoots.at(0).macros.at(0).macro, "KX_FACEBOOK");
  EXPECT_EQ(CountLogged(engine::LogType::Error), 0u);
}

TEST_F(SDKSettingsTest, ChangesNotifyOnceAndNeverReenter) {
  int n = 0, m = 0;
  auto counter = Counter(&n);
  SDKSettings::RegisterChangeEventCallback(counter);
  SDKSettings::RegisterChangeEventCallback(Counter(&m));
  // The default is false, so this first call is a real change and both counters go to 1.
  SDKSettings::SetApplyMacroAfterChange(true);
  SDKSettings::SetApplyMacroAfterChange(true);  // equal: nobody told
  EXPECT_EQ(n, 1);
  EXPECT_EQ(m, 1);

  // A callback that changes the list while being told stores it, telling nobody again.
  auto replacement = std::make_shared<std::vector<SDKMacroSettingNode>>();
  int told = 0;
  SDKSettings::ClearAllEventCallback();
  SDKSettings::RegisterChangeEventCallback(std::make_shared<const std::function<void()>>([&] {
    ++told;
    SDKSettings::SetMacroNodeList(replacement);
  }));
  // The value was true, so this is a change. The callback then stores the new list while the
  // notice is still running, which leaves `told` at 1.
  SDKSettings::SetApplyMacroAfterChange(false);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(SDKSettings::MacroNodeList(), replacement);
  SDKSettings::SetMacroNodeList(replacement);  // the same list: nothing
  EXPECT_EQ(told, 1);

  // Twice registered, twice called; unregistering takes one.
  SDKSettings::ClearAllEventCallback();
  SDKSettings::RegisterChangeEventCallback(counter);
  SDKSettings::RegisterChangeEventCallback(counter);
  // `n` was 1; two registrations of the same pointer add 2. After one is taken out, the next
  // change adds 1, giving 4.
  SDKSettings::SetApplyMacroAfterChange(true);
  EXPECT_EQ(n, 3);
  SDKSettings::UnregisterChangeEventCallback(counter);
  SDKSettings::SetApplyMacroAfterChange(false);
  EXPECT_EQ(n, 4);
}

}  // namespace
}  // namespace KXW
