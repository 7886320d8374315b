#pragma once
// The map's shared description of one model asset: its path, its ground
// footprint, the assets of its levels of detail, and for the big tiles of the
// front decoration grid the child decorations that stand on the tile at each
// LOD. LOD assets are named "<prefix>_lod<N>" with N from 0 to 99.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "map/core/BaseObject.h"

enum class TileObjectType : int32_t {
  NoneScaleDecorationObject = 0,
  ScaleDecorationObject = 1,
  StaticObject = 2,
  ExpectChangeLODInCurrentFrame = 3,
};

// One child decoration of a tile template at one LOD.
struct ChildAssetTransform {
  std::string path;  // the child template's LOD-0 asset
  engine::Vector3 position{0, 0, 0};
  engine::Vector3 scaling{1, 1, 1};
  engine::Quaternion rotation = engine::Quaternion::Identity();
  engine::Rect localBoundsInAsset;
  std::string tag;
  TileObjectType objectType = TileObjectType::NoneScaleDecorationObject;
};

namespace KXW::Map {

class TileModelTemplateLODConnectionManager;

// The runtime copy of the map file's LOD record.
struct ModelTemplateLODInfo {
  std::vector<int32_t> existedLODs;
  std::vector<std::string> lODAssetPaths;
};

class ModelTemplate : public BaseObject {
 public:
  using Children = std::vector<std::vector<std::shared_ptr<ModelTemplate>>>;
  using ChildTransforms = std::vector<std::vector<ChildAssetTransform>>;

  // Without LOD info (or in editor mode) the LOD assets are discovered from
  // the asset catalogue; with it, its lists are taken as they are.
  ModelTemplate(int32_t id, std::string assetPath, engine::Rect bounds, bool tileModelTemplate, Children children,
                ChildTransforms childTransforms, bool generated,
                const std::shared_ptr<ModelTemplateLODInfo>& lodInfo, bool preload);
  ~ModelTemplate() override;

  // The template an id names in the current map's registry (`Map.FindObject`): none for id 0, while no
  // map is current, and for an object of another kind.
  static ModelTemplate* Find(int32_t id);

  // A tile's child templates are in no registry but the map's object list: they go with their tile.
  void OnDestroy() override;

  // The base path for a negative LOD or without LOD assets; a LOD past the table takes its last entry.
  const std::string& GetLODAssetPath(int32_t lodLevel) const;
  bool ExistLOD(int32_t lodLevel) const;
  // The last existing LOD below lod, or -1.
  int32_t GetNearestLODSmallerThan(int32_t lod) const;
  int32_t lodCount() const { return mExistedLODs ? static_cast<int32_t>(mExistedLODs->size()) : 0; }
  const std::optional<std::vector<int32_t>>& existedLODs() const { return mExistedLODs; }
  const std::optional<std::vector<std::string>>& lodAssetPaths() const { return mLODAssetPaths; }

  // A shared empty list for a LOD without children.
  const std::vector<std::shared_ptr<ModelTemplate>>& GetChildrenModelTemplates(int32_t lod) const;
  const std::vector<ChildAssetTransform>& GetChildAssetTransform(int32_t lod) const;
  const ChildTransforms& childrenAssetInfo() const { return mChildrenAssetInfo; }
  // The number of child templates of every LOD below lod.
  int32_t GetChildModelTemplateStartIndex(int32_t lod) const;
  int32_t GetChildModelTemplateCount() const;
  // The child of nextLOD standing where child curLODAssetIndex of curLOD stands, or -1.
  int32_t GetConnectedAssetIndexInNextLOD(int32_t curLODAssetIndex, int32_t curLOD, int32_t nextLOD) const;
  // Tile templates only.
  const TileModelTemplateLODConnectionManager* lodConnectionManager() const { return mLODConnectionManager.get(); }
  // A template holds no outlines in this build.
  const void* GetAssetOutlines() const { return nullptr; }

  // A new path, and its LOD assets discovered again.
  void ReplaceAsset(std::string newAssetPath);

  const std::string& assetPath() const { return mAssetPath; }
  const engine::Rect& bounds() const { return mBounds; }
  bool isTileModelTemplate() const { return mTileModelTemplate; }
  bool generated() const { return mGeneratedAsset; }
  bool preload() const { return mPreload; }
  void SetPreload(bool preload) { mPreload = preload; }
  bool isValid() const { return true; }

 private:
  void CheckExistedLODs();
  std::string CalculateLODAssetPath(int32_t lodLevel) const;

  std::string mAssetPath;
  engine::Rect mBounds;
  std::optional<std::vector<int32_t>> mExistedLODs;
  Children mChildrenModelTemplates;
  ChildTransforms mChildrenAssetInfo;
  bool mTileModelTemplate;
  bool mGeneratedAsset;
  bool mPreload;
  std::optional<std::vector<std::string>> mLODAssetPaths;
  std::unique_ptr<TileModelTemplateLODConnectionManager> mLODConnectionManager;
};

}  // namespace KXW::Map
