
/*
 * Registers GameSceneMgr with the Lua binding: its static calls, its state as properties without a
 * setter, and its event fields. ExportEventField takes the address of a field as a template
 * argument, so its lambdas need no captures and read the field anew at each use.
 */
#include <memory>

#include "startup/scenes/GameSceneMgr.h"
#include "engine/lua/Class.h"

namespace KXW {
namespace {

// An event field as scripts see it: its listeners through the current event,
// and replaceable; nil puts a new, empty event in its place.
template <std::shared_ptr<SceneLoadingEvent>* Field>
void ExportEventField(engine::lua::Class<GameSceneMgr>& c, const char* name) {
  using Binding = engine::lua::EventBinding<std::string, std::string, float>;
  // The binding holds a lookup and not an event pointer, so one that a script has kept follows the
  // field after it is replaced.
  c.StaticProperty(
      name,
      []() -> std::shared_ptr<engine::lua::BoundEvent> {
        return std::make_shared<Binding>([]() -> Binding::EventType* { return Field->get(); });
      },
      [](const engine::lua::LuaValue& value) {
        // Throws before the field is touched, so a wrong assignment keeps the listeners.
        if (!value.IsNil()) throw std::invalid_argument("a scene event field can only be replaced by nil");
        *Field = std::make_shared<SceneLoadingEvent>();
      });
}

void ExportScenes() {
  using M = GameSceneMgr;
  // The event properties below return BoundEvent, so that type is described first.
  engine::lua::detail::DescribeBoundEvent();
  engine::lua::Class<M> c("KXW.GameSceneMgr");
  // The two scene names go through lambdas that return copies, since their accessors return
  // references to static strings.
  c.Static("Init", &M::Init)
      .Static("LoadScene", &M::LoadScene)
      .Static("LoadAdditiveSceneAsync", &M::LoadAdditiveSceneAsync)
      .Static("LoadAdditiveSceneSync", &M::LoadAdditiveSceneSync)
      .Static("UnloadAdditiveSceneAsync", &M::UnloadAdditiveSceneAsync)
      .Static("UnloadAdditiveSceneSync", &M::UnloadAdditiveSceneSync)
      .Static("AddListener", &M::AddListener)
      .Static("RemoveListener", &M::RemoveListener)
      .Static("DestroyAll", &M::DestroyAll)
      .StaticProperty("IsLoading", &M::IsLoading)
      .StaticProperty("LoadingProgress", &M::LoadingProgress)
      .StaticProperty("CurrentLevelScene", [] { return M::CurrentLevelScene(); })
      .StaticProperty("TargetLevelScene", [] { return M::TargetLevelScene(); });
  ExportEventField<&M::onSceneStartLoading>(c, "onSceneStartLoading");
  ExportEventField<&M::onSceneLoading>(c, "onSceneLoading");
  ExportEventField<&M::onSceneLoaded>(c, "onSceneLoaded");
  ExportEventField<&M::onSceneUnloading>(c, "onSceneUnloading");
  ExportEventField<&M::onSceneUnloaded>(c, "onSceneUnloaded");
}
// Built during static initialisation, so the exports are registered without a call from here.
const engine::lua::Exports kScenesExports(&ExportScenes);
}  // namespace

}  // namespace KXW
