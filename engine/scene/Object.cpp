/*
 * Gives objects their ids and carries out their destruction, at once or queued. Destroy normally
 * queues a weak pointer with a due time; ProcessPendingDestroys later hands the due objects whose
 * memory remains to DestroyImmediate, which runs OnDestroying between setting the destroying and
 * the destroyed flag.
 */
#include "engine/scene/Object.h"

#include <atomic>
#include <limits>
#include <vector>

#include "engine/runtime/Time.h"

namespace engine {
namespace {

std::atomic<int> gNextId{1};

struct PendingDestroy {
  std::weak_ptr<Object> object;
  double due;   // game time; -infinity for "end of this frame"
};

std::vector<PendingDestroy>& Pending() {
  static std::vector<PendingDestroy> pending;
  return pending;
}

}  // namespace

Object::Object(std::string name) : name_(std::move(name)), id_(gNextId.fetch_add(1)) {}

Object::Object(const Object& other) : std::enable_shared_from_this<Object>(), name_(other.name_), id_(gNextId.fetch_add(1)) {}

Object::~Object() { freedCount_.fetch_add(1, std::memory_order_relaxed); }

void Object::Destroy(Object* o, float delaySeconds) {
  if (!IsAlive(o) || o->destroying_ || o->RefusesDestroy()) return;
  // At game time 10 a delay of 0.5 is due at 10.5; negative infinity is due at any game time, even
  // while time stands still.
  double due = delaySeconds > 0.0f ? Time::GameTimeAsDouble() + delaySeconds
                                   : -std::numeric_limits<double>::infinity();
  auto weak = o->weak_from_this();
  if (weak.expired()) {  // not shared-owned: nothing could keep it valid until later
    DestroyImmediate(o);
    return;
  }
  Pending().push_back({std::move(weak), due});
}

void Object::DestroyImmediate(Object* o) {
  if (!o || o->destroyed_ || o->destroying_ || o->RefusesDestroy()) return;
  auto keep = o->weak_from_this().lock();  // detaching may drop the owner's hold
  // Set before the callbacks, so a nested destroy of the same object returns early.
  o->destroying_ = true;
  NoteWakeChange();
  o->OnDestroying();
  o->destroyed_ = true;
  NoteWakeChange();
}

void Object::ProcessPendingDestroys(double gameTime) {
  auto& pending = Pending();
  // Destructions queued by OnDestroy callbacks during this pass run in it too.
  for (;;) {
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> later;
    for (auto& p : pending) (p.due <= gameTime ? due : later).push_back(std::move(p));
    // Replaced before any callback runs, so what callbacks queue lands in the new list and is
    // sorted on the next turn.
    pending = std::move(later);
    if (due.empty()) return;
    for (auto& p : due)
      if (auto o = p.object.lock()) DestroyImmediate(o.get());
  }
}

size_t Object::PendingDestroyCount() { return Pending().size(); }

void Object::ResetPendingDestroysForTests() { Pending().clear(); }

}  // namespace engine
