#pragma once
// kxw-map's two jobs: a map data file from a JSON description, and a
// printable summary of a map data file.
//
// Description (JSON; unknown keys are errors; every key is optional unless
// marked required; vectors are arrays of numbers, rotations are quaternions
// [x, y, z, w] or, under "euler", Euler angles in degrees):
//   {
//     "setting":   {"cameraMoveRange": [min, max], "dataFolder": "Assets/Res/map/MapData"},
//     "templates": [{"id": 1 (required), "assetPath": "Assets/map/tree",
//                    "bounds": {"min": [x, y, z], "max": [x, y, z]}, "preload": false,
//                    "lodInfo": {"lodAssetPaths": ["..._lod0"], "existedLODs": [0]},
//                    "children": [            // a tile template: one list of child assets per LOD
//                      [{"assetPath": "...", "tag": "...", "bounds": [x, y, width, height],
//                        "position": [x, y, z], "scaling": [x, y, z], "rotation" | "euler": [...]}]]}],
//     "terrainGroups": [["Assets/terrain/a0", "Assets/terrain/a1"], ...],
//     "camera":    {"position": [x, y, z], "rotation" | "euler": [...], "orthographic": false,
//                   "orthographicSize": 0, "verticalFov": 51},
//     "size":      {"width": 1200, "height": 1200, "borderHeight": 0, "circle": false},
//     "layers": [                                 // in file order
//       {"kind": "grid" | "model" | "blendTerrain" | "railway" | "lod" | "circleBorder" (required),
//        "id": 1 (required), "name": "LayerLOD", "offset": [x, y, z],
//        "lods": [{"changeZoom": 0, "threshold": 0.1, "hideObjects": false}],
//        // grid:          "rows", "columns", "tileWidth", "tileHeight", "gridType": "rectangle" | "hexagonal",
//        //                "cells": [{"row", "column", "id", "template", "position", "rotation" | "euler",
//        //                           "scale", "defaultPosition"}]      (cells not listed are empty)
//        // blendTerrain:  "rows", "columns", "tileWidth", "tileHeight",
//        //                "tiles": [{"row", "column", "id", "template", "type", "index"}],
//        //                "farLODs": {"assets": ["...block.prefab"],   // the terrain LOD file's part
//        //                            "settings": [{"cameraHeight", "blockSize", "assets": [indices]}]}
//        // model, circleBorder, railway: "width", "height",
//        //                "objects": [{"id", "template", "position", "rotation" | "euler", "scale",
//        //                  circleBorder: "alwaysVisible";
//        //                  railway: "railType": "rail" | "tunnel", "groupLeader", "groupID",
//        //                           "railIndex", "segmentIndex"}]
//        // circleBorder:  "combineBorderLOD" (1)
//        // railway:       "groups": [{"id", "combineModels", "leader", "lod"}], "count", "railWidth",
//        //                "railTotalLength", "center", "railAssetLength" (50)
//        // lod:           "mapWidth", "mapHeight" (the map's size)
//       }],
//     "mapLODs":   [0, 60, 200, 500],            // camera heights
//     "obstacles": {"local": {"regionWidth": 180, "regionHeight": 180, "regions": [obstacle ids],
//                             "materialPath": "...",
//                             "obstacles": [{"id", "vertices": [[x, y, z], ...], "indices": [...]}]},
//                   "global": {"materialPath": "...", "vertices": [[x, y, z], ...], "indices": [...]}}
//   }
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "map/core/VarnholtData.h"
#include "map/layers/terrain/TerrainLODFile.h"

namespace kxwmap {

// What is wrong with a description, with the JSON path of the place.
class DescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws DescriptionError.
std::unique_ptr<KXW::Map::config::VarnholtData> ReadDescription(std::string_view json);

// The terrain LOD file of the description's blend-terrain layer (the first one with "farLODs", or
// the one of that name): one grid per setting, whose real block size (the running product of the
// block sizes) must divide the layer's rows and columns, with a block at the centre of each square
// of tiles, its asset taken in turn from the setting's "assets" (row by row) or else alternating.
// Throws DescriptionError.
KXW::Map::TerrainLODFile ReadTerrainLOD(std::string_view json, std::string_view layerName);

// The summary that "kxw-map info" prints; throws KXW::Map::MapFileError for a
// damaged file, and std::runtime_error for a major version without a reader.
std::string Info(std::span<const uint8_t> file);

}  // namespace kxwmap
