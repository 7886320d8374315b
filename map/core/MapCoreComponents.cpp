/*
 * Registers the map core's components and their editable fields under type names, through a
 * startup hook that runs before the first scene, so that scene's objects can already use them.
 */
#include "map/core/MapCoreComponents.h"

#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "map/core/DrawBounds.h"
#include "map/core/FrameActionDebugger.h"

void RegisterMapCoreComponents() {
  using engine::prefab::ComponentType;
  ComponentType<DrawBounds>(DrawBounds::kTypeName)
      .Field("color", &DrawBounds::color)
      .Field("worldSpace", &DrawBounds::worldSpace);
  // No Field call follows for this type, HideLastLOD or FrameActionDebugger, so no field of theirs
  // is registered here.
  ComponentType<DrawRegion> region(DrawRegion::kTypeName);
  ComponentType<DrawRendererBounds>(DrawRendererBounds::kTypeName)
      .Field("calculateBounds", &DrawRendererBounds::calculateBounds);
  ComponentType<HideLastLOD> hideLast(HideLastLOD::kTypeName);
  ComponentType<FrameActionDebugger> debugger(FrameActionDebugger::kTypeName);
}

namespace {
const engine::StartupHook kMapCoreComponentsHook(engine::StartupPhase::BeforeFirstScene, "MapCoreComponents",
                                                 [] { RegisterMapCoreComponents(); });
}  // namespace
