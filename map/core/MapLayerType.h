/*
 * Gives the layer kinds fixed integer codes from 1 to 12; since stored maps hold these numbers,
 * renumbering a constant would make existing data read as another kind of layer.
 */
#pragma once
#include <cstdint>

// The layer-kind codes that the map data file stores for each layer.
struct MapLayerType {
  static constexpr int32_t kGridModelLayer = 1;
  static constexpr int32_t kModelLayer = 2;
  static constexpr int32_t kSpriteTileLayer = 3;
  static constexpr int32_t kNavMeshLayer = 4;
  static constexpr int32_t kNPCRegionLayer = 5;
  static constexpr int32_t kBlendTerrainLayer = 6;
  static constexpr int32_t kEntitySpawnLayer = 7;
  static constexpr int32_t kRailwayLayer = 8;
  static constexpr int32_t kLODLayer = 9;
  static constexpr int32_t kCircleBorderLayer = 10;
  static constexpr int32_t kCollisionLayer = 11;
  static constexpr int32_t kRuinLayer = 12;
};
