/*
 * Serialises an in-memory map into a binary file image and returns it as bytes. Write checks the
 * requested minor version, then has a Writing object fill a body buffer in one pass: settings,
 * model templates, asset groups, camera, map layers, obstacles. Fields carry no tags, so the order
 * of the write calls is the file format, and the minor version decides which fields are present.
 * Data that the layout cannot represent raises MapWriteError instead of being dropped. Only a
 * finished body is wrapped, gzipped or plain, so a throw yields no partial file.
 */
#include "map/core/MapBinaryWriterV1.h"

#include "engine/io/ByteReader.h"
#include "engine/io/Gzip.h"
#include "map/core/MapFileUtils.h"
#include "map/core/MapLayerType.h"

namespace KXW::Map {
namespace {

using namespace config;

// Exact: a placement only close to the default would read back changed.
bool IsUnitScale(const Vector3& v) { return v.x == 1 && v.y == 1 && v.z == 1; }
bool IsOrigin(const Vector3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
// Compares components, not rotations: (0, 0, 0, -1) turns nothing either, but it fails this test
// and is therefore stored in full.
bool IsIdentity(const Quaternion& q) { return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1; }

// One pass over one map. It holds only the minor version and a reference to the caller's writer,
// which must outlive it; all output is appended in call order.
class Writing {
 public:
  Writing(int32_t minor, engine::ByteWriter& w) : minor_(minor), w_(w) {}

  // The body starts with a fixed 1 and the minor version, which tells a reader which of the
  // optional fields follow. Every list is preceded by its count, so counts and elements must stay
  // together.
  void Run(const VarnholtData& d) {
    w_.WriteInt32(1);
    w_.WriteInt32(minor_);
    WriteSetting(d.setting);
    w_.WriteInt32(static_cast<int32_t>(d.modelTemplates.modelTemplates.size()));
    for (const auto& t : d.modelTemplates.modelTemplates) {
      if (!t) throw MapWriteError("model templates: a null template");
      WriteTemplate(*t);
    }
    w_.WriteInt32(static_cast<int32_t>(d.terrainAssetManager.groups.size()));
    for (const AssetGroup& g : d.terrainAssetManager.groups) {
      w_.WriteInt32(static_cast<int32_t>(g.assetPaths.size()));
      for (const auto& p : g.assetPaths) Utils::WriteString(w_, p);
    }
    WriteCamera(d.map.camera);
    WriteMap(d.map);
    WriteObstacles(d);
  }

 private:
  // Gates a field on the minor version that introduced it. With minor 12, for example, a rail's
  // segmentIndex (12) is written, but hideObject (13), template LOD info (14) and preload (15) are
  // left out.
  bool From(int32_t v) const { return minor_ >= v; }

  void WriteSetting(const EditorSetting& s) {
    if (From(3)) {
      Utils::WriteVector2(w_, s.cameraMoveRange);
    } else {
      // Below minor 3 the range travels inside a bounds value, in the y components of the two
      // vectors: a range of (5, 40) is passed as (0, 5, 0) and (0, 40, 0).
      Utils::WriteBounds(w_, Utils::CreateBounds({0, s.cameraMoveRange.x, 0}, {0, s.cameraMoveRange.y, 0}));
    }
    if (From(4)) Utils::WriteString(w_, s.dataFolder);
  }

  void WriteTemplate(const ModelTemplate& t) {
    const std::string what = "model template " + std::to_string(t.id());
    w_.WriteInt32(t.id());
    Utils::WriteBounds(w_, t.bounds);
    Utils::WriteString(w_, t.assetPath);
    if (From(2)) {
      w_.WriteBoolean(t.isTileModelTemplate);
      // The child list, count included, exists only behind a true flag. A tile template without
      // child assets still writes a count of 0, so the flag alone settles whether a count follows.
      if (t.isTileModelTemplate) {
        const auto& lods = t.childrenAssets ? *t.childrenAssets : std::vector<ModelTemplateChildrenAssetInfo>{};
        w_.WriteInt32(static_cast<int32_t>(lods.size()));
        for (const auto& c : lods) WriteChildren(c, what);
      }
    }
    if (From(14)) {
      static const ModelTemplateLODInfo kNone;
      // A template without LOD info writes the contents of a default-constructed one, because the
      // format has no flag for its absence.
      const ModelTemplateLODInfo& info = t.lodInfo ? *t.lodInfo : kNone;
      w_.WriteInt32(static_cast<int32_t>(info.lodAssetPaths.size()));
      for (const auto& p : info.lodAssetPaths) Utils::WriteString(w_, p);
      Utils::WriteIntArray(w_, info.existedLODs);
    }
    if (From(15)) w_.WriteBoolean(t.preload);
  }

  void WriteChildren(const ModelTemplateChildrenAssetInfo& c, const std::string& what) {
    const size_t n = c.childrenAssetPaths.size();
    // The six arrays are parallel and share the single count written below, so they must agree in
    // length before the loop indexes them all with one i.
    if (c.childrenAssetTags.size() != n || c.childrenAssetBounds.size() != n || c.childrenAssetPosition.size() != n ||
        c.childrenAssetScaling.size() != n || c.childrenAssetRotation.size() != n) {
      throw MapWriteError(what + ": its child-asset arrays differ in length");
    }
    w_.WriteInt32(static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
      Utils::WriteString(w_, c.childrenAssetPaths[i]);
      Utils::WriteRect(w_, c.childrenAssetBounds[i]);
      Utils::WriteString(w_, c.childrenAssetTags[i]);
      Utils::WriteVector3(w_, c.childrenAssetPosition[i]);
      Utils::WriteVector3(w_, c.childrenAssetScaling[i]);
      Utils::WriteQuaternion(w_, c.childrenAssetRotation[i]);
    }
  }

  void WriteCamera(const Camera& c) {
    Utils::WriteVector3(w_, c.position);
    Utils::WriteQuaternion(w_, c.rotation);
    w_.WriteBoolean(c.orthographic);
    w_.WriteSingle(c.orthongonalSize);
    w_.WriteSingle(c.verticalFov);
  }

  void WriteMap(const MapData& m) {
    for (auto [side, what] : {std::pair{m.width, "map width "}, std::pair{m.height, "map height "}}) {
      // CheckSide returns the reason a side is unacceptable, and an empty string when it is fine.
      if (const std::string why = MapData::CheckSide(side); !why.empty()) throw MapWriteError(what + why);
      w_.WriteSingle(side);
    }
    if (From(7)) w_.WriteSingle(m.borderHeight);
    if (From(9)) w_.WriteBoolean(m.isCircle);
    w_.WriteInt32(static_cast<int32_t>(m.mapLayers.size()));
    // Null layers are passed on too, since the count above includes them and each entry needs a
    // record.
    for (const auto& layer : m.mapLayers) WriteLayer(layer.get());
    w_.WriteInt32(static_cast<int32_t>(m.lodConfig.lods.size()));
    for (const MapLOD& lod : m.lodConfig.lods) w_.WriteSingle(lod.cameraHeight);
  }

  void WriteLayerLOD(const MapLayerLODConfig& c) {
    w_.WriteInt32(static_cast<int32_t>(c.lodConfigs.size()));
    for (const auto& item : c.lodConfigs) {
      w_.WriteSingle(item.changeZoom);
      w_.WriteSingle(item.changeZoomThreshold);
      if (From(13)) w_.WriteBoolean(item.hideObject);
    }
  }

  void WriteHeader(int32_t code, const MapLayerData& l) {
    w_.WriteInt32(code);
    w_.WriteInt32(l.id());
    Utils::WriteString(w_, l.name);
    Utils::WriteVector3(w_, l.offset);
  }

  void WriteObjectBase(const MapObjectData& o, const std::string& what) {
    w_.WriteInt32(o.id());
    // An id of 0 ends the record right after the id, with no position, rotation or scale. A
    // placement other than the default would be lost that way, so it is refused.
    if (o.id() == 0) {
      if (!IsOrigin(o.position) || !IsUnitScale(o.scale) || !IsIdentity(o.rotation)) {
        throw MapWriteError(what + ": an id of 0 stores no placement, but it is not the default one");
      }
      return;
    }
    Utils::WriteVector3(w_, o.position);
    const bool defaultRotation = IsIdentity(o.rotation);
    // The flag says that the value is the default and is omitted. An object with identity rotation
    // and scale (2, 2, 2) writes true, then false, then the three scale floats.
    w_.WriteBoolean(defaultRotation);
    if (!defaultRotation) Utils::WriteQuaternion(w_, o.rotation);
    const bool defaultScale = IsUnitScale(o.scale);
    w_.WriteBoolean(defaultScale);
    if (!defaultScale) Utils::WriteVector3(w_, o.scale);
  }

  // The cast yields null both for a null pointer and for an object of another class, so one check
  // covers both and the caller gets a usable reference.
  template <class T>
  const T& As(const MapObjectData* o, const std::string& what) {
    auto* t = dynamic_cast<const T*>(o);
    if (!t) throw MapWriteError(what + ": a null object or one of another kind");
    return *t;
  }

  // The counts are widened to 64 bits so the product cannot wrap: 65536 x 65536 would become 0 in
  // 32 bits and match an empty list. The sign tests are needed because -2 x -3 would otherwise
  // match 6 cells.
  void CheckCells(int64_t rows, int64_t cols, size_t have, const std::string& what) {
    if (rows < 0 || cols < 0 || rows * cols != static_cast<int64_t>(have)) {
      throw MapWriteError(what + ": " + std::to_string(have) + " cells for " + std::to_string(rows) + " x " +
                          std::to_string(cols));
    }
  }

  // Picks the record by the layer's runtime class; the first cast that succeeds wins, so the order
  // of the tests matters. A layer matching none of them ends in the throw.
  void WriteLayer(const MapLayerData* l) {
    if (!l) {
      // Read back as the null entry of a kind without a body.
      w_.WriteInt32(MapLayerType::kEntitySpawnLayer);
      w_.WriteInt32(0);
      Utils::WriteString(w_, "");
      Utils::WriteVector3(w_, {0, 0, 0});
      return;
    }
    const std::string what = "layer " + std::to_string(l->id()) + " \"" + l->name + "\"";
    if (auto* g = dynamic_cast<const GridModelLayerData*>(l)) return WriteGrid(*g, what);
    if (auto* b = dynamic_cast<const BlendTerrainLayerData*>(l)) return WriteBlend(*b, what);
    if (auto* c = dynamic_cast<const CircleBorderLayerData*>(l)) return WriteCircleBorder(*c, what);
    if (auto* r = dynamic_cast<const RailwayLayerData*>(l)) return WriteRailway(*r, what);
    // Ruin layers are excluded before the model and LOD tests, so they reach the throw below even
    // if one of those casts would accept them.
    if (dynamic_cast<const RuinLayerData*>(l) == nullptr) {
      if (auto* m = dynamic_cast<const ModelLayerData*>(l)) return WriteModel(*m, what);
      if (auto* lod = dynamic_cast<const LODLayerData*>(l)) {
        WriteHeader(MapLayerType::kLODLayer, *lod);
        w_.WriteSingle(lod->mapWidth);
        w_.WriteSingle(lod->mapHeight);
        WriteLayerLOD(lod->config);
        return;
      }
    }
    throw MapWriteError(what + ": the map data file has no record for its kind");
  }

  // The layout the grid and the blend layers share: the header, rows,
  // columns and cell size, `afterSize` (the grid's type), the cells row by
  // row with a 0 for an empty one, then the LOD steps.
  template <class Cell, class AfterSize, class WriteCell>
  void WriteCells(int32_t code, const MapLayerData& l, int32_t rows, int32_t cols, float cellWidth, float cellHeight,
                  AfterSize afterSize, const std::vector<std::unique_ptr<Cell>>& cells, const std::string& what,
                  const char* cellName, WriteCell write) {
    // A reader learns the number of cells only from rows and columns, as no separate count is
    // written. The list must therefore fill the grid exactly.
    CheckCells(rows, cols, cells.size(), what);
    WriteHeader(code, l);
    w_.WriteInt32(rows);
    w_.WriteInt32(cols);
    w_.WriteSingle(cellWidth);
    w_.WriteSingle(cellHeight);
    afterSize();
    for (size_t i = 0; i < cells.size(); ++i) {
      // A non-empty cell begins with its object's id, in the very place where an empty one has 0.
      // The callbacks therefore reject ids that could be taken for the empty mark.
      if (const Cell* c = cells[i].get()) write(*c, what + " " + cellName + " " + std::to_string(i));
      else w_.WriteInt32(0);
    }
    WriteLayerLOD(l.config);
  }

  void WriteGrid(const GridModelLayerData& g, const std::string& what) {
    // Rows are counted along z and columns along x, so cell i lies at row i / xTileCount and
    // column i % xTileCount.
    WriteCells(
        MapLayerType::kGridModelLayer, g, g.zTileCount, g.xTileCount, g.tileWidth, g.tileHeight,
        [&] { w_.WriteInt32(static_cast<int32_t>(g.gridType)); }, g.objects, what, "cell",
        [this](const GridMapObjectData& o, const std::string& cell) {
          const auto* model = dynamic_cast<const GridModelData*>(&o);
          if (!model) throw MapWriteError(cell + ": not a grid model object");
          if (o.id() == 0) throw MapWriteError(cell + ": an object of id 0 would read back as an empty cell");
          // The id is known to be non-zero here, so this writes the full placement and never takes
          // the short form.
          WriteObjectBase(*model, cell);
          w_.WriteBoolean(model->isDefaultPosition);
          w_.WriteInt32(model->modelTemplateID);
        });
  }

  void WriteBlend(const BlendTerrainLayerData& b, const std::string& what) {
    WriteCells(
        MapLayerType::kBlendTerrainLayer, b, b.rows, b.cols, b.tileWidth, b.tileHeight, [] {}, b.tiles, what, "tile",
        [this, &b](const BlendTerrainTileData& t, const std::string& tile) {
          if (t.id() < 1) throw MapWriteError(tile + ": an id below 1 would read back as an empty tile");
          // The tile's layer id is not stored, so it can be restored only if it equals the id in
          // the layer's header.
          if (t.layerID != b.id()) throw MapWriteError(tile + ": its layer id is not the layer's");
          w_.WriteInt32(t.id());
          w_.WriteInt32(t.templateID);
          w_.WriteInt32(t.type);
          w_.WriteInt32(t.index);
        });
  }

  // Shared by the layers that hold a list of objects. T is the object class the layer must
  // contain, and rest appends the fields particular to it after the common ones.
  template <class T, class WriteRest>
  void WriteObjects(const MapObjectLayerData& l, const std::string& what, WriteRest rest) {
    w_.WriteSingle(l.width);
    w_.WriteSingle(l.height);
    w_.WriteInt32(static_cast<int32_t>(l.objects.size()));
    for (size_t i = 0; i < l.objects.size(); ++i) {
      const std::string obj = what + " object " + std::to_string(i);
      const T& o = As<T>(l.objects[i].get(), obj);
      WriteObjectBase(o, obj);
      // Written for an object of id 0 as well: the short form cuts only the placement, not the
      // fields that follow it.
      w_.WriteInt32(o.modelTemplateID);
      rest(o);
    }
  }

  void WriteModel(const ModelLayerData& m, const std::string& what) {
    WriteHeader(MapLayerType::kModelLayer, m);
    WriteObjects<ModelData>(m, what, [](const ModelData&) {});
    WriteLayerLOD(m.config);
  }

  void WriteCircleBorder(const CircleBorderLayerData& c, const std::string& what) {
    WriteHeader(MapLayerType::kCircleBorderLayer, c);
    WriteObjects<CircleBorderData>(c, what, [this](const CircleBorderData& o) {
      if (From(5)) w_.WriteBoolean(o.isAlwaysVisibleAtHigherLODs);
    });
    WriteLayerLOD(c.config);
    // Comes after the LOD steps, at the end of the layer's record, not next to the object fields.
    if (From(6)) w_.WriteInt32(c.combineBorderLOD);
  }

  void WriteRailway(const RailwayLayerData& r, const std::string& what) {
    WriteHeader(MapLayerType::kRailwayLayer, r);
    WriteObjects<RailObjectData>(r, what, [this](const RailObjectData& o) {
      if (From(8)) w_.WriteInt32(static_cast<int32_t>(o.type));
      if (From(11)) {
        w_.WriteBoolean(o.isGroupLeader);
        w_.WriteInt32(o.groupID);
        w_.WriteInt32(o.railIndex);
      }
      if (From(12)) w_.WriteInt32(o.segmentIndex);
    });
    WriteLayerLOD(r.config);
    if (From(11)) {
      // A railway without a group manager is written as one with no groups, keeping the count in
      // place.
      const size_t n = r.lodGroupManager ? r.lodGroupManager->groups.size() : 0;
      w_.WriteInt32(static_cast<int32_t>(n));
      for (size_t i = 0; i < n; ++i) {
        const ModelLODGroup* g = r.lodGroupManager->groups[i].get();
        if (!g) throw MapWriteError(what + ": a null LOD group");
        w_.WriteInt32(g->id());
        w_.WriteBoolean(g->combineModels);
        w_.WriteInt32(g->leaderObjectID);
        w_.WriteInt32(g->lod);
      }
    }
    w_.WriteInt32(r.count);
    w_.WriteSingle(r.railWidth);
    w_.WriteSingle(r.railTotalLength);
    Utils::WriteVector3(w_, r.center);
    if (From(12)) w_.WriteSingle(r.railAssetLength);
  }

  void WriteObstacles(const VarnholtData& d) {
    const MapLocalObstacleManager& l = d.localObstacleManager;
    w_.WriteSingle(l.regionWidth);
    w_.WriteSingle(l.regionHeight);
    Utils::WriteIntArray(w_, l.tiles);
    w_.WriteInt32(static_cast<int32_t>(l.obstacles.size()));
    for (const MapAssetObstacle& o : l.obstacles) {
      w_.WriteInt32(o.id);
      Utils::WriteVector3Array(w_, o.vertices);
      Utils::WriteIntArray(w_, o.triangleIndices);
      // The manager holds one material path for all obstacles, but the layout has it in each
      // obstacle's record, so it is repeated.
      Utils::WriteString(w_, l.obstacleMaterialPath);
    }
    if (From(10)) {
      const MapGlobalObstacleManager& g = d.globalObstacleManager;
      Utils::WriteString(w_, g.obstacleMaterialPath);
      Utils::WriteVector3Array(w_, g.obstacleVertices);
      Utils::WriteIntArray(w_, g.obstacleIndices);
    }
  }

  const int32_t minor_;
  engine::ByteWriter& w_;
};

}  // namespace

// Builds the body in its own buffer first, because the gzip wrapper states both sizes ahead of the
// data. Throws MapWriteError for an unsupported minor version or data that cannot be stored.
std::vector<uint8_t> MapBinaryWriterV1::Write(const config::VarnholtData& data, const Options& options) {
  if (options.minorVersion < 1 || options.minorVersion > kHighestMinorVersion) {
    throw MapWriteError("minor version " + std::to_string(options.minorVersion) + " is not between 1 and 15");
  }
  engine::ByteWriter body;
  Writing(options.minorVersion, body).Run(data);
  engine::ByteWriter file;
  if (options.gzip) {
    const std::vector<uint8_t> member = engine::GzipDeflate(body.Data());
    Utils::WriteString(file, "comp");
    // The uncompressed size comes first, then the compressed one. The second counts the gzip
    // member alone, without the padding that sits between the sizes and the member.
    file.WriteInt32(static_cast<int32_t>(body.Size()));
    file.WriteInt32(static_cast<int32_t>(member.size()));
    file.WriteBytes(options.padding);
    file.WriteBytes(member);
  } else {
    // The leading string is what tells the two wrappers apart, so a plain file must not carry the
    // compressed one's tag.
    if (options.plainTag == "comp") throw MapWriteError("a plain file cannot begin with \"comp\"");
    Utils::WriteString(file, options.plainTag);
    file.WriteBytes(body.Data());
  }
  return file.Take();
}

}  // namespace KXW::Map
