/*
 * Keeps the registered plug-ins and a queue of posted actions, and drives both from the engine's
 * frame. Init makes the root object first, whose behaviour then forwards frame, focus and pause
 * calls here, and next fetches the activity and initialises the plug-ins. Each frame updates the
 * plug-ins before it drains the queue. The plug-in list has no lock, while the queue is locked at
 * each use, so other threads may only post actions.
 */
#include "platform/host/SDKMgr.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"

namespace KXW {
namespace {

// The queue and its lock: re-entrant, so an action may post more, and held
// for the whole drain, so a worker that posts meanwhile waits for its end.
struct ActionQueue {
  std::recursive_mutex lock;
  std::deque<std::shared_ptr<SDKAction>> actions;
};

// Built on first use, so an action can be posted even while other files' statics are still being
// initialised.
ActionQueue& Queue() {
  static ActionQueue q;
  return q;
}

// Each plug-in of the list in its current order; the length is read again at
// every step, so a plug-in registered on the way is reached too.
template <class F>
void ForEach(const std::optional<std::vector<std::shared_ptr<SDKBase>>>& list, F f) {
  if (!list) return;
  for (size_t i = 0; i < list->size(); ++i) {
    // The copied pointer keeps the plug-in alive during its call, even if it unregisters itself or
    // the list grows and moves its storage.
    std::shared_ptr<SDKBase> p = (*list)[i];
    f(*p);
  }
}

}  // namespace

// Both conditions must hold: an editor on a platform other than these two gives false.
bool SDKInEditor() {
  const auto p = engine::Application::Platform();
  return engine::Application::IsEditor() &&
         (p == engine::RuntimePlatform::WindowsEditor || p == engine::RuntimePlatform::OSXEditor);
}

engine::Ref<engine::SceneObject> SDKMgr::sSDKSceneObject;
// An empty optional is constant-initialised, so a plug-in that registers during static
// initialisation finds it ready, and its entry is not overwritten later.
std::optional<std::vector<std::shared_ptr<SDKBase>>> SDKMgr::sSDKBase;
std::optional<engine::android::AndroidJavaClass> SDKMgr::EnginePlayer_;
engine::android::AndroidJavaObject SDKMgr::EngineContext_;

void SDKBehaviour::Update() { SDKMgr::Update(); }
void SDKBehaviour::OnApplicationFocus(bool focused) { SDKMgr::AppFocusChange(focused); }
void SDKBehaviour::OnApplicationPause(bool paused) { SDKMgr::AppPauseChange(paused); }

// The result of PlatformInit is ignored on purpose of order: a missing activity still lets the
// plug-ins initialise, but an exception from it stops Init before SDKInit. A repeated call
// initialises every registered plug-in again.
void SDKMgr::Init() {
  SDKSceneObjectInit();
  PlatformInit();
  SDKInit();
}

bool SDKMgr::PlatformInit() {
  engine::Log::Info("SDKMgr InitAndroid...");
  engine::android::AndroidJavaClass player(engine::android::kPlayerClass);
  auto activity = player.GetStatic<engine::android::AndroidJavaObject>("currentActivity");
  if (activity.IsNull()) {
    engine::Log::Error("SDKMgr InitContext Faild! context == null!");
    return false;
  }
  engine::Log::Info("SDKMgr InitAndroid...Success!");
  // Both members are set only after the null check, so a failed call leaves them as they were.
  EnginePlayer_ = std::move(player);
  EngineContext_ = std::move(activity);
  return true;
}

void SDKMgr::SDKSceneObjectInit() {
  // The reference reads as empty once the object is destroyed, so a later Init makes a new root
  // but keeps a living one.
  if (sSDKSceneObject) return;
  engine::SceneObject* root = engine::SceneObject::Create(kRootName);
  root->AddComponent<SDKBehaviour>();
  engine::SceneManager::DontDestroyOnLoad(root);
  sSDKSceneObject = engine::Ref<engine::SceneObject>(root);
}

void SDKMgr::SDKInit() {
  if (!sSDKBase) return;
  // Unstable on purpose: plug-ins of one Order come in no defined order.
  std::sort(sSDKBase->begin(), sSDKBase->end(),
            [](const std::shared_ptr<SDKBase>& a, const std::shared_ptr<SDKBase>& b) { return a->Order() < b->Order(); });
  // The sort changed the list itself, so updates, focus and pause calls follow this order from now
  // on, and release its reverse.
  ForEach(sSDKBase, [](SDKBase& p) { p.SDKInit(); });
}

void SDKMgr::Update() {
  SDKUpdate();
  SDKRunAction();
}

void SDKMgr::SDKUpdate() {
  ForEach(sSDKBase, [](SDKBase& p) { p.SDKUpdate(); });
}

void SDKMgr::SDKRunAction() {
  ActionQueue& q = Queue();
  std::lock_guard hold(q.lock);
  while (!q.actions.empty()) {
    // Taken out before it runs: the action may post to the same queue, and one that throws is
    // already gone and will not be tried again.
    std::shared_ptr<SDKAction> a = std::move(q.actions.front());
    q.actions.pop_front();
    // The loop ends only on an empty queue, so what an action posts runs in this same drain. An
    // action must not repost itself to wait for the next frame.
    if (a) a->Run();
  }
}

void SDKMgr::RunOnMainThread(std::shared_ptr<SDKAction> action) {
  ActionQueue& q = Queue();
  std::lock_guard hold(q.lock);
  q.actions.push_back(std::move(action));
}

void SDKMgr::RunOnMainThread(SDKAction::Action action, std::any userdata) {
  RunOnMainThread(std::make_shared<SDKAction>(std::move(action), std::move(userdata)));
}

size_t SDKMgr::QueuedActions() {
  ActionQueue& q = Queue();
  std::lock_guard hold(q.lock);
  return q.actions.size();
}

void SDKMgr::OnAppFocusChange(bool isFocus) {
  ForEach(sSDKBase, [isFocus](SDKBase& p) { p.SDKAppFocusChange(isFocus); });
}

void SDKMgr::OnAppPauseChange(bool isPause) {
  ForEach(sSDKBase, [isPause](SDKBase& p) { p.SDKAppPauseChange(isPause); });
}

void SDKMgr::SDKRelease() {
  if (!sSDKBase) return;
  // The copy lets a plug-in unregister itself or others while it is released, and keeps all of
  // them alive until the walk ends.
  const std::vector<std::shared_ptr<SDKBase>> copy = *sSDKBase;
  for (auto it = copy.rbegin(); it != copy.rend(); ++it) (*it)->SDKRelease();
}

bool SDKMgr::RegisterSDK(const std::shared_ptr<SDKBase>& baseSDK) {
  if (!baseSDK) {
    engine::Log::Error("RegisterSDK refused: no plug-in given");
    return false;
  }
  engine::Log::Info("RegisterSDK... [" + baseSDK->IdentifyID() + "]");
  if (!sSDKBase) sSDKBase.emplace();
  // Compares pointers, not identifiers or orders, so two objects with the same identifier can both
  // be registered.
  if (std::find(sSDKBase->begin(), sSDKBase->end(), baseSDK) != sSDKBase->end()) {
    engine::Log::Error("RegisterSDK BaseSDK [" + baseSDK->IdentifyID() + "] Aready Registered!");
    return false;
  }
  sSDKBase->push_back(baseSDK);
  return true;
}

bool SDKMgr::UnRegisterSDK(const std::shared_ptr<SDKBase>& baseSDK) {
  if (!sSDKBase) return false;
  auto it = std::find(sSDKBase->begin(), sSDKBase->end(), baseSDK);
  if (it == sSDKBase->end()) return false;
  // Erasing keeps the order of the rest, so no new sort is needed.
  sSDKBase->erase(it);
  return true;
}

void SDKMgr::ResetForTests() {
  sSDKSceneObject = {};
  sSDKBase.reset();
  EnginePlayer_.reset();
  EngineContext_ = {};
  ActionQueue& q = Queue();
  std::lock_guard hold(q.lock);
  // Actions still waiting are dropped without being run.
  q.actions.clear();
}

}  // namespace KXW
