/*
 * Records what the map shows, as log lines and as a picture. Trace compares each layer's visible
 * entity ids, detail level and covered decorations with those kept from the call before and logs
 * only differences, so it has to be called repeatedly on one object to be of use. WritePng draws
 * the present state from nothing into an RGB buffer, back to front: region tints, layers, fog,
 * added painters, viewport frame, look-at mark and minimap. Painters are shared by all traces and
 * work in world coordinates through a Canvas, which converts them to pixels.
 */
#include "map/camera/facade/MapTrace.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/runtime/HostLine.h"
#include "engine/text/Format.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/IMapObjectData.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "map/layers/front/GridModelLayer.h"
#include "map/layers/objects/ModelLayer.h"
#include "map/layers/terrain/BlendTerrainLayer.h"
#include "map/overlays/DenseFog.h"
#include "map/overlays/MiniMapPicture.h"

namespace KXW::Map {

namespace {

// The visible objects of a game layer that keeps a model layer, or the shown decorations of the front grid.
template <class F>
void ForEachVisible(MapLayer* layer, F&& f) {
  // A layer whose implementation is not there yet, or that is of none of these kinds, yields no
  // objects.
  if (auto* ground = dynamic_cast<MapLayerGround*>(layer)) {
    if (!ground->layerImpl()) return;
    for (const auto& [id, d] : ground->layerImpl()->layerData()->visibleObjects()) f(*d);
    return;
  }
  if (auto* front = dynamic_cast<MapLayerFront*>(layer)) {
    if (!front->layerImpl()) return;
    for (const auto& [id, d] : front->layerImpl()->layerData()->visibleTileChildren()) f(*d);
    return;
  }
  auto* models = dynamic_cast<MapLayerModelBase*>(layer);
  if (!models || !models->layerImpl()) return;
  std::vector<IMapObjectData*> all;
  models->layerImpl()->GetAllObjects(all);
  for (IMapObjectData* o : all) {
    // The list can hold inactive objects too, so they are filtered here.
    if (o->IsObjActive()) f(*o);
  }
}

using Rgb = std::array<uint8_t, 3>;
// The ground's tiles by terrain type, and its far blocks.
constexpr std::array<Rgb, 3> kTerrain{{{70, 118, 62}, {196, 176, 118}, {128, 128, 132}}};
constexpr Rgb kFarBlockEdge{30, 30, 40};
// A far block in a darker shade of the terrain at its centre.
Rgb Darker(const Rgb& c) { return {static_cast<uint8_t>(c[0] * 3 / 4), static_cast<uint8_t>(c[1] * 3 / 4), static_cast<uint8_t>(c[2] * 3 / 4)}; }
constexpr Rgb kBackground{24, 28, 32};
constexpr Rgb kMapArea{52, 60, 52};
constexpr Rgb kViewport{250, 250, 250};
constexpr Rgb kLookAt{255, 60, 60};
constexpr Rgb kFogQuad{150, 150, 170};
// One colour per row of the layer table.
constexpr std::array<Rgb, 7> kRowColours{{{150, 110, 60}, {90, 170, 90}, {200, 200, 80}, {80, 160, 230},
                                          {220, 220, 220}, {60, 220, 120}, {200, 90, 200}}};

}  // namespace

namespace {
std::vector<MapTrace::Painter>& Painters() {
  // Built at the first call, so a painter can be added during static initialisation of another
  // source file. Nothing removes a painter, so whatever it captures must stay valid for later
  // pictures.
  static std::vector<MapTrace::Painter> painters;
  return painters;
}
}  // namespace

void MapTrace::AddPainter(Painter painter) {
  // Empty functions are dropped here because WritePng calls each entry without a check.
  if (painter) Painters().push_back(std::move(painter));
}

void MapTrace::Canvas::Line(float x0, float z0, float x1, float z1, const std::array<uint8_t, 3>& colour) const {
  const float length = std::hypot(x1 - x0, z1 - z0);
  // One step per pixel of length: 10 units at 0.5 units a pixel give 20 steps and 21 points. A
  // line of no length gives 0 steps and puts a single point.
  const int steps = std::min(100000, static_cast<int>(std::ceil(length / pixel)));
  for (int i = 0; i <= steps; ++i) {
    const float f = steps ? static_cast<float>(i) / static_cast<float>(steps) : 0.0f;
    put(x0 + (x1 - x0) * f, z0 + (z1 - z0) * f, colour);
  }
}

void MapTrace::Canvas::Dot(float x, float z, int radius, const std::array<uint8_t, 3>& colour) const {
  // Paints a square, not a disc: radius 1 covers 3 by 3 pixels, radius 0 a single one.
  for (int dz = -radius; dz <= radius; ++dz)
    for (int dx = -radius; dx <= radius; ++dx)
      put(x + static_cast<float>(dx) * pixel, z + static_cast<float>(dz) * pixel, colour);
}

// Colours repeat after the seventh row: row 7 gets the colour of row 0.
std::array<uint8_t, 3> MapTrace::LayerColour(size_t row) { return kRowColours[row % kRowColours.size()]; }
std::array<uint8_t, 3> MapTrace::GroundColour() { return kMapArea; }

void MapTrace::Trace(int64_t frame) {
  if (!MapMgr::IsLoaded()) {
    // Forgetting the ids makes the next loaded map count as wholly new instead of being compared
    // with the old one.
    mVisible.clear();
    mLod.clear();
    return;
  }
  const engine::Rect v = MapMgr::viewport();
  for (const auto& [name, layer] : MapMgr::layers()) {
    // Sorted and unique, so that the two frames compare in one pass.
    std::vector<int32_t>& now = mNow;
    now.clear();
    ForEachVisible(layer.get(), [&](const IMapObjectData& o) { now.push_back(o.GetEntityID()); });
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    // A layer met for the first time gets an empty set here, so all its visible objects count as
    // entered.
    std::vector<int32_t>& before = mVisible[name];
    size_t in = 0, out = 0;
    // Walks both sorted lists side by side. With {1, 3, 5} before and {3, 4, 5, 6} now, 1 has left
    // and 4 and 6 have entered, which logs +2 and −1 = 4. The end checks come before each
    // comparison so that no end iterator is read.
    for (auto a = now.begin(), b = before.begin(); a != now.end() || b != before.end();) {
      if (b == before.end() || (a != now.end() && *a < *b)) {
        ++in;
        ++a;
      } else if (a == now.end() || *b < *a) {
        ++out;
        ++b;
      } else {
        ++a;
        ++b;
      }
    }
    if (in || out) {
      engine::HostLine(engine::LogType::Log,
                       engine::text::Format("map {0} {1} +{2} \u2212{3} = {4}, viewport ({5:F2}, {6:F2}, {7:F2} x "
                                            "{8:F2}), zoom {9:F2}",
                                            frame, name, in, out, now.size(), v.x, v.y, v.width, v.height,
                                            MapMgr::GetZoom()));
    }
    // Has to follow the log line, which still needs the new count. The old list goes into the
    // shared buffer and is cleared for the next layer, so its memory is reused.
    before.swap(now);
    TraceCovered(frame, layer.get());
    mAmbience.Trace(frame, layer.get());
    const int32_t lod = MapMgr::GetMapLayerCurrentLOD(name);
    auto [it, fresh] = mLod.try_emplace(name, lod);
    // The first level seen for a layer is only stored; a line needs an earlier level to differ
    // from.
    if (!fresh && it->second != lod) {
      std::string line = "map ";
      line += std::to_string(frame);
      line += ' ';
      line += name;
      line += " LOD ";
      line += std::to_string(it->second);
      line += " -> ";
      line += std::to_string(lod);
      engine::HostLine(engine::LogType::Log, line);
      it->second = lod;
    }
  }
}

void MapTrace::TraceCovered(int64_t frame, MapLayer* layer) {
  auto* front = dynamic_cast<MapLayerFront*>(layer);
  if (!front || !front->layerImpl()) return;
  const auto* data = front->layerImpl()->layerData();
  const size_t covered = data->takenIDCount();
  size_t existing = 0;
  // Adds one for each active decoration whose id is taken. With three ids taken and two of them
  // active, the line says 3 covered and 2 made.
  for (const auto& [id, d] : data->activeTileChildren()) existing += data->IsIDTaken(id);
  if (covered == mCovered && existing == mCoveredExisting) return;
  mCovered = covered;
  mCoveredExisting = existing;
  std::string line = "map ";
  line += std::to_string(frame);
  line += ' ';
  line += layer->LayerName();
  line += " NPC circles cover ";
  line += std::to_string(covered);
  line += " decoration ids, ";
  line += std::to_string(existing);
  line += " of them made (hidden)";
  engine::HostLine(engine::LogType::Log, line);
}

bool MapTrace::WritePng(const std::string& dir, int64_t frame) {
  if (!MapMgr::IsLoaded()) return false;
  const engine::Vector2 size = MapMgr::GetMapSize();
  if (size.x <= 0 || size.y <= 0) return false;
  // Shrinks wide maps to 1024 pixels and never enlarges: 2048 units give a scale of 0.5, 512 units
  // stay at 1. The height uses the same scale, and its cap of 4096 rows crops the far end instead
  // of squeezing the picture.
  const float scale = std::min(1.0f, 1024.0f / size.x);
  const int w = std::max(1, static_cast<int>(size.x * scale));
  const int h = std::max(1, std::min(4096, static_cast<int>(size.y * scale)));
  // Rows run from the top of the picture, which is the map's far edge (largest z).
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  auto put = [&](int x, int y, const Rgb& c) {
    // Pixels outside the picture are ignored, so callers may draw past the edges. y counts up from
    // the near edge and is flipped below: with h = 100, y = 0 lands in row 99.
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    std::copy(c.begin(), c.end(), px.begin() + (static_cast<size_t>(h - 1 - y) * w + x) * 3);
  };
  auto fill = [&](const engine::Rect& r, const Rgb& c) {
    // Rounded outwards so that small objects stay visible: x from 5 to 6 at scale 0.25 is 1.25 to
    // 1.5 and still fills pixel 1.
    const int x0 = static_cast<int>(std::floor(r.x * scale)), x1 = static_cast<int>(std::ceil(r.XMax() * scale));
    const int y0 = static_cast<int>(std::floor(r.y * scale)), y1 = static_cast<int>(std::ceil(r.YMax() * scale));
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) put(x, y, c);
  };
  for (size_t i = 0; i < px.size(); i += 3) std::copy(kBackground.begin(), kBackground.end(), px.begin() + i);
  fill(engine::Rect(0, 0, size.x, size.y), kMapArea);
  // NPC region tints under the layers' objects, blended as their planes are.
  AmbienceTrace::PaintRegions([&](const engine::Rect& r, const Rgb& c, float alpha) {
    // Rounds as fill does but mixes with what is there: 100 under a 200 at alpha 0.25 becomes 125.
    // The clamped loops keep the direct buffer access in range.
    const int x0 = static_cast<int>(std::floor(r.x * scale)), x1 = static_cast<int>(std::ceil(r.XMax() * scale));
    const int y0 = static_cast<int>(std::floor(r.y * scale)), y1 = static_cast<int>(std::ceil(r.YMax() * scale));
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
        uint8_t* p = &px[(static_cast<size_t>(h - 1 - y) * w + x) * 3];
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(p[k] * (1 - alpha) + c[k] * alpha);
      }
  });
  size_t row = 0;
  for (const auto& [name, layer] : MapMgr::layers()) {
    // Counted for ground layers too, although they use terrain colours, so that a layer's colour
    // follows its place in the table.
    const Rgb c = LayerColour(row++);
    if (auto* ground = dynamic_cast<MapLayerGround*>(layer.get()); ground && ground->layerImpl()) {
      // Tiles fill their cells; a far block its square of tiles, edged so that blocks stand apart.
      const RenderTextureBlendTerrainLayerData* d = ground->layerImpl()->layerData();
      const int32_t lod = d->currentLOD();
      // The far levels are numbered after the default ones, so the default count is taken off to
      // index the settings: level 3 with 2 default levels reads entry 1.
      const float b = d->IsFarLOD(lod)
                          ? static_cast<float>(d->lodSettings()[static_cast<size_t>(lod - d->defaultLODCount())].realBlockSize())
                          : 1.0f;
      // These hide the picture's w and h inside this block; fill and put captured the outer ones
      // and still clip to the picture.
      const float w = d->tileWidth() * b, h = d->tileHeight() * b;
      for (const auto& [id, o] : d->visibleObjects()) {
        const engine::Vector3 p = o->GetPosition();
        if (const auto* tile = dynamic_cast<const BlendTerrainTileData*>(o)) {
          // A tile's position is its lower corner, while a far block's, below, is its centre.
          fill(engine::Rect(p.x, p.z, d->tileWidth(), d->tileHeight()), kTerrain[static_cast<size_t>(tile->type()) % kTerrain.size()]);
        } else {
          fill(engine::Rect(p.x - w * 0.5f, p.z - h * 0.5f, w, h), kFarBlockEdge);
          const engine::Vector2Int cell = d->FromWorldPositionToCoordinate(p);
          // Where no tile lies under the centre, the block takes the first terrain colour.
          const BlendTerrainTileData* under = d->GetTile(cell.x, cell.y);
          const Rgb block = Darker(kTerrain[under ? static_cast<size_t>(under->type()) % kTerrain.size() : 0]);
          // Two pixels are left on each side for the edge colour. The inset is in world units, so
          // at scale 0.5 it is 4.
          fill(engine::Rect(p.x - w * 0.5f + 2 / scale, p.z - h * 0.5f + 2 / scale, w - 4 / scale, h - 4 / scale), block);
        }
      }
      continue;
    }
    ForEachVisible(layer.get(), [&](const IMapObjectData& o) { fill(o.GetBounds(), c); });
  }
  // The fog: grey where the mask is 102, darker where highlighted (204), clear where open; the view quads outlined.
  if (const DenseFog* fog = DenseFog::Current(); fog && fog->m_Mask && fog->mMaskScale() > 0) {
    const engine::Texture2D& mask = *fog->m_Mask;
    const int s = fog->mMaskScale();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Goes back from pixel to world and then to fog tile: pixel 100 at scale 0.5 is 200 units,
        // which is tile 5 if a tile is 40 wide.
        const int tx = static_cast<int>(static_cast<float>(x) / scale) / fog->Tile;
        const int tz = static_cast<int>(static_cast<float>(y) / scale) / fog->Tile;
        if (tx >= fog->Size || tz >= fog->Size) continue;
        const uint8_t a = mask.GetPixel32(tx * s, tz * s).a;
        if (!a) continue;
        uint8_t* p = &px[(static_cast<size_t>(h - 1 - y) * w + x) * 3];
        const int grey = a > 150 ? 40 : 110, keep = a > 150 ? 20 : 45;  // percent of the picture kept
        // Whole-number mix: a value of 200 becomes (200 * 45 + 110 * 55) / 100 = 150 under plain
        // fog and 72 under highlighted fog.
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((p[k] * keep + grey * (100 - keep)) / 100);
      }
    static const std::vector<engine::Vector3> kNone;
    const std::vector<engine::Vector3>& q = fog->m_Mesh ? fog->m_Mesh->vertices : kNone;
    // Four vertices make a quad, with i and i + 2 as opposite corners. The first must be the lower
    // one, or the loops below draw nothing. Writing i + 3 < size also copes with an empty list,
    // where size - 3 would wrap around.
    for (size_t i = 0; i + 3 < q.size(); i += 4) {
      const int x0 = static_cast<int>(q[i].x * scale), x1 = static_cast<int>(q[i + 2].x * scale);
      const int z0 = static_cast<int>(q[i].z * scale), z1 = static_cast<int>(q[i + 2].z * scale);
      for (int x = x0; x <= x1; ++x) put(x, z0, kFogQuad), put(x, z1, kFogQuad);
      for (int z = z0; z <= z1; ++z) put(x0, z, kFogQuad), put(x1, z, kFogQuad);
    }
  }
  const Canvas canvas{[&](float x, float z, const Rgb& c) {
                        // Floor and not a plain cast: -0.4 becomes -1 and is dropped by put, where
                        // a cast would draw it on the edge at 0.
                        put(static_cast<int>(std::floor(x * scale)), static_cast<int>(std::floor(z * scale)), c);
                      },
                      1.0f / scale};
  // Runs after the fog, so painters are not dimmed by it, and before the viewport frame and
  // look-at mark, which stay on top.
  for (const Painter& painter : Painters()) painter(canvas);
  const engine::Rect v = MapMgr::viewport();
  const int vx0 = static_cast<int>(v.x * scale), vx1 = static_cast<int>(v.XMax() * scale);
  const int vy0 = static_cast<int>(v.y * scale), vy1 = static_cast<int>(v.YMax() * scale);
  for (int x = vx0; x <= vx1; ++x) {
    put(x, vy0, kViewport);
    put(x, vy1, kViewport);
  }
  for (int y = vy0; y <= vy1; ++y) {
    put(vx0, y, kViewport);
    put(vx1, y, kViewport);
  }
  const engine::Vector3 look = MapMgr::GetLookAtPosition();
  // Offsets are in pixels, so the mark is 5 by 5 at any map scale.
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      put(static_cast<int>(look.x * scale) + dx, static_cast<int>(look.z * scale) + dy, kLookAt);
  MiniMapPicture::Draw(px, w, h);

  std::error_code ec;
  // The error code only keeps this from throwing. If the folder could not be made, the write below
  // fails and is logged.
  std::filesystem::create_directories(dir, ec);
  char name[32];
  // Padded with zeros so that names sort by frame up to 99999: frame 42 gives map_00042.png.
  std::snprintf(name, sizeof name, "map_%05lld.png", static_cast<long long>(frame));
  const std::string path = (std::filesystem::path(dir) / name).string();
  // Rows are packed without padding, hence the stride of w * 3. The writer returns 0 on failure.
  if (!stbi_write_png(path.c_str(), w, h, 3, px.data(), w * 3)) {
    std::string msg = "map trace: cannot write ";
    msg += path;
    engine::HostLine(engine::LogType::Error, msg);
    return false;
  }
  return true;
}

}  // namespace KXW::Map
