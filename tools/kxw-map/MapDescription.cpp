/*
 * Turns a JSON map description into the map's data, extracts the far terrain grids from the same
 * JSON, and summarises a binary map file as text. ReadDescription wraps the parsed JSON in Nodes
 * and lets the readers for templates, layers and obstacles fill one VarnholtData section by
 * section. A Node remembers the keys it was asked for, so a misspelt key is refused and not
 * ignored. What is wrong in a description surfaces as a DescriptionError that starts with the path
 * of the value. Info stands apart: it reads the binary form and needs no Node.
 */
#include "tools/kxw-map/MapDescription.h"

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "map/core/MapBinaryImporter.h"
#include "map/core/MapLayerType.h"

namespace kxwmap {
namespace {

using Json = nlohmann::ordered_json;
using namespace KXW::Map::config;

[[noreturn]] void Fail(const std::string& path, const std::string& what) { throw DescriptionError(path + ": " + what); }

// Templates, layers and placed objects share the map's one object registry, so their ids must differ.
std::map<int32_t, std::string>* gClaimedIds = nullptr;
// Registers the id and returns it unchanged, so a call can wrap the read. Id 0 is not registered
// and may repeat. While ReadDescription is not running the registry pointer is null and ids pass
// unchecked.
int32_t ClaimedId(int32_t id, const std::string& path) {
  if (!gClaimedIds || id == 0) return id;
  // emplace leaves an existing entry alone, so on a clash the iterator points at the first holder.
  // The message then reads like "description.layers[2].id: 7 is already the id of
  // description.templates[0].id".
  auto [it, fresh] = gClaimedIds->emplace(id, path);
  if (!fresh) Fail(path, std::to_string(id) + " is already the id of " + it->second);
  return id;
}

// A JSON value with its path; an object remembers which keys were asked for,
// and Done refuses the others.
class Node {
 public:
  Node(const Json& j, std::string path) : j_(j), path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  // Returns a copy whose record of used keys grows on its own. A caller must either discard the
  // copy, as EachObject does, or go on with the copy alone, as WithObject does; otherwise Done
  // would miss keys.
  Node Object(const char* what = "an object") const {
    if (!j_.is_object()) Fail(path_, std::string("must be ") + what);
    return *this;
  }
  // Marks the key even when it is absent, so calling this alone is the way to accept a key without
  // reading it. A value that is no object answers false.
  bool Has(const char* key) {
    used_.insert(key);
    return j_.is_object() && j_.contains(key);
  }
  // Goes through Has, so a key that is read also counts as used. The path grows with it, as in
  // "description.size".
  Node At(const char* key) {
    if (!Has(key)) Fail(path_, std::string("\"") + key + "\" is missing");
    return Node(j_.at(key), path_ + "." + key);
  }
  // Looks at this level only; nested objects need a Done of their own. It must come after the last
  // read, or valid keys would be refused.
  void Done() const {
    for (const auto& item : j_.items()) {
      if (!used_.count(item.key())) Fail(path_, "unknown key \"" + item.key() + "\"");
    }
  }
  std::vector<Node> Items() const {
    if (!j_.is_array()) Fail(path_, "must be an array");
    std::vector<Node> out;
    // The index goes into the path, so an error in the third layer names "description.layers[2]".
    for (size_t i = 0; i < j_.size(); ++i) out.emplace_back(j_[i], path_ + "[" + std::to_string(i) + "]");
    return out;
  }

  float Float() const {
    if (!j_.is_number()) Fail(path_, "must be a number");
    // Read as a double first, so that 1e39, too large for a float, is refused and does not become
    // infinity.
    const double v = j_.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) Fail(path_, "is out of range");
    return static_cast<float>(v);
  }
  int32_t Int() const {
    // Also refuses 3.0, which the parser stores as a floating-point number.
    if (!j_.is_number_integer()) Fail(path_, "must be a whole number");
    const auto v = j_.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
      Fail(path_, "is out of range");
    }
    return static_cast<int32_t>(v);
  }
  bool Bool() const {
    if (!j_.is_boolean()) Fail(path_, "must be true or false");
    return j_.get<bool>();
  }
  std::string String() const {
    if (!j_.is_string()) Fail(path_, "must be a text");
    return j_.get<std::string>();
  }
  std::vector<float> Floats(size_t n) const {
    std::vector<float> out;
    for (const Node& item : Items()) out.push_back(item.Float());
    // A count of 0 accepts a list of any length. V2, V3 and Rotation index the result without a
    // check of their own and rely on the exact count.
    if (n && out.size() != n) Fail(path_, "must hold " + std::to_string(n) + " numbers");
    return out;
  }
  Vector2 V2() const {
    auto f = Floats(2);
    return {f[0], f[1]};
  }
  Vector3 V3() const {
    auto f = Floats(3);
    return {f[0], f[1], f[2]};
  }

  // In these overloads the fallback serves a missing key only. A key that is present with null
  // goes on to the type check and fails there.
  float Float(const char* key, float fallback) { return Has(key) ? At(key).Float() : fallback; }
  int32_t Int(const char* key, int32_t fallback) { return Has(key) ? At(key).Int() : fallback; }
  bool Bool(const char* key, bool fallback) { return Has(key) ? At(key).Bool() : fallback; }
  std::string String(const char* key, std::string fallback) { return Has(key) ? At(key).String() : fallback; }
  Vector3 V3(const char* key, Vector3 fallback) { return Has(key) ? At(key).V3() : fallback; }
  // "rotation" as [x, y, z, w] or "euler" in degrees.
  Quaternion Rotation(Quaternion fallback) {
    // Both keys are asked for before either is read, so giving both is reported as a conflict.
    const bool q = Has("rotation"), e = Has("euler");
    if (q && e) Fail(path_, "give \"rotation\" or \"euler\", not both");
    if (q) {
      auto f = At("rotation").Floats(4);
      return {f[0], f[1], f[2], f[3]};
    }
    return e ? Quaternion::Euler(At("euler").V3()) : fallback;
  }
  // A missing key and an empty array both give an empty list, here and in Ints and Points; a
  // caller that must tell them apart asks Has first.
  std::vector<std::string> Strings(const char* key) {
    std::vector<std::string> out;
    if (Has(key)) {
      for (const Node& n : At(key).Items()) out.push_back(n.String());
    }
    return out;
  }
  std::vector<int32_t> Ints(const char* key) {
    std::vector<int32_t> out;
    if (Has(key)) {
      for (const Node& n : At(key).Items()) out.push_back(n.Int());
    }
    return out;
  }
  std::vector<Vector3> Points(const char* key) {
    std::vector<Vector3> out;
    if (Has(key)) {
      for (const Node& n : At(key).Items()) out.push_back(n.V3());
    }
    return out;
  }

 private:
  // A reference: the parsed document must outlive its Nodes, so the readers hold it in a local
  // variable for their whole run.
  const Json& j_;
  std::string path_;
  std::set<std::string> used_;
};

// Runs f over each object in the array under key; a missing key means no objects. Done follows f
// on the same Node, so f must ask for each key it allows, even one it does not need.
template <class F>
void EachObject(Node& parent, const char* key, F f) {
  if (!parent.Has(key)) return;
  for (Node item : parent.At(key).Items()) {
    item.Object();
    f(item);
    item.Done();
  }
}

// Runs f over the object under key, when there is one.
template <class F>
void WithObject(Node& parent, const char* key, F f) {
  if (!parent.Has(key)) return;
  // Object returns a copy, and both f and Done work on that copy, so the keys f reads are the ones
  // Done knows.
  Node n = parent.At(key).Object();
  f(n);
  n.Done();
}

void ReadTemplate(Node& n, VarnholtData& d) {
  auto t = std::make_unique<ModelTemplate>();
  t->SetID(ClaimedId(n.At("id").Int(), n.Path() + ".id"));
  t->assetPath = n.String("assetPath", "");
  t->preload = n.Bool("preload", false);
  WithObject(n, "bounds", [&](Node& b) {
    t->bounds = KXW::Map::Utils::CreateBounds(b.V3("min", {}), b.V3("max", {}));
  });
  WithObject(n, "lodInfo", [&](Node& l) {
    t->lodInfo = ModelTemplateLODInfo{l.Ints("existedLODs"), l.Strings("lodAssetPaths")};
  });
  // The presence of the key decides, so even an empty array makes this a tile template. The outer
  // array holds one entry per LOD, each an array of child objects.
  if (n.Has("children")) {
    t->isTileModelTemplate = true;
    t->childrenAssets.emplace();
    for (const Node& lod : n.At("children").Items()) {
      ModelTemplateChildrenAssetInfo c;
      for (Node child : lod.Items()) {
        // Has answers false on a value that is no object, so without this check the reads below
        // would quietly take their fallbacks.
        child.Object();
        // Each child adds one entry to all six lists, so the same index describes the same child
        // in each of them. A missing value is filled with a fallback and not skipped, which would
        // shift the later children.
        c.childrenAssetPaths.push_back(child.String("assetPath", ""));
        c.childrenAssetTags.push_back(child.String("tag", ""));
        std::vector<float> r = child.Has("bounds") ? child.At("bounds").Floats(4) : std::vector<float>{0, 0, 0, 0};
        c.childrenAssetBounds.push_back({r[0], r[1], r[2], r[3]});
        c.childrenAssetPosition.push_back(child.V3("position", {0, 0, 0}));
        c.childrenAssetScaling.push_back(child.V3("scaling", {1, 1, 1}));
        c.childrenAssetRotation.push_back(child.Rotation(Quaternion::Identity()));
        child.Done();
      }
      t->childrenAssets->push_back(std::move(c));
    }
  }
  d.modelTemplates.modelTemplates.push_back(std::move(t));
}

MapLayerLODConfig ReadLayerLODs(Node& n) {
  MapLayerLODConfig c;
  // Without the key the config keeps what its constructor gave it. With the key the list replaces
  // those entries, so an empty array leaves none.
  if (!n.Has("lods")) return c;
  c.lodConfigs.clear();
  EachObject(n, "lods", [&](Node& l) {
    c.lodConfigs.emplace_back(l.Float("changeZoom", 0), l.Float("threshold", 0.1f), l.Bool("hideObjects", false));
  });
  return c;
}

// The placement of an object; its id registers it.
void ReadPlacement(Node& n, MapObjectData& o) {
  o.SetID(ClaimedId(n.At("id").Int(), n.Path() + ".id"));
  o.position = n.V3("position", {0, 0, 0});
  o.rotation = n.Rotation(Quaternion::Identity());
  o.scale = n.V3("scale", {1, 1, 1});
}

// The row-by-row index of a cell.
size_t CellIndex(Node& n, int32_t rows, int32_t cols) {
  const int32_t row = n.At("row").Int();
  const int32_t col = n.At("column").Int();
  if (row < 0 || row >= rows || col < 0 || col >= cols) Fail(n.Path(), "lies outside the grid");
  // In a grid of 4 columns, row 2 and column 1 give 2 * 4 + 1 = 9. The range check above keeps
  // negative numbers away from the casts.
  return static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col);
}

int32_t GridSide(Node& n, const char* key) {
  const int32_t v = n.At(key).Int();
  if (v < 0 || v > 100000) Fail(n.Path(), std::string("\"") + key + "\" must be between 0 and 100000");
  return v;
}

// Reads what the kinds have in common, then branches on the kind. The map data is used only for
// its width and height, as fallbacks for layers that give no size of their own.
std::unique_ptr<MapLayerData> ReadLayer(Node& n, const VarnholtData& d) {
  const std::string kind = n.At("kind").String();
  const int32_t id = ClaimedId(n.At("id").Int(), n.Path() + ".id");
  std::string name = n.String("name", "");
  const Vector3 offset = n.V3("offset", {0, 0, 0});
  MapLayerLODConfig lods = ReadLayerLODs(n);
  if (kind == "lod") {
    return std::make_unique<LODLayerData>(id, std::move(name), offset, std::move(lods),
                                          n.Float("mapWidth", d.map.width), n.Float("mapHeight", d.map.height));
  }
  if (kind == "grid" || kind == "blendTerrain") {
    const int32_t rows = GridSide(n, "rows"), cols = GridSide(n, "columns");
    const float tw = n.Float("tileWidth", 1), th = n.Float("tileHeight", 1);
    // Multiplied as size_t, since two sides of 100000 make 10,000,000,000, more than an int32
    // holds. The limit is tested before the vector of that size is allocated.
    const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    if (cells > 4'000'000) Fail(n.Path(), "more than 4,000,000 cells");
    if (kind == "blendTerrain") {
      n.Has("farLODs");  // the terrain LOD file's part: "kxw-map terrain-lod" reads it
      // One slot per cell, in CellIndex order; a null slot is a cell without a tile.
      std::vector<std::unique_ptr<BlendTerrainTileData>> tiles(cells);
      EachObject(n, "tiles", [&](Node& t) {
        auto& slot = tiles[CellIndex(t, rows, cols)];
        // A filled slot shows that an earlier entry named the same row and column.
        if (slot) Fail(t.Path(), "the tile is given twice");
        // The tile's own id does not go through ClaimedId, so it may equal the id of an object.
        // The cells of a grid layer do register theirs, through ReadPlacement.
        slot = std::make_unique<BlendTerrainTileData>(t.At("id").Int(), id, t.Int("type", 0), t.Int("index", 0),
                                                      t.Int("template", 0));
      });
      return std::make_unique<BlendTerrainLayerData>(id, std::move(name), offset, std::move(lods), rows, cols, tw, th,
                                                     std::move(tiles));
    }
    const std::string shape = n.String("gridType", "rectangle");
    if (shape != "rectangle" && shape != "hexagonal") Fail(n.Path(), "\"gridType\" must be rectangle or hexagonal");
    std::vector<std::unique_ptr<GridMapObjectData>> objects(cells);
    EachObject(n, "cells", [&](Node& c) {
      auto& slot = objects[CellIndex(c, rows, cols)];
      if (slot) Fail(c.Path(), "the cell is given twice");
      auto o = std::make_unique<GridModelData>();
      ReadPlacement(c, *o);
      o->modelTemplateID = c.Int("template", 0);
      o->isDefaultPosition = c.Bool("defaultPosition", false);
      slot = std::move(o);
    });
    return std::make_unique<GridModelLayerData>(id, std::move(name), offset, std::move(lods), rows, cols, tw, th,
                                                shape == "rectangle" ? GridType::Rectangle : GridType::Hexagonal,
                                                std::move(objects));
  }
  // Tested before the remaining keys are read, so a misspelt kind is reported as such and not as
  // an unknown key.
  if (kind != "model" && kind != "circleBorder" && kind != "railway") {
    Fail(n.Path(), "unknown kind \"" + kind + "\"");
  }
  const float w = n.Float("width", d.map.width), h = n.Float("height", d.map.height);
  std::vector<std::unique_ptr<MapObjectData>> objects;
  EachObject(n, "objects", [&](Node& o) {
    // The fields of a special kind are set through its own pointer before it moves into this base
    // pointer. Placement and template are then read once for the three kinds.
    std::unique_ptr<ModelData> m;
    if (kind == "circleBorder") {
      auto b = std::make_unique<CircleBorderData>();
      b->isAlwaysVisibleAtHigherLODs = o.Bool("alwaysVisible", false);
      m = std::move(b);
    } else if (kind == "railway") {
      auto r = std::make_unique<RailObjectData>();
      const std::string type = o.String("railType", "rail");
      if (type != "rail" && type != "tunnel") Fail(o.Path(), "\"railType\" must be rail or tunnel");
      r->type = type == "rail" ? RailObjectType::Rail : RailObjectType::Tunnel;
      r->isGroupLeader = o.Bool("groupLeader", false);
      r->groupID = o.Int("groupID", 0);
      r->railIndex = o.Int("railIndex", 0);
      r->segmentIndex = o.Int("segmentIndex", -1);
      m = std::move(r);
    } else {
      m = std::make_unique<ModelData>();
    }
    ReadPlacement(o, *m);
    m->modelTemplateID = o.Int("template", 0);
    objects.push_back(std::move(m));
  });
  // The layer has no LOD groups and passes null. Since "groups" is asked for only further down,
  // for a railway, that key is refused in the other kinds.
  if (kind == "model") {
    return std::make_unique<ModelLayerData>(id, std::move(name), offset, std::move(lods), nullptr, w, h,
                                            std::move(objects));
  }
  if (kind == "circleBorder") {
    return std::make_unique<CircleBorderLayerData>(id, std::move(name), offset, std::move(lods), w, h,
                                                   std::move(objects), n.Int("combineBorderLOD", 1));
  }
  auto groups = std::make_unique<ModelLODGroupManager>();
  EachObject(n, "groups", [&](Node& g) {
    auto group = std::make_unique<ModelLODGroup>();
    // Group ids are not claimed, so they may repeat ids of objects and templates.
    group->SetID(g.At("id").Int());
    group->combineModels = g.Bool("combineModels", false);
    group->leaderObjectID = g.Int("leader", 0);
    group->lod = g.Int("lod", -1);
    groups->groups.push_back(std::move(group));
  });
  return std::make_unique<RailwayLayerData>(id, std::move(name), offset, std::move(lods), std::move(groups), w, h,
                                            std::move(objects), n.Int("count", 0), n.Float("railWidth", 0),
                                            n.Float("railTotalLength", 0), n.V3("center", {0, 0, 0}),
                                            n.Float("railAssetLength", 50));
}

void ReadObstacles(Node& n, VarnholtData& d) {
  // Without "local" the manager keeps its own values; with it, a missing region size becomes 180
  // and missing lists become empty.
  WithObject(n, "local", [&](Node& l) {
    MapLocalObstacleManager& m = d.localObstacleManager;
    m.regionWidth = l.Float("regionWidth", 180);
    m.regionHeight = l.Float("regionHeight", 180);
    m.tiles = l.Ints("regions");
    m.obstacleMaterialPath = l.String("materialPath", "");
    EachObject(l, "obstacles", [&](Node& o) {
      m.obstacles.push_back({o.At("id").Int(), o.Points("vertices"), o.Ints("indices")});
    });
  });
  WithObject(n, "global", [&](Node& g) {
    d.globalObstacleManager.obstacleMaterialPath = g.String("materialPath", "");
    d.globalObstacleManager.obstacleVertices = g.Points("vertices");
    d.globalObstacleManager.obstacleIndices = g.Ints("indices");
  });
}

std::string Text(const Vector3& v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

}  // namespace

// Takes the first blendTerrain layer that has "farLODs" and, when a name is given, bears that
// name. Only the far part is checked for unknown keys; the rest of the layer is left alone, so a
// key misspelt there passes here.
KXW::Map::TerrainLODFile ReadTerrainLOD(std::string_view json, std::string_view layerName) {
  // With exceptions off the parser returns a discarded value for bad JSON, which the next line
  // turns into this tool's own error.
  const Json j = Json::parse(json, nullptr, false);
  if (j.is_discarded()) Fail("description", "not valid JSON");
  Node root = Node(j, "description").Object();
  for (Node l : root.At("layers").Items()) {
    l.Object();
    if (l.String("kind", "") != "blendTerrain" || !l.Has("farLODs")) continue;
    if (!layerName.empty() && l.String("name", "") != layerName) continue;
    const int32_t rows = GridSide(l, "rows"), cols = GridSide(l, "columns");
    const float tw = l.Float("tileWidth", 1), th = l.Float("tileHeight", 1);
    const Vector3 offset = l.V3("offset", {0, 0, 0});
    Node far = l.At("farLODs").Object();
    KXW::Map::TerrainLODFile file;
    file.assetPaths = far.Strings("assets");
    if (file.assetPaths.empty()) Fail(far.Path(), "\"assets\" must name at least one block asset");
    const int32_t assetCount = static_cast<int32_t>(file.assetPaths.size());
    // The real block size in tiles, multiplied up over the settings: block sizes 2 and 4 give 2
    // and then 8, so a layer of 16 x 16 tiles gets grids of 8 x 8 and 2 x 2 blocks.
    int32_t real = 1;
    EachObject(far, "settings", [&](Node& s) {
      const float height = s.At("cameraHeight").Float();
      const int32_t blockSize = s.At("blockSize").Int();
      if (blockSize < 1 || blockSize > 100000) Fail(s.Path(), "\"blockSize\" must be between 1 and 100000");
      // Multiplied in 64 bits, because two factors of up to 100000 can pass the int32 range before
      // the limit is tested.
      if (int64_t{real} * blockSize > 100000) Fail(s.Path(), "the real block size passes 100000");
      real *= blockSize;
      // Only whole blocks are possible: 20 rows with a real size of 8 leave 4 over and are
      // refused. Without this the divisions below would drop the last tiles.
      if (rows % real || cols % real) {
        std::string why = "the real block size ";
        why += std::to_string(real);
        why += " must divide the rows and the columns";
        Fail(s.Path(), why);
      }
      std::vector<int32_t> picks = s.Ints("assets");
      // Checked before the grid is built, so the blocks only hold indices that exist in "assets".
      for (int32_t a : picks) {
        if (a >= 0 && a < assetCount) continue;
        std::string why = "asset ";
        why += std::to_string(a);
        why += " is not in \"assets\"";
        Fail(s.Path(), why);
      }
      // This reference holds only until the next setting adds a grid, since growing the vector may
      // move its elements.
      KXW::Map::TerrainLODFile::Grid& g = file.grids.emplace_back();
      g.rows = rows / real;
      g.cols = cols / real;
      for (int32_t r = 0; r < g.rows; ++r) {
        for (int32_t c = 0; c < g.cols; ++c) {
          // Blocks are stored row by row. The position pushed below is the centre: with a real
          // size of 8, a tile width of 10 and column 1, x is 1.5 * 8 * 10 = 120 from the offset,
          // midway between 80 and 160.
          const size_t i = static_cast<size_t>(r) * static_cast<size_t>(g.cols) + static_cast<size_t>(c);
          // The picks repeat row by row over the grid: picks 0 and 1 over 3 columns give 0 1 0,
          // then 1 0 1. Without picks the assets run along the diagonals: three assets give 0 1 2,
          // then 1 2 0.
          const int32_t asset = picks.empty() ? (r + c) % assetCount : picks[i % picks.size()];
          // At the block's centre.
          g.blocks.push_back({offset + Vector3((static_cast<float>(c) + 0.5f) * static_cast<float>(real) * tw, 0,
                                               (static_cast<float>(r) + 0.5f) * static_cast<float>(real) * th),
                              asset});
        }
      }
      // Added once per setting, like the grid above, so the same index in both lists belongs
      // together.
      file.settings.push_back({height, blockSize, real});
    });
    far.Done();
    return file;
  }
  // Reached only when the loop found no matching layer, since a match returns from inside it.
  std::string which = "no blendTerrain layer";
  if (!layerName.empty()) {
    which += " named ";
    which += layerName;
  }
  Fail("description.layers", which + " has \"farLODs\"");
}

std::unique_ptr<VarnholtData> ReadDescription(std::string_view json) {
  const Json j = Json::parse(json, nullptr, false);
  if (j.is_discarded()) Fail("description", "not valid JSON");
  Node root = Node(j, "description").Object();
  std::map<int32_t, std::string> ids;
  gClaimedIds = &ids;
  // Clears the global pointer also when a reader throws. Declared after the id map, it is
  // destroyed first, so the pointer never refers to a dead map.
  struct Release {
    ~Release() { gClaimedIds = nullptr; }
  } release;
  auto d = std::make_unique<VarnholtData>(0, 0, 0, false);
  WithObject(root, "setting", [&](Node& s) {
    if (s.Has("cameraMoveRange")) d->setting.cameraMoveRange = s.At("cameraMoveRange").V2();
    d->setting.dataFolder = s.String("dataFolder", d->setting.dataFolder);
  });
  EachObject(root, "templates", [&](Node& t) { ReadTemplate(t, *d); });
  if (root.Has("terrainGroups")) {
    // A group is a plain array of asset paths and has no keys, so no Done is needed here.
    for (const Node& g : root.At("terrainGroups").Items()) {
      AssetGroup group;
      for (const Node& p : g.Items()) group.assetPaths.push_back(p.String());
      d->terrainAssetManager.groups.push_back(std::move(group));
    }
  }
  WithObject(root, "camera", [&](Node& c) {
    // Each fallback is the camera's present value, so a description changes only the settings it
    // names.
    Camera& cam = d->map.camera;
    cam.position = c.V3("position", cam.position);
    cam.rotation = c.Rotation(cam.rotation);
    cam.orthographic = c.Bool("orthographic", cam.orthographic);
    cam.orthongonalSize = c.Float("orthographicSize", cam.orthongonalSize);
    cam.verticalFov = c.Float("verticalFov", cam.verticalFov);
  });
  // Must come before the layers, because ReadLayer falls back to this width and height; read
  // later, those layers would get the size the map was created with.
  WithObject(root, "size", [&](Node& s) {
    for (auto [side, key] : {std::pair{&d->map.width, "width"}, std::pair{&d->map.height, "height"}}) {
      *side = s.Float(key, 0);
      // CheckSide returns the reason for a refusal, or an empty text for a valid side. A missing
      // side counts as 0 and goes through the same check.
      if (const std::string why = MapData::CheckSide(*side); !why.empty()) Fail(s.Path() + "." + key, why);
    }
    d->map.borderHeight = s.Float("borderHeight", 0);
    d->map.isCircle = s.Bool("circle", false);
  });
  EachObject(root, "layers", [&](Node& l) { d->map.mapLayers.push_back(ReadLayer(l, *d)); });
  // The list replaces the preset LODs, and an empty array leaves none. An entry is just a camera
  // height; the other members of MapLOD keep their defaults.
  if (root.Has("mapLODs")) {
    d->map.lodConfig.lods.clear();
    for (const Node& h : root.At("mapLODs").Items()) {
      MapLOD lod;
      lod.cameraHeight = h.Float();
      d->map.lodConfig.lods.push_back(lod);
    }
  }
  WithObject(root, "obstacles", [&](Node& o) { ReadObstacles(o, *d); });
  // Comes last, once each section has been asked for, so that only truly unknown top-level keys
  // are refused.
  root.Done();
  return d;
}

std::string Info(std::span<const uint8_t> file) {
  MapFileEnvelope env;
  // Read also fills the envelope, whose version is checked next, before the data is used for the
  // first time.
  auto d = MapBinaryImporterManager::Read(file, "map", &env);
  if (!MapBinaryImporterManager::GetImporter(env.majorVersion)) {
    throw std::runtime_error("no reader for major version " + std::to_string(env.majorVersion));
  }
  std::ostringstream out;
  if (env.compressed) {
    out << "envelope: gzip, original size " << env.originalFileSize << " bytes, compressed size "
        << env.compressedFileSize << " bytes\n";
  } else {
    out << "envelope: plain\n";
  }
  out << "version: " << env.majorVersion << "." << env.minorVersion << "\n";
  out << "data folder: " << d->setting.dataFolder << "\n";
  out << "camera move range: " << d->setting.cameraMoveRange.x << " to " << d->setting.cameraMoveRange.y << "\n";
  size_t tiles = 0, withLOD = 0;
  for (const auto& t : d->modelTemplates.modelTemplates) {
    // A bool adds 0 or 1, so both sums count templates. One whose LOD info lists no asset path
    // does not count as having LOD info.
    tiles += t->isTileModelTemplate;
    withLOD += t->lodInfo && !t->lodInfo->lodAssetPaths.empty();
  }
  out << "model templates: " << d->modelTemplates.modelTemplates.size() << " (tile templates " << tiles
      << ", with LOD info " << withLOD << ")\n";
  out << "terrain groups: " << d->terrainAssetManager.groups.size() << "\n";
  const Camera& c = d->map.camera;
  out << "camera: position " << Text(c.position) << ", angles " << Text(c.rotation.EulerAngles()) << ", "
      << (c.orthographic ? "orthographic" : "perspective") << ", vertical field of view " << c.verticalFov << "\n";
  out << "map size: " << d->map.width << " x " << d->map.height << "\n";
  out << "border height: " << d->map.borderHeight << ", shape: " << (d->map.isCircle ? "circle" : "rectangle")
      << "\n";
  out << "layers: " << d->map.mapLayers.size() << "\n";
  for (const auto& l : d->map.mapLayers) {
    if (!l) {
      out << "  (a kind without a record body)\n";
      continue;
    }
    int32_t code = 0;
    size_t records = 0;
    // The casts find the layer's kind, since the code is not taken from the layer itself. Grid and
    // terrain layers hold a slot for each cell, so only filled slots count: a 3 x 4 grid with two
    // tiles has 2 records, not 12.
    if (auto* g = dynamic_cast<const GridModelLayerData*>(l.get())) {
      code = MapLayerType::kGridModelLayer;
      for (const auto& o : g->objects) records += o != nullptr;
    } else if (auto* b = dynamic_cast<const BlendTerrainLayerData*>(l.get())) {
      code = MapLayerType::kBlendTerrainLayer;
      for (const auto& t : b->tiles) records += t != nullptr;
    } else if (auto* m = dynamic_cast<const MapObjectLayerData*>(l.get())) {
      // Circle border and railway layers are object layers too, so they are tested first and what
      // remains is reported as a model layer.
      code = dynamic_cast<const CircleBorderLayerData*>(m) ? MapLayerType::kCircleBorderLayer
             : dynamic_cast<const RailwayLayerData*>(m)    ? MapLayerType::kRailwayLayer
                                                           : MapLayerType::kModelLayer;
      records = m->objects.size();
    } else {
      // What matched no cast is reported as an LOD layer, with 0 records.
      code = MapLayerType::kLODLayer;
    }
    out << "  code " << code << ", id " << l->id() << ", \"" << l->name << "\", " << records << " records\n";
  }
  out << "map LOD heights:";
  for (const MapLOD& lod : d->map.lodConfig.lods) out << " " << lod.cameraHeight;
  out << (d->map.lodConfig.lods.empty() ? " none\n" : "\n");
  const MapLocalObstacleManager& lo = d->localObstacleManager;
  out << "local obstacles: " << lo.obstacles.size() << " meshes over " << lo.tiles.size() << " regions of "
      << lo.regionWidth << " x " << lo.regionHeight << "\n";
  // Three indices make a triangle, so 6 indices are printed as 2 triangles.
  out << "global obstacles: " << d->globalObstacleManager.obstacleVertices.size() << " vertices, "
      << d->globalObstacleManager.obstacleIndices.size() / 3 << " triangles\n";
  d->OnDestroy();
  return out.str();
}

}  // namespace kxwmap
