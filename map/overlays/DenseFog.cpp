/*
 * Holds the fog state in plain arrays and turns it into a mask texture and a view mesh when
 * something has changed. Init has to succeed first, as it sizes the arrays and creates both
 * outputs. Changes to tiles, highlight or view rectangle only update the stored values and raise
 * m_Changed; Update sets the view from the render area, and Apply then redraws and lowers the
 * flag. The highlight goes into the texture's pixels alone, so reloading the stored mask on each
 * redraw wipes the previous one.
 */
#include "map/overlays/DenseFog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/facade/MapMgr.h"

namespace {
// A reference that does not own the renderer, so it reads as null once that one is destroyed.
engine::Ref<DenseFog> sCurrent;
}  // namespace

DenseFog* DenseFog::Current() { return sCurrent.Get(); }

// Tile, Size and isInit fall back to their defaults, so a copy's Update does nothing until its own
// Init.
DenseFog::DenseFog(const DenseFog& o)
    : engine::Behaviour(o),
      m_FogWorldMF(o.m_FogWorldMF),
      m_FogScreenMF(o.m_FogScreenMF),
      m_FogScreenMC(o.m_FogScreenMC),
      FixPix(o.FixPix),
      mMaskScale_(o.mMaskScale_) {}

void DenseFog::OnDestroy() {
  // A later Init may have made another renderer current; that one must stay.
  if (sCurrent.Get() == this) sCurrent = nullptr;
}

// Set this before Init, which sizes the mask buffer by the scale; WriteBlock later derives its row
// length from the same value.
void DenseFog::SetMaskTextureScale(int scale) { mMaskScale_ = std::clamp(scale, 1, 8); }

std::string DenseFog::CheckInit(int mapSize, int tile) const {
  if (tile < 1) return "a tile side of " + std::to_string(tile);
  if (mapSize < tile) return "a map size of " + std::to_string(mapSize) + " below the tile side " + std::to_string(tile);
  // Computed in 64 bits so that the product cannot overflow before it is compared. A scale still
  // at 0 counts as 1, as Init will make it. For 7200, 9 and scale 2 the side is 800 * 2 = 1600.
  const int64_t side = static_cast<int64_t>(mapSize / tile) * std::max(mMaskScale_, 1);
  if (side > engine::Texture2D::kMaxSize)
    return "a mask of " + std::to_string(side) + " texels a side, past the limit of " +
           std::to_string(engine::Texture2D::kMaxSize);
  return {};
}

bool DenseFog::Init(int mapSize, int tile) {
  if (const std::string why = CheckInit(mapSize, tile); !why.empty()) {
    std::string msg = "DenseFog.Init refused: ";
    msg += why;
    engine::Log::Error(msg);
    return false;
  }
  Tile = tile;
  // Integer division: a remainder narrower than one tile is left off the map.
  Size = mapSize / tile;
  if (mMaskScale_ < 1) mMaskScale_ = 1;
  const size_t side = static_cast<size_t>(Size) * static_cast<size_t>(mMaskScale_);
  m_Pixels.assign(static_cast<size_t>(Size) * static_cast<size_t>(Size), 0);
  m_MaskColorData.assign(side * side, 0);
  // Fills both arrays with fog and raises m_Changed, without which the Apply below would return
  // before uploading anything.
  Refresh();
  m_Mask = std::make_shared<engine::Texture2D>("DenseFogMask", static_cast<int>(side), static_cast<int>(side),
                                               engine::TextureFormat::Alpha8, false, true);
  m_Mask->wrapMode = engine::TextureWrapMode::Clamp;
  m_Mesh = std::make_shared<engine::Mesh>("DenseFogView");
  m_Mesh->MarkDynamic();
  m_Mesh->SetIndexFormat(engine::IndexFormat::UInt32);
  if (engine::MeshFilter* mf = m_FogScreenMF.Get()) mf->SetSharedMesh(m_Mesh);
  Apply();
  engine::Shader::SetGlobalTexture(kMaskName, m_Mask);
  isInit = true;
  sCurrent = this;
  return true;
}

void DenseFog::Refresh() {
  std::fill(m_Pixels.begin(), m_Pixels.end(), Half.a);
  std::fill(m_MaskColorData.begin(), m_MaskColorData.end(), Half.a);
  m_Changed = true;
}

bool DenseFog::SetPixelsState(int idx, bool isOpen) {
  // Negative indexes are refused as those past the map are.
  if (idx < 0 || static_cast<size_t>(idx) >= m_Pixels.size()) return false;
  uint8_t& tile = m_Pixels[static_cast<size_t>(idx)];
  const engine::Color32 colour = isOpen ? Zero : Half;
  // Reporting no change here keeps a repeated call from causing a redraw.
  if (tile == colour.a) return false;
  tile = colour.a;
  // Only the stored mask is written; the texture follows with the next Apply.
  SetMaskTextureAlpha(idx, colour);
  m_Changed = true;
  return true;
}

void DenseFog::WriteBlock(uint8_t* texels, int x, int z, uint8_t alpha) const {
  const size_t scale = static_cast<size_t>(mMaskScale_);
  const size_t stride = static_cast<size_t>(Size) * scale;
  // One tile covers scale by scale texels. For tile (3, 1) with scale 2 and Size 800 the stride is
  // 1600, so the rows start at 1 * 2 * 1600 + 3 * 2 = 3206 and at 4806.
  uint8_t* row = texels + static_cast<size_t>(z) * scale * stride + static_cast<size_t>(x) * scale;
  for (size_t r = 0; r < scale; ++r, row += stride) std::memset(row, alpha, scale);
}

void DenseFog::SetMaskTextureAlpha(int dataIndex, engine::Color32 color) {
  if (mMaskScale_ < 1 || Size < 1 || dataIndex < 0) return;
  // Indexes run along x first: with Size 800, index 803 is tile (3, 1).
  const int x = dataIndex % Size, z = dataIndex / Size;
  if (!OnMap(x, z)) return;
  WriteBlock(m_MaskColorData.data(), x, z, color.a);
}

// Writes to the texture's pixels and leaves m_MaskColorData as it was, so the next redraw's reload
// undoes it.
void DenseFog::DirectSetMaskTextureAlpha(int x, int y, engine::Color32 color) {
  if (!m_Mask || mMaskScale_ < 1 || !OnMap(x, y)) return;
  WriteBlock(m_Mask->Pixels().data(), x, y, color.a);
}

bool DenseFog::IsInFog(int index, bool outState) const {
  if (index < 0 || static_cast<size_t>(index) >= m_Pixels.size()) return outState;
  return Fogged(index);
}

bool DenseFog::IsInFog(int x, int y, bool outState) const {
  // Both coordinates are checked before they are combined: with Size 800, x = 800 and z = 0 would
  // give index 800, which is tile (0, 1).
  if (!OnMap(x, y)) return outState;
  return IsInFog(x + y * Size, outState);
}

bool DenseFog::IsInFog(int x, int z) const { return IsInFog(x, z, false); }

// All four bounds are inclusive, so a right bound below the left one, as in the initial 1 and 0,
// highlights nothing. Unlike ApplyView, this marks a change even for equal values.
void DenseFog::ApplyBlink(int txl, int txr, int tzb, int tzt) {
  m_BlinkTXL = txl;
  m_BlinkTXR = txr;
  m_BlinkTZB = tzb;
  m_BlinkTZT = tzt;
  m_Changed = true;
}

void DenseFog::ApplyView(int txl, int txr, int tzb, int tzt) {
  if (txl == m_ViewTXL && txr == m_ViewTXR && tzb == m_ViewTZB && tzt == m_ViewTZT) return;
  m_ViewTXL = txl;
  m_ViewTXR = txr;
  m_ViewTZB = tzb;
  m_ViewTZT = tzt;
  m_Changed = true;
}

// Rounds outwards to whole tiles, with the right and top bounds exclusive. At x = 400, width 120
// and tile 9 the edges 340 and 460 give 37 and 52.
void DenseFog::View(float x, float z, float vw, float vh) {
  const float t = static_cast<float>(Tile);
  ApplyView(static_cast<int>(std::floor((x - vw / 2) / t)), static_cast<int>(std::ceil((x + vw / 2) / t)),
            static_cast<int>(std::floor((z - vh / 2) / t)), static_cast<int>(std::ceil((z + vh / 2) / t)));
}

void DenseFog::Apply() {
  if (!m_Changed || !m_Mask) return;
  // Loading comes first because it overwrites every texel; the highlight is then written over it,
  // and the Apply call further down sends both together.
  m_Mask->LoadRawTextureData(m_MaskColorData);
  const int xl = std::max(m_BlinkTXL, 0), xr = std::min(m_BlinkTXR, Size - 1);
  const int zb = std::max(m_BlinkTZB, 0), zt = std::min(m_BlinkTZT, Size - 1);
  for (int z = zb; z <= zt; ++z)
    for (int x = xl; x <= xr; ++x) {
      // Doubled: 0.4 becomes 0.8, open stays 0.
      const uint8_t a = m_Pixels[static_cast<size_t>(x + z * Size)];
      DirectSetMaskTextureAlpha(x, z, engine::Color32{static_cast<uint8_t>(a * 2), static_cast<uint8_t>(a * 2),
                                                      static_cast<uint8_t>(a * 2), static_cast<uint8_t>(a * 2)});
    }
  BuildViewMesh();
  m_Mask->Apply(false);
  m_Changed = false;
}

void DenseFog::BuildViewMesh() {
  const engine::MeshFilter* world = m_FogWorldMF.Get();
  // While the world object is active the mesh keeps its last contents. The caller still lowers
  // m_Changed, so a rebuild after it is switched off waits for the next change.
  if (world && world->GetSceneObject()->ActiveInHierarchy()) return;
  s_Verts.clear();
  s_Uvs.clear();
  s_Cors.clear();
  s_Idxs.clear();
  s_Idxh.clear();
  const int T = Tile;
  const float F = FixPix;
  const int xl = std::max(m_ViewTXL, 0), xr = std::min(m_ViewTXR, Size);
  const int zb = std::max(m_ViewTZB, 0), zt = std::min(m_ViewTZT, Size);
  for (int z = zb; z < zt; ++z) {
    for (int x = xl; x < xr; ++x) {
      if (!Fogged(x + z * Size)) continue;
      const auto c = static_cast<int32_t>(s_Verts.size());
      // Each quad is widened by FixPix on all sides so that neighbours overlap. With tile side 9
      // and 2.5, x = 2 spans 15.5 to 29.5.
      const float x0 = static_cast<float>(x * T) - F, x1 = static_cast<float>((x + 1) * T) + F;
      const float z0 = static_cast<float>(z * T) - F, z1 = static_cast<float>((z + 1) * T) + F;
      s_Verts.insert(s_Verts.end(), {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}});
      s_Uvs.insert(s_Uvs.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
      const bool lit = InBlink(x, z);
      s_Cors.insert(s_Cors.end(), 4, lit ? One : Half);
      // Highlighted quads are indexed in a separate list so that they can be appended after the
      // plain ones.
      std::vector<int32_t>& idx = lit ? s_Idxh : s_Idxs;
      idx.insert(idx.end(), {c, c + 1, c + 2, c, c + 2, c + 3});
    }
  }
  engine::Mesh& m = *m_Mesh;
  m.Clear();
  m.SetSubMeshCount(1);
  // Straight into the mesh's own arrays: their room is kept from redraw to redraw.
  m.vertices.assign(s_Verts.begin(), s_Verts.end());
  m.colors32.assign(s_Cors.begin(), s_Cors.end());
  m.uv.assign(s_Uvs.begin(), s_Uvs.end());
  // The highlighted quads come last, so they draw over the others.
  m.triangles.assign(s_Idxs.begin(), s_Idxs.end());
  m.triangles.insert(m.triangles.end(), s_Idxh.begin(), s_Idxh.end());
  m.RecalculateBounds();
  m.RecalculateNormals();
  m.UploadMeshData(false);
  // Handed over only after the rebuild is complete, so the collision shape matches the quads
  // drawn.
  if (engine::MeshCollider* mc = m_FogScreenMC.Get()) mc->SetSharedMesh(m_Mesh);
}

void DenseFog::Update() {
  // Without a camera or a loaded map nothing is applied; changes made meanwhile stay marked and
  // are drawn on the first frame that passes.
  if (!isInit || !KXW::Map::MapMgr::MapCamera() || !KXW::Map::MapMgr::IsLoaded()) return;
  const engine::Rect area = KXW::Map::MapMgr::GetRenderArea();
  // The view reaches 10 units past the visible area on every side.
  View(area.x + area.width / 2, area.y + area.height / 2, area.width + 20, area.height + 20);
  Apply();
}
