#pragma once
// Answers the engine's late atlas requests: the atlas tag names an atlas of
// the bundle catalogue, which loads through the resource manager at once.
// One kept-alive object carries the component; it is registered while enabled.
#include <string>

#include "engine/assets/LateAtlasRequest.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW {

class UIAtlasLoader : public engine::Behaviour {
 public:
  // The object carrying the component; empty until CheckInstance and once destroyed.
  static inline engine::Ref<engine::SceneObject> instance;

  // Start-up hook after the first scene has loaded: a kept-alive
  // "UIAtlasLoader" object with the component, unless one exists.
  static void CheckInstance();

  void OnEnable() override;
  void OnDisable() override;

  // Unknown tags are logged and left unanswered; an atlas that does not load
  // is asserted and answered with none.
  void RequestAtlas(const std::string& tag, const engine::LateAtlasRequest::Answer& callback);

 private:
  engine::EventToken registration_ = 0;
};

}  // namespace KXW
