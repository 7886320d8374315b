/*
 * Resolves which asset a model uses at each level of detail and keeps the child decorations of
 * tile templates. The constructor fills in child paths, then either takes the LOD lists it is
 * given or probes the resource catalogue, and finally builds the LOD connections for tiles.
 * Lookups afterwards read those tables: an asset path falls back to a neighbouring LOD, while
 * ExistLOD answers for the exact number. LOD numbers are expected in ascending order, which
 * discovery guarantees by probing upward from 0.
 */
#include "map/core/ModelTemplate.h"

#include <algorithm>

#include "boot/resources/ResourceMgr.h"
#include "engine/assets/TemplateAsset.h"
#include "map/core/Map.h"
#include "map/layers/front/TileModelTemplateLODConnectionManager.h"

namespace KXW::Map {
namespace {
constexpr int32_t kLODProbes = 100;
}  // namespace

ModelTemplate::ModelTemplate(int32_t id, std::string assetPath, engine::Rect bounds, bool tileModelTemplate,
                             Children children, ChildTransforms childTransforms, bool generated,
                             const std::shared_ptr<ModelTemplateLODInfo>& lodInfo, bool preload)
    : BaseObject(id, ObjectFlag::kAddToObjectList),
      mAssetPath(std::move(assetPath)),
      mBounds(bounds),
      mChildrenModelTemplates(std::move(children)),
      mChildrenAssetInfo(std::move(childTransforms)),
      mTileModelTemplate(tileModelTemplate),
      mGeneratedAsset(generated),
      mPreload(preload) {
  // Transforms and templates are paired by LOD and index, and the loops stop at the shorter of the
  // two. A null child leaves the path that came with its transform.
  for (size_t l = 0; l < mChildrenAssetInfo.size() && l < mChildrenModelTemplates.size(); ++l) {
    auto& transforms = mChildrenAssetInfo[l];
    const auto& templates = mChildrenModelTemplates[l];
    for (size_t i = 0; i < transforms.size() && i < templates.size(); ++i) {
      if (templates[i]) transforms[i].path = templates[i]->GetLODAssetPath(0);
    }
  }
  // Editor mode also discovers; no map is in editor mode until the map object says so.
  if (!lodInfo) {
    CheckExistedLODs();
  } else if (!lodInfo->existedLODs.empty()) {
    mExistedLODs = lodInfo->existedLODs;
    mLODAssetPaths = lodInfo->lODAssetPaths;
  } else {
    mExistedLODs.reset();
    mLODAssetPaths.reset();
  }
  if (mTileModelTemplate) {
    mLODConnectionManager = std::make_unique<TileModelTemplateLODConnectionManager>();
    // Comes last because the manager is handed this template, whose children, transforms and LOD
    // tables are set by now.
    mLODConnectionManager->CalculateLODConnections(*this);
  }
}

ModelTemplate* ModelTemplate::Find(int32_t id) {
  ::Map* map = ::Map::currentMap;
  return map ? dynamic_cast<ModelTemplate*>(map->FindObject(id)) : nullptr;
}

// Defined here because the header only forward-declares the connection manager, and destroying the
// unique_ptr needs the complete type.
ModelTemplate::~ModelTemplate() = default;

void ModelTemplate::CheckExistedLODs() {
  mExistedLODs.reset();
  const size_t at = mAssetPath.find("_lod");
  if (at == std::string::npos) return;
  // Keeps the text up to and including the marker: "tree_lod0" plus its extension gives
  // "tree_lod". What follows the first marker is dropped.
  const std::string prefix = mAssetPath.substr(0, at + 4);
  std::vector<int32_t> found;
  for (int32_t n = 0; n < kLODProbes; ++n) {
    if (ResourceMgr::Exists(prefix + std::to_string(n) + std::string(engine::kTemplateFileExtension))) {
      found.push_back(n);
    }
  }
  // Without a hit the path stays as it was given and the template has no LODs.
  if (found.empty()) return;
  // From here the path is a prefix, to which CalculateLODAssetPath adds number and extension. It
  // still contains the marker, so probing again from it works too. Both this and the LOD list must
  // be set before the table below is built.
  mAssetPath = prefix;
  mExistedLODs = std::move(found);
  // One entry per LOD number up to the highest that exists, so every existing LOD gets its own asset.
  std::vector<std::string> paths;
  // With LODs 0 and 2 present the table has three entries, pointing to LOD 0, 0 and 2.
  for (int32_t k = 0; k <= mExistedLODs->back(); ++k) paths.push_back(CalculateLODAssetPath(k));
  mLODAssetPaths = std::move(paths);
}

// Picks the highest existing LOD not above the requested one, or the first when none is that low.
// With LODs 1 and 3, level 0 gives 1, level 2 gives 1 and level 5 gives 3.
std::string ModelTemplate::CalculateLODAssetPath(int32_t lodLevel) const {
  if (lodLevel < 0 || !mExistedLODs || mExistedLODs->empty()) return mAssetPath;
  size_t pos = 0;
  for (size_t i = 0; i < mExistedLODs->size(); ++i) {
    if ((*mExistedLODs)[i] <= lodLevel) pos = i;
  }
  return mAssetPath + std::to_string((*mExistedLODs)[pos]) + std::string(engine::kTemplateFileExtension);
}

const std::string& ModelTemplate::GetLODAssetPath(int32_t lodLevel) const {
  if (lodLevel < 0 || !mExistedLODs || !mLODAssetPaths || mLODAssetPaths->empty()) return mAssetPath;
  // A table of three entries answers level 7 with index 2. Negative levels have returned already,
  // so the cast cannot wrap.
  const size_t i = std::min(static_cast<size_t>(lodLevel), mLODAssetPaths->size() - 1);
  return (*mLODAssetPaths)[i];
}

bool ModelTemplate::ExistLOD(int32_t lodLevel) const {
  return mExistedLODs && std::find(mExistedLODs->begin(), mExistedLODs->end(), lodLevel) != mExistedLODs->end();
}

int32_t ModelTemplate::GetNearestLODSmallerThan(int32_t lod) const {
  if (!mExistedLODs) return -1;
  // Walking from the back makes the first match the largest. With LODs 0, 2 and 5, asking below 5
  // gives 2, and asking below 0 gives -1.
  for (auto it = mExistedLODs->rbegin(); it != mExistedLODs->rend(); ++it) {
    if (*it < lod) return *it;
  }
  return -1;
}

const std::vector<std::shared_ptr<ModelTemplate>>& ModelTemplate::GetChildrenModelTemplates(int32_t lod) const {
  // Static, so the reference returned for a LOD out of range stays valid after the call.
  static const std::vector<std::shared_ptr<ModelTemplate>> mEmptyList;
  if (lod < 0 || lod >= static_cast<int32_t>(mChildrenModelTemplates.size())) return mEmptyList;
  return mChildrenModelTemplates[static_cast<size_t>(lod)];
}

const std::vector<ChildAssetTransform>& ModelTemplate::GetChildAssetTransform(int32_t lod) const {
  static const std::vector<ChildAssetTransform> mEmptyAssetList;
  if (lod < 0 || lod >= static_cast<int32_t>(mChildrenAssetInfo.size())) return mEmptyAssetList;
  return mChildrenAssetInfo[static_cast<size_t>(lod)];
}

// Numbers the children of successive LODs in one sequence. With 3, 2 and 4 children, LOD 2 starts
// at 5; a lod past the end gives the total of 9, which GetChildModelTemplateCount relies on.
int32_t ModelTemplate::GetChildModelTemplateStartIndex(int32_t lod) const {
  int32_t n = 0;
  for (int32_t l = 0; l < lod && l < static_cast<int32_t>(mChildrenModelTemplates.size()); ++l) {
    n += static_cast<int32_t>(mChildrenModelTemplates[static_cast<size_t>(l)].size());
  }
  return n;
}

int32_t ModelTemplate::GetChildModelTemplateCount() const {
  return GetChildModelTemplateStartIndex(static_cast<int32_t>(mChildrenModelTemplates.size()));
}

int32_t ModelTemplate::GetConnectedAssetIndexInNextLOD(int32_t curLODAssetIndex, int32_t curLOD,
                                                       int32_t nextLOD) const {
  // Templates that are not tiles have no connection manager and so answer -1, as does asking for
  // the same LOD.
  if (curLOD == nextLOD || !mLODConnectionManager) return -1;
  return mLODConnectionManager->GetConnectedAssetIndexInNextLOD(curLODAssetIndex, curLOD, nextLOD);
}

void ModelTemplate::ReplaceAsset(std::string newAssetPath) {
  mAssetPath = std::move(newAssetPath);
  CheckExistedLODs();
}

void ModelTemplate::OnDestroy() {
  ::Map* map = ::Map::currentMap;
  if (!map) return;
  for (const auto& lod : mChildrenModelTemplates) {
    // The map is told to destroy the child, but the list keeps its shared pointer, so the child's
    // memory lasts at least as long as this template holds it.
    for (const auto& child : lod) map->DestroyObject(child.get());
  }
}

}  // namespace KXW::Map
