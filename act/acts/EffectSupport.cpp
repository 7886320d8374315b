/*
 * Small helpers for loading, placing, timing and ending effect objects. Null passes through them:
 * an empty path, an unloaded actor or a missing bone yields null, and the helpers that take an
 * object, transform or controller then return null or do nothing, so calls can be chained without
 * checks between them. They keep no state, but the random ones draw from the engine's shared
 * generator, so an added or reordered call changes later draws.
 */
#include "act/acts/EffectSupport.h"

#include <algorithm>
#include <string>

#include "act/ActTrace.h"
#include "act/actor/Actor.h"
#include "boot/resources/ResourceMgr.h"
#include "core/common/Common.h"
#include "core/log/D.h"
#include "engine/anim/Animator.h"
#include "engine/math/Random.h"
#include "engine/text/Format.h"

namespace KXW::Act::effects {

engine::SceneObject* LoadHidden(const std::string& path) {
  engine::SceneObject* o = path.empty() ? nullptr : ResourceMgr::LoadSceneObject(path);
  if (o) o->SetActive(false);
  return o;
}

engine::Vector3 RandomOffset(const engine::Vector3& range) {
  auto& r = engine::Random::Shared();
  // A braced list is evaluated left to right, so x, y and z are drawn in that order and a fixed
  // seed repeats the same offset.
  return {r.Range(-range.x, range.x), r.Range(-range.y, range.y), r.Range(-range.z, range.z)};
}

engine::Transform* LoadedTransform(const Actor* actor) {
  if (!actor || !actor->IsLoaded()) return nullptr;
  return actor->ActorTransform();
}

engine::Transform* FindBone(engine::Transform* actorTransform, const std::string& bone) {
  if (!actorTransform || bone.empty()) return nullptr;
  return Common::FindTransformInChild(actorTransform, bone);
}

int SequenceCount(int count, const char* who) {
  if (count > kMaxSequenceCount) {
    D::Warning("{0} sequence_count {1} is above {2}; {2} are spawned.", who, count, kMaxSequenceCount);
    return kMaxSequenceCount;
  }
  // A zero or negative count becomes 1 without a log line.
  return std::max(count, 1);
}

std::vector<float> SequenceDelays(int count, float sequenceTime, bool random) {
  std::vector<float> delays;
  // The first spawn has no entry, so a count of 1 gives an empty list and never divides by zero.
  // Evenly spaced, a count of 5 over 2 seconds gives 0.5, 1, 1.5 and 2. Random delays are left
  // unsorted.
  for (int i = 1; i < count; ++i)
    delays.push_back(random ? engine::Random::Shared().Range(0.0f, sequenceTime)
                            : sequenceTime * static_cast<float>(i) / static_cast<float>(count - 1));
  return delays;
}

engine::Animator* FindController(engine::SceneObject* effect) {
  return effect ? effect->GetComponentInChildren<engine::Animator>() : nullptr;
}

void PlayEnd(engine::Animator* controller) {
  if (!controller) return;
  const int layers = controller->LayerCount();
  if (layers == 1 || layers == 2) controller->Play("End", layers - 1);
}

void TurnAboutUp(engine::Transform* t, float degrees) {
  if (t) t->Rotate(t->Up(), degrees, engine::Space::Self);
}

void SetWorldY(engine::Transform* t, float y) {
  if (!t) return;
  engine::Vector3 p = t->Position();
  p.y = y;
  t->SetPosition(p);
}

engine::Vector3 Scale(const engine::Vector3& a, const engine::Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

void Trace(const char* what, const engine::SceneObject* o) {
  if (!ActTrace::Enabled || !o) return;
  const engine::Vector3 p = o->GetTransform()->Position();
  std::string line = "effect ";
  line += what;
  line += ": ";
  line += o->Name();
  line += engine::text::Format(" at ({0:F2}, {1:F2}, {2:F2})", p.x, p.y, p.z);
  ActTrace::Record(std::move(line));
}

}  // namespace KXW::Act::effects
