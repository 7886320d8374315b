#include "engine/anim/CurveCodec.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "map/overlays/LodTerritoryLine.h"
#include "map/overlays/OverlayExports.h"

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
}

namespace {
const engine::StartupHook kOverlayComponentsHook(engine::StartupPhase::BeforeFirstScene, "MapOverlayComponents",
                                                 [] { RegisterMapOverlayComponents(); });
}  // namespace
