/*
 * Keeps a static table from name to proxy and steps each managed routine through a wrapper that
 * the engine's runner drives. A start enters the proxy in the table and hands the wrapper to the
 * instance taken in Awake, so Awake must come first. Stop, suspend and resume do not touch the
 * routine itself but set flags on the proxy, which the wrapper reads at its next step, after the
 * wait in progress. Table and wrapper share the proxy, so it can outlive its entry.
 */
#include "core/routine/CoroutineMgr.h"

#include "core/dispatch/PlatformCommon.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/ComponentFactory.h"

namespace {

// The manager's state is static: one table for every routine of the system.
engine::Ref<engine::SceneObject> mCoroutionObject;
engine::Ref<CoroutineMgr> mInstance;
std::map<std::string, std::shared_ptr<CoroutineProxy>> mCoroutionMap;

// Steps the managed routine while its proxy is neither finished nor suspended,
// holding it while it waits on an IYieldObject that is not done.
class SafeCoroutine : public engine::Enumerator {
 public:
  explicit SafeCoroutine(std::shared_ptr<CoroutineProxy> cp) : cp_(std::move(cp)) {}

  bool MoveNext() override {
    if (!cp_->isFinished() && cp_->isRunning()) {
      engine::WaitValue wait = cp_->mIEnumerator->Current();
      auto* yieldObject = dynamic_cast<IYieldObject*>(wait.get());
      if (!wait || !yieldObject || yieldObject->IsDone()) {
        bool more = false;
        try {
          more = cp_->mIEnumerator->MoveNext();
        } catch (...) {
          // Ended by its error: its entry goes, the runner reports the error.
          cp_->Finish();
          throw;
        }
        if (!more) cp_->mIsFinished = true;
      }
    }
    if (cp_->isFinished()) {
      cp_->Finish();
      current_ = nullptr;
      return false;
    }
    // While suspended or held, the routine's current wait is handed out again, so the runner comes
    // back after it and the flags are looked at anew.
    current_ = cp_->mIEnumerator->Current();
    return true;
  }
  engine::WaitValue Current() const override { return current_; }

 private:
  std::shared_ptr<CoroutineProxy> cp_;
  engine::WaitValue current_;
};

engine::Routine DelayRoutine(float delay, std::function<void()> action) {
  co_yield engine::Seconds(delay);
  if (action) action();
}

}  // namespace

// Compares the proxy and not just the name: after a restart under "X", the older wrapper ends
// later and must leave the newer entry in place.
void CoroutineProxy::Finish() {
  mIsFinished = true;
  auto it = mCoroutionMap.find(mName);
  if (it != mCoroutionMap.end() && it->second.get() == this) mCoroutionMap.erase(it);
}

void CoroutineMgr::Awake() {
  mCoroutionObject = engine::Ref<engine::SceneObject>(GetSceneObject());
  mInstance = engine::Ref<CoroutineMgr>(GetSceneObject()->GetComponent<CoroutineMgr>());
}

std::shared_ptr<engine::RoutineHandle> CoroutineMgr::StartCoroutine(std::shared_ptr<engine::Enumerator> i,
                                                                    const std::string& name,
                                                                    engine::Ref<engine::Object> owner,
                                                                    CoroutineErrorCallback errcb) {
  if (!i) {
    engine::Log::Error("CoroutineMgr: no routine to start under " + (name.empty() ? std::string("no name") : name));
    return nullptr;
  }
  // Counts before the new entry is added and only logs; the start goes on.
  if (mCoroutionMap.size() > 1000) engine::Log::Error("Coroutine数量太多!");
  std::string key = name.empty() ? KXW::Platform::Common::GetUniqueName("AnonymousCoroutine") : name;
  if (mCoroutionMap.count(key)) {
    engine::Log::Error(key + ", 失败!");
    StopCoroutine(key);
  }
  // A proxy without a live owner counts as finished, so one is needed; the default ties the
  // routine to the manager's object.
  if (!owner) owner = engine::Ref<engine::Object>(mCoroutionObject);
  auto cp = std::make_shared<CoroutineProxy>(key, std::move(i), std::move(owner), std::move(errcb));
  // The entry must exist before the start below, which runs the first step at once: a routine that
  // ends there removes its own entry.
  mCoroutionMap[key] = cp;
  CoroutineMgr* runner = mInstance.Get();
  if (!runner) {
    // Before the manager has woken there is nothing to run it on.
    engine::Log::Error("CoroutineMgr has not woken: cannot start " + key);
    cp->Finish();
    return nullptr;
  }
  // This class's own StartCoroutine overloads hide the engine's, hence the qualified call. The
  // handle is the wrapper's, so a routine waiting on it goes on when the wrapper ends.
  return runner->engine::Behaviour::StartCoroutine(std::make_shared<SafeCoroutine>(cp));
}

std::shared_ptr<engine::RoutineHandle> CoroutineMgr::StartCoroutine(engine::Routine i, const std::string& name,
                                                                    engine::Ref<engine::Object> owner,
                                                                    CoroutineErrorCallback errcb) {
  return StartCoroutine(std::make_shared<engine::Routine>(std::move(i)), name, std::move(owner), std::move(errcb));
}

void CoroutineMgr::StopCoroutine(const std::string& name) {
  auto it = mCoroutionMap.find(name);
  if (it == mCoroutionMap.end()) return;
  auto cp = it->second;
  mCoroutionMap.erase(it);
  cp->mIsFinished = true;
}

void CoroutineMgr::StopAllCoroutines() {
  auto all = std::move(mCoroutionMap);
  // A moved-from map has no promised content, so it is emptied explicitly.
  mCoroutionMap.clear();
  for (auto& [name, cp] : all) cp->mIsFinished = true;
}

void CoroutineMgr::SuspendCoroutine(const std::string& name) {
  auto it = mCoroutionMap.find(name);
  if (it != mCoroutionMap.end()) it->second->mIsRunning = false;
}

void CoroutineMgr::ResumeCoroutine(const std::string& name) {
  auto it = mCoroutionMap.find(name);
  if (it != mCoroutionMap.end()) it->second->mIsRunning = true;
}

size_t CoroutineMgr::Count() { return mCoroutionMap.size(); }

bool CoroutineMgr::HasCoroutine(const std::string& name) { return mCoroutionMap.count(name) != 0; }

// The call has no known name to stop it by and belongs to the manager's object, so the action is
// dropped if that object is destroyed first.
void CoroutineMgr::DelayCall(float delay, std::function<void()> action) {
  StartCoroutine(DelayRoutine(delay, std::move(action)));
}

void CoroutineMgr::ResetForTests() {
  mCoroutionMap.clear();
  mCoroutionObject.Reset();
  mInstance.Reset();
}

void RegisterRoutineComponents() { engine::ComponentFactory::Register<CoroutineMgr>("CoroutineMgr"); }
