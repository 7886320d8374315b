#include "map/layers/MapLayersExports.h"

#include <mutex>

#include "engine/lua/Class.h"
#include "map/layers/objects/NPCHideTest.h"

void ExportMapLayers() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::lua::Class<NPCHideTest>("NPCHideTest").Static("Test", &NPCHideTest::Test).Method("TestNPC", &NPCHideTest::TestNPC);
  });
}

namespace {
[[maybe_unused]] const bool gMapLayersExportsExported = (engine::lua::AddExports(&ExportMapLayers), true);
}  // namespace
