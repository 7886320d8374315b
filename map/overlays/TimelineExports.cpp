// The cut-scene manager, the timeline driver and the custom clips for scene
// descriptions, timeline assets and scripts.
#include "map/overlays/TimelineExports.h"

#include <map>

#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "map/overlays/CustomScriptBehaviour.h"
#include "map/overlays/CustomTimelineDriver.h"
#include "map/overlays/TimelineMgr.h"

namespace Timeline {

// Registers the engine's own timeline types first, then the custom clips, then the two components,
// whose names here are the ones a scene description has to use.
void RegisterTimelineOverlayTypes() {
  using engine::prefab::ComponentType;
  engine::RegisterTimelineTypes();
  RegisterCustomClipTypes();
  // The variable needs its name: without one, the line would parse as a declaration of
  // TimelineMgr::kTypeName. The next registration avoids that because its chained calls make it an
  // expression.
  ComponentType<TimelineMgr> mgr(TimelineMgr::kTypeName);
  using Drv = CustomTimelineDriver;
  // A speed given in a scene description passes through SetSpeedUpMultiple, so it meets the same
  // limits as one set by a script.
  ComponentType<Drv>(Drv::kTypeName)
      .Field("mDirector", &Drv::mDirector)
      .Field("Priority", &Drv::Priority)
      .Property("_mSpeedUpMultiple", &Drv::SpeedUpMultiple, &Drv::SetSpeedUpMultiple);
}

namespace {
void ExportTimelineOverlayTypes() {
  using engine::lua::Class;
  using engine::Transform;
  using M = TimelineMgr;
  // A pointer to a member function carries no default arguments, so PreLoadTimelineAsset,
  // PlayByName and TryPlayByName are each exported twice, with and without the parent transform. A
  // new default argument in TimelineMgr needs another overload here.
  Class<M>("Timeline.TimelineMgr")
      .Base<engine::Behaviour>()
      .Method("Init", &M::Init)
      .Method("PreLoadTimelineAsset", [](M& m, const std::string& n) { m.PreLoadTimelineAsset(n); })
      .Method("PreLoadTimelineAsset", [](M& m, const std::string& n, Transform* t) { m.PreLoadTimelineAsset(n, t); })
      .Method("PlayByName", [](M& m, const std::string& n) { return m.PlayByName(n); })
      .Method("PlayByName", [](M& m, const std::string& n, Transform* t) { return m.PlayByName(n, t); })
      .Method("TryPlayByName", [](M& m, const std::string& n) { return m.TryPlayByName(n); })
      .Method("TryPlayByName", [](M& m, const std::string& n, Transform* t) { return m.TryPlayByName(n, t); })
      .Method("Jump2SpecifiedTime", &M::Jump2SpecifiedTime)
      .Method("PauseByName", &M::PauseByName)
      .Method("ResumeByName", &M::ResumeByName)
      .Method("StopByName", &M::StopByName)
      .Method("PauseAll", &M::PauseAll)
      .Method("StopAll", &M::StopAll)
      .Method("Print", &M::Print)
      .Method("Destroy", &M::Destroy)
      .Method("Update", &M::Update)
      .Property("_directors",
                [](const M& m) {
                  // Built anew on each read, so changing the result does not change the manager's
                  // table. A director that was destroyed but not yet dropped appears with a null
                  // value.
                  std::map<std::string, engine::PlayableDirector*> out;
                  for (const auto& [name, ref] : m._directors) out[name] = ref.Get();
                  return out;
                })
      .Event("onTimelinePlay", &M::onTimelinePlay)
      .Event("onTimelinePause", &M::onTimelinePause)
      .Event("onTimelineStop", &M::onTimelineStop)
      .Event("onTimelineComplete", &M::onTimelineComplete);

  using Drv = CustomTimelineDriver;
  // _mSpeedUpMultiple has a getter alone here, so scripts read it as a property and change it
  // through SetSpeedUpMultiple.
  Class<Drv>("Timeline.CustomTimelineDriver")
      .Base<engine::Behaviour>()
      .Constant("FrameRate", Drv::FrameRate)
      .Constant("DeltaTime", Drv::DeltaTime)
      .Constant("SMaxSpeedUpMultiple", Drv::SMaxSpeedUpMultiple)
      .StaticProperty("MAllDrivers",
                      [] {
                        // A snapshot of raw pointers keyed by id, like _directors above; later
                        // drivers do not appear in a map that was already read.
                        std::map<int, Drv*> out;
                        for (const auto& [id, ref] : Drv::MAllDrivers) out[id] = ref.Get();
                        return out;
                      })
      .StaticProperty("MainDriver", [] { return Drv::MainDriver(); })
      .Static("GetMainTimeline", [] { return Drv::GetMainTimeline(); })
      .Static("GetTimelineClip",
              [](const std::shared_ptr<engine::TimelineAsset>& asset,
                 const std::string& name) -> std::shared_ptr<engine::TimelineClip> {
                const engine::TimelineClip* c = Drv::GetTimelineClip(asset.get(), name);
                // The script gets its own copy, which stays valid without the asset and whose
                // changes do not reach it. A name that is not found gives nil.
                return c ? std::make_shared<engine::TimelineClip>(*c) : nullptr;
              })
      .Field("mDirector", &Drv::mDirector)
      .Field("Priority", &Drv::Priority)
      .Property("_mSpeedUpMultiple", &Drv::SpeedUpMultiple)
      .Property("_mIsDirectorPlaying", &Drv::IsDirectorPlaying)
      .Method("SetSpeedUpMultiple", &Drv::SetSpeedUpMultiple)
      .Method("PauseRootDirector", &Drv::PauseRootDirector)
      .Method("ResumeRootDirector", &Drv::ResumeRootDirector)
      .Method("PlayRootDirector", &Drv::PlayRootDirector)
      .Method("PlayRootDirectorByName", &Drv::PlayRootDirectorByName)
      .Method("RegisterOnPlayCallback",
              [](Drv& d, const std::function<void(engine::PlayableDirector*)>& f) { d.RegisterOnPlayCallback(f); });
}
// Passes the function's address instead of calling it, so the classes are described when the
// exports object runs it.
const engine::lua::Exports kTimelineExports(&ExportTimelineOverlayTypes);

// The types must be known before the first scene loads, since a description refers to them by
// name.
const engine::StartupHook kTimelineOverlayHook(engine::StartupPhase::BeforeFirstScene, "Timeline overlays", [] { RegisterTimelineOverlayTypes(); });
}  // namespace

}  // namespace Timeline
