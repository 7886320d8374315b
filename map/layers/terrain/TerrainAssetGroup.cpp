/*
 * Stores asset paths by group and index and answers which indices can serve as full tiles. The
 * manager finds the group, growing the list only on SetAsset or ResizeGroups, and the group checks
 * the index.
 */
#include "map/layers/terrain/TerrainAssetGroup.h"

namespace {
bool InRange(int index) { return index >= 0 && index < TerrainAssetGroup::kAssetCount; }
}  // namespace

void TerrainAssetGroup::SetAssetPath(int index, std::string path) {
  if (InRange(index)) mAssetPaths[index] = std::move(path);
}

// Returns a reference, so the empty answer has to be a static that outlives the call.
const std::string& TerrainAssetGroup::GetAssetPath(int index) const {
  static const std::string kNone;
  return InRange(index) ? mAssetPaths[index] : kNone;
}

// A fixed index of 0 or more turns the scan off: if it has no path, the other variants are not
// tried and the result is [15].
std::vector<int> TerrainAssetGroup::GetAssetValidFullTileIndices() const {
  std::vector<int> out;
  if (fixedAssetIndex < 0) {
    for (int k = kFullTileIndex; k < kAssetCount; ++k)
      if (!mAssetPaths[k].empty()) out.push_back(k);
  } else if (fixedAssetIndex < kAssetCount && !mAssetPaths[fixedAssetIndex].empty()) {
    out.push_back(fixedAssetIndex);
  }
  if (out.empty()) out.push_back(kFullTileIndex);
  return out;
}

// Growing can move the groups, so pointers from GetGroup do not survive it. The group index alone
// decides the growth: index 40 is dropped, yet the group is still created.
void TerrainAssetManager::SetAsset(int groupIndex, int index, std::string path) {
  if (groupIndex < 0) return;
  if (groupIndex >= groupCount()) ResizeGroups(groupIndex + 1);
  mGroups[groupIndex].SetAssetPath(index, std::move(path));
}

TerrainAssetGroup* TerrainAssetManager::GetGroup(int groupIndex) {
  return groupIndex >= 0 && groupIndex < groupCount() ? &mGroups[groupIndex] : nullptr;
}

const TerrainAssetGroup* TerrainAssetManager::GetGroup(int groupIndex) const {
  // Casting const away is fine here, as the other overload changes nothing.
  return const_cast<TerrainAssetManager*>(this)->GetGroup(groupIndex);
}

void TerrainAssetManager::ResizeGroups(int newCount) {
  if (newCount > groupCount()) mGroups.resize(static_cast<size_t>(newCount));
}

void TerrainAssetManager::SetAssetFixedIndex(int groupIndex, int fixedIndex) {
  if (TerrainAssetGroup* g = GetGroup(groupIndex)) g->fixedAssetIndex = fixedIndex;
}

// No value means no such group; an empty string means a group without a path there.
std::optional<std::string> TerrainAssetManager::GetAsset(int groupIndex, int index) const {
  const TerrainAssetGroup* g = GetGroup(groupIndex);
  if (!g) return std::nullopt;
  return g->GetAssetPath(index);
}

std::optional<std::vector<int>> TerrainAssetManager::GetAssetValidFullTileIndices(int groupIndex) const {
  const TerrainAssetGroup* g = GetGroup(groupIndex);
  if (!g) return std::nullopt;
  return g->GetAssetValidFullTileIndices();
}
