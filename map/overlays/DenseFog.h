#pragma once
// Draws the fog of war that FogMgr keeps: one byte of density per map tile,
// an alpha mask of the whole map published to every shader as
// "_DenseFogMask", and a mesh of quads over the fogged tiles in the camera's
// view, which is also the collision shape that catches taps on fog. A
// rectangle of tiles can be highlighted. Texture and mesh are rebuilt only
// after a change, at most once a frame. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class DenseFog : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DenseFog";
  static constexpr const char* kMaskName = "_DenseFogMask";

  engine::Ref<engine::MeshFilter> m_FogWorldMF;
  engine::Ref<engine::MeshFilter> m_FogScreenMF;
  engine::Ref<engine::MeshCollider> m_FogScreenMC;

  std::shared_ptr<engine::Texture2D> m_Mask;
  // Only the alpha is kept and read: one byte an entry (the mask is Alpha8).
  std::vector<uint8_t> m_Pixels;
  std::vector<uint8_t> m_MaskColorData;
  std::shared_ptr<engine::Mesh> m_Mesh;

  int Tile = 9;
  int Size = 800;
  static constexpr engine::Color32 Zero{0, 0, 0, 0};
  static constexpr engine::Color32 Half{102, 102, 102, 102};
  static constexpr engine::Color32 One{204, 204, 204, 204};
  bool isInit = false;
  bool m_Changed = false;
  int m_BlinkTXL = 1, m_BlinkTXR = 0, m_BlinkTZB = 1, m_BlinkTZT = 0;
  int m_ViewTXL = 0, m_ViewTXR = 0, m_ViewTZB = 0, m_ViewTZT = 0;
  std::vector<engine::Vector3> s_Verts;
  std::vector<engine::Vector2> s_Uvs;
  std::vector<engine::Color32> s_Cors;
  std::vector<int32_t> s_Idxs;
  std::vector<int32_t> s_Idxh;
  float FixPix = 2.5f;

  int mMaskScale() const { return mMaskScale_; }
  void SetMaskTextureScale(int scale);

  // Why Init would refuse these values (a tile below 1, a map smaller than a
  // tile, a mask side past the engine's texture limit), or empty.
  std::string CheckInit(int mapSize, int tile) const;
  // Refused (logged, nothing changed) for the values CheckInit names.
  bool Init(int mapSize, int tile);
  void Refresh();
  // False for an index off the map or a tile already in that state.
  bool SetPixelsState(int idx, bool isOpen);
  void SetMaskTextureAlpha(int dataIndex, engine::Color32 color);
  void DirectSetMaskTextureAlpha(int x, int y, engine::Color32 color);
  bool IsInFog(int index, bool outState) const;
  bool IsInFog(int x, int y, bool outState) const;
  // Off the map: false.
  bool IsInFog(int x, int z) const;
  // The tile at an index on the map is fogged; no range check.
  bool Fogged(int index) const { return m_Pixels[static_cast<size_t>(index)] != 0; }
  void ApplyBlink(int txl, int txr, int tzb, int tzt);
  void ApplyView(int txl, int txr, int tzb, int tzt);
  void View(float x, float z, float vw, float vh);
  void Apply();

  void Update() override;
  void OnDestroy() override;
  // Copies (templates) keep the settings and references, never a live mask or mesh.
  DenseFog() = default;
  DenseFog(const DenseFog& o);
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<DenseFog>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    m_FogWorldMF = map.Map(m_FogWorldMF);
    m_FogScreenMF = map.Map(m_FogScreenMF);
    m_FogScreenMC = map.Map(m_FogScreenMC);
  }
  // The renderer that initialised last and still lives, or null: the runner's pictures draw it.
  static DenseFog* Current();

 private:
  bool OnMap(int x, int z) const { return x >= 0 && z >= 0 && x < Size && z < Size; }
  bool InBlink(int x, int z) const { return x >= m_BlinkTXL && x <= m_BlinkTXR && z >= m_BlinkTZB && z <= m_BlinkTZT; }
  void WriteBlock(uint8_t* texels, int x, int z, uint8_t alpha) const;
  void BuildViewMesh();

  int mMaskScale_ = 0;
};
