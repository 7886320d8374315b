/*
 * Builds one lightmap entry per index from the stored texture lists and hands the whole set to the
 * engine, only while the application is playing.
 */
#include "scene/rendering/LightmapRestore.h"

#include "engine/runtime/Application.h"

namespace KXW::Light {

void LightmapRestore::Start() {
  if (!engine::Application::IsPlaying()) return;
  engine::LightmapSettings::SetMode(lightmapsMode);
  // A list shorter than the count leaves its slots empty.
  auto at = [](const std::vector<std::shared_ptr<engine::Texture2D>>& v, size_t i) {
    return i < v.size() ? v[i] : nullptr;
  };
  std::vector<engine::LightmapData> maps;
  // A negative count becomes 0 before the cast, which would turn -1 into a huge size.
  for (size_t i = 0; i < static_cast<size_t>(lightmapDatas > 0 ? lightmapDatas : 0); ++i)
    maps.push_back({at(lightmapColors, i), at(lightmapDirs, i), at(shadowMasks, i)});
  engine::LightmapSettings::SetLightmaps(std::move(maps));
}

}  // namespace KXW::Light
