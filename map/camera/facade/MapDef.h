/*
 * Gives the map prefab's path and the scene node names as compile-time C strings, with one shared
 * definition across the files that include it.
 */
#pragma once
// Fixed names and paths of the world map's scene root.
namespace KXW::Map::MapDef {

inline constexpr const char* MAP_ROOT_RES = "Assets/Res/map/MapRoot.prefab";
inline constexpr const char* MAP_ROOT_NAME = "MapRoot";
inline constexpr const char* MAP_CAMERA_NAME = "MapCamera";
inline constexpr const char* MAP_LAYER_NAME = "MapLayer";

inline constexpr const char* MAP_LAYER_NODE_GROUND = "LayerGround";
inline constexpr const char* MAP_LAYER_NODE_FRONT = "LayerFront";
inline constexpr const char* MAP_LAYER_NODE_CITY = "LayerCity";
// MapLayerEntity::Load writes this text out again for its record, so a change here has to be made
// there too.
inline constexpr const char* MAP_LAYER_NODE_ENTITY = "LayerEntity";
inline constexpr const char* MAP_LAYER_NODE_CLOUD = "LayerCloud";
inline constexpr const char* MAP_LAYER_NODE_FREE = "LayerFreeObject";
inline constexpr const char* MAP_LAYER_TERRITORY = "LayerTerritory";
inline constexpr const char* MAP_LAYER_NODE_LOD = "LayerLOD";
inline constexpr const char* MAP_LAYER_NODE_COVER = "LayerCover";

}  // namespace KXW::Map::MapDef
