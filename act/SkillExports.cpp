// The act system's skill side for scenes and scripts: the skill tree tasks,
// the model configuration, formations and baked animation.
#include "act/SkillExports.h"

#include <map>
#include <tuple>

#include "act/bt/SkillTasks.h"
#include "act/formation/BakeAnim.h"
#include "act/formation/Formation.h"
#include "act/model/ModelMgr.h"
#include "engine/lua/Class.h"
#include "engine/runtime/StartupHooks.h"

namespace {

using engine::lua::Class;
using Str = const std::string&;

// Binds the model configuration for scripts. The quoted words are the names scripts use, so
// renaming a C++ member must leave its string alone or scripts that read it break.
void ExportModels() {
  using KXW::ModelConfigInfo;
  using KXW::ModelMgr;
  using KXW::ModelQuality;
  // Enumerators are listed by hand: a new quality stays unknown to scripts until it gets a Value
  // here.
  engine::lua::Enum<ModelQuality>("KXW.ModelQuality").Value("High", ModelQuality::High).Value("Low", ModelQuality::Low);
  Class<KXW::ModelSoundEffectInfo>("KXW.ModelSoundEffectInfo")
      .Field("ActionName", &KXW::ModelSoundEffectInfo::ActionName)
      .Field("SoundName", &KXW::ModelSoundEffectInfo::SoundName);
  using M = ModelConfigInfo;
  Class<M>("KXW.ModelConfigInfo")
      .Field("ID", &M::ID)
      .Field("Name", &M::Name)
      .Field("ResLow", &M::ResLow)
      .Field("ResHigh", &M::ResHigh)
      .Field("DisplayModel", &M::DisplayModel)
      .Field("BattleScale", &M::BattleScale)
      .Field("IntroScale", &M::IntroScale)
      .Field("InverseMBS", &M::InverseMBS)
      .Field("HitTimes", &M::HitTimes)
      .Field("ActionSounds", &M::ActionSounds)
      .Field("AtkSet", &M::AtkSet)
      .Method("GetModelResName", &M::GetModelResName);
  Class<ModelMgr>("KXW.ModelMgr")
      .Static("Init", &ModelMgr::Init)
      .Static("ReloadModelConfig", &ModelMgr::ReloadModelConfig)
      // Found, then the record (nil when not found).
      .Static("GetMci",
              [](Str id) {
                // GetMci fills its record through a reference parameter; the wrapper turns that
                // into a second return value, so a script writes "local found, mci =
                // KXW.ModelMgr.GetMci(id)".
                std::shared_ptr<ModelConfigInfo> mci;
                const bool found = ModelMgr::GetMci(id, mci);
                return std::make_tuple(found, mci);
              })
      .Static("Contains", &ModelMgr::Contains)
      .Static("GetModelName", &ModelMgr::GetModelName)
      .Static("GetModelResName", &ModelMgr::GetModelResName)
      .Static("GetHitTime", &ModelMgr::GetHitTime)
      .Static("GetAttackSet", &ModelMgr::GetAttackSet)
      .Static("GetActionSoundName", &ModelMgr::GetActionSoundName)
      .Static("GetAllModelIDs", &ModelMgr::GetAllModelIDs)
      .StaticProperty("DefaultMci", [] { return ModelMgr::DefaultMci(); });
}

// Binds formations and baked animation. Where a C++ signature or member type does not suit a
// script, a lambda adapts it; the rest are bound directly by member pointer.
void ExportFormations() {
  using KXW::Formation;
  using KXW::SlotFormation;
  // The name "position" is bound twice and told apart by arguments: without one it reads the
  // slot's position, with a vector it sets it.
  Class<SlotFormation>("KXW.SlotFormation")
      .Field("name", &SlotFormation::name)
      .Method("position", [](const SlotFormation& s) { return s.position; })
      .Method("position", [](SlotFormation& s, engine::Vector3 p) { s.position = p; })
      // A table of {x, y, z} tables.
      .Property("unitsPosition",
                [](const SlotFormation& s) {
                  // Built afresh on each read, so a script that edits the result does not move the
                  // units. A unit at (1, 2, 3) becomes {x = 1, y = 2, z = 3}.
                  std::vector<std::map<std::string, float>> out;
                  for (const engine::Vector3& p : s.unitsPosition) out.push_back({{"x", p.x}, {"y", p.y}, {"z", p.z}});
                  return out;
                })
      .Method("ToString", &SlotFormation::ToString);
  Class<Formation>("KXW.Formation")
      .Base<engine::Object>()
      .Field("name", &Formation::name)
      .Field("slotFormations", &Formation::slotFormations);
  Class<KXW::FormationMgr>("KXW.FormationMgr")
      .Static("Init", &KXW::FormationMgr::Init)
      .Static("GetFormation", &KXW::FormationMgr::GetFormation);
  Class<KXW::FormationController>("KXW.FormationController")
      .Base<engine::Component>()
      .Field("m_Formation", &KXW::FormationController::m_Formation)
      .Method("SetFormation", &KXW::FormationController::SetFormation)
      .Method("BuildFormation", &KXW::FormationController::BuildFormation);
  Class<KXW::Utils::FormationBuilder>("KXW.Utils.FormationBuilder")
      .Base<engine::Component>()
      .Method("GenerateFormation", &KXW::Utils::FormationBuilder::GenerateFormation);

  using B = KXW::BakeAnim;
  // The one class here with a bound constructor: a script can create an empty AnimData, fill in
  // its fields and hand it to PlayFrame.
  Class<B::AnimData>("KXW.BakeAnim.AnimData")
      .Constructor<>()
      .Field("name", &B::AnimData::name)
      .Field("index", &B::AnimData::index)
      .Field("length", &B::AnimData::length);
  // The property lambdas return copies of the members. PlayFrame takes an optional so that a
  // script may pass nil, which arrives as a null pointer; otherwise the pointer refers to the
  // wrapper's own argument and is valid only during the call.
  Class<B>("KXW.BakeAnim")
      .Base<engine::Behaviour>()
      .Field("length", &B::length)
      .Field("speed", &B::speed)
      .Property("animData", [](const B& b) { return b.animData; })
      .Property("datas", [](const B& b) { return b.anim.datas; })
      .ReadOnlyField("frameCurrent", &B::frameCurrent)
      .ReadOnlyField("frameBegin", &B::frameBegin)
      .ReadOnlyField("frameOffset", &B::frameOffset)
      .ReadOnlyField("frameCount", &B::frameCount)
      .Method("PlayAnim", &B::PlayAnim)
      .Method("PlayFrame", [](B& b, std::optional<B::AnimData> data, int off) { b.PlayFrame(data ? &*data : nullptr, off); })
      .Method("ChangeSpeed", &B::ChangeSpeed)
      .Method("UpdateBoneFrame", &B::UpdateBoneFrame);
}

// Runs before the first scene, so that the types are registered by the time a scene description
// names one of them.
const engine::StartupHook kSkillTypesHook(engine::StartupPhase::BeforeFirstScene, "Skill types", [] { RegisterSkillTypes(); });

}  // namespace

// Kept outside the unnamed namespace because the header declares it, so other programs can
// register the types themselves. It covers scenes and trees only; script bindings are added
// separately below.
void RegisterSkillTypes() {
  RegisterSkillTasks();
  KXW::RegisterFormationTypes();
  KXW::RegisterBakeAnimTypes();
}

namespace {
// Adding a skill type usually touches two places: its registration above for scenes and trees, and
// an export called from here for scripts.
void ExportSkillTypes() {
  ExportSkillTasks();
  ExportModels();
  ExportFormations();
}
// Hands the function over during static initialisation; nothing else in the program has to call
// it.
const engine::lua::Exports kSkillExports(&ExportSkillTypes);
}  // namespace
