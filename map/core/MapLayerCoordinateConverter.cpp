/*
 * Turns world and screen points into grid cells and back for rectangular and hexagonal layers. A
 * screen point is first projected into the world and then takes the same virtual path as a world
 * position. Rectangles read the tile size and layer offset from the bound data on each call, while
 * hexagons work from sizes cached in OnSetLayer, so a converter must be bound with SetLayerData
 * before use. The hexagon maths goes through cube coordinates, three numbers that sum to zero, and
 * the free helpers convert, round and measure those.
 */
#include "map/core/MapLayerCoordinateConverter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/Errors.h"
#include "map/core/MapLayerData.h"
#include "map/core/Utils.h"

using engine::Vector2Int;
using engine::Vector3;

engine::Vector2Int MapLayerCoordinateConverter::FromScreenToCoordinate(const Vector3& screenPos,
                                                                       MapCamera& camera) const {
  return FromWorldPositionToCoordinate(KXW::Map::Utils::FromScreenToWorldPosition(screenPos, camera, 0));
}

float MapLayerCoordinateConverter::GetLayerWidthInMeter(int width) const {
  // Only 0 is replaced by the column count: with 8 columns of width 10, 0 gives 80 and 3 gives 30.
  if (width == 0) width = mLayerData->horizontalTileCount();
  return mLayerData->tileWidth() * static_cast<float>(width);
}

float MapLayerCoordinateConverter::GetLayerHeightInMeter(int height) const {
  if (height == 0) height = mLayerData->verticalTileCount();
  return mLayerData->tileHeight() * static_cast<float>(height);
}

// ---- rectangles ----

Vector2Int MapLayerXZRectangleCoordinateConverter::FromWorldPositionToCoordinate(const Vector3& p) const {
  // Floor rather than truncation keeps points before the origin out of cell 0: with offset 100 and
  // tile width 10, x = 99.9 gives -1 and x = 105 gives 0. The result is not limited to the layer;
  // ClampCoordinate does that.
  const Vector3 o = mLayerData->layerOffset();
  return Vector2Int(engine::Mathf::FloorToInt((p.x - o.x) / mLayerData->tileWidth()),
                    engine::Mathf::FloorToInt((p.z - o.z) / mLayerData->tileHeight()));
}

Vector2Int MapLayerXZRectangleCoordinateConverter::FromWorldPositionToCoordinateUpperBounds(const Vector3& p) const {
  // Rounding up gives an exclusive end for a range of cells. A point exactly on a grid line gets
  // the same number here as from the floor version.
  const Vector3 o = mLayerData->layerOffset();
  return Vector2Int(engine::Mathf::CeilToInt((p.x - o.x) / mLayerData->tileWidth()),
                    engine::Mathf::CeilToInt((p.z - o.z) / mLayerData->tileHeight()));
}

// Answers the corner of the cell with the smallest x and z, not its middle.
Vector3 MapLayerXZRectangleCoordinateConverter::FromCoordinateToWorldPosition(int x, int y) const {
  return Vector3(mLayerData->tileWidth() * static_cast<float>(x), 0,
                 mLayerData->tileHeight() * static_cast<float>(y)) +
         mLayerData->layerOffset();
}

Vector3 MapLayerXZRectangleCoordinateConverter::FromCoordinateToWorldPositionCenter(int x, int y) const {
  const float tw = mLayerData->tileWidth();
  const float th = mLayerData->tileHeight();
  return Vector3(tw * static_cast<float>(x) + tw * 0.5f, 0, th * static_cast<float>(y) + th * 0.5f) +
         mLayerData->layerOffset();
}

Vector3 MapLayerXZRectangleCoordinateConverter::FromCoordinateToWorldPositionCenter(int x, int y, int width,
                                                                                    int height) const {
  // a is the low corner of the first cell and b that of the last; adding one tile makes b the high
  // corner, and half the sum is the middle. The layer offset is in both, so halving leaves it in
  // once. A 2x2 block at (2, 3) with tiles of 10 and offset (100, 200) gives x = (120 + 130 + 10)
  // / 2 = 130.
  const Vector3 a = FromCoordinateToWorldPosition(x, y);
  const Vector3 b = FromCoordinateToWorldPosition(x + width - 1, y + height - 1);
  return (a + b + Vector3(mLayerData->tileWidth(), 0, mLayerData->tileHeight())) * 0.5f;
}

// ---- hexagons ----

void MapLayerHexagonalCoordinateConverter::OnSetLayer() {
  // These are copies, so a tile size changed after binding takes effect only when OnSetLayer runs
  // again.
  const float tw = mLayerData->tileWidth();
  const float th = mLayerData->tileHeight();
  // Distance from centre to corner: a pointy-top hexagon is two of these high.
  mSize = th * 0.5f;
  mOffsetX = tw;
  mOffsetY = th * 0.75f;
  mTileOffsetX = tw * 0.5f;
  mTileOffsetY = th * 0.5f;
}

Vector3 MapLayerHexagonalCoordinateConverter::FromCoordinateToWorldPositionCenter(int x, int y, int width,
                                                                                  int height) const {
  return (FromCoordinateToWorldPosition(x, y) + FromCoordinateToWorldPosition(x + width, y + height)) * 0.5f;
}

float MapLayerHexagonalCoordinateConverter::GetLayerWidthInMeter(int width) const {
  if (width == 0) width = mLayerData->horizontalTileCount();
  const float tw = mLayerData->tileWidth();
  // The extra half tile makes room for the shifted odd rows: 5 columns of 10 give 55.
  return tw * static_cast<float>(width) + tw * 0.5f;
}

float MapLayerHexagonalCoordinateConverter::GetLayerHeightInMeter(int height) const {
  if (height == 0) height = mLayerData->verticalTileCount();
  const float th = mLayerData->tileHeight();
  // Rows interlock, so each one after the first adds three quarters of a tile: 4 rows of 12 give
  // 12 + 3 * 9 = 39.
  return th + static_cast<float>(height - 1) * 0.75f * th;
}

Vector3 MapLayerXZHexagonalCoordinateConverter::FromCoordinateToLocalPosition(int x, int y) const {
  // The column spacing is the size times the square root of 3, so it follows from the tile height,
  // not the tile width. y & 1 is also 1 for negative odd rows, which keeps row -1 shifted like row
  // 1.
  return Vector3((static_cast<float>(x) + 0.5f * static_cast<float>(y & 1)) * mSize * 1.7320508f, 0,
                 mSize * 3 * 0.5f * static_cast<float>(y));
}

Vector3 MapLayerXZHexagonalCoordinateConverter::FromCoordinateToWorldPosition(int x, int y) const {
  // Local positions are measured from the centre of cell (0, 0), so the result is a cell centre,
  // half a tile in from the layer's corner.
  return FromCoordinateToLocalPosition(x, y) + Vector3(mTileOffsetX, 0, mTileOffsetY);
}

Vector2Int MapLayerXZHexagonalCoordinateConverter::FromWorldPositionToCoordinate(const Vector3& p) const {
  // Undoes FromCoordinateToWorldPosition: takes off the half tile, solves for fractional cube
  // coordinates and rounds to the nearest hexagon. With tiles of 10x12, the centre of (2, 1)
  // leaves px = 25.98 and pz = 9, hence q = 2, r = 1 and column 2 + (1 >> 1) = 2.
  const float px = p.x - mTileOffsetX;
  const float pz = p.z - mTileOffsetY;
  const float q = (px * 0.57735026f + pz * -0.33333334f) / mSize;
  const float r = (pz * 0.6666667f) / mSize;
  const Vector3 c = HexagonalUtils::cube_round(q, -q - r, r);
  // A far point or a tile height of 0 saturates, as the rectangles do; the odd-row shift stays in range.
  const int x = engine::Mathf::FloorToInt(c.x);
  const int z = engine::Mathf::FloorToInt(c.z);
  // The sum is taken in 64 bits because a saturated x plus half a saturated z would overflow an
  // int.
  const int64_t col = static_cast<int64_t>(x) + (z >> 1);
  const int64_t limit = std::numeric_limits<int>::max();
  return Vector2Int(static_cast<int>(std::clamp<int64_t>(col, -limit - 1, limit)), z);
}

Vector2Int MapLayerXZHexagonalCoordinateConverter::FromWorldPositionToCoordinateUpperBounds(const Vector3&) const {
  throw engine::NotSupportedError("FromWorldPositionToCoordinateUpperBounds is not implemented for hexagonal grids");
}

namespace HexagonalUtils {

namespace {
// The angle runs from the +x axis. The coordinate outside the chosen plane comes back as 0,
// whatever the centre holds there.
Vector3 Corner(const Vector3& c, float size, float degrees, bool xz) {
  const float a = degrees * engine::Mathf::Deg2Rad;
  return xz ? Vector3(c.x + size * std::cos(a), 0, c.z + size * std::sin(a))
            : Vector3(c.x + size * std::cos(a), c.y + size * std::sin(a), 0);
}
}  // namespace

Vector3 flat_hex_corner_xy(const Vector3& center, float size, int i) {
  return Corner(center, size, 60.0f * static_cast<float>(i), false);
}
Vector3 flat_hex_corner_xz(const Vector3& center, float size, int i) {
  return Corner(center, size, 60.0f * static_cast<float>(i), true);
}
Vector3 pointy_hex_corner_xy(const Vector3& center, float size, int i) {
  // The 30 degree turn puts corner 2 at 90 degrees, the tip of a pointy-top hexagon.
  return Corner(center, size, 60.0f * static_cast<float>(i) - 30, false);
}
Vector3 pointy_hex_corner_xz(const Vector3& center, float size, int i) {
  return Corner(center, size, 60.0f * static_cast<float>(i) - 30, true);
}

// The shift rounds down, so negative odd rows work too: z = -1 moves x by -1. It matches the y & 1
// shift of the positions.
Vector2Int cube_to_oddr(int x, int /*y*/, int z) { return Vector2Int(x + (z >> 1), z); }

Vector3 oddr_to_cube(int col, int row) {
  const int x = col - (row >> 1);
  const int z = row;
  return Vector3(static_cast<float>(x), static_cast<float>(-x - z), static_cast<float>(z));
}

// Both triples must sum to zero. One step changes two coordinates by 1, hence the halving: from
// the origin to (2, -1, -1) is 4 / 2 = 2 steps.
int cube_distance(int ax, int ay, int az, int bx, int by, int bz) {
  return (std::abs(ax - bx) + std::abs(ay - by) + std::abs(az - bz)) / 2;
}

Vector3 cube_round(float x, float y, float z) {
  float rx = engine::Mathf::Round(x);
  float ry = engine::Mathf::Round(y);
  float rz = engine::Mathf::Round(z);
  const float dx = std::abs(rx - x);
  const float dy = std::abs(ry - y);
  const float dz = std::abs(rz - z);
  // Rounding each number alone can break the zero sum, so the one with the largest error is
  // rebuilt from the other two. The comparisons are strict: when y and z share the largest error,
  // z is rebuilt.
  if (dx > dy && dx > dz) {
    rx = -ry - rz;
  } else if (dy > dz) {
    ry = -rx - rz;
  } else {
    rz = -rx - ry;
  }
  return Vector3(rx, ry, rz);
}

}  // namespace HexagonalUtils

namespace KXW::Map::Utils {

// The converter comes back unbound; the caller must call SetLayerData before converting anything.
std::unique_ptr<MapLayerCoordinateConverter> GetMapLayerCoordinateConverter(GridType shape) {
  switch (shape) {
    case GridType::Rectangle:
      return std::make_unique<MapLayerXZRectangleCoordinateConverter>();
    case GridType::Hexagonal:
      return std::make_unique<MapLayerXZHexagonalCoordinateConverter>();
  }
  D::Assert(false, "Unknown grid type");
  return nullptr;
}

// Rows come before columns in the arguments, but x is limited by cols and y by rows: (-3, 9) with
// 6 rows and 8 columns gives (0, 5).
Vector2Int ClampCoordinate(const Vector2Int& coord, int rows, int cols) {
  return Vector2Int(engine::Mathf::Clamp(coord.x, 0, cols - 1), engine::Mathf::Clamp(coord.y, 0, rows - 1));
}

}  // namespace KXW::Map::Utils

std::string PathMapper::Map(const std::string& path) {
  // Without an answer from the patch the path maps to itself, whereas Unmap falls back to an empty
  // string.
  return engine::patch::PatchRegistry::Call<std::string>("PathMapper.Map", path).value_or(path);
}

std::string PathMapper::Unmap(const std::string& path) {
  return engine::patch::PatchRegistry::Call<std::string>("PathMapper.Unmap", path).value_or(std::string());
}
