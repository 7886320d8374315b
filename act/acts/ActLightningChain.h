/*
 * Declares an act that keeps its settings from construction on and holds the loaded object from
 * Start to End, while Update only adds up time.
 */
#pragma once
// Shows an asset whose lightning line joins two actors' bones for a live time.
#include <memory>
#include <string>

#include "act/Act.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Utils {
class LightningChain;
}

namespace KXW::Act {

class Actor;

class ActLightningChain : public Act {
 public:
  ActLightningChain(ActSet& set, PropertiesParameter& para);
  bool Start() override;
  bool Update(const TimeDeltaInfo& delta) override;
  void End(bool isCancel) override;

  ::KXW::Utils::LightningChain* Chain() const;

 private:
  std::string cookie_;
  std::string assetPath_;
  int detail_;
  int displacement_;
  float liveTime_;
  std::shared_ptr<Actor> startActor_;
  std::shared_ptr<Actor> targetActor_;
  std::string startBone_;
  std::string targetBone_;
  engine::Vector3 startOffset_;
  engine::Vector3 targetOffset_;

  engine::Ref<engine::SceneObject> object_;
  // Sits on object_ or one of its children, so End drops both references together.
  engine::Ref<::KXW::Utils::LightningChain> chain_;
  // Seconds summed over the updates and compared with liveTime_.
  float elapsed_ = 0;
};

}  // namespace KXW::Act
