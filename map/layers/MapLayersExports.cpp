

/*
 * Registers the NPCHideTest script type with Lua through a static Exports object given the export
 * function.
 */
#include "engine/lua/Class.h"
#include "map/layers/objects/NPCHideTest.h"

namespace {
void ExportMapLayers() {
  engine::lua::Class<NPCHideTest>("NPCHideTest").Static("Test", &NPCHideTest::Test).Method("TestNPC", &NPCHideTest::TestNPC);
}
const engine::lua::Exports kMapLayersExports(&ExportMapLayers);
}  // namespace

