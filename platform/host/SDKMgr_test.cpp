/*
 * Runs the plug-in host against the engine's test player and a fake Android bridge. Test plug-ins
 * write each call they get into a list owned by the fixture, so the order of calls across plug-ins
 * can be compared as text. Some tests call the host directly; others step the player, so the call
 * travels through the root object's behaviour as it does in a frame. The host's state is static
 * and is reset around each test.
 */
#include "platform/host/SDKMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"

namespace KXW {
namespace {

using engine::LogType;

// A plug-in that writes what the host asks of it.
class TestPlugin : public SDKBase {
 public:
  TestPlugin(int32_t order, std::string id, std::vector<std::string>* calls) : calls_(calls) {
    Order_ = order;
    IdentifyID_ = std::move(id);
  }
  void SDKInit() override { Note("init"); }
  void SDKUpdate() override {
    // Recorded before the throw, so a failing update still shows in the list.
    Note("update");
    if (failUpdate) throw engine::InvalidOperationError("update failed");
  }
  void SDKRelease() override { Note("release"); }
  void SDKAppFocusChange(bool isFocus) override { Note(isFocus ? "focus" : "blur"); }
  void SDKAppPauseChange(bool isPause) override { Note(isPause ? "pause" : "resume"); }

  bool failUpdate = false;

 private:
  void Note(const std::string& what) { calls_->push_back(what + " " + IdentifyID_); }
  std::vector<std::string>* calls_;
};

class SDKMgrTest : public engine::testing::EngineTest {
 protected:
  SDKMgrTest() { SDKMgr::ResetForTests(); }
  ~SDKMgrTest() override { SDKMgr::ResetForTests(); }

  // The plug-in keeps a pointer to `calls`, so it must not be called after the fixture is gone;
  // the reset in the destructor takes it off the host's list in time.
  std::shared_ptr<TestPlugin> Plugin(int32_t order, const std::string& id) {
    return std::make_shared<TestPlugin>(order, id, &calls);
  }
  // Returns the records and empties the list, so each check sees only what happened since the last
  // one.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
};

TEST_F(SDKMgrTest, InitialisesByOrderAndReleasesInReverse) {
  for (auto [order, id] : std::vector<std::pair<int, std::string>>{
           {8, "SDKShare"}, {6, "SDKAnalytics"}, {1, "SDKLogin"}, {4, "SDKHelper"}})
    EXPECT_TRUE(SDKMgr::RegisterSDK(Plugin(order, id)));
  EXPECT_TRUE(WasLogged(LogType::Log, "RegisterSDK... [SDKShare]"));
  EXPECT_TRUE(Take().empty());  // registering neither sorts nor initialises

  SDKMgr::Init();
  // Registered as 8, 6, 1, 4 and sorted by Init to 1, 4, 6, 8; the release below walks that list
  // backwards.
  EXPECT_EQ(Take(), (std::vector<std::string>{"init SDKLogin", "init SDKHelper", "init SDKAnalytics", "init SDKShare"}));
  SDKMgr::Release();
  EXPECT_EQ(Take(), (std::vector<std::string>{"release SDKShare", "release SDKAnalytics", "release SDKHelper",
                                               "release SDKLogin"}));
  // Plug-ins stay registered; focus and pause fan out in list order.
  SDKMgr::AppFocusChange(false);
  SDKMgr::AppPauseChange(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"blur SDKLogin", "blur SDKHelper", "blur SDKAnalytics", "blur SDKShare",
                                               "pause SDKLogin", "pause SDKHelper", "pause SDKAnalytics",
                                               "pause SDKShare"}));
}

TEST_F(SDKMgrTest, EqualOrdersComeAfterEveryLowerOne) {
  for (auto [order, id] : std::vector<std::pair<int, std::string>>{{8, "A"}, {8, "B"}, {6, "C"}, {1, "D"}, {8, "E"}})
    SDKMgr::RegisterSDK(Plugin(order, id));
  SDKMgr::SDKInit();
  auto c = Take();
  // Only D (1) and C (6) have a fixed place. A, B and E share order 8 and may come in any
  // sequence, so their positions are left unchecked.
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0], "init D");
  EXPECT_EQ(c[1], "init C");
}

TEST_F(SDKMgrTest, RegistrationIsOncePerObject) {
  auto login = Plugin(1, "SDKLogin");
  EXPECT_FALSE(SDKMgr::UnRegisterSDK(login));  // no list yet
  EXPECT_TRUE(SDKMgr::RegisterSDK(login));
  EXPECT_FALSE(SDKMgr::RegisterSDK(login));
  EXPECT_TRUE(WasLogged(LogType::Error, "RegisterSDK BaseSDK [SDKLogin] Aready Registered!"));
  ASSERT_TRUE(SDKMgr::Plugins());
  EXPECT_EQ(SDKMgr::Plugins()->size(), 1u);
  // Another object of the same kind is another plug-in.
  EXPECT_TRUE(SDKMgr::RegisterSDK(Plugin(1, "SDKLogin")));

  EXPECT_FALSE(SDKMgr::RegisterSDK(nullptr));
  EXPECT_TRUE(WasLogged(LogType::Error, "RegisterSDK refused: no plug-in given"));
  // The duplicate and the null were refused, so the list holds `login` and its lookalike.
  EXPECT_EQ(SDKMgr::Plugins()->size(), 2u);

  EXPECT_TRUE(SDKMgr::UnRegisterSDK(login));
  EXPECT_FALSE(SDKMgr::UnRegisterSDK(login));
  SDKMgr::Update();
  EXPECT_EQ(Take(), std::vector<std::string>{"update SDKLogin"});  // the other one only
}

TEST_F(SDKMgrTest, InitWithoutPluginsMakesTheRootAndFetchesTheActivity) {
  SDKMgr::Init();
  ASSERT_TRUE(SDKMgr::sSDKSceneObject);
  engine::SceneObject* root = SDKMgr::sSDKSceneObject.Get();
  EXPECT_EQ(root->Name(), "SDKRoot");
  EXPECT_NE(root->GetComponent<SDKBehaviour>(), nullptr);
  EXPECT_EQ(root->GetScene()->Name(), engine::SceneManager::kKeepAliveSceneName);
  EXPECT_TRUE(WasLogged(LogType::Log, "SDKMgr InitAndroid...Success!"));
  EXPECT_FALSE(SDKMgr::EngineContext().IsNull());
  ASSERT_TRUE(SDKMgr::EnginePlayer());
  EXPECT_EQ(SDKMgr::EnginePlayer()->Name(), engine::android::kPlayerClass);
  // A second Init keeps the living root.
  SDKMgr::Init();
  // Compared by address, which holds here because the first root was never destroyed.
  EXPECT_EQ(SDKMgr::sSDKSceneObject.Get(), root);
  // Frames drive nothing yet, but the drain runs.
  bool ran = false;
  SDKMgr::RunOnMainThread([&ran](const std::any&) { ran = true; });
  // One frame reaches the host through the root's behaviour. With no plug-ins the update pass does
  // nothing, and the drain still runs the action.
  player.Step(0.02);
  EXPECT_TRUE(ran);
}

TEST_F(SDKMgrTest, MissingActivityIsLoggedAndInitGoesOn) {
  auto fake = std::make_shared<engine::android::FakeAndroidBridge>();
  // Answers the activity query with an empty value, which the host sees as a null activity.
  fake->On(std::string(engine::android::kPlayerClass) + ".currentActivity",
           [](engine::android::ObjectId, const std::vector<engine::android::Value>&) -> engine::android::Value {
             return {};
           });
  engine::android::SetBridge(fake);
  SDKMgr::RegisterSDK(Plugin(1, "P"));
  EXPECT_FALSE(SDKMgr::PlatformInit());
  EXPECT_TRUE(WasLogged(LogType::Error, "SDKMgr InitContext Faild! context == null!"));
  SDKMgr::Init();
  // Init does not look at the failed result, so the plug-in is still initialised, while the player
  // class and the activity stay unset.
  EXPECT_EQ(Take(), std::vector<std::string>{"init P"});
  EXPECT_TRUE(SDKMgr::EngineContext().IsNull());
  EXPECT_FALSE(SDKMgr::EnginePlayer());

  // A failure on the Android side passes to the caller (the boot logs it).
  engine::android::SetBridge(std::make_shared<engine::android::FakeAndroidBridge>());
  // This fake has no answer for the activity, so the query throws instead of giving null, and Init
  // passes the exception on.
  EXPECT_THROW(SDKMgr::Init(), engine::android::AndroidJavaException);
}

TEST_F(SDKMgrTest, DrainRunsWhatActionsPostAndPassesOverEmptyOnes) {
  std::vector<std::string> order;
  SDKMgr::RunOnMainThread(std::shared_ptr<SDKAction>());
  // An action object with no function in it: running it does nothing, and the drain goes on as it
  // does past the null pointer above.
  SDKMgr::RunOnMainThread(std::make_shared<SDKAction>(nullptr, std::any(1)));
  SDKMgr::RunOnMainThread(
      [&order](const std::any& d) {
        order.push_back(std::any_cast<std::string>(d));
        SDKMgr::RunOnMainThread([&order](const std::any&) { order.push_back("posted by a"); });
      },
      std::string("a"));
  SDKMgr::RunOnMainThread([&order](const std::any&) { order.push_back("b"); });
  SDKMgr::SDKRunAction();
  // When "a" runs, "b" is already waiting, so the action posted by "a" goes behind it but still
  // runs in the same drain.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "posted by a"}));
  EXPECT_EQ(SDKMgr::QueuedActions(), 0u);
}

TEST_F(SDKMgrTest, FailingActionEndsTheDrainAndReleasesTheLock) {
  int later = 0;
  SDKMgr::RunOnMainThread([](const std::any&) { throw engine::InvalidOperationError("action failed"); });
  SDKMgr::RunOnMainThread([&later](const std::any&) { ++later; });
  // The failing action left the queue before it ran, so only the second one waits for the next
  // drain.
  EXPECT_THROW(SDKMgr::Update(), engine::InvalidOperationError);
  EXPECT_EQ(later, 0);
  // The lock is free: another thread can post.
  std::thread([&later] { SDKMgr::RunOnMainThread([&later](const std::any&) { later += 10; }); }).join();
  SDKMgr::Update();
  // The action left over adds 1 and the one from the thread adds 10.
  EXPECT_EQ(later, 11);
}

TEST_F(SDKMgrTest, WorkerPostingDuringADrainWaitsForTheNextOne) {
  std::atomic<bool> posting{false};
  std::thread worker;
  std::vector<std::string> order;
  // The drain holds the lock while this action runs. It waits until the worker is about to post,
  // so the worker cannot queue anything before the drain ends, while this thread's own post gets
  // in at once.
  SDKMgr::RunOnMainThread([&](const std::any&) {
    order.push_back("a");
    worker = std::thread([&] {
      posting = true;
      SDKMgr::RunOnMainThread([&order](const std::any&) { order.push_back("worker"); });
    });
    while (!posting) std::this_thread::yield();
    SDKMgr::RunOnMainThread([&order](const std::any&) { order.push_back("posted by a"); });
  });
  SDKMgr::Update();
  // Joined only after the drain: a join inside the action would wait for a worker that itself
  // waits for the lock. After it, the worker's action is surely queued, so the count of 1 is
  // exact.
  worker.join();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "posted by a"}));
  EXPECT_EQ(SDKMgr::QueuedActions(), 1u);
  SDKMgr::Update();
  EXPECT_EQ(order.back(), "worker");
}

TEST_F(SDKMgrTest, FailingUpdateSkipsThatFramesDrain) {
  auto first = Plugin(1, "first");
  auto second = Plugin(2, "second");
  SDKMgr::RegisterSDK(first);
  SDKMgr::RegisterSDK(second);
  SDKMgr::Init();
  // Throws away the "init" records.
  Take();
  int ran = 0;
  SDKMgr::RunOnMainThread([&ran](const std::any&) { ++ran; });
  first->failUpdate = true;
  player.Step(0.02);
  EXPECT_EQ(Take(), std::vector<std::string>{"update first"});  // the pass ended there
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(WasLogged(LogType::Exception, "update failed"));  // what escaped the relay
  first->failUpdate = false;
  player.Step(0.02);
  // The action survived the failed frame in the queue and ran once, in the first frame whose
  // update pass succeeded.
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"update first", "update second"}));
}

TEST_F(SDKMgrTest, DestroyedRootEndsTheUpdatesUntilInit) {
  SDKMgr::RegisterSDK(Plugin(1, "P"));
  SDKMgr::Init();
  player.Step(0.02);
  engine::SceneObject* old = SDKMgr::sSDKSceneObject.Get();
  const int oldId = old->GetInstanceID();  // its address may be the new root's
  engine::Object::Destroy(old);
  // The records of this frame are thrown away, so the test does not depend on whether the plug-in
  // is still updated in the frame after Destroy. The next step must bring none.
  player.Step(0.02);
  Take();
  player.Step(0.02);
  // With the root gone, nothing forwards the pause either, so the plug-in is not told.
  engine::Player::SetPaused(true);
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(SDKMgr::sSDKSceneObject);

  SDKMgr::Init();
  ASSERT_TRUE(SDKMgr::sSDKSceneObject);
  EXPECT_NE(SDKMgr::sSDKSceneObject->GetInstanceID(), oldId);
  Take();
  // The new root forwards frames again, and ending the pause now reaches the plug-in as "resume
  // P".
  player.Step(0.02);
  engine::Player::SetPaused(false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"update P", "resume P"}));
}

TEST_F(SDKMgrTest, PluginRegisteredAfterInitIsDrivenButNotInitialised) {
  SDKMgr::Init();
  SDKMgr::RegisterSDK(Plugin(3, "late"));
  player.Step(0.02);
  // The list is read afresh each frame, so the late plug-in is updated at once, but initialising
  // it takes another Init call.
  EXPECT_EQ(Take(), std::vector<std::string>{"update late"});
  SDKMgr::Init();
  EXPECT_EQ(Take(), std::vector<std::string>{"init late"});
}

}  // namespace
}  // namespace KXW
