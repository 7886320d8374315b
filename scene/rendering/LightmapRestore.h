/*
 * Holds lightmap textures as three lists matched by index, with a count and a mode that Start
 * hands to the engine's lightmap settings.
 */
#pragma once
// Installs a scene's stored lightmaps when it starts, replacing the previous set.
#include <memory>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/render/Lighting.h"
#include "engine/scene/Behaviour.h"

namespace KXW::Light {

class LightmapRestore : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.Light.LightmapRestore";

  // This count, not the list lengths, decides how many entries are installed; textures past it are
  // left out.
  int lightmapDatas = 0;
  std::vector<std::shared_ptr<engine::Texture2D>> lightmapColors;
  std::vector<std::shared_ptr<engine::Texture2D>> lightmapDirs;
  std::vector<std::shared_ptr<engine::Texture2D>> shadowMasks;
  engine::LightmapsMode lightmapsMode = engine::LightmapsMode::NonDirectional;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<LightmapRestore>(); }

 protected:
  void Start() override;
};

}  // namespace KXW::Light
