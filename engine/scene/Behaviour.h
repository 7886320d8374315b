#pragma once
// A component with an enabled flag and the per-frame callbacks. It owns the
// routines started on it and its timed calls.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class Collider;
class Enumerator;
class VisibilityReceiver;
class Routine;
class RoutineHandle;

class Behaviour : public Component {
 public:
  Behaviour() { behaviour_ = this; }
  ~Behaviour() override;

  bool Enabled() const { return enabled_; }
  // Calls OnEnable / OnDisable when the object is active in its hierarchy.
  void SetEnabled(bool enabled);
  bool IsEnabledSelf() const override { return enabled_; }
  // A behaviour that is also a VisibilityReceiver answers itself (renderers ask on every enable).
  virtual VisibilityReceiver* AsVisibilityReceiver() { return nullptr; }
  // Enabled, on an object active in its hierarchy, and woken.
  bool IsActiveAndEnabled() const;

  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  // Once per frame after LateUpdate, only in the editor: the debug shapes.
  virtual void OnDrawDebugShapes() {}
  // Once per GUI event (one per frame, after the render phase): the debug GUI.
  virtual void OnGUI() {}
  virtual void OnApplicationPause(bool paused) { (void)paused; }
  virtual void OnApplicationFocus(bool focused) { (void)focused; }
  virtual void OnApplicationQuit() {}
  // Trigger contacts, once per physics step: the physics world calls them on
  // the behaviours of both colliders' objects and of their bodies' objects.
  virtual void OnTriggerEnter(Collider* other) { (void)other; }
  virtual void OnTriggerStay(Collider* other) { (void)other; }
  virtual void OnTriggerExit(Collider* other) { (void)other; }

  // Routines: the first step runs inside the call. They end with their last
  // step, when stopped, when this component is destroyed, or when its object
  // becomes inactive. Starting on an inactive object logs an error and gives null.
  std::shared_ptr<RoutineHandle> StartCoroutine(std::shared_ptr<Enumerator> routine);
  std::shared_ptr<RoutineHandle> StartCoroutine(Routine routine);
  void StopCoroutine(const std::shared_ptr<RoutineHandle>& handle);
  void StopAllCoroutines();

  // Timed calls in game time, under a name for cancelling. They are not
  // cancelled by disabling or re-enabling; they end with the component.
  void Invoke(std::string name, std::function<void()> call, float delaySeconds);
  // Repeats every period seconds after the first call; a period of 0 or less is refused.
  void InvokeRepeating(std::string name, std::function<void()> call, float delaySeconds, float periodSeconds);
  void CancelInvoke();
  void CancelInvoke(const std::string& name);
  bool IsInvoking() const;
  bool IsInvoking(const std::string& name) const;

  bool HasStarted() const { return started_; }

  // For the frame loop: the behaviours that are active and enabled, in the
  // order they were enabled. Start runs before a behaviour's first
  // FixedUpdate or Update.
  static void RunPendingStarts();
  static void CallFixedUpdate();
  static void CallUpdate();
  static void CallLateUpdate();
  static void CallDrawDebugShapes();
  static void CallOnGUI();
  static void RunTimedCalls(double gameTime);
  static void BroadcastApplicationPause(bool paused);
  static void BroadcastApplicationFocus(bool focused);
  static void BroadcastApplicationQuit();
  static size_t ActiveCount();
  static void ResetForTests();

 protected:
  Behaviour(const Behaviour& other);
  void OnDestroying() override;

 private:
  friend struct Lifecycle;
  friend struct BehaviourList;
  friend class RoutineRunner;
  void Register();
  void Unregister();

  bool enabled_ = true;
  bool started_ = false;
  bool startQueued_ = false;  // in the pending-start list: enabled again before the next frame, it is not added twice
  int slot_ = -1;  // index in the active list, -1 when not in it
  std::vector<RoutineHandle*> routines_;  // running ones, kept by the routine runner
};

}  // namespace engine
