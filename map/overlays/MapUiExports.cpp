/*
 * Makes the map's UI overlays reachable by name from two sides: prefab data and scripts. The codec
 * specialisations turn the overlays' own value types into JSON and back. RegisterMapUiComponents
 * then ties asset field names to component members, and ExportMapUi does the same for script
 * classes, with methods and events added. Two static objects at the end hook both functions into
 * the engine. The codecs have to stay above the registration, because a specialisation must be
 * declared before the first code that would instantiate it.
 */
#include "map/overlays/MapUiExports.h"

#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "map/overlays/AutoUILod.h"
#include "map/overlays/Locator.h"
#include "map/overlays/LodLayerMgr.h"
#include "map/overlays/MiniMap.h"

// {"name": "Badge", "LodInfo": [3, 6], "curLod": 0}; only the name is required.
template <>
struct engine::prefab::FieldCodec<std::shared_ptr<LodData>> {
  // Each read makes a new LodData, so two equal entries never share one object. It is filled first
  // and moved to `out` last; an absent "LodInfo" or "curLod" leaves the value the LodData
  // constructor gave.
  static void Read(const Json& j, std::shared_ptr<LodData>& out, const ReferenceMap& refs) {
    if (!j.is_object() || !j.contains("name")) detail::BadValue("an object with a name", j);
    auto d = std::make_shared<LodData>();
    FieldCodec<std::string>::Read(j["name"], d->name, refs);
    if (j.contains("LodInfo")) FieldCodec<std::vector<float>>::Read(j["LodInfo"], d->LodInfo, refs);
    if (j.contains("curLod")) FieldCodec<int32_t>::Read(j["curLod"], d->curLod, refs);
    out = std::move(d);
  }
  static Json Write(const std::shared_ptr<LodData>& v, const ReferenceMap&) {
    // A null pointer has no name to write, so the entry becomes JSON null.
    if (!v) return nullptr;
    return Json{{"name", v->name}, {"LodInfo", v->LodInfo}, {"curLod", v->curLod}};
  }
};

// {"zoom": 2, "offset": [0, 40]}
template <>
struct engine::prefab::FieldCodec<AutoUILodOffset::OffsetLodInfo> {
  // Both keys are required here, and the values are read straight into the caller's struct.
  static void Read(const Json& j, AutoUILodOffset::OffsetLodInfo& out, const ReferenceMap& refs) {
    if (!j.is_object() || !j.contains("zoom") || !j.contains("offset")) detail::BadValue("an object with a zoom and an offset", j);
    FieldCodec<float>::Read(j["zoom"], out.zoom, refs);
    FieldCodec<engine::Vector2>::Read(j["offset"], out.offset, refs);
  }
  static Json Write(const AutoUILodOffset::OffsetLodInfo& v, const ReferenceMap& refs) {
    return Json{{"zoom", v.zoom}, {"offset", FieldCodec<engine::Vector2>::Write(v.offset, refs)}};
  }
};

// Flags are packed in a vector of bool, which has no element references.
template <>
struct engine::prefab::FieldCodec<std::vector<bool>> {
  static void Read(const Json& j, std::vector<bool>& out, const ReferenceMap& refs) {
    if (!j.is_array()) detail::BadValue("an array", j);
    std::vector<bool> flags;
    flags.reserve(j.size());
    for (const Json& item : j) {
      // The bool codec needs a real bool to refer to, so each item passes through this local
      // before it is packed. The finished vector replaces `out` only after the loop.
      bool b = false;
      FieldCodec<bool>::Read(item, b, refs);
      flags.push_back(b);
    }
    out = std::move(flags);
  }
  static Json Write(const std::vector<bool>& v, const ReferenceMap&) {
    Json out = Json::array();
    for (bool b : v) out.push_back(b);
    return out;
  }
};

namespace {
// The fields that scene descriptions set and scripts read and write: one list for both registries.
template <class R>
auto& MiniMapFields(R&& r) {
  // `r` may be a temporary, so the returned reference is good only until the end of the caller's
  // full expression: chain on it at once and don't store it. A name changed here changes for
  // assets and scripts together.
  return r.Field("m_MapCorners", &MiniMap::m_MapCorners)
      .Field("m_MapWidth", &MiniMap::m_MapWidth)
      .Field("m_MapHeight", &MiniMap::m_MapHeight)
      .Field("m_MapElements", &MiniMap::m_MapElements)
      .Field("m_LineRender", &MiniMap::m_LineRender);
}
}  // namespace

// The strings are the keys that asset data uses. A C++ member can be renamed freely, but changing
// its string cuts off the data written under the old one.
void RegisterMapUiComponents() {
  using engine::prefab::ComponentType;
  ComponentType<LodLayerMgr>(LodLayerMgr::kTypeName).Field("lodList", &LodLayerMgr::lodList);
  ComponentType<AutoUILodActive>(AutoUILodActive::kTypeName)
      .Field("lodType", &AutoUILodActive::lodType)
      .Field("activeState", &AutoUILodActive::activeState)
      .Field("curLod", &AutoUILodActive::curLod);
  ComponentType<AutoUILodOffset>(AutoUILodOffset::kTypeName).Field("offsetPos", &AutoUILodOffset::offsetPos);
  ComponentType<AutoUILodScale>(AutoUILodScale::kTypeName).Field("UnitScaleInfo", &AutoUILodScale::UnitScaleInfo);
  ComponentType<VisibleInHeight>(VisibleInHeight::kTypeName)
      .Field("m_CameraHeight", &VisibleInHeight::m_CameraHeight)
      .Field("mRenderers", &VisibleInHeight::mRenderers);
  MiniMapFields(ComponentType<MiniMap>(MiniMap::kTypeName));
  // The braces matter: with parentheses and no call chained on, the line would parse as a
  // declaration of `Locator::kTypeName` and not compile.
  ComponentType<Locator>{Locator::kTypeName};
  ComponentType<ArrowController>(ArrowController::kTypeName).Field("target", &ArrowController::target);
  ComponentType<UIFightHead>(UIFightHead::kTypeName)
      .Field("arrowLength", &UIFightHead::arrowLength)
      .Field("useTime", &UIFightHead::useTime);
}

namespace {
void ExportMapUi() {
  using engine::lua::Class;
  // "Name" goes through the getter and SetName, while "name" reaches the member directly.
  Class<LodData>("LodData")
      .Constructor<>()
      .Property("Name", &LodData::Name, [](LodData& d, const std::string& v) { d.SetName(v); })
      .Field("name", &LodData::name)
      .Field("LodInfo", &LodData::LodInfo)
      .Field("curLod", &LodData::curLod)
      .Method("GetLod", &LodData::GetLod)
      .Method("SetLod", &LodData::SetLod);
  using M = LodLayerMgr;
  // `instence` is a static member, so it is bound as a getter and setter pair. Scripts can replace
  // the current manager as well as read it.
  Class<M>("LodLayerMgr")
      .Base<engine::Behaviour>()
      .Static("Create", &M::Create)
      .StaticProperty(
          "instence", [] { return M::instence; }, [](const engine::Ref<M>& m) { M::instence = m; })
      .Method("GetCurLod", &M::GetCurLod)
      .Method("SetOnAppPauseLuaCall", &M::SetOnAppPauseLuaCall)
      .Method("ClearOnAppPauseLuaCall", &M::ClearOnAppPauseLuaCall)
      .Field("lodList", &M::lodList)
      .Event("ChangeEvent", &M::ChangeEvent)
      .Event("AppPauseEvent", &M::AppPauseEvent);
  // Starts from the shared field list and goes on chaining in the same expression, while the
  // temporary Class is still alive.
  MiniMapFields(Class<MiniMap>(MiniMap::kTypeName).Base<engine::Behaviour>())
      .Method("SetElement", &MiniMap::SetElement)
      .Method("ClearElement", &MiniMap::ClearElement)
      .Method("OnDrag", [](MiniMap& m, engine::PointerEventData& e) { m.OnDrag(e); })
      .Method("OnPointerClick", [](MiniMap& m, engine::PointerEventData& e) { m.OnPointerClick(e); });
  Class<Locator>(Locator::kTypeName)
      .Base<engine::Behaviour>()
      .Method("Follow", [](Locator& l, engine::SceneObject* go) { l.Follow(go); });
  Class<ArrowController>(ArrowController::kTypeName)
      .Base<engine::Behaviour>()
      .Field("target", &ArrowController::target);
  // Scripts get only the direction call here; `arrowLength` and `useTime` are set from asset data
  // alone.
  Class<UIFightHead>(UIFightHead::kTypeName)
      .Base<engine::Behaviour>()
      .Method("ChangeDirection", &UIFightHead::ChangeDirection);
}
// No other code refers to this object or the next by name; constructing them during static
// initialisation is what does the hooking up.
const engine::lua::Exports kMapUiExports(&ExportMapUi);

// Runs before the first scene, so the component types are known by the time its descriptions name
// them. Tests can call RegisterMapUiComponents directly instead.
const engine::StartupHook kMapUiHook(engine::StartupPhase::BeforeFirstScene, "Map UI overlays", [] { RegisterMapUiComponents(); });
}  // namespace
