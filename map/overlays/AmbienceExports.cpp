// The map ambience for scene descriptions and scripts: clouds, NPC region
// tints, ambient zombies and the day, dusk and night lighting.
#include "map/overlays/AmbienceExports.h"

#include <optional>

#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "map/overlays/AmbientZombies.h"
#include "map/overlays/MapCloud.h"
#include "map/overlays/NPCRegionViewer.h"
#include "map/overlays/WeatherController.h"

namespace engine::prefab {
// {"Zoom": 2, "Speed": 1, "WalkRange": 5, "Offset": 10}; a missing entry reads 0.
template <>
struct FieldCodec<CityZombiesBehaviour::ConfigItem> {
  // Goes through the member table and looks each name up in the JSON, so entries with other names
  // are passed over without an error, while a value that is not an object is reported through
  // BadValue.
  static void Read(const Json& j, CityZombiesBehaviour::ConfigItem& out, const ReferenceMap& refs) {
    if (!j.is_object()) detail::BadValue("an object of Zoom, Speed, WalkRange and Offset", j);
    // Clears the item first, so an entry missing from the JSON does not keep a value that the
    // caller's object held before.
    out = {};
    for (auto [name, member] : Members())
      if (auto it = j.find(name); it != j.end()) FieldCodec<float>::Read(*it, out.*member, refs);
  }
  // Writes all four entries, zeros included, so what it writes can be read back without relying on
  // the rule for missing ones.
  static Json Write(const CityZombiesBehaviour::ConfigItem& v, const ReferenceMap&) {
    Json out = Json::object();
    for (auto [name, member] : Members()) out[name] = v.*member;
    return out;
  }

 private:
  using Member = float CityZombiesBehaviour::ConfigItem::*;
  // One table of names and member pointers serves both Read and Write, so the two cannot drift
  // apart. The array size has to grow with the list: a size larger than the list would leave an
  // entry with a null name.
  static std::array<std::pair<const char*, Member>, 4> Members() {
    using C = CityZombiesBehaviour::ConfigItem;
    return {{{"Zoom", &C::Zoom}, {"Speed", &C::Speed}, {"WalkRange", &C::WalkRange}, {"Offset", &C::Offset}}};
  }
};
}  // namespace engine::prefab

namespace {
// The fields that scene descriptions set and scripts read and write: one list for both registries.
template <class R>
auto& CityZombieFields(R&& r) {
  using Z = CityZombiesBehaviour;
  // The strings are the keys that scene descriptions and scripts use, so changing one breaks the
  // data that names it. The helper returns a reference to a builder that is often a temporary, so
  // callers have to finish with it in the same statement.
  return r.Field("MaxCount", &Z::MaxCount)
      .Field("WalkIntervalMin", &Z::WalkIntervalMin)
      .Field("WalkIntervalMax", &Z::WalkIntervalMax)
      .Field("AttackProbality", &Z::AttackProbality);
}
template <class R>
auto& LockedAreaZombieFields(R&& r) {
  using L = LockedAreaZombieBehaviour;
  // Zombies and PathPoints are not in this shared list; the component registration adds them for
  // scene descriptions alone.
  return r.Field("FaceTo", &L::FaceTo)
      .Field("RandomRange", &L::RandomRange)
      .Field("ActionIntervalMin", &L::ActionIntervalMin)
      .Field("ActionIntervalMax", &L::ActionIntervalMax)
      .Field("IdleWeight", &L::IdleWeight)
      .Field("WalkWeight", &L::WalkWeight)
      .Field("AttackWeight", &L::AttackWeight)
      .Field("WalkSpeed", &L::WalkSpeed);
}
template <class R>
auto& WildZombieFields(R&& r) {
  using W = WildZombieBehaviour;
  return r.Field("Animator", &W::Animator).Field("IntoFx", &W::IntoFx).Field("DeathFx", &W::DeathFx);
}
template <class R>
auto& WeatherFields(R&& r) {
  using WC = WeatherController;
  // A field added here reaches scripts as well as scene descriptions. The state that only scripts
  // may touch is listed in ExportWeather instead.
  return r.Field("AutoSimulate", &WC::AutoSimulate)
      .Field("MapGroundCameraPath", &WC::MapGroundCameraPath)
      .Field("realTimeLight", &WC::realTimeLight);
}
template <class R>
auto& MixLightFields(R&& r) {
  return r.Field("LightObjectList", &MixLightOnObject::LightObjectList);
}
}  // namespace

// Tells the prefab system which component types scene descriptions may name and which fields they
// may set. It stands outside the unnamed namespace, so other code can call it as well as the
// startup hook at the end.
void RegisterMapAmbienceComponents() {
  using engine::prefab::ComponentType;
  using C = MapCloudConf;
  ComponentType<C>(C::kTypeName)
      .Field("CloudEnable", &C::CloudEnable)
      .Field("CurrentZoom", &C::CurrentZoom)
      .Field("CloudZoomRange", &C::CloudZoomRange)
      .Field("ShadowZoomRange", &C::ShadowZoomRange)
      .Field("ThroughFactor", &C::ThroughFactor)
      .Field("MoveSpeedRandom", &C::MoveSpeedRandom)
      .Field("CreateTimeDelta", &C::CreateTimeDelta)
      .Field("CreateDistanceRange", &C::CreateDistanceRange)
      .Field("FadeIn", &C::FadeIn)
      .Field("DurationTimeRandom", &C::DurationTimeRandom)
      .Field("FadeOut", &C::FadeOut);
  ComponentType<MapCloud>(MapCloud::kTypeName)
      .Field("AutoScreenScale", &MapCloud::AutoScreenScale)
      .Field("SpriteList", &MapCloud::SpriteList);

  using Z = CityZombiesBehaviour;
  // Configs goes through the FieldCodec above and is offered to scene descriptions only; scripts
  // ask for an item with GetConfig.
  CityZombieFields(ComponentType<Z>(Z::kTypeName).Field("Configs", &Z::Configs));
  using L = LockedAreaZombieBehaviour;
  LockedAreaZombieFields(ComponentType<L>(L::kTypeName).Field("Zombies", &L::Zombies).Field("PathPoints", &L::PathPoints));
  WildZombieFields(ComponentType<WildZombieBehaviour>(WildZombieBehaviour::kTypeName));

  WeatherFields(ComponentType<WeatherController>(WeatherController::kTypeName));
  // Registered by name alone, as it has no fields to set. The braces keep this an expression,
  // since a lone qualified name in parentheses would be read as a declaration.
  ComponentType<LightOnObject>{LightOnObject::kTypeName};
  MixLightFields(ComponentType<MixLightOnObject>(MixLightOnObject::kTypeName));
  // The renderer is set from scene descriptions; the script classes of both sprite lights leave it
  // out.
  ComponentType<SpriteLightOnObject>(SpriteLightOnObject::kTypeName).Field("mRenderer", &SpriteLightOnObject::mRenderer);
  ComponentType<SpriteMaskLightOnObject>(SpriteMaskLightOnObject::kTypeName)
      .Field("mRenderer", &SpriteMaskLightOnObject::mRenderer);
}

namespace {

using engine::lua::Class;
using engine::lua::Enum;
using Setting = WeatherController::LightColorSetting;

// A colour is four values, so scripts read it with obj:name() and write it with obj:name(r, g, b, a).
template <class T>
void ColourMethod(Class<T>& type, const char* name, engine::Color T::*member) {
  // Registers two overloads under one name, and the number of arguments picks between them: none
  // reads, a colour writes. The member pointer is captured by value because the lambdas outlive
  // this call.
  type.Method(name, [member](const T& self) { return self.*member; })
      .Method(name, [member](T& self, engine::Color c) { self.*member = c; });
}

void ExportWeather() {
  Enum<WeatherController::ELightColorType>("WeatherController.ELightColorType")
      .Value("DayTime", WeatherController::ELightColorType::DayTime)
      .Value("Dusk", WeatherController::ELightColorType::Dusk)
      .Value("Night", WeatherController::ELightColorType::Night);
  // The class builder gets a name here because the loop below goes on adding to it after the first
  // statement ends.
  Class<Setting> setting("WeatherController.LightColorSetting");
  setting.Constructor<>();
  // Only the first entry spells out std::pair; it fixes the element type, and the plain braces
  // after it convert to that type.
  for (auto [name, member] : {std::pair{"nightColor", &Setting::nightColor},
                              {"nightColorMapObject", &Setting::nightColorMapObject},
                              {"realTimeLightColor0", &Setting::realTimeLightColor0},
                              {"skyColor", &Setting::skyColor},
                              {"equatorColor", &Setting::equatorColor},
                              {"groundColor", &Setting::groundColor}})
    ColourMethod(setting, name, member);

  using WC = WeatherController;
  Class<WC> wc(WC::kTypeName);
  // The base class and the shared fields come first, and the chain then carries on from the
  // reference that WeatherFields returns. The colours are missing from it because they need the
  // paired methods added in the loop further down.
  WeatherFields(wc.Base<engine::Behaviour>())
      .StaticField("DelaySetLightTime", &WC::DelaySetLightTime)
      .StaticProperty("LightOnObjects", [] {
        // Builds a new list at each read and leaves out references whose object is gone, so
        // scripts meet no null entries. Changing the returned list does not register or remove a
        // light; RegLightOnObjects and UnRegLightOnObjects are there for that.
        std::vector<LightOnObject*> out;
        for (const auto& r : WC::LightOnObjects())
          if (LightOnObject* l = r.Get()) out.push_back(l);
        return out;
      })
      .StaticProperty("mTurnOnLight", &WC::TurnOnLightState)
      .Static("InitGlobalColor", &WC::InitGlobalColor)
      .Static("TurnOnLight", &WC::TurnOnLight)
      .Static("RegLightOnObjects", &WC::RegLightOnObjects)
      .Static("UnRegLightOnObjects", &WC::UnRegLightOnObjects)
      .Method("ChangeLightNow", &WC::ChangeLightNow)
      .Method("SetDayTimeColor", &WC::SetDayTimeColor)
      .Method("SetDuskColor", &WC::SetDuskColor)
      .Method("SetNightColor", &WC::SetNightColor)
      .Method("ApplyColorSettings", &WC::ApplyColorSettings)
      .Method("SetEnableAutoSimulate", &WC::SetEnableAutoSimulate)
      .Method("OnEnable", [](WC& w) { w.OnEnable(); })
      .Method("Start", [](WC& w) { w.Start(); })
      .ReadOnlyField("InitComplete", &WC::InitComplete)
      .Field("DayTimeColorSettings", &WC::DayTimeColorSettings)
      .Field("DuskColorSettings", &WC::DuskColorSettings)
      .Field("NightColorSettings", &WC::NightColorSettings)
      .Field("saveNightColor", &WC::saveNightColor)
      .Field("testChange", &WC::testChange)
      .Field("stopTest", &WC::stopTest)
      .Field("switchLight", &WC::switchLight)
      .Field("useDefaultNightColor", &WC::useDefaultNightColor);
  // Covers the current colours and their "last" counterparts, so scripts can read and overwrite
  // both sets in the same way.
  for (auto [name, member] : {std::pair{"nightColor", &WC::nightColor},
                              {"nightColorMapObject", &WC::nightColorMapObject},
                              {"realTimeLightColor0", &WC::realTimeLightColor0},
                              {"skyColor", &WC::skyColor},
                              {"equatorColor", &WC::equatorColor},
                              {"groundColor", &WC::groundColor},
                              {"lastNightColor", &WC::lastNightColor},
                              {"lastNightColorMapObject", &WC::lastNightColorMapObject},
                              {"lastRealTimeLightColor", &WC::lastRealTimeLightColor},
                              {"lastSkyColor", &WC::lastSkyColor},
                              {"lastEquatorColor", &WC::lastEquatorColor},
                              {"lastGroundColor", &WC::lastGroundColor}})
    ColourMethod(wc, name, member);

  // Exported ahead of the three light classes below, which name it as their base and so offer
  // LightOn and SetLightOn without listing them again.
  Class<LightOnObject>(LightOnObject::kTypeName)
      .Base<engine::Behaviour>()
      .Method("LightOn", &LightOnObject::LightOn)
      .Method("SetLightOn", &LightOnObject::SetLightOn);
  MixLightFields(Class<MixLightOnObject>(MixLightOnObject::kTypeName)
                     .Base<LightOnObject>()
                     .Method("SetLightOnEvent", &MixLightOnObject::SetLightOnEvent));
  Class<SpriteLightOnObject>(SpriteLightOnObject::kTypeName).Base<LightOnObject>();
  Class<SpriteMaskLightOnObject>(SpriteMaskLightOnObject::kTypeName).Base<LightOnObject>();
}

void ExportZombies() {
  using Z = CityZombiesBehaviour;
  Class<Z::ConfigItem>("CityZombiesBehaviour.ConfigItem")
      .Constructor<>()
      .Field("Zoom", &Z::ConfigItem::Zoom)
      .Field("Speed", &Z::ConfigItem::Speed)
      .Field("WalkRange", &Z::ConfigItem::WalkRange)
      .Field("Offset", &Z::ConfigItem::Offset);
  // GetConfig wraps its result in a new shared object, so a script that edits the item changes its
  // own copy and not the component's Configs. The call takes the zoom to look up, not an index.
  CityZombieFields(Class<Z>(Z::kTypeName)
                       .Base<engine::Behaviour>()
                       .Method("GetConfig", [](const Z& z, float zoom) { return std::make_shared<Z::ConfigItem>(z.GetConfig(zoom)); })
                       .Event("OnZoomChanged", &Z::OnZoomChanged));

  using L = LockedAreaZombieBehaviour;
  // The enum is exported under the class's name with a dot, as the nested types of the other
  // classes here are.
  Enum<L::WallDirection>("LockedAreaZombieBehaviour.WallDirection")
      .Value("LeftDown", L::WallDirection::LeftDown)
      .Value("LeftUp", L::WallDirection::LeftUp)
      .Value("RightUp", L::WallDirection::RightUp)
      .Value("RightDown", L::WallDirection::RightDown);
  LockedAreaZombieFields(Class<L>(L::kTypeName).Base<engine::Behaviour>());

  using W = WildZombieBehaviour;
  // Besides the shared fields, scripts can switch the collider and listen for collisions through
  // the event.
  WildZombieFields(Class<W>(W::kTypeName)
                       .Base<engine::Behaviour>()
                       .Method("SetColliderEnabled", &W::SetColliderEnabled)
                       .Event("OnZombieCollision", &W::OnZombieCollision));
}

void ExportRegions() {
  using KXW::Map::NPCRegionViewer;
  // A class of static functions only: no constructor or instance method is exported, so scripts
  // work with the viewer through the class itself.
  Class<NPCRegionViewer>("KXW.Map.NPCRegionViewer")
      .Static("Create",
              [](const std::vector<int32_t>& levels, int32_t maxLevel, float w, float h, engine::Color lighter,
                 engine::Color darker, bool showText) {
                // The result is not passed on, so a script's call to Create returns nothing. All
                // seven arguments are spelled out in the lambda, which makes them the signature
                // that scripts see.
                NPCRegionViewer::Create(levels, maxLevel, w, h, lighter, darker, showText);
              })
      .Static("SetVisible", &NPCRegionViewer::SetVisible)
      .StaticProperty("visible", &NPCRegionViewer::visible)
      .Static("OnDestroy", &NPCRegionViewer::OnDestroy);
}

// The single entry point for the script side; a new group of exports has to be called from here to
// reach scripts.
void ExportMapAmbience() {
  ExportRegions();
  ExportZombies();
  ExportWeather();
}
// A static object that hands over the function's address while the program's statics are being set
// up, so nothing has to call the exports by name.
const engine::lua::Exports kAmbienceExports(&ExportMapAmbience);

// The component types have to be known before a scene description that names them is read, hence
// the phase before the first scene.
const engine::StartupHook kAmbienceComponentsHook(engine::StartupPhase::BeforeFirstScene, "MapAmbienceComponents",
                                                  [] { RegisterMapAmbienceComponents(); });
}  // namespace
