/*
 * Tells the engine how to fill the overlay components from assets: each registration ties a
 * component's type name to its class and the asset's field names to members. The hook runs the
 * function before the first scene, and the overlay test fixture calls it directly.
 */
#include "engine/anim/CurveCodec.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "map/overlays/DenseFog.h"
#include "map/overlays/FogMgr.h"
#include "map/overlays/LodTerritoryLine.h"
#include "map/overlays/OverlayExports.h"

// The quoted names are the ones written in the prefabs, so renaming one here leaves existing
// assets without a match; a member can be renamed as long as its string stays.
void RegisterMapOverlayComponents() {
  using engine::prefab::ComponentType;
  ComponentType<LodBase>(LodBase::kTypeName).Field("m_LodDistanceArray", &LodBase::m_LodDistanceArray);
  ComponentType<LodTerritoryLine>(LodTerritoryLine::kTypeName)
      .Field("m_LodDistanceArray", &LodTerritoryLine::m_LodDistanceArray)
      .Field("m_LodCurve", &LodTerritoryLine::m_LodCurve)
      .Field("m_TileFactor", &LodTerritoryLine::m_TileFactor)
      .Field("m_ActiveMaterial", &LodTerritoryLine::m_ActiveMaterial)
      .Field("m_InActiveMaterial", &LodTerritoryLine::m_InActiveMaterial)
      .Field("m_MeshFilter", &LodTerritoryLine::m_MeshFilter)
      .Field("m_MeshRenderer", &LodTerritoryLine::m_MeshRenderer);
  ComponentType<DenseFog>(DenseFog::kTypeName)
      .Field("m_FogWorldMF", &DenseFog::m_FogWorldMF)
      .Field("m_FogScreenMF", &DenseFog::m_FogScreenMF)
      .Field("m_FogScreenMC", &DenseFog::m_FogScreenMC)
      .Field("FixPix", &DenseFog::FixPix);
  ComponentType<FogMgr>(FogMgr::kTypeName)
      .Field("mFog", &FogMgr::mFog)
      .Field("mScreenListener", &FogMgr::mScreenListener)
      .Field("mWorldListener", &FogMgr::mWorldListener);
}

namespace {
const engine::StartupHook kOverlayComponentsHook(engine::StartupPhase::BeforeFirstScene, "MapOverlayComponents",
                                                 [] { RegisterMapOverlayComponents(); });
}  // namespace
