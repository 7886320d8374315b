#pragma once
// The act preview: a harness that starts the act system's managers by itself,
// steps them every frame and plays a skill timeline or an act set under a
// fresh cookie; and a controller that turns the objects placed under it into
// registered actors, so acts find them by name.
#include <map>
#include <string>

#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Act::Test {

class BattleTestManager : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.Act.Test.BattleTestManager";

  static inline engine::Ref<BattleTestManager> instance;
  static bool active() { return active_; }
  static engine::Camera* battleCamera() { return battleCamera_.Get(); }
  engine::Ref<engine::SceneObject> troopRoot;

  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void Update() override;

  static void Init();
  static void PlayTimeline(const std::string& id);
  static void PlayActSet(const std::string& name, std::map<std::string, std::string> args);
  static void ResetForTests();

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<BattleTestManager>(); }

 private:
  static inline bool active_ = false;
  static inline engine::Ref<engine::Camera> battleCamera_;
};

class TroopController : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.Act.Test.TroopController";

  void Start() override { GenerateActor(); }
  void GenerateActor();
  void NormalizeName();
  void MoveToViewCenter();
  engine::SceneObject* GetChild(const std::string& name);

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<TroopController>(); }
};

// Both components by name, for scene files.
void RegisterActTestComponents();

}  // namespace KXW::Act::Test
