#pragma once
// The map's template registry: templates by LOD-0 asset path (or by the path a
// layer asked for), and the template recorded for each object a layer added.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/collections/Dictionary.h"
#include "map/core/ModelTemplate.h"

namespace AB {
class Asset;
}

class ModelTemplateManager {
 public:
  explicit ModelTemplateManager(std::vector<std::shared_ptr<KXW::Map::ModelTemplate>> templates = {})
      : mModelTemplates(std::move(templates)) {}
  ModelTemplateManager(const ModelTemplateManager&) = delete;
  ModelTemplateManager& operator=(const ModelTemplateManager&) = delete;

  // Registered under its LOD-0 asset path; a template already listed is left alone.
  void AddModelTemplate(const std::shared_ptr<KXW::Map::ModelTemplate>& temp);
  KXW::Map::ModelTemplate* FindModelTemplate(const std::string& assetPath) const;
  // The template of the path, made from the asset on first use; recorded for the object unless its id is 0.
  KXW::Map::ModelTemplate* GetOrCreateModelTemplate(int32_t objectDataID, const std::string& assetPath,
                                                    bool tileModelTemplate, bool generatedAsset, bool preload);
  KXW::Map::ModelTemplate* GetEntityModelTemplate(int32_t objectDataID) const;
  // One entry per distinct template id among the recorded ones, looked up again in the map's registry.
  std::vector<KXW::Map::ModelTemplate*> GetUsedModelTemplates() const;
  // Moves the registration to the new path; a template that is not a tile takes the new asset too.
  void ReplaceModelTemplateAsset(const std::string& oldAssetPath, const std::string& newAssetPath);
  void FindReference(int32_t modelTemplateID, std::vector<int32_t>& referencedObjectIDs) const;
  const std::vector<std::shared_ptr<KXW::Map::ModelTemplate>>& modelTemplates() const { return mModelTemplates; }
  // Hands every template to the map for destruction, then drops the list and the loaded assets.
  void OnDestroy();

 private:
  std::vector<std::shared_ptr<KXW::Map::ModelTemplate>> mModelTemplates;
  std::unordered_map<std::string, KXW::Map::ModelTemplate*> mModelTemplatesByPath;
  engine::Dictionary<int32_t, KXW::Map::ModelTemplate*> mObjectUsedModelTemplates;
  // The assets that templates made on first use were measured from, released with the registry.
  std::vector<std::shared_ptr<AB::Asset>> mLoadedAssets;
};
