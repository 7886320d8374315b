#pragma once
// The blend terrain's tile assets: one group per terrain type, 32 asset paths
// per group indexed by blend index (1..14 partial tiles, 15 the full tile,
// 16..31 full-tile variants), and the indices usable as full tiles.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TerrainAssetGroup {
 public:
  static constexpr int kAssetCount = 32;
  static constexpr int kFullTileIndex = 15;

  // Indices outside 0..31 are ignored.
  void SetAssetPath(int index, std::string path);
  // The empty path outside 0..31.
  const std::string& GetAssetPath(int index) const;
  // The fixed index alone when it is set and has a path, else every index
  // from 15 up with a path; [15] when that leaves nothing. A new list each call.
  std::vector<int> GetAssetValidFullTileIndices() const;
  int assetCount() const { return kAssetCount; }

  int fixedAssetIndex = -1;

 private:
  std::array<std::string, kAssetCount> mAssetPaths;
};

class TerrainAssetManager {
 public:
  // Grows the groups to reach groupIndex first; a negative index is ignored.
  void SetAsset(int groupIndex, int index, std::string path);
  // Null outside 0..groupCount - 1.
  TerrainAssetGroup* GetGroup(int groupIndex);
  const TerrainAssetGroup* GetGroup(int groupIndex) const;
  // Appends empty groups up to newCount; never removes.
  void ResizeGroups(int newCount);
  void SetAssetFixedIndex(int groupIndex, int fixedIndex);
  // Nothing when the group does not exist.
  std::optional<std::string> GetAsset(int groupIndex, int index) const;
  std::optional<std::vector<int>> GetAssetValidFullTileIndices(int groupIndex) const;
  int groupCount() const { return static_cast<int>(mGroups.size()); }

 private:
  std::vector<TerrainAssetGroup> mGroups;
};
