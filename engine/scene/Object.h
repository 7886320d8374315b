#pragma once
// The base of everything the engine owns. Objects are shared-owned: their
// owners hold std::shared_ptr, everyone else an engine::Ref. Destroying an
// object marks it destroyed and detaches it; the memory lives on until the
// last holder lets go.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Object : public std::enable_shared_from_this<Object> {
 public:
  explicit Object(std::string name = {});
  virtual ~Object();
  Object& operator=(const Object&) = delete;

  // Unique for the life of the process, never reused; a key for tables.
  int GetInstanceID() const { return id_; }

  virtual const std::string& Name() const { return name_; }
  virtual void SetName(std::string name) { name_ = std::move(name); }

  bool IsDestroyed() const { return destroyed_; }
  // Inside its own destruction (callbacks running, not yet marked destroyed).
  bool IsBeingDestroyed() const { return destroying_; }
  // The presence test: false for absent and for destroyed objects.
  static bool IsAlive(const Object* o) { return o != nullptr && !o->destroyed_; }

  // Deferred to the end of the current frame; with a delay, to the end of the
  // first frame at which that much game time has passed. Destroying a
  // destroyed or absent object does nothing.
  static void Destroy(Object* o, float delaySeconds = 0.0f);
  static void DestroyImmediate(Object* o);

  // Runs the queued destructions whose time has come (the frame loop calls it last).
  static void ProcessPendingDestroys(double gameTime);
  static size_t PendingDestroyCount();
  // How many objects have been freed so far. A walk over raw pointers that
  // callbacks might free compares it before each step.
  static uint64_t FreedCount() { return freedCount_.load(std::memory_order_relaxed); }
  // Counts every change that can make an object stop or start waking (being
  // destroyed, activation, parents, scenes loading): activation re-reads the
  // hierarchy after a callback only when it moved.
  static uint64_t WakeChanges() { return wakeChanges_.load(std::memory_order_relaxed); }
  static void NoteWakeChange() { wakeChanges_.fetch_add(1, std::memory_order_relaxed); }
  static void ResetPendingDestroysForTests();

 protected:
  // A copy is a new object: a new id, the same name, not destroyed.
  Object(const Object& other);

  // Runs once when the object is destroyed; subclasses run their callbacks
  // and detach here. The object is marked destroyed after it returns.
  virtual void OnDestroying() {}
  // An object that must not be destroyed on its own logs why and answers true.
  virtual bool RefusesDestroy() const { return false; }
  void MarkDestroyed() {
    destroyed_ = true;
    NoteWakeChange();
  }

 private:
  std::string name_;
  // Last, where a presence test reads them beside the id on the object's first
  // cache line, and a derived class's first small fields fill the padding after.
  int id_;
  bool destroyed_ = false;
  bool destroying_ = false;
  static inline std::atomic<uint64_t> freedCount_{0};
  static inline std::atomic<uint64_t> wakeChanges_{0};
};

}  // namespace engine
