#pragma once
// The content build: from a folder of assets and a layout file, the bundles,
// the package's manifest bundle and catalogue, and the content-delivery
// layout of one resource version.
//
// Layout file (JSON; unknown keys are errors):
//   {
//     "version": "1.0.0",               // the dotted part of the resource version
//     "prefix": "Assets/",              // asset paths: prefix + path under the assets folder (default "Assets/")
//     "sprites": ["UI"],                // images under these files or folders import as sprites
//     "bundles": [
//       { "name": "ui.ab",              // a plain, lower-case file name
//         "assets": ["UI", "Lua/a.lua"],// files or folders under the assets folder, folders recursively
//         "dependencies": ["base.ab"],  // optional; references into other bundles are added by themselves
//         "inPack": true }              // default true: shipped in the package and listed by its manifest
//     ]
//   }
//
// Assets by extension:
//   .lua                       text, stored as "<path>.bytes"
//   .proto .def .tsv .tmx      text, stored as "<path>.txt"
//   .txt .bytes .json .xml .csv  text
//   .prefab                    template: a scene-object description with one root
//   .scene                     scene: a scene-object description
//   .png .jpg .jpeg .tga       texture, or a sprite over the whole image (pivot at the centre,
//                              100 pixels per unit) under "sprites" or when an atlas packs it
//   .spriteatlas               atlas: {"tag": "main", "sprites": ["UI/Icons"]}, files or folders of images
//   .mat                       material: {"shader": "...", "properties": {"_Gloss": 0.5,
//                              "_Color": {"color": [r, g, b, a]}, "_Tiling": {"vector": [x, y, z, w]},
//                              "_MainTex": {"texture": "UI/Sheet.png"}}}
//   .controller                animation controller: {"layers": [{"name": "Base", "weight": 1,
//                              "ikPass": false, "states": [{"name": "walk", "clip": "walk",
//                              "length": 1.2, "loop": true, "speed": 1, "events": [{"time": 0.6,
//                              "method": "OnStep", "string": "left"}]}]}], "parameters": [{"name":
//                              "IsMove", "type": "bool", "default": false}]} (types float, int,
//                              bool, trigger; weight 1 for the first layer and 0 for others, clip
//                              the state's name, length 1 s, speed 1 by default); or the short
//                              form {"states": ["Idle", "Run"]}: one layer of 1 s non-looping
//                              states; names not empty, each once per layer
//   anything else              opaque data whose type name is the extension without its dot
//
// Outputs: <package>/AssetBundles/ holds the bundles marked inPack, the
// manifest bundle "AssetBundles" and the catalogue "AssetBundles_size";
// <cdn>/android/ holds every bundle as "<name>_<hash>" and the catalogue as
// "AssetBundles_size_<hash>". The resource version is "<version>;<hash of the catalogue>".
#include <stdexcept>
#include <string>
#include <vector>

#include "boot/bundles/BundleDatas.h"
#include "engine/assets/Hash128.h"

namespace kxwpack {

class BuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string assetsDir;
  std::string layoutFile;
  std::string packageDir;  // empty: no package output
  std::string cdnDir;      // empty: no content-delivery output
};

struct BuiltBundle {
  std::string name;
  engine::Hash128 hash;
  int64_t size = 0;
  bool inPack = true;
};

struct Result {
  std::string resVersion;
  std::vector<uint8_t> catalogueBytes;
  AB::BundleDatas catalogue;
  std::vector<BuiltBundle> bundles;
};

// Throws BuildError naming the file and what is wrong.
Result Build(const Options& options);

}  // namespace kxwpack
