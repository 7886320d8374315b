/*
 * Runs state playback for animators: named states on layers, timed fades, parameters, animation
 * events and IK callbacks. StepAll hands the frame's delta to Step on the listed animators; Step
 * moves each layer through Advance, which sends due events to receivers registered by component
 * type. With a controller, states and parameters come from its data; without one, a name plays as
 * a one second state that does not loop. SetController rebuilds layers and parameters and raises a
 * generation counter, by which a running step notices that its layers are gone.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <map>
#include <typeindex>

#include <zlib.h>

#include "engine/anim/ActiveList.h"
#include "engine/anim/CallRecord.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

anim::ActiveList<Animator>& Animators() {
  // Never destroyed: components still alive at exit leave it during static destruction.
  static auto* list = new anim::ActiveList<Animator>();
  return *list;
}

// A step long enough to loop a short clip thousands of times fires its
// events for this many passes only.
constexpr int kMaxPassesPerStep = 64;

using ReceiverTable = std::map<std::type_index, std::map<std::string, std::function<void(Behaviour&, const std::string&)>, std::less<>>>;

// Built on first use, so a registration made during static initialisation finds the table ready.
ReceiverTable& Receivers() {
  static ReceiverTable table;
  return table;
}

const char* TypeWord(AnimatorControllerParameterType t) {
  switch (t) {
    case AnimatorControllerParameterType::Float: return "float";
    case AnimatorControllerParameterType::Int: return "int";
    case AnimatorControllerParameterType::Bool: return "bool";
    case AnimatorControllerParameterType::Trigger: return "trigger";
  }
  return "?";
}

// Guards the four-entry goal range 0 to 3; a negative value turns into a huge unsigned one and is
// refused as well.
size_t GoalIndex(AvatarIKGoal goal) {
  const auto i = static_cast<size_t>(goal);
  if (i > 3) throw ArgumentError("no IK goal " + std::to_string(i));
  return i;
}

// "#" and the hash, for the lines that name a state or parameter by hash.
// (Appended: GCC 12 warns falsely on "literal" + std::string&&, -Wrestrict.)
std::string HashKey(int hash) {
  std::string key = "#";
  key += std::to_string(hash);
  return key;
}

}  // namespace

// ---- animation event receivers ----

void AnimationEventReceivers::Add(const std::type_info& type, const std::string& method, Call call) {
  // Registering the same type and method again replaces the earlier call.
  Receivers()[std::type_index(type)][method] = std::move(call);
}

void AnimationEventReceivers::Dispatch(const SceneObject& object, const std::string& method,
                                       const std::string& parameter) {
  // Receivers may add or remove components: go by a copy of the list.
  const auto components = object.Components();
  for (const auto& c : components) {
    auto* b = dynamic_cast<Behaviour*>(c.get());
    // An earlier receiver in this loop may have destroyed a component that is still in the copied
    // list.
    if (!b || !Object::IsAlive(b)) continue;
    // The lookup uses the exact runtime type, so a class derived from a registered one needs its
    // own registration.
    auto type = Receivers().find(std::type_index(typeid(*b)));
    if (type == Receivers().end()) continue;
    auto call = type->second.find(method);
    if (call == type->second.end()) continue;
    // A throwing receiver is logged and the remaining components still get the event.
    try {
      call->second(*b, parameter);
    } catch (const std::exception& e) {
      LogCaughtException(e, "the animation event " + method);
    } catch (...) {
      LogUnknownException("the animation event " + method);
    }
  }
}

// ---- animator ----

Animator::Animator(const Animator& other)
    : Behaviour(other), states(other.states), speed(other.speed), calls_() {
  // The copy does not take over playback: layers start afresh from the controller's first states
  // with default parameters, and the call record starts empty.
  SetController(other.controller_);
}

// Needed besides OnDisable so that the list cannot keep a pointer to a destroyed animator.
Animator::~Animator() { Animators().Remove(this); }

void Animator::OnEnable() { Animators().Add(this); }
void Animator::OnDisable() { Animators().Remove(this); }

int Animator::StringToHash(std::string_view name) {
  // The inner call yields the initial checksum value for the outer one.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(name.data()),
                          static_cast<uInt>(name.size()));
  // Going through 32 bits wraps large checksums to negative numbers: "123456789" gives 0xCBF43926,
  // which becomes -873187034.
  return static_cast<int>(static_cast<uint32_t>(crc));
}

void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
  controller_ = std::move(controller);
  // Tells a Step further up the call stack that its layer references are no longer valid.
  ++generation_;
  layers_.clear();
  parameters_.clear();
  // Forgetting old warnings lets names missing from the new controller be reported again.
  warned_.clear();
  anyIkPass_ = anyTrigger_ = false;
  if (!controller_) return;
  for (const AnimatorLayer& def : controller_->Layers()) {
    Layer l;
    l.name = def.name;
    l.weight = def.weight;
    l.ikPass = def.ikPass;
    // Layers and playing states point into the controller's own data, so they hold only while
    // controller_ keeps it and its layer list stays unchanged.
    l.states = &def.states;
    // A layer with states begins in its first one at time 0; a layer without states stays
    // inactive.
    if (!def.states.empty()) l.current = MakePlaying(&def.states.front(), def.states.front().name, 0.0f);
    anyIkPass_ = anyIkPass_ || def.ikPass;
    layers_.push_back(std::move(l));
  }
  for (const AnimatorControllerParameter& def : controller_->Parameters()) {
    anyTrigger_ = anyTrigger_ || def.type == AnimatorControllerParameterType::Trigger;
    parameters_.push_back({def, StringToHash(def.name), def.defaultFloat, def.defaultInt, def.defaultBool});
  }
}

// An empty name switches the search to the hash. Layers made without a controller have no state
// table and give null.
const AnimatorState* Animator::FindState(const Layer& l, std::string_view name, int hash) const {
  if (!l.states) return nullptr;
  for (const AnimatorState& s : *l.states)
    if (name.empty() ? StringToHash(s.name) == hash : s.name == name) return &s;
  return nullptr;
}

bool Animator::Knows(const Layer& l, std::string_view name) const {
  if (controller_) return FindState(l, name, 0) != nullptr;
  // Without a controller, an empty list accepts any name, while a filled one limits what can be
  // played.
  return states.empty() || std::find(states.begin(), states.end(), name) != states.end();
}

bool Animator::HasState(std::string_view name) const { return HasState(0, name); }

bool Animator::HasState(int layer, std::string_view name) const {
  // Without a controller the layer number does not matter, so a blank layer stands in.
  if (!controller_) return Knows(Layer{}, name);
  if (layer < 0 || layer >= LayerCount()) return false;
  return Knows(layers_[static_cast<size_t>(layer)], name);
}

// Negative layers mean layer 0. With a controller the set of layers is fixed and a number beyond
// it gives a warning and null; without one, layers are created up to the index asked for.
Animator::Layer* Animator::LayerFor(int layer, std::string_view state) {
  const size_t index = layer < 0 ? 0 : static_cast<size_t>(layer);
  if (!controller_) {
    if (layers_.size() <= index) layers_.resize(index + 1);
    return &layers_[index];
  }
  if (index < layers_.size()) return &layers_[index];
  Log::Warning("Animator " + Name() + ": no layer " + std::to_string(layer) + " for the state " + std::string(state));
  return nullptr;
}

// Works out once what each step needs. Time is normalized: 0 is the start and 1 the end of a pass.
Animator::Playing Animator::MakePlaying(const AnimatorState* state, const std::string& name, float time) {
  Playing p;
  p.time = std::isfinite(time) ? time : 0.0f;
  p.active = true;
  p.state = state;
  p.name = name;
  const float length = state ? state->length : 1.0f;
  // The rate is passes per second: a 2 second state at speed 1 gets 0.5, so a 0.1 second step adds
  // 0.05.
  p.rate = length > 0.0f ? (state ? state->speed : 1.0f) / length : 0.0f;
  if (!std::isfinite(p.rate)) p.rate = 0.0f;
  // Written as a negation so that a NaN length also counts as instant rather than being divided
  // by.
  p.instant = !(length > 0.0f);
  p.loop = state && state->loop && !p.instant;
  p.events = state && !state->events.empty();
  return p;
}

// Also drops a fade in progress, so a direct play wins over an earlier CrossFade.
void Animator::StartState(Layer& l, const AnimatorState* state, const std::string& name, float time) {
  l.current = MakePlaying(state, name, time);
  l.fading = false;
  l.next = {};
}

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
  // Recorded before any check, so refused states and layers show in the history too.
  anim::RecordCall(calls_, PlayCall{state, layer, normalizedTime});
  Layer* l = LayerFor(layer, state);
  if (!l || !Knows(*l, state)) return;
  // Without an explicit time, playing the current state again carries on from where it is, and
  // another state starts at 0.
  const float time = normalizedTime == kNoTime ? (l->current.name == state ? l->current.time : 0.0f) : normalizedTime;
  StartState(*l, FindState(*l, state, 0), state, time);
}

// On a match the string overload does the recording, so the call appears once, under the state's
// name. Otherwise "#" and the hash are recorded and nothing changes.
void Animator::Play(int stateHash, int layer, float normalizedTime) {
  Layer* l = LayerFor(layer, HashKey(stateHash));
  const AnimatorState* s = l ? FindState(*l, {}, stateHash) : nullptr;
  if (!s) {
    anim::RecordCall(calls_, PlayCall{HashKey(stateHash), layer, normalizedTime});
    return;
  }
  Play(s->name, layer, normalizedTime);
}

void Animator::CrossFade(const std::string& state, float normalizedDuration, int layer, float normalizedOffset) {
  anim::RecordCall(calls_, PlayCall{state, layer, normalizedOffset});
  Layer* l = LayerFor(layer, state);
  if (!l || !Knows(*l, state)) return;
  const AnimatorState* target = FindState(*l, state, 0);
  const float offset = std::isfinite(normalizedOffset) ? normalizedOffset : 0.0f;
  const float fromLength = l->current.state ? l->current.state->length : 1.0f;
  // The duration is a fraction of the current state's length: 0.25 of a 2 second state fades for
  // 0.5 seconds. A state without data counts as 1 second.
  const float seconds = normalizedDuration * fromLength;
  // With nothing to fade from, or a duration that is zero, negative or NaN, the switch is
  // immediate.
  if (!l->current.active || !(seconds > 0.0f)) {
    StartState(*l, target, state, offset);
    return;
  }
  // The current state keeps playing during the fade; a second CrossFade replaces the target and
  // restarts the clock.
  l->next = MakePlaying(target, state, offset);
  l->fading = true;
  l->fadeSeconds = seconds;
  l->fadeElapsed = 0.0f;
}

// During a fade this is still the state being left; the target becomes current when the fade ends.
std::string Animator::CurrentState(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return {};
  return layers_[static_cast<size_t>(layer)].current.name;
}

AnimatorStateInfo Animator::Info(const Layer& l, const Playing& p) const {
  AnimatorStateInfo info;
  if (!p.active) return info;
  info.name = p.name;
  info.shortNameHash = StringToHash(p.name);
  // The full path joins layer and state with a dot, so state "run" on layer "Base" hashes
  // "Base.run".
  info.fullPathHash = StringToHash(l.name + "." + p.name);
  info.normalizedTime = p.time;
  info.length = p.state ? p.state->length : 1.0f;
  info.speed = p.state ? p.state->speed : 1.0f;
  info.loop = p.state && p.state->loop;
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return {};
  const Layer& l = layers_[static_cast<size_t>(layer)];
  return Info(l, l.current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  // This also covers layer numbers out of range, which makes the indexing below valid.
  if (!IsInTransition(layer)) return {};
  const Layer& l = layers_[static_cast<size_t>(layer)];
  return Info(l, l.next);
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < LayerCount() && layers_[static_cast<size_t>(layer)].fading;
}

std::string Animator::GetLayerName(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return {};
  return layers_[static_cast<size_t>(layer)].name;
}

int Animator::GetLayerIndex(std::string_view name) const {
  for (size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i].name == name) return static_cast<int>(i);
  return -1;
}

float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return 0.0f;
  return layers_[static_cast<size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
  // Non-finite weights are ignored, but finite ones are stored without clamping, unlike the IK
  // weights.
  if (layer < 0 || layer >= LayerCount() || !std::isfinite(weight)) return;
  layers_[static_cast<size_t>(layer)].weight = weight;
}

// ---- parameters ----

using PT = AnimatorControllerParameterType;

// Finds by name, or by hash when the name is empty, and the type must fit too. Callers treat null
// as "read a default" or "write nothing".
Animator::Parameter* Animator::Param(std::string_view name, int hash, AnimatorControllerParameterType type) const {
  for (Parameter& p : parameters_) {
    const bool match = name.empty() ? p.hash == hash : p.def.name == name;
    // Triggers are bools that the step resets.
    const bool fits = p.def.type == type || (type == PT::Bool && p.def.type == PT::Trigger);
    if (match && fits) return &p;
  }
  std::string key = name.empty() ? HashKey(hash) : std::string(name);
  // The set limits the log to one warning per name or hash until the controller changes, as
  // scripts may ask every frame.
  if (warned_.insert(key).second)
    Log::Warning("Animator " + Name() + ": no " + TypeWord(type) + " parameter " + key);
  return nullptr;
}

float Animator::GetFloat(std::string_view name) const {
  const Parameter* p = Param(name, 0, PT::Float);
  return p ? p->f : 0.0f;
}
float Animator::GetFloat(int hash) const {
  const Parameter* p = Param({}, hash, PT::Float);
  return p ? p->f : 0.0f;
}
void Animator::SetFloat(std::string_view name, float value) {
  if (Parameter* p = Param(name, 0, PT::Float)) p->f = value;
}
void Animator::SetFloat(int hash, float value) {
  if (Parameter* p = Param({}, hash, PT::Float)) p->f = value;
}
int Animator::GetInteger(std::string_view name) const {
  const Parameter* p = Param(name, 0, PT::Int);
  return p ? p->i : 0;
}
int Animator::GetInteger(int hash) const {
  const Parameter* p = Param({}, hash, PT::Int);
  return p ? p->i : 0;
}
void Animator::SetInteger(std::string_view name, int value) {
  if (Parameter* p = Param(name, 0, PT::Int)) p->i = value;
}
void Animator::SetInteger(int hash, int value) {
  if (Parameter* p = Param({}, hash, PT::Int)) p->i = value;
}
bool Animator::GetBool(std::string_view name) const {
  const Parameter* p = Param(name, 0, PT::Bool);
  return p && p->b;
}
bool Animator::GetBool(int hash) const {
  const Parameter* p = Param({}, hash, PT::Bool);
  return p && p->b;
}
void Animator::SetBool(std::string_view name, bool value) {
  // Bool access also reaches triggers, so this can set or clear one; SetTrigger does not accept a
  // plain bool.
  if (Parameter* p = Param(name, 0, PT::Bool)) p->b = value;
}
void Animator::SetBool(int hash, bool value) {
  if (Parameter* p = Param({}, hash, PT::Bool)) p->b = value;
}
void Animator::SetTrigger(std::string_view name) {
  if (Parameter* p = Param(name, 0, PT::Trigger)) p->b = true;
}
void Animator::SetTrigger(int hash) {
  if (Parameter* p = Param({}, hash, PT::Trigger)) p->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (Parameter* p = Param(name, 0, PT::Trigger)) p->b = false;
}
void Animator::ResetTrigger(int hash) {
  if (Parameter* p = Param({}, hash, PT::Trigger)) p->b = false;
}

const std::vector<AnimatorControllerParameter>& Animator::Parameters() const {
  // The result is a reference, so the case without a controller needs an empty list that outlives
  // the call.
  static const std::vector<AnimatorControllerParameter> none;
  return controller_ ? controller_->Parameters() : none;
}

bool Animator::HasParameter(std::string_view name) const {
  // Searches directly instead of through Param, so asking for a missing parameter logs no warning.
  return std::any_of(parameters_.begin(), parameters_.end(), [&](const Parameter& p) { return p.def.name == name; });
}

std::vector<std::string> Animator::GetAnimationClipNames() const {
  return controller_ ? controller_->ClipNames() : std::vector<std::string>{};
}

// ---- IK ----

void Animator::SetIKPosition(AvatarIKGoal goal, const Vector3& position) { ik_[GoalIndex(goal)].position = position; }
void Animator::SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation) { ik_[GoalIndex(goal)].rotation = rotation; }
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
  // Weights are held within 0 to 1, so 1.5 is stored as 1.
  ik_[GoalIndex(goal)].positionWeight = std::clamp(weight, 0.0f, 1.0f);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
  ik_[GoalIndex(goal)].rotationWeight = std::clamp(weight, 0.0f, 1.0f);
}
Vector3 Animator::GetIKPosition(AvatarIKGoal goal) const { return ik_[GoalIndex(goal)].position; }
Quaternion Animator::GetIKRotation(AvatarIKGoal goal) const { return ik_[GoalIndex(goal)].rotation; }
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const { return ik_[GoalIndex(goal)].positionWeight; }
float Animator::GetIKRotationWeight(AvatarIKGoal goal) const { return ik_[GoalIndex(goal)].rotationWeight; }

void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight) {
  lookAtWeights_ = {weight, bodyWeight, headWeight, eyesWeight, clampWeight};
  for (float& w : lookAtWeights_) w = std::clamp(w, 0.0f, 1.0f);
}

// ---- stepping ----

void Animator::FireEvents(const Playing& p, float from, float to) {
  // Standing still or moving backwards fires nothing.
  if (!p.state || p.state->events.empty() || !(to > from)) return;
  SceneObject* object = GetSceneObject();
  if (!object) return;
  const AnimatorState& s = *p.state;
  auto at = [&](const AnimationEvent& e) {
    // Turns seconds into a fraction of the state: 0.5 in a 2 second state gives 0.25, and an event
    // past the end lands on 1.
    return s.length > 0.0f ? std::clamp(e.time / s.length, 0.0f, 1.0f) : 0.0f;
  };
  // Events are copied out: a receiver may change what this animator plays.
  std::vector<AnimationEvent> due;
  if (!s.loop) {
    for (const AnimationEvent& e : s.events) {
      const float f = at(e);
      // The end of the range is left out so the next step, starting there, does not fire the event
      // twice. Once the state reaches 1 there is no next step, so events on the end are let in.
      if (from <= f && (f < to || to >= 1.0f)) due.push_back(e);
    }
  } else {
    // Looping time counts passes in its whole part. From 0.9 to 1.3, an event at 0.25 is tried at
    // 0.25 and 1.25, and only the second lies in the range.
    const float first = std::floor(from);
    const int passes = static_cast<int>(std::min<float>(std::floor(to) - first, kMaxPassesPerStep));
    for (int k = 0; k <= passes; ++k)
      for (const AnimationEvent& e : s.events) {
        const float pos = first + static_cast<float>(k) + at(e);
        if (from <= pos && pos < to) due.push_back(e);
      }
  }
  for (const AnimationEvent& e : due) {
    // A receiver may have destroyed the object, in which case the remaining events are dropped.
    if (!Object::IsAlive(object)) return;
    AnimationEventReceivers::Dispatch(*object, e.functionName, e.stringParameter);
  }
}

void Animator::Advance(Playing& p, float delta) {
  if (!p.active) return;
  const float from = p.time;
  float to;
  // An instant state finishes on its first step, even with a delta of 0.
  if (p.instant) {
    to = 1.0f;
  } else {
    to = from + delta * p.rate;
    // States that do not loop stop at 1, while looping ones go on counting: 2.5 is the middle of
    // the third pass.
    if (!p.loop) to = std::min(to, 1.0f);
    // Playing backwards stops at 0, and a NaN result leaves the time where it was.
    if (!(to >= 0.0f)) to = std::isnan(to) ? from : 0.0f;
  }
  // Stored before the events fire; otherwise it would overwrite the start time of a state that a
  // receiver plays on this layer.
  p.time = to;
  if (p.events) FireEvents(p, from, to);
}

void Animator::Step(float deltaSeconds) {
  // Speed scales fades as well as states, so at speed 2 a 0.5 second fade takes 0.25 seconds of
  // frame time.
  const float delta = deltaSeconds * speed;
  for (size_t i = 0; i < layers_.size(); ++i) {
    Layer& l = layers_[i];
    // A receiver may play another state; work on what was playing.
    const uint64_t generation = generation_;
    Advance(l.current, delta);
    // A changed generation means SetController has emptied layers_, so l must not be touched
    // again.
    if (generation != generation_ || !Object::IsAlive(this)) return;
    // Tested after the current state's events, because a receiver may have started or ended a
    // fade.
    if (!l.fading) continue;
    Advance(l.next, delta);
    if (generation != generation_ || !Object::IsAlive(this)) return;
    l.fadeElapsed += delta;
    // Fading is checked again since an event of the incoming state may have called Play.
    if (l.fading && l.fadeElapsed >= l.fadeSeconds) {
      // The target keeps the time it gained while fading, so it does not jump back on becoming
      // current.
      l.current = std::move(l.next);
      l.next = {};
      l.fading = false;
    }
  }
  // IK callbacks come after all layers have moved, and animators without an IK layer skip the
  // search for receivers.
  for (size_t i = 0; anyIkPass_ && i < layers_.size(); ++i) {
    if (!layers_[i].ikPass || !GetSceneObject()) continue;
    std::vector<AnimatorIKReceiver*> receivers;
    for (const auto& c : GetSceneObject()->Components()) {
      auto* b = dynamic_cast<Behaviour*>(c.get());
      if (b && b->IsActiveAndEnabled())
        if (auto* r = dynamic_cast<AnimatorIKReceiver*>(b)) receivers.push_back(r);
    }
    for (AnimatorIKReceiver* r : receivers) {
      try {
        // The argument is the layer's index, so a receiver is called once for each layer with an
        // IK pass.
        r->OnAnimatorIK(static_cast<int>(i));
      } catch (const std::exception& e) {
        LogCaughtException(e, "OnAnimatorIK");
      } catch (...) {
        LogUnknownException("OnAnimatorIK");
      }
      if (!Object::IsAlive(this)) return;
    }
  }
  // Triggers last until the end of a step: event and IK receivers can still read them, and one set
  // by such a receiver is cleared here too.
  if (anyTrigger_)
    for (Parameter& p : parameters_)
      if (p.def.type == PT::Trigger) p.b = false;
}

void Animator::StepAll(float deltaSeconds) {
  // The list holds the animators that are enabled on active objects.
  Animators().ForEach([deltaSeconds](Animator& a) { a.Step(deltaSeconds); },
                      [](const Animator* a) {
                        // The prefetches only warm the cache ahead of the step, first the animator
                        // itself and then its layer array.
                        __builtin_prefetch(a);
                        __builtin_prefetch(&a->layers_);
                      },
                      [](const Animator& a) { __builtin_prefetch(a.layers_.data()); });
}

// Empties the list without destroying animators; one cleared here is not stepped again until
// OnEnable adds it.
void Animator::ResetForTests() { Animators().Clear(); }

}  // namespace engine
