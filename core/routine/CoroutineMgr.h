#pragma once
// Runs the system's named routines on one component, each watched by a
// wrapper that ends it when its owner object is gone.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/runtime/Enumerator.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

// A wait value that can tell whether it is done; a managed routine is held until it is.
class IYieldObject : public engine::Yieldable {
 public:
  virtual bool IsDone() = 0;
};

using CoroutineErrorCallback = std::function<void()>;

class CoroutineProxy {
 public:
  CoroutineProxy(std::string name, std::shared_ptr<engine::Enumerator> routine, engine::Ref<engine::Object> owner,
                 CoroutineErrorCallback errorCb)
      : mName(std::move(name)), mIEnumerator(std::move(routine)), mOwner(std::move(owner)), mErrorCb(std::move(errorCb)) {}

  bool isFinished() const { return mIsFinished || !mOwner; }
  bool isRunning() const { return mIsRunning; }
  // Marks it finished and removes its table entry when that entry is this proxy.
  void Finish();

  std::string mName;
  std::shared_ptr<engine::Enumerator> mIEnumerator;
  engine::Ref<engine::Object> mOwner;
  // Kept with the routine; nothing calls it.
  CoroutineErrorCallback mErrorCb;
  bool mIsFinished = false;
  bool mIsRunning = true;
};

class CoroutineMgr : public engine::Behaviour {
 public:
  // The instance is taken when it wakes, so that other objects' Start steps
  // of the same scene can already start routines.
  void Awake() override;

  static std::shared_ptr<engine::RoutineHandle> StartCoroutine(std::shared_ptr<engine::Enumerator> i,
                                                               const std::string& name = {},
                                                               engine::Ref<engine::Object> owner = {},
                                                               CoroutineErrorCallback errcb = {});
  static std::shared_ptr<engine::RoutineHandle> StartCoroutine(engine::Routine i, const std::string& name = {},
                                                               engine::Ref<engine::Object> owner = {},
                                                               CoroutineErrorCallback errcb = {});
  static void StopCoroutine(const std::string& name);
  static void StopAllCoroutines();
  static void SuspendCoroutine(const std::string& name);
  static void ResumeCoroutine(const std::string& name);
  static bool HasCoroutine(const std::string& name);
  static void DelayCall(float delay, std::function<void()> action);

  static size_t Count();
  static void ResetForTests();
};

// Makes the manager available to scene descriptions by its type name.
void RegisterRoutineComponents();
