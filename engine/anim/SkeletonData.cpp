/*
 * Registers a loader that checks that skeleton data is a JSON object and keeps its text as it
 * came, along with a component type that has no fields. A startup hook does this before the first
 * scene.
 */
#include "engine/anim/SkeletonData.h"

#include <nlohmann/json.hpp>

#include "engine/prefab/ComponentType.h"
#include "engine/prefab/SceneDescription.h"
#include "engine/runtime/StartupHooks.h"

namespace engine {

void SkeletonDataAsset::RegisterAssetKind() {
  DataAssetKinds::Register(kKind, [](std::span<const uint8_t> bytes) -> std::shared_ptr<Object> {
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Parsing without exceptions gives malformed text the same error as a non-object.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw prefab::DescriptionError("skeleton data is a JSON object");
    auto asset = std::make_shared<SkeletonDataAsset>();
    asset->json = text;
    return asset;
  });
  prefab::ComponentType<UIParticleSystem>{UIParticleSystem::kTypeName};
}

namespace {
const StartupHook kSkeletonKindHook(StartupPhase::BeforeFirstScene, "Skeleton data assets",
                                    [] { SkeletonDataAsset::RegisterAssetKind(); });
}  // namespace

}  // namespace engine
