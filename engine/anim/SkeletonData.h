#pragma once
// Stand-ins for two closed packages: the 2D-skeleton package's skeleton data
// (a data-asset kind "skeleton", JSON, loadable by asset path) and the
// UI-particle package's particle component.
#include <memory>
#include <string>

#include "engine/assets/DataAsset.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class SkeletonDataAsset : public DataAsset {
 public:
  static constexpr const char* kKind = "skeleton";
  using DataAsset::DataAsset;
  std::string json;  // the skeleton description, a JSON object
  static void RegisterAssetKind();
};

class UIParticleSystem : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Coffee.UIExtensions.UIParticle";
  std::shared_ptr<Component> Clone() const override { return CloneAs<UIParticleSystem>(); }
};

}  // namespace engine
