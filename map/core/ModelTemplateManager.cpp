/*
 * Keeps a lookup of templates by asset path and remembers which template each map object uses.
 * GetOrCreateModelTemplate is the centre: it answers from the path table, or loads the prefab,
 * measures it and builds a template with an id from the current map. The list shares ownership of
 * the templates, while the path and object tables hold plain pointers to them. Queries by object
 * see only what GetOrCreateModelTemplate recorded.
 */
#include "map/core/ModelTemplateManager.h"

#include <algorithm>
#include <set>

#include "boot/bundles/Asset.h"
#include "boot/bundles/Assets.h"
#include "engine/scene/SceneObject.h"
#include "map/core/Map.h"
#include "map/core/SceneObjectBoundsCalculator.h"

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

// The three flags matter only when a template is made here; a path already registered returns its
// template with its own settings. A null return records nothing for the object.
ModelTemplate* ModelTemplateManager::GetOrCreateModelTemplate(int32_t objectDataID, const std::string& assetPath,
                                                             bool tileModelTemplate, bool generatedAsset,
                                                             bool preload) {
  ModelTemplate* found = FindModelTemplate(assetPath);
  // No asset has the empty path: nothing to load, and nothing to log.
  if (!found && assetPath.empty()) return nullptr;
  if (!found) {
    // A new template needs an id from the current map; with no map current there is none to give.
    Map* map = Map::currentMap;
    if (!map) return nullptr;
    std::shared_ptr<AB::Asset> handle = AB::Assets::LoadAssetT<engine::SceneObject>(assetPath, nullptr, false);
    auto* prefab = handle ? dynamic_cast<engine::SceneObject*>(handle->asset.get()) : nullptr;
    // A load without a handle and an asset that is not a scene object both end here. A handle that
    // did come back is unloaded at once, since it is not kept in mLoadedAssets.
    if (!prefab) {
      if (handle) handle->Unload();
      return nullptr;
    }
    // Keeping the handle puts off its unload until OnDestroy.
    mLoadedAssets.push_back(handle);
    const engine::Rect bounds = SceneObjectBoundsCalculator::CalculateRect(prefab, true);
    auto temp = std::make_shared<ModelTemplate>(map->nextCustomObjectID(), assetPath, bounds, tileModelTemplate,
                                                ModelTemplate::Children{}, ModelTemplate::ChildTransforms{},
                                                generatedAsset, nullptr, preload);
    mModelTemplates.push_back(temp);
    // Under the path asked for, not the LOD-0 path.
    mModelTemplatesByPath[assetPath] = temp.get();
    found = temp.get();
  }
  // The template cannot be null here, which is why GetUsedModelTemplates and FindReference use the
  // recorded pointers unchecked.
  if (objectDataID != 0) mObjectUsedModelTemplates.Set(objectDataID, found);
  return found;
}

ModelTemplate* ModelTemplateManager::GetEntityModelTemplate(int32_t objectDataID) const {
  ModelTemplate* const* t = mObjectUsedModelTemplates.Find(objectDataID);
  return t ? *t : nullptr;
}

std::vector<ModelTemplate*> ModelTemplateManager::GetUsedModelTemplates() const {
  std::vector<ModelTemplate*> out;
  // Objects may share a template: if objects 5 and 6 both use template 20, the second is skipped
  // and one entry results.
  std::set<int32_t> seen;
  for (const auto& [objectId, t] : mObjectUsedModelTemplates) {
    if (!seen.insert(t->id()).second) continue;
    // Looked up again in the current map's registry; a missing id or another kind gives a null entry.
    out.push_back(ModelTemplate::Find(t->id()));
  }
  return out;
}

// An unknown old path changes nothing. Objects recorded with the template keep the same pointer,
// so their records need no update.
void ModelTemplateManager::ReplaceModelTemplateAsset(const std::string& oldAssetPath, const std::string& newAssetPath) {
  auto it = mModelTemplatesByPath.find(oldAssetPath);
  if (it == mModelTemplatesByPath.end()) return;
  ModelTemplate* t = it->second;
  if (!t->isTileModelTemplate()) t->ReplaceAsset(newAssetPath);
  // Erasing before inserting keeps the registration when both paths are equal; the other way round
  // would remove it.
  mModelTemplatesByPath.erase(it);
  mModelTemplatesByPath[newAssetPath] = t;
}

// Appends to the caller's vector without clearing it.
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
