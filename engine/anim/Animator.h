#pragma once
// An animation controller playing its layers of states on the clock, as data:
// no pose is computed. Per layer: the current state and its normalised time,
// which grows by scaled delta × speed × state speed ÷ clip length, past 1 for
// looping states and stopping at 1 (finished) otherwise; a cross-fade's
// target runs beside it until the fade ends. Parameters are stored for
// scripts and change no state (there are no automatic transitions); a set
// trigger is consumed at the end of the next animator step. The animator
// step runs in the frame's animation phase: layers advance, animation events
// fire, then the IK pass of the layers that ask for it, then triggers reset.
// Every play request is also recorded (the recent ones).
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AnimatorController.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace engine {

enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

struct AnimatorStateInfo {
  std::string name;  // empty: no state
  int shortNameHash = 0;
  int fullPathHash = 0;  // of "<layer name>.<state name>"
  float normalizedTime = 0.0f;
  float length = 0.0f;
  float speed = 1.0f;
  bool loop = false;
  bool IsName(std::string_view n) const { return !name.empty() && name == n; }
};

// Behaviours on an animator's object that take the IK pass derive from this.
class AnimatorIKReceiver {
 public:
  virtual ~AnimatorIKReceiver() = default;
  virtual void OnAnimatorIK(int layerIndex) = 0;
};

// Which methods a behaviour type offers to animation events, by name: a table
// per type, filled by the type's registration.
class AnimationEventReceivers {
 public:
  template <class T>
  static void Register(const std::string& method, void (T::*fn)(const std::string&)) {
    static_assert(std::is_base_of_v<Behaviour, T>);
    Add(typeid(T), method, [fn](Behaviour& b, const std::string& s) { (static_cast<T&>(b).*fn)(s); });
  }
  // Calls the method on every behaviour of the object whose exact type
  // registered it, in component order; one that throws is logged.
  static void Dispatch(const SceneObject& object, const std::string& method, const std::string& parameter);

 private:
  using Call = std::function<void(Behaviour&, const std::string&)>;
  static void Add(const std::type_info& type, const std::string& method, Call call);
};

class Animator : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.Animator";
  static constexpr float kNoTime = -std::numeric_limits<float>::infinity();

  struct PlayCall {
    std::string state;
    int layer;
    float normalizedTime;  // kNoTime: from wherever the state is
    bool operator==(const PlayCall&) const = default;
  };

  Animator() = default;
  Animator(const Animator& other);
  ~Animator() override;

  // CRC-32 of the UTF-8 name, as a signed int.
  static int StringToHash(std::string_view name);

  // Without a controller the animator is loose: layers are made as plays
  // name them, each state lasts 1 s without looping, and the states are
  // these names (every name when the list is empty).
  std::vector<std::string> states;
  const std::shared_ptr<AnimatorController>& Controller() const { return controller_; }
  // Starts the controller afresh: each layer in its first state at time 0,
  // parameters at their defaults. Null makes the animator loose again.
  void SetController(std::shared_ptr<AnimatorController> controller);

  float speed = 1.0f;

  bool HasState(std::string_view name) const;  // on layer 0
  bool HasState(int layer, std::string_view name) const;
  // Recorded always. Layer -1 means layer 0. kNoTime keeps the time when the
  // state is already current and starts others at 0. Cancels a cross-fade.
  void Play(const std::string& state, int layer = -1, float normalizedTime = kNoTime);
  void Play(int stateHash, int layer = -1, float normalizedTime = kNoTime);
  // Fades to the state over normalisedDuration of the current state's length
  // (0 or less: at once), entering it at normalisedOffset.
  void CrossFade(const std::string& state, float normalizedDuration, int layer = -1,
                 float normalizedOffset = 0.0f);
  // Empty before anything played on that layer.
  std::string CurrentState(int layer = 0) const;
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  // The cross-fade's target; empty when none runs.
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;

  int LayerCount() const { return static_cast<int>(layers_.size()); }
  std::string GetLayerName(int layer) const;
  int GetLayerIndex(std::string_view name) const;  // -1 when none
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);

  // Parameters by name or hash. An unknown one (or one of another type; a
  // trigger reads and writes as a bool too) is logged once per name and
  // ignored; reads give 0 / false.
  float GetFloat(std::string_view name) const;
  float GetFloat(int hash) const;
  void SetFloat(std::string_view name, float value);
  void SetFloat(int hash, float value);
  int GetInteger(std::string_view name) const;
  int GetInteger(int hash) const;
  void SetInteger(std::string_view name, int value);
  void SetInteger(int hash, int value);
  bool GetBool(std::string_view name) const;
  bool GetBool(int hash) const;
  void SetBool(std::string_view name, bool value);
  void SetBool(int hash, bool value);
  void SetTrigger(std::string_view name);
  void SetTrigger(int hash);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int hash);
  const std::vector<AnimatorControllerParameter>& Parameters() const;
  int ParameterCount() const { return static_cast<int>(Parameters().size()); }
  bool HasParameter(std::string_view name) const;

  // The clip of every state, in the controller's order, repeats included.
  std::vector<std::string> GetAnimationClipNames() const;

  // IK goals and look-at, as the IK pass sets them.
  void SetIKPosition(AvatarIKGoal goal, const Vector3& position);
  void SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation);
  void SetIKPositionWeight(AvatarIKGoal goal, float weight);
  void SetIKRotationWeight(AvatarIKGoal goal, float weight);
  Vector3 GetIKPosition(AvatarIKGoal goal) const;
  Quaternion GetIKRotation(AvatarIKGoal goal) const;
  float GetIKPositionWeight(AvatarIKGoal goal) const;
  float GetIKRotationWeight(AvatarIKGoal goal) const;
  void SetLookAtPosition(const Vector3& position) { lookAtPosition_ = position; }
  Vector3 GetLookAtPosition() const { return lookAtPosition_; }
  void SetLookAtWeight(float weight, float bodyWeight = 0.0f, float headWeight = 1.0f, float eyesWeight = 0.0f,
                       float clampWeight = 0.5f);
  // weight, body, head, eyes, clamp.
  std::array<float, 5> GetLookAtWeights() const { return lookAtWeights_; }

  // Advances by seconds of scaled time (the frame phase does it for every
  // active and enabled animator).
  void Step(float deltaSeconds);

  const std::vector<PlayCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  std::shared_ptr<Component> Clone() const override { return CloneAs<Animator>(); }

  static void StepAll(float deltaSeconds);
  static void ResetForTests();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Playing {
    // What the step needs, first.
    float time = 0.0f;   // normalised
    float rate = 1.0f;   // normalised time per second: state speed ÷ length; 0 when the length is not above 0
    bool active = false;
    bool loop = false;
    bool events = false;
    bool instant = false;  // a clip without length: finished at once
    const AnimatorState* state = nullptr;  // in the controller; null: a loose state
    std::string name;
  };
  static Playing MakePlaying(const AnimatorState* state, const std::string& name, float time);
  struct Layer {
    Playing current;  // what every step reads first
    bool fading = false;
    float fadeSeconds = 0.0f;
    float fadeElapsed = 0.0f;
    Playing next;
    std::string name;
    float weight = 1.0f;
    bool ikPass = false;
    const std::vector<AnimatorState>* states = nullptr;
  };
  struct Parameter {
    AnimatorControllerParameter def;
    int hash;
    float f = 0.0f;
    int i = 0;
    bool b = false;
  };
  struct Ik {
    Vector3 position;
    Quaternion rotation = Quaternion::Identity();
    float positionWeight = 0.0f;
    float rotationWeight = 0.0f;
  };

  Layer* LayerFor(int layer, std::string_view state);
  const AnimatorState* FindState(const Layer& l, std::string_view name, int hash) const;
  bool Knows(const Layer& l, std::string_view name) const;
  void StartState(Layer& l, const AnimatorState* state, const std::string& name, float time);
  void Advance(Playing& p, float delta);
  void FireEvents(const Playing& p, float from, float to);
  AnimatorStateInfo Info(const Layer& l, const Playing& p) const;
  Parameter* Param(std::string_view name, int hash, AnimatorControllerParameterType type) const;

  std::shared_ptr<AnimatorController> controller_;
  std::vector<Layer> layers_;
  uint64_t generation_ = 0;  // bumped when the layers are rebuilt
  bool anyIkPass_ = false;
  bool anyTrigger_ = false;
  mutable std::vector<Parameter> parameters_;
  mutable std::set<std::string, std::less<>> warned_;
  std::array<Ik, 4> ik_{};
  Vector3 lookAtPosition_;
  std::array<float, 5> lookAtWeights_{0.0f, 0.0f, 1.0f, 0.0f, 0.5f};
  std::vector<PlayCall> calls_;
};

void RegisterAnimatorTypes();

}  // namespace engine
