#pragma once
// Territory border lines keep a readable thickness at every camera height:
// their width follows one curve of the camera's LOD distance. LodMgr measures
// the distance and tells the territory layer when the floored width changed;
// LodBase registers a component with it for its lifetime; LodTerritoryLine
// is the component on the line asset that holds one border polyline and
// builds its strip mesh whenever the floored width changes.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/anim/Curve.h"
#include "engine/assets/Material.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
// The layer holds its map data by owner; its line kinds need the whole class.
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "map/overlays/MapLayerTerritory.h"

class MapCamera;

class LodBase;
class LodTerritoryLine;

class LodMgr {
 public:
  static LodMgr& GetInstance();

  // The cached map camera, else the facade's (cached then); null without one.
  MapCamera* LodCamera();
  // Field of view in degrees times the camera's world height; 0 without a camera.
  float CurrentCameraDistance();
  float GetLodDistance() { return CurrentCameraDistance(); }
  float GetPreviousLodDistance() const { return mPreviousLodDistance; }

  void RegisterLodHandler(LodBase* handler);
  void UnRegisterLodHandler(LodBase* handler);
  void ReSetOldLodWidth() { mOldLodWidth = mLodWidth; }
  // Recomputes the width from the reference line's curve; whether it differs from the drawn width.
  bool CheckUpdateLod();
  void UpdateLod();

  const std::vector<engine::Ref<LodBase>>& Handlers() const { return mHandlers; }

  static inline float mLodWidth = -1.0f;
  static inline float mOldLodWidth = -1.0f;
  // Nothing records a previous distance yet.
  static inline float mPreviousLodDistance = 0.0f;

  static void ResetForTests();

 private:
  LodMgr() = default;
  engine::Ref<MapCamera> m_Camera;
  engine::Ref<LodTerritoryLine> lodTerritoryLine;
  std::vector<engine::Ref<LodBase>> mHandlers;
};

class LodBase : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "LodBase";

  // Thresholds in ascending distance; empty when the asset sets none.
  std::vector<float> m_LodDistanceArray;

  void EnableHandler(bool enable);
  bool HandlerRegistered() const { return mHandlerRegistered; }
  int GetCurrentLodLevel();
  int GetPreviousLodLevel();
  bool IsLodChanged();
  virtual void UpdateLod() {}

  void OnSpawn() { EnableHandler(true); }
  void OnDespawn() { EnableHandler(false); }

  void Start() override { EnableHandler(true); }
  void OnDestroy() override { EnableHandler(false); }

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<LodBase>(); }

 protected:
  int LevelOf(float distance) const;

 private:
  bool mHandlerRegistered = false;
};

class LodTerritoryLine : public LodBase {
 public:
  static constexpr const char* kTypeName = "LodTerritoryLine";
  // Dotted lines show only up to this distance.
  static constexpr float DottedLineShowNumber = 3000.0f;

  // Asset fields.
  engine::Curve m_LodCurve;
  float m_TileFactor = 1.0f;
  std::shared_ptr<engine::Material> m_ActiveMaterial;
  std::shared_ptr<engine::Material> m_InActiveMaterial;
  engine::Ref<engine::MeshFilter> m_MeshFilter;
  engine::Ref<engine::MeshRenderer> m_MeshRenderer;

  // settingUpState is accepted and not used.
  void Init(std::vector<engine::Vector2> points, engine::Color color, float uvStep, float width, float smoothDistance,
            bool settingUpState, KXW::Map::MapLayerTerritory::LineType lineType);
  void EnableUpdate(bool enable) { mEnableUpdate = enable; }
  void UpdateLod() override;
  void UpdateWidth();

  // Corner cutting: each corner whose legs are longer than 2 × distance
  // becomes two points on its legs; `iterate` more passes at distance /
  // (iteratedTimes + 2). Ends never move; fewer than 3 points come back as given.
  static std::vector<engine::Vector2> SmoothLine(const std::vector<engine::Vector2>& points, float smoothDistance,
                                                 int iterate, int iteratedTimes);

  bool Inited() const { return mInited; }
  const std::vector<engine::Vector2>& PosArray() const { return mPosArray; }
  const std::vector<engine::Vector2>& SmoothPosArray() const { return mSmoothPosArray; }
  float LodWidth() const { return mLodWidth; }
  float OldLodWidth() const { return mOldLodWidth; }
  const std::shared_ptr<engine::Material>& UsingMaterial() const { return mUsingMaterial; }
  engine::Color LineColor() const { return mColor; }
  KXW::Map::MapLayerTerritory::LineType lineType() const { return mLineType; }
  // Strip builds since Init.
  int BuildCount() const { return mBuilds; }

  void RemapReferences(const engine::CloneMap& map) override {
    m_MeshFilter = map.Map(m_MeshFilter);
    m_MeshRenderer = map.Map(m_MeshRenderer);
  }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<LodTerritoryLine>(); }

 private:
  bool mInited = false;
  std::vector<engine::Vector2> mPosArray;
  engine::Color mColor;
  float mUVStep = 0.0f;
  float mWidth = 0.0f;
  float mSmoothDistance = 0.0f;
  float mLodWidth = 0.0f;
  float mOldLodWidth = -1.0f;
  std::shared_ptr<engine::Material> mUsingMaterial;
  std::vector<engine::Vector2> mSmoothPosArray;
  bool mSmoothed = false;
  bool mEnableUpdate = true;
  KXW::Map::MapLayerTerritory::LineType mLineType = KXW::Map::MapLayerTerritory::LineType::SolidLine;
  int mBuilds = 0;
};
