#pragma once
// What the effect acts share: loading an effect instance hidden, the random
// offset draw, the bone lookup, the sequence delays, the "End" state of an
// effect's controller, and weak handles for calls that come due later.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace engine {
class Animator;
}

namespace KXW::Act {

class Actor;

namespace effects {

// Spawn counts above this (they size the delay list and may come from a caller) count as this.
inline constexpr int kMaxSequenceCount = 1000;

// A new hidden instance of the template, or null.
engine::SceneObject* LoadHidden(const std::string& path);
// Each component drawn uniformly from [-c, c] of the range's.
engine::Vector3 RandomOffset(const engine::Vector3& range);
// The actor's transform, or null when it is not loaded or its model is not there yet.
engine::Transform* LoadedTransform(const Actor* actor);
// The descendant named `bone` under the actor's transform; null for an empty name or none.
engine::Transform* FindBone(engine::Transform* actorTransform, const std::string& bone);
// The count, at least 1 and at most kMaxSequenceCount (logged); and the delays of spawns 2 to count.
int SequenceCount(int count, const char* who);
std::vector<float> SequenceDelays(int count, float sequenceTime, bool random);
// The first controller of the object or of its active descendants, or null.
engine::Animator* FindController(engine::SceneObject* effect);
// Plays "End" on layer 0 of a one-layer controller or layer 1 of a two-layer one; others play nothing.
void PlayEnd(engine::Animator* controller);
// Turns about the transform's own up vector taken as an axis in its space.
void TurnAboutUp(engine::Transform* t, float degrees);
void SetWorldY(engine::Transform* t, float y);
engine::Vector3 Scale(const engine::Vector3& a, const engine::Vector3& b);
// Steps every record in list order and ends each that is done; whether all were done.
template <class Record, class Step, class Finish>
bool StepRecords(std::vector<Record>& records, Step step, Finish finish) {
  bool allDone = true;
  for (size_t i = 0; i < records.size(); ++i) {
    if (step(records[i])) {
      finish(records[i]);
    } else {
      allDone = false;
    }
  }
  return allDone;
}

// For the act trace: "effect <what>: <name> at (x, y, z)", while the trace is on.
void Trace(const char* what, const engine::SceneObject* o);

}  // namespace effects
}  // namespace KXW::Act
