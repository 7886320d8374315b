#pragma once
// Conversions between world positions, screen points and grid cells of a
// layer, on the ground plane x-z. A converter reads the geometry of the
// layer data it is bound to on every call.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3.h"
#include "map/core/GridType.h"

class MapCamera;
namespace KXW::Map {
class MapLayerData;
}

class MapLayerCoordinateConverter {
 public:
  static constexpr std::array<int32_t, 8> dx{1, 0, -1, -1, -1, 0, 1, 1};
  static constexpr std::array<int32_t, 8> dy{-1, -1, -1, 0, 1, 1, 1, 0};

  virtual ~MapLayerCoordinateConverter() = default;

  virtual engine::Vector2Int FromWorldPositionToCoordinate(const engine::Vector3& position) const = 0;
  virtual engine::Vector2Int FromWorldPositionToCoordinateUpperBounds(const engine::Vector3& position) const = 0;
  virtual engine::Vector2Int FromScreenToCoordinate(const engine::Vector3& screenPos, MapCamera& camera) const;
  virtual engine::Vector3 FromCoordinateToWorldPosition(int x, int y) const = 0;
  virtual engine::Vector3 FromCoordinateToWorldPositionCenter(int x, int y) const = 0;
  virtual engine::Vector3 FromCoordinateToWorldPositionCenter(int x, int y, int width, int height) const = 0;
  // 0 means the whole layer.
  virtual float GetLayerWidthInMeter(int width) const;
  virtual float GetLayerHeightInMeter(int height) const;
  virtual void OnSetLayer() {}

  void SetLayerData(KXW::Map::MapLayerData* layerData) {
    mLayerData = layerData;
    OnSetLayer();
  }

 protected:
  KXW::Map::MapLayerData* mLayerData = nullptr;
};

class MapLayerXZRectangleCoordinateConverter : public MapLayerCoordinateConverter {
 public:
  engine::Vector2Int FromWorldPositionToCoordinate(const engine::Vector3& position) const override;
  engine::Vector2Int FromWorldPositionToCoordinateUpperBounds(const engine::Vector3& position) const override;
  engine::Vector3 FromCoordinateToWorldPosition(int x, int y) const override;
  engine::Vector3 FromCoordinateToWorldPositionCenter(int x, int y) const override;
  engine::Vector3 FromCoordinateToWorldPositionCenter(int x, int y, int width, int height) const override;
};

// Pointy-top hexagons, odd rows shifted half a column towards +x.
class MapLayerHexagonalCoordinateConverter : public MapLayerCoordinateConverter {
 public:
  static constexpr std::array<int32_t, 7> evenOffsetX{0, -1, -1, -1, 0, 1, 0};
  static constexpr std::array<int32_t, 7> oddOffsetX{1, 0, -1, 0, 1, 1, 0};
  static constexpr std::array<int32_t, 7> offsetY{-1, -1, 0, 1, 1, 0, 0};

  void OnSetLayer() override;
  engine::Vector3 FromCoordinateToWorldPositionCenter(int x, int y) const override {
    return FromCoordinateToWorldPosition(x, y);
  }
  engine::Vector3 FromCoordinateToWorldPositionCenter(int x, int y, int width, int height) const override;
  float GetLayerWidthInMeter(int width) const override;
  float GetLayerHeightInMeter(int height) const override;

 protected:
  float mSize = 0;
  float mOffsetX = 0;
  float mOffsetY = 0;
  float mTileOffsetX = 0;
  float mTileOffsetY = 0;
};

// The layer offset is not part of these conversions.
class MapLayerXZHexagonalCoordinateConverter : public MapLayerHexagonalCoordinateConverter {
 public:
  engine::Vector3 FromCoordinateToLocalPosition(int x, int y) const;
  engine::Vector2Int FromWorldPositionToCoordinate(const engine::Vector3& position) const override;
  // Not available for hexagonal grids: throws.
  engine::Vector2Int FromWorldPositionToCoordinateUpperBounds(const engine::Vector3& position) const override;
  engine::Vector3 FromCoordinateToWorldPosition(int x, int y) const override;
};

namespace HexagonalUtils {
engine::Vector3 flat_hex_corner_xy(const engine::Vector3& center, float size, int i);
engine::Vector3 flat_hex_corner_xz(const engine::Vector3& center, float size, int i);
engine::Vector3 pointy_hex_corner_xy(const engine::Vector3& center, float size, int i);
engine::Vector3 pointy_hex_corner_xz(const engine::Vector3& center, float size, int i);
engine::Vector2Int cube_to_oddr(int x, int y, int z);
engine::Vector3 oddr_to_cube(int col, int row);
int cube_distance(int ax, int ay, int az, int bx, int by, int bz);
engine::Vector3 cube_round(float x, float y, float z);
}  // namespace HexagonalUtils

namespace KXW::Map::Utils {
// Null, after a failed assertion, for a grid type without a converter.
std::unique_ptr<MapLayerCoordinateConverter> GetMapLayerCoordinateConverter(GridType shape);
engine::Vector2Int ClampCoordinate(const engine::Vector2Int& coord, int rows, int cols);
}  // namespace KXW::Map::Utils

// Asset path mapping; placeholder bodies in this build, replaceable by patch.
class PathMapper {
 public:
  static inline std::unordered_map<std::string, std::string> pathToGuid;
  static std::string Map(const std::string& path);
  static std::string Unmap(const std::string& path);
};
