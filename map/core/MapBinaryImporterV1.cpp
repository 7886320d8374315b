/*
 * Reads the records of a major version 1 body into a VarnholtData tree. Load makes one Reading per
 * call, and Run calls its section readers in file order. They all draw from the same reader, and
 * the records carry no tags, so the order of the reads is the file format. Fields added by later
 * minor versions are gated by From; in older files they keep a default. Count and Cells check
 * sizes against the bytes left before memory is taken, and a failure leaves as an exception that
 * drops the partly filled tree.
 */
#include <utility>

#include "map/core/MapBinaryImporter.h"
#include "map/core/MapLayerType.h"

using namespace KXW::Map;
using namespace KXW::Map::config;

// One call's state: the minor version that gates optional fields, and the data being filled.
class MapBinaryImporterV1::Reading {
 public:
  Reading(int32_t minor, engine::ByteReader& r) : minor_(minor), r_(r), data_(std::make_unique<VarnholtData>(0, 0, 0, false)) {}

  // Good for one call, since the result is moved out of data_. Swapping two sections or leaving
  // one out would make the next one read foreign bytes.
  std::unique_ptr<VarnholtData> Run() {
    ReadSetting();
    ReadModelTemplates();
    ReadTerrainAssetGroups();
    // The camera is stored ahead of the map record. ReadMap fills the same MapData in place, so
    // the camera set here survives it.
    data_->map.camera = ReadCamera();
    ReadMap();
    ReadLocalObstacles();
    if (From(10)) ReadGlobalObstacles();
    return std::move(data_);
  }

 private:
  // There is no range check: a minor version below 2 reads as the layout of 1, and one above 15
  // passes all gates and reads as 15.
  bool From(int32_t version) const { return minor_ >= version; }
  // elementBytes is the smallest size one element can have in any minor version. A value set too
  // high would refuse valid files.
  int32_t Count(size_t elementBytes, std::string_view what) { return Utils::ReadCount(r_, elementBytes, what); }
  std::string String() { return Utils::ReadString(r_); }
  Vector3 V3() { return Utils::ReadVector3(r_); }

  void ReadSetting() {
    EditorSetting& s = data_->setting;
    if (From(3)) {
      s.cameraMoveRange = Utils::ReadVector2(r_);
    } else {
      // Before minor 3 the range was stored as a box, of which only the y extent counts: a box
      // from y 1 to y 500 gives the range {1, 500}.
      const Bounds b = Utils::ReadBounds(r_);
      s.cameraMoveRange = {b.Min().y, b.Max().y};
    }
    if (From(4)) s.dataFolder = String();
  }

  void ReadModelTemplates() {
    // 32 bytes are the id (4), the bounds (24) and the length of an empty asset path (4); the
    // gated fields are not counted, as old files lack them.
    const int32_t n = Count(32, "model templates");
    auto& list = data_->modelTemplates.modelTemplates;
    list.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) list.push_back(ReadModelTemplate());
  }

  std::unique_ptr<ModelTemplate> ReadModelTemplate() {
    auto t = std::make_unique<ModelTemplate>();
    t->SetID(r_.ReadInt32());
    t->bounds = Utils::ReadBounds(r_);
    t->assetPath = String();
    if (From(2)) {
      t->isTileModelTemplate = r_.ReadBoolean();
      if (t->isTileModelTemplate) {
        const int32_t lods = Count(4, "child-asset LODs");
        // Engaged for tile models even when the LOD count is 0, and left without a value for the
        // others.
        t->childrenAssets.emplace();
        t->childrenAssets->reserve(static_cast<size_t>(lods));
        for (int32_t l = 0; l < lods; ++l) t->childrenAssets->push_back(ReadChildAssets());
      }
    }
    if (From(14)) {
      // Present from minor 14 on even if both lists are empty. The lists have counts of their own
      // and need not be equally long.
      ModelTemplateLODInfo& info = t->lodInfo.emplace();
      const int32_t paths = Count(4, "LOD asset paths");
      info.lodAssetPaths.reserve(static_cast<size_t>(paths));
      for (int32_t i = 0; i < paths; ++i) info.lodAssetPaths.push_back(String());
      const int32_t lods = Count(4, "existing LODs");
      info.existedLODs.reserve(static_cast<size_t>(lods));
      for (int32_t i = 0; i < lods; ++i) info.existedLODs.push_back(r_.ReadInt32());
    }
    if (From(15)) t->preload = r_.ReadBoolean();
    return t;
  }

  ModelTemplateChildrenAssetInfo ReadChildAssets() {
    // 64 bytes are two empty strings (4 each), a rect (16), position and scaling (12 each) and a
    // rotation (16).
    const int32_t n = Count(64, "child assets");
    ModelTemplateChildrenAssetInfo c;
    const auto size = static_cast<size_t>(n);
    // The six lists run in parallel: index i in each describes the same child, so a new field has
    // to be pushed in the same loop.
    c.childrenAssetPaths.reserve(size);
    c.childrenAssetBounds.reserve(size);
    c.childrenAssetTags.reserve(size);
    c.childrenAssetPosition.reserve(size);
    c.childrenAssetScaling.reserve(size);
    c.childrenAssetRotation.reserve(size);
    for (int32_t i = 0; i < n; ++i) {
      c.childrenAssetPaths.push_back(String());
      c.childrenAssetBounds.push_back(Utils::ReadRect(r_));
      c.childrenAssetTags.push_back(String());
      c.childrenAssetPosition.push_back(V3());
      c.childrenAssetScaling.push_back(V3());
      c.childrenAssetRotation.push_back(Utils::ReadQuaternion(r_));
    }
    return c;
  }

  void ReadTerrainAssetGroups() {
    // A group without paths is just its path count, hence 4 bytes.
    const int32_t n = Count(4, "terrain asset groups");
    auto& groups = data_->terrainAssetManager.groups;
    groups.resize(static_cast<size_t>(n));
    for (AssetGroup& g : groups) {
      const int32_t paths = Count(4, "terrain asset paths");
      g.assetPaths.reserve(static_cast<size_t>(paths));
      for (int32_t i = 0; i < paths; ++i) g.assetPaths.push_back(String());
    }
  }

  Camera ReadCamera() {
    Camera c;
    c.position = V3();
    c.rotation = Utils::ReadQuaternion(r_);
    c.orthographic = r_.ReadBoolean();
    c.orthongonalSize = r_.ReadSingle();
    c.verticalFov = r_.ReadSingle();
    return c;
  }

  void ReadMap() {
    MapData& m = data_->map;
    for (auto [side, what] : {std::pair{&m.width, "map width "}, std::pair{&m.height, "map height "}}) {
      // Taken before the read, so the error points at the refused number and not at the byte
      // behind it. CheckSide answers with an empty string for a side it accepts.
      const size_t at = r_.Position();
      *side = r_.ReadSingle();
      if (const std::string why = MapData::CheckSide(*side); !why.empty()) throw MapFileError(at, what + why);
    }
    if (From(7)) m.borderHeight = r_.ReadSingle();
    if (From(9)) m.isCircle = r_.ReadBoolean();
    // 24 bytes are the layer header alone: code, id and name length (4 each) and the offset (12).
    // A layer without a body takes no more than that and its name.
    const int32_t layers = Count(24, "layers");
    m.mapLayers.clear();
    m.mapLayers.reserve(static_cast<size_t>(layers));
    for (int32_t i = 0; i < layers; ++i) m.mapLayers.push_back(ReadLayer());
    const int32_t lods = Count(4, "map LODs");
    // Replaces the default list, so a stored count of 0 leaves no LOD at all.
    m.lodConfig.lods.assign(static_cast<size_t>(lods), MapLOD());
    for (MapLOD& lod : m.lodConfig.lods) lod.cameraHeight = r_.ReadSingle();
  }

  std::unique_ptr<MapLayerData> ReadLayer() {
    const int32_t code = r_.ReadInt32();
    const int32_t id = r_.ReadInt32();
    std::string name = String();
    const Vector3 offset = V3();
    // The header is the same for all kinds; the code picks the body. A null result is still pushed
    // by ReadMap, which keeps the positions of the later layers. A new kind that stores a body
    // needs a case here, or its bytes would be taken for the next layer's header.
    switch (code) {
      case MapLayerType::kGridModelLayer: return ReadGridBody(id, std::move(name), offset);
      case MapLayerType::kModelLayer: return ReadModelBody(id, std::move(name), offset);
      case MapLayerType::kBlendTerrainLayer: return ReadBlendTerrainBody(id, std::move(name), offset);
      case MapLayerType::kRailwayLayer: return ReadRailwayBody(id, std::move(name), offset);
      case MapLayerType::kLODLayer: {
        const float w = r_.ReadSingle();
        const float h = r_.ReadSingle();
        // Arguments are evaluated in no fixed order, so at most one of them may read from the
        // file. Width and height are therefore read into locals first, and the other bodies follow
        // the same rule.
        return std::make_unique<LODLayerData>(id, std::move(name), offset, ReadLayerLOD(), w, h);
      }
      case MapLayerType::kCircleBorderLayer: return ReadCircleBorderBody(id, std::move(name), offset);
      default: return nullptr;  // a kind without a body in the file
    }
  }

  MapLayerLODConfig ReadLayerLOD() {
    // Two floats; the flag added in minor 13 is left out of the minimum.
    const int32_t n = Count(8, "layer LODs");
    MapLayerLODConfig c;
    c.lodConfigs.resize(static_cast<size_t>(n));
    for (MapLayerLODConfigItem& item : c.lodConfigs) {
      item.changeZoom = r_.ReadSingle();
      item.changeZoomThreshold = r_.ReadSingle();
      if (From(13)) item.hideObject = r_.ReadBoolean();
    }
    return c;
  }

  // rows x columns cells of at least cellBytes each.
  size_t Cells(int32_t rows, int32_t cols, size_t cellBytes, std::string_view what) {
    const size_t at = r_.Position();
    if (rows < 0 || cols < 0) {
      throw MapFileError(at, "negative size " + std::to_string(rows) + " x " + std::to_string(cols) + " of " +
                                 std::string(what));
    }
    // The product needs 64 bits: 65536 x 65536 is 2^32, which would become 0 in 32 bits and pass
    // the check below.
    const uint64_t cells = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
    // With 4 bytes per cell even the largest int32 sides give 2^64 - 2^34 + 4, which still fits. A
    // larger cellBytes could wrap around.
    if (cells * cellBytes > r_.Remaining()) {
      throw MapFileError(at, std::to_string(rows) + " x " + std::to_string(cols) + " " + std::string(what) +
                                 " exceed the data left");
    }
    return static_cast<size_t>(cells);
  }

  void ReadObjectBase(MapObjectData& o) {
    o.SetID(r_.ReadInt32());
    // An id of 0 ends the record's base: no placement follows, and position, rotation and scale
    // keep their defaults.
    if (o.id() == 0) return;
    o.position = V3();
    // The flag says that the default applies, so a value follows only when it is false. A placed
    // object thus takes 18 to 46 bytes here.
    if (!r_.ReadBoolean()) o.rotation = Utils::ReadQuaternion(r_);
    if (!r_.ReadBoolean()) o.scale = V3();
  }

  std::unique_ptr<MapLayerData> ReadGridBody(int32_t id, std::string name, Vector3 offset) {
    const int32_t rows = r_.ReadInt32();
    const int32_t cols = r_.ReadInt32();
    const float tileWidth = r_.ReadSingle();
    const float tileHeight = r_.ReadSingle();
    const auto gridType = static_cast<GridType>(r_.ReadInt32());
    std::vector<std::unique_ptr<GridMapObjectData>> objects(Cells(rows, cols, 4, "grid cells"));
    for (auto& cell : objects) {
      // Only looks at the id. An empty cell is that zero and nothing more, so it is consumed and
      // the cell stays null; any other id is left for ReadObjectBase to read.
      if (Utils::PeekID(r_) == 0) {
        r_.ReadInt32();
        continue;
      }
      auto o = std::make_unique<GridModelData>();
      ReadObjectBase(*o);
      o->isDefaultPosition = r_.ReadBoolean();
      o->modelTemplateID = r_.ReadInt32();
      cell = std::move(o);
    }
    return std::make_unique<GridModelLayerData>(id, std::move(name), offset, ReadLayerLOD(), rows, cols, tileWidth,
                                                tileHeight, gridType, std::move(objects));
  }

  template <class T, class ReadRest>
  std::vector<std::unique_ptr<MapObjectData>> ReadObjects(size_t minBytes, std::string_view what, ReadRest rest) {
    // Unlike a grid cell, an object of id 0 is kept in the list. It stores just its id and
    // template id, which is where the callers' minimum of 8 bytes comes from.
    const int32_t n = Count(minBytes, what);
    std::vector<std::unique_ptr<MapObjectData>> objects;
    objects.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      auto o = std::make_unique<T>();
      ReadObjectBase(*o);
      o->modelTemplateID = r_.ReadInt32();
      // The caller's part reads what its kind stores behind the template id, and must consume
      // exactly those bytes.
      rest(*o);
      objects.push_back(std::move(o));
    }
    return objects;
  }

  std::unique_ptr<MapLayerData> ReadModelBody(int32_t id, std::string name, Vector3 offset) {
    const float w = r_.ReadSingle();
    const float h = r_.ReadSingle();
    auto objects = ReadObjects<ModelData>(8, "model objects", [](ModelData&) {});
    // The null stands where the railway layer passes its LOD groups; this record stores none.
    return std::make_unique<ModelLayerData>(id, std::move(name), offset, ReadLayerLOD(), nullptr, w, h,
                                            std::move(objects));
  }

  std::unique_ptr<MapLayerData> ReadCircleBorderBody(int32_t id, std::string name, Vector3 offset) {
    const float w = r_.ReadSingle();
    const float h = r_.ReadSingle();
    auto objects = ReadObjects<CircleBorderData>(8, "border pieces", [this](CircleBorderData& o) {
      if (From(5)) o.isAlwaysVisibleAtHigherLODs = r_.ReadBoolean();
    });
    // Read into a local because the combine value follows it in the file.
    MapLayerLODConfig lod = ReadLayerLOD();
    const int32_t combine = From(6) ? r_.ReadInt32() : 1;
    return std::make_unique<CircleBorderLayerData>(id, std::move(name), offset, std::move(lod), w, h,
                                                   std::move(objects), combine);
  }

  std::unique_ptr<MapLayerData> ReadRailwayBody(int32_t id, std::string name, Vector3 offset) {
    const float w = r_.ReadSingle();
    const float h = r_.ReadSingle();
    auto objects = ReadObjects<RailObjectData>(8, "rail objects", [this](RailObjectData& o) {
      // Each gate adds to the end of the record, so a file of minor 9 has the type but no group
      // fields, and one of minor 11 lacks only the segment index.
      if (From(8)) o.type = static_cast<RailObjectType>(r_.ReadInt32());
      if (From(11)) {
        o.isGroupLeader = r_.ReadBoolean();
        o.groupID = r_.ReadInt32();
        o.railIndex = r_.ReadInt32();
      }
      if (From(12)) o.segmentIndex = r_.ReadInt32();
    });
    MapLayerLODConfig lod = ReadLayerLOD();
    // Made for all versions, so a railway layer below minor 11 has an empty manager and not a null
    // one.
    auto groups = std::make_unique<ModelLODGroupManager>();
    if (From(11)) {
      // 13 bytes are three int32 values and one boolean.
      const int32_t n = Count(13, "LOD groups");
      groups->groups.reserve(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) {
        auto g = std::make_unique<ModelLODGroup>();
        g->SetID(r_.ReadInt32());
        g->combineModels = r_.ReadBoolean();
        g->leaderObjectID = r_.ReadInt32();
        g->lod = r_.ReadInt32();
        groups->groups.push_back(std::move(g));
      }
    }
    const int32_t count = r_.ReadInt32();
    const float railWidth = r_.ReadSingle();
    const float total = r_.ReadSingle();
    const Vector3 center = V3();
    // Files before minor 12 do not store the length and get 50.
    const float assetLength = From(12) ? r_.ReadSingle() : 50.0f;
    return std::make_unique<RailwayLayerData>(id, std::move(name), offset, std::move(lod), std::move(groups), w, h,
                                              std::move(objects), count, railWidth, total, center, assetLength);
  }

  std::unique_ptr<MapLayerData> ReadBlendTerrainBody(int32_t id, std::string name, Vector3 offset) {
    const int32_t rows = r_.ReadInt32();
    const int32_t cols = r_.ReadInt32();
    const float tileWidth = r_.ReadSingle();
    const float tileHeight = r_.ReadSingle();
    std::vector<std::unique_ptr<BlendTerrainTileData>> tiles(Cells(rows, cols, 4, "blend tiles"));
    for (auto& tile : tiles) {
      const int32_t tileId = r_.ReadInt32();
      // A tile id below 1, negative ones included, is the whole 4-byte record and leaves the tile
      // null.
      if (tileId < 1) continue;
      const int32_t templateId = r_.ReadInt32();
      const int32_t type = r_.ReadInt32();
      const int32_t index = r_.ReadInt32();
      // The file stores template, type, index, while the constructor takes the template last. The
      // second argument is the id of the layer.
      tile = std::make_unique<BlendTerrainTileData>(tileId, id, type, index, templateId);
    }
    return std::make_unique<BlendTerrainLayerData>(id, std::move(name), offset, ReadLayerLOD(), rows, cols, tileWidth,
                                                   tileHeight, std::move(tiles));
  }

  void ReadLocalObstacles() {
    MapLocalObstacleManager m;
    m.regionWidth = r_.ReadSingle();
    m.regionHeight = r_.ReadSingle();
    const int32_t regions = Count(4, "obstacle regions");
    m.tiles.reserve(static_cast<size_t>(regions));
    for (int32_t i = 0; i < regions; ++i) m.tiles.push_back(r_.ReadInt32());
    // 16 bytes are the id, two empty array counts and an empty string, 4 each.
    const int32_t n = Count(16, "obstacles");
    m.obstacles.resize(static_cast<size_t>(n));
    for (MapAssetObstacle& o : m.obstacles) {
      o.id = r_.ReadInt32();
      o.vertices = Utils::ReadVector3Array(r_);
      o.triangleIndices = Utils::ReadIntArray(r_);
      // Each obstacle record carries a path but the manager holds one, so the last record's path
      // stays.
      m.obstacleMaterialPath = String();
    }
    data_->localObstacleManager = std::move(m);
  }

  void ReadGlobalObstacles() {
    MapGlobalObstacleManager g;
    g.obstacleMaterialPath = String();
    g.obstacleVertices = Utils::ReadVector3Array(r_);
    g.obstacleIndices = Utils::ReadIntArray(r_);
    data_->globalObstacleManager = std::move(g);
  }

  const int32_t minor_;
  // The caller's own reader: its position after a failure is what the error reports.
  engine::ByteReader& r_;
  std::unique_ptr<VarnholtData> data_;
};

std::unique_ptr<VarnholtData> MapBinaryImporterV1::Load(int32_t minorVersion, const std::string& mapName,
                                                        engine::ByteReader& reader) {
  (void)mapName;
  return Reading(minorVersion, reader).Run();
}
