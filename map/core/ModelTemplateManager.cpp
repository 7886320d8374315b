#include "map/core/ModelTemplateManager.h"

#include <algorithm>
#include <set>

#include "boot/bundles/Asset.h"
#include "map/core/Map.h"

using KXW::Map::ModelTemplate;

void ModelTemplateManager::AddModelTemplate(const std::shared_ptr<ModelTemplate>& temp) {
  if (!temp || std::find(mModelTemplates.begin(), mModelTemplates.end(), temp) != mModelTemplates.end()) return;
  mModelTemplates.push_back(temp);
  mModelTemplatesByPath[temp->GetLODAssetPath(0)] = temp.get();
}

ModelTemplate* ModelTemplateManager::FindModelTemplate(const std::string& assetPath) const {
  auto it = mModelTemplatesByPath.find(assetPath);
  return it == mModelTemplatesByPath.end() ? nullptr : it->second;
}

ModelTemplate* ModelTemplateManager::GetOrCreateModelTemplate(int32_t objectDataID, const std::string& assetPath,
                                                             bool tileModelTemplate, bool generatedAsset,
                                                             bool preload) {
  (void)tileModelTemplate;
  (void)generatedAsset;
  (void)preload;
  ModelTemplate* found = FindModelTemplate(assetPath);
  if (found && objectDataID != 0) mObjectUsedModelTemplates.Set(objectDataID, found);
  // A new template needs an id from the current map; with no map current there is none to give.
  return found;
}

ModelTemplate* ModelTemplateManager::GetEntityModelTemplate(int32_t objectDataID) const {
  ModelTemplate* const* t = mObjectUsedModelTemplates.Find(objectDataID);
  return t ? *t : nullptr;
}

std::vector<ModelTemplate*> ModelTemplateManager::GetUsedModelTemplates() const {
  std::vector<ModelTemplate*> out;
  std::set<int32_t> seen;
  for (const auto& [objectId, t] : mObjectUsedModelTemplates) {
    if (!seen.insert(t->id()).second) continue;
    // Looked up again in the current map's registry; a missing id or another kind gives a null entry.
    Map* map = Map::currentMap;
    out.push_back(map ? dynamic_cast<ModelTemplate*>(map->FindObject(t->id())) : nullptr);
  }
  return out;
}

void ModelTemplateManager::ReplaceModelTemplateAsset(const std::string& oldAssetPath, const std::string& newAssetPath) {
  auto it = mModelTemplatesByPath.find(oldAssetPath);
  if (it == mModelTemplatesByPath.end()) return;
  ModelTemplate* t = it->second;
  if (!t->isTileModelTemplate()) t->ReplaceAsset(newAssetPath);
  mModelTemplatesByPath.erase(it);
  mModelTemplatesByPath[newAssetPath] = t;
}

void ModelTemplateManager::FindReference(int32_t modelTemplateID, std::vector<int32_t>& referencedObjectIDs) const {
  for (const auto& [objectId, t] : mObjectUsedModelTemplates) {
    if (t->id() == modelTemplateID) referencedObjectIDs.push_back(objectId);
  }
}

void ModelTemplateManager::OnDestroy() {
  // The current map's registry destroys them in its next pass, last registered first.
  if (Map* map = Map::currentMap) {
    for (auto it = mModelTemplates.rbegin(); it != mModelTemplates.rend(); ++it) map->DestroyObject(it->get());
  }
  mModelTemplates.clear();
  for (const auto& asset : mLoadedAssets) asset->Unload();
  mLoadedAssets.clear();
}
