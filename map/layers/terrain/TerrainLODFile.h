#pragma once
// The terrain LOD file ("terrain_lod_data.bytes" in the map's "Res" folder):
// the blend terrain's far-LOD block grids and one setting per far LOD, all
// little-endian int32 and float32 values packed one after the other:
//   assetCount, assetCount x (length, UTF-8 bytes),
//   gridCount, gridCount x (rows, cols, rows x cols x (x, y, z, asset index)),
//   settingCount, settingCount x (cameraHeight, blockSize, realBlockSize).
// The reader checks a file whole before anything is built from it; the writer
// is for tests, fuzz seeds and the content build (the game writes none).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"

namespace KXW::Map {

struct TerrainLODFile {
  struct Block {
    engine::Vector3 position;
    int32_t assetIndex = 0;
  };
  struct Grid {
    int32_t rows = 0;
    int32_t cols = 0;
    std::vector<Block> blocks;  // row by row, columns ascending within a row
  };
  struct Setting {
    float cameraHeight = 0;
    int32_t blockSize = 0;
    int32_t realBlockSize = 0;
  };

  std::vector<std::string> assetPaths;
  std::vector<Grid> grids;
  std::vector<Setting> settings;
};

struct TerrainLODFileResult {
  std::optional<TerrainLODFile> file;
  // The first problem of a refused file, with its byte offset.
  std::string error;
  // Bytes after the last setting; read past, not used.
  size_t trailingBytes = 0;
};

// Refuses a file that is cut short, has negative counts or counts and string
// lengths beyond the bytes left, names an asset outside its path list, has fewer
// grids than settings or more settings than maxSettings, a block size or real
// block size below 1, or a position or height that is not finite.
TerrainLODFileResult ReadTerrainLODFile(std::span<const uint8_t> bytes, int32_t maxSettings);
std::vector<uint8_t> WriteTerrainLODFile(const TerrainLODFile& file);

}  // namespace KXW::Map
