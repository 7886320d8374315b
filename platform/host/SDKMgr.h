#pragma once
// The plug-in host. Plug-ins register before the first scene loads; Init
// (the boot's first step) makes the kept-alive "SDKRoot", fetches the Android
// activity and initialises the plug-ins in ascending Order. From then on its
// relay drives them every frame and drains the actions other threads posted.
//
// Main thread only, except RunOnMainThread. Failures of plug-ins and actions
// pass to the caller: a failing pass skips the rest of it, a failing update
// skips that frame's drain, and a failing action ends the drain with the
// others left queued for the next one.
#include <memory>
#include <optional>
#include <vector>

#include "engine/platform/AndroidBridge.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "platform/host/SDKAction.h"
#include "platform/host/SDKBase.h"

namespace KXW {

// The host object's relay of the engine's frame, focus and pause calls.
class SDKBehaviour : public engine::Behaviour {
 public:
  void Update() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;
};

class SDKMgr {
 public:
  static inline const char* const kRootName = "SDKRoot";

  static void Init();
  static bool PlatformInit();
  static void SDKSceneObjectInit();
  static void SDKInit();
  static void Update();
  static void SDKUpdate();
  static void SDKRunAction();
  static void AppFocusChange(bool isFocus) { OnAppFocusChange(isFocus); }
  static void AppPauseChange(bool isPause) { OnAppPauseChange(isPause); }
  static void OnAppFocusChange(bool isFocus);
  static void OnAppPauseChange(bool isPause);
  static void Release() { SDKRelease(); }
  static void SDKRelease();
  static bool RegisterSDK(const std::shared_ptr<SDKBase>& baseSDK);
  static bool UnRegisterSDK(const std::shared_ptr<SDKBase>& baseSDK);
  // A plug-in class's load-time bootstrap: its instance, Order and
  // IdentifyID, then its registration. A failure is passed to `onFailure`
  // (the plug-in's warning) and leaves it out; the instance stays set.
  template <class P, class F>
  static void Bootstrap(std::shared_ptr<P>& inst, int32_t order, const char* id, F onFailure) {
    try {
      inst = std::make_shared<P>();
      SDKBase& b = *inst;
      b.Order_ = order;
      b.IdentifyID_ = id;
      RegisterSDK(inst);
    } catch (const std::exception&) {
      onFailure();
    }
  }

  // Any thread.
  static void RunOnMainThread(std::shared_ptr<SDKAction> action);
  static void RunOnMainThread(SDKAction::Action action, std::any userdata = {});

  // The Android player class and its current activity, once PlatformInit succeeded.
  static const std::optional<engine::android::AndroidJavaClass>& EnginePlayer() { return EnginePlayer_; }
  static const engine::android::AndroidJavaObject& EngineContext() { return EngineContext_; }

  static engine::Ref<engine::SceneObject> sSDKSceneObject;
  // The plug-ins in their current order; none before the first registration.
  static const std::optional<std::vector<std::shared_ptr<SDKBase>>>& Plugins() { return sSDKBase; }
  static size_t QueuedActions();

  static void ResetForTests();

 private:
  static std::optional<std::vector<std::shared_ptr<SDKBase>>> sSDKBase;
  static std::optional<engine::android::AndroidJavaClass> EnginePlayer_;
  static engine::android::AndroidJavaObject EngineContext_;
};

}  // namespace KXW
