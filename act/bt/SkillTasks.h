#pragma once
// The game's behaviour-tree tasks and shared-variable types for skill trees.
// Three tasks work: the box and sphere target searches over physics overlaps
// and the re-parenting task. The others are settings nodes whose start and
// tick ask the hot-patch registry first ("<Task>.Start", "<Task>.Tick",
// "TranslateTime.Reset", given the task): a replacement's result "Success",
// "Failure" or "Running" is the tick's status, anything else success; without
// one they succeed. Every task registers under its class name.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bt/BehaviorTree.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class EffectObject {
 public:
  virtual ~EffectObject() = default;
  std::string ToString() const { return "EffectObject"; }
};

class SceneEntity {
 public:
  virtual ~SceneEntity() = default;
  std::string ToString() const { return "SceneEntity"; }
};

// How a buff combines with one already present.
enum class EBuffOverlapType { none = 0, Overlap = 1, Mutex = 2, Detach = 3, Ignore = 4, ResetTime = 5, SameCreatorOverlap = 6 };
// The member's name; a value outside the enumeration as its number.
std::string ToString(EBuffOverlapType t);

class XMLVariableConverter {};

// Shared variables of the game's own value types; a value converts to one.
class SharedEffectObject : public engine::bt::Shared<std::shared_ptr<EffectObject>> {
 public:
  using Shared::Shared;
  SharedEffectObject() = default;
  std::string ToString() const;  // "null" when empty
};

class SharedSceneEntity : public engine::bt::Shared<std::shared_ptr<SceneEntity>> {
 public:
  using Shared::Shared;
  SharedSceneEntity() = default;
  std::string ToString() const;
};

class SharedLayerMask : public engine::bt::Shared<engine::bt::LayerMask> {
 public:
  using Shared::Shared;
  SharedLayerMask() = default;
  std::string ToString() const;  // the decimal mask: "-1" for all layers
};

class SharedOverlapType : public engine::bt::Shared<EBuffOverlapType> {
 public:
  using Shared::Shared;
  SharedOverlapType() = default;
  std::string ToString() const { return ::ToString(Value()); }
};

namespace skill {
using engine::bt::Shared;
using engine::bt::SharedVariable;
using engine::bt::TaskStatus;
using ObjectRef = engine::Ref<engine::SceneObject>;
using ObjectList = std::vector<ObjectRef>;

// A replaced tick's status: its result "Success", "Failure" or "Running";
// any other result success; `otherwise` when nothing replaced it (or it failed).
TaskStatus StatusOf(const std::optional<engine::lua::LuaValue>& result, TaskStatus otherwise);

template <class Self, class Base>
class ReplaceableTask : public engine::bt::TaskOf<Self, Base> {
 public:
  void OnStart() override { Replace("Start"); }
  TaskStatus OnUpdate() override { return Tick(TaskStatus::Success); }

 protected:
  void Replace(const char* hook) {
    engine::patch::PatchRegistry::Run(Id(hook), static_cast<Self*>(this));
  }
  TaskStatus Tick(TaskStatus otherwise) {
    return StatusOf(engine::patch::PatchRegistry::Call<engine::lua::LuaValue>(Id("Tick"), static_cast<Self*>(this)),
                    otherwise);
  }

 private:
  std::string Id(const char* hook) const {
    std::string id = this->TypeName();
    id += ".";
    id += hook;
    return id;
  }
};
}  // namespace skill

class AddShieldValue : public skill::ReplaceableTask<AddShieldValue, engine::bt::Action> {
 public:
  enum class AddType { MaxHp = 0, CurHp = 1, Formula = 2, Absolute = 3 };
  AddType operation = AddType::MaxHp;
  float value = 0.0f;
  bool isRollback = false;
};

class AttachBuff : public skill::ReplaceableTask<AttachBuff, engine::bt::Action> {
 public:
  skill::Shared<skill::ObjectRef> targetSceneObject;
  skill::Shared<skill::ObjectList> targetObjectList;
  std::string behaviorTree;
  std::vector<skill::SharedVariable> valueList;
  bool isRollback = false;
};

class ChangeMakeDamage : public skill::ReplaceableTask<ChangeMakeDamage, engine::bt::Action> {
 public:
  enum class ChangeType { Value = 0, AddScale = 1, Scale = 2 };
  ChangeType operation = ChangeType::Value;
  float value = 0.0f;
  bool isRollback = false;
};

class ChangeSkillCD : public skill::ReplaceableTask<ChangeSkillCD, engine::bt::Action> {
 public:
  int skillID = 0;
  int newCD = 0;
  bool isRollback = false;
};

class CreateEffect : public skill::ReplaceableTask<CreateEffect, engine::bt::Action> {
 public:
  int effectId = 0;
  std::string behaviorTree;
  std::vector<skill::SharedVariable> valueList;
  skill::Shared<engine::Vector3> effectPos;
  skill::Shared<engine::Quaternion> effectRot;
  skill::Shared<skill::ObjectRef> storeEffectObj;
  SharedEffectObject storeEffect;
};

class FindChildPosAndRot : public skill::ReplaceableTask<FindChildPosAndRot, engine::bt::Action> {
 public:
  std::string childName;
  skill::Shared<engine::Vector3> storePos;
  skill::Shared<engine::Quaternion> storeRot;
};

class LookAtTarget : public skill::ReplaceableTask<LookAtTarget, engine::bt::Action> {
 public:
  std::string childPath;
  skill::Shared<skill::ObjectRef> lookAtTarget;
  std::string targetChildPath = "point/aiming_point";
  skill::Shared<engine::Vector3> targetLookAtPos;
  float passTime = 0.5f;
  bool waitEnd = true;
};

class MakeDamage : public skill::ReplaceableTask<MakeDamage, engine::bt::Action> {
 public:
  enum class EDamageType { Formula = 0, Absolute = 1 };
  EDamageType damageType = EDamageType::Formula;
  skill::Shared<int> value{1};
  bool showDamge = true;
};

class PlayAudio : public skill::ReplaceableTask<PlayAudio, engine::bt::Action> {
 public:
  int audioID = 0;
  bool isFollow = true;
  bool autoStop = true;
};

class QuaternionRotation : public skill::ReplaceableTask<QuaternionRotation, engine::bt::Action> {
 public:
  skill::Shared<engine::Quaternion> target;
  skill::Shared<engine::Vector3> angle;
  skill::Shared<engine::Quaternion> result;
};

class RunAnimation : public skill::ReplaceableTask<RunAnimation, engine::bt::Action> {
 public:
  std::string animName;
};

class RunEffect : public skill::ReplaceableTask<RunEffect, engine::bt::Action> {
 public:
  int effectId = 0;
  skill::Shared<engine::Vector3> pos;
  bool isLocal = false;
  std::string childNodeName;
  bool isChild = false;
  bool isRollBack = false;
  SharedEffectObject storeEffect;
};

class SetEffectNodeActive : public skill::ReplaceableTask<SetEffectNodeActive, engine::bt::Action> {
 public:
  SharedEffectObject effect;
  std::string childPath;
  bool isActive = false;
};

class TranslateTime : public skill::ReplaceableTask<TranslateTime, engine::bt::Action> {
 public:
  enum class Space { World = 0, Self = 1 };
  skill::Shared<engine::Vector3> translation;
  Space relativeTo = Space::Self;
  void OnReset() override { Replace("Reset"); }
};

class HasBuff : public skill::ReplaceableTask<HasBuff, engine::bt::Conditional> {
 public:
  skill::Shared<skill::ObjectRef> target;
  std::string buffName;
};

class IsCollisionCar : public skill::ReplaceableTask<IsCollisionCar, engine::bt::Conditional> {
 public:
  bool isEnemy = true;
  skill::Shared<skill::ObjectRef> target;
  skill::Shared<engine::Vector3> hitPoint;
};

// Runs its child as the runtime's decorator does; a replaced tick decides the status.
class RepeaterTime : public skill::ReplaceableTask<RepeaterTime, engine::bt::Decorator> {
 public:
  skill::Shared<float> time{1.0f};
  skill::Shared<bool> endOnFailure;
  engine::bt::TaskStatus Decorate(engine::bt::TaskStatus childStatus) override { return Tick(childStatus); }
};

class SearchTargetRect : public engine::bt::TaskOf<SearchTargetRect, engine::bt::Action> {
 public:
  skill::Shared<skill::ObjectRef> originSceneObject;
  skill::Shared<engine::Vector3> originPosition;
  skill::Shared<engine::Vector3> originRotation;  // Euler angles in degrees
  skill::Shared<engine::Vector3> offsetPosition;
  skill::Shared<engine::Vector3> halfExtents;
  SharedLayerMask layerMask;
  skill::Shared<skill::ObjectRef> storeHitObject;
  skill::Shared<skill::ObjectList> storeHitObjectList;

  engine::bt::TaskStatus OnUpdate() override;
};

class SearchTargetSphere : public engine::bt::TaskOf<SearchTargetSphere, engine::bt::Action> {
 public:
  skill::Shared<skill::ObjectRef> originSceneObject;
  skill::Shared<engine::Vector3> originPosition;
  skill::Shared<float> radius;
  engine::bt::LayerMask layerMask{-1};
  bool isEnemy = true;
  skill::Shared<skill::ObjectRef> storeHitObject;
  skill::Shared<skill::ObjectList> storeHitObjectList;

  engine::bt::TaskStatus OnUpdate() override;
  void OnReset() override;
};

class SetParent : public engine::bt::TaskOf<SetParent, engine::bt::Action> {
 public:
  skill::Shared<skill::ObjectRef> targetSceneObject;
  skill::Shared<skill::ObjectRef> parentSceneObject;
  std::string parentChildName;

  engine::bt::TaskStatus OnUpdate() override;
};

// The variable kinds and task types with the runtime (once per process).
void RegisterSkillTasks();
// Their script exports (once per process).
void ExportSkillTasks();
