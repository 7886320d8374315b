// The chase aircraft for scenes and scripts.
#include "chase/aircraft/AircraftExports.h"

#include <tuple>

#include "chase/aircraft/AircraftController.h"
#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"

// The quoted keys are plain text, independent of the member names, so renaming a member of the
// aircraft leaves its key in scene descriptions as it stands here.
void RegisterAircraftTypes() {
  using A = AircraftController;
  engine::prefab::ComponentType<A>(A::kTypeName)
      .Field("path", &A::path)
      .Field("curSplineIndex", &A::curSplineIndex)
      .Field("alpha", &A::alpha)
      .Field("speed", &A::speed)
      .Field("downSpeed", &A::downSpeed)
      .Field("upOffset", &A::upOffset)
      .Field("xOffset", &A::xOffset)
      .Field("propeller", &A::propeller)
      .Field("propellerRotSpeed", &A::propellerRotSpeed)
      .Field("xRotVector", &A::xRotVector);
}

namespace {
void ExportAircraftTypes() {
  using A = AircraftController;
  // Scripts get a second, separate registration with its own literal name. Speed and DownSpeed go
  // through getter and setter pairs here, while the component description binds the fields
  // themselves.
  engine::lua::Class<A>("AircraftController")
      .Base<engine::Behaviour>()
      .Method("SetConfig", &A::SetConfig)
      .Property("Speed", &A::Speed, &A::SetSpeed)
      .Property("DownSpeed", &A::DownSpeed, &A::SetDownSpeed)
      .Method("Poke", &A::Poke)
      .Method("PokeIsOver", &A::PokeIsOver)
      // the stage, then the strike point x, y, z and the heading rx, ry, rz, rw
      .Method("GetWillPokePoint", [](A& a) {
        float x, y, z, rx, ry, rz, rw;
        const int stage = a.GetWillPokePoint(x, y, z, rx, ry, rz, rw);
        return std::make_tuple(stage, x, y, z, rx, ry, rz, rw);
      })
      .Method("TurnRound", &A::TurnRound)
      .Method("TurnRoundIsOver", &A::TurnRoundIsOver)
      .Method("GetPathPosition", [](A& a) {
        // Both start at zero, so the script receives defined numbers even when the call leaves
        // them untouched.
        float x = 0, y = 0;
        a.GetPathPosition(x, y);
        return std::make_tuple(x, y);
      })
      // the segment (nil beyond the road), then the index
      .Method("LengthSegment", [](A& a, float len, int index) {
        // The index is the lambda's own copy, so a script's variable stays as it was and the value
        // comes back as the second result.
        std::shared_ptr<RoadSegment> segment = a.LengthSegment(len, index);
        return std::make_tuple(segment, index);
      })
      .Method("Hide", &A::Hide)
      .Method("Stop", &A::Stop)
      .Method("Sart", &A::Sart)
      .Event("delegateOnTriggerEnter", &A::delegateOnTriggerEnter);
}
const engine::lua::Exports kAircraftExports(&ExportAircraftTypes);

// The hook runs ahead of the first scene, because a scene description can name the component only
// once its type is registered.
const engine::StartupHook kAircraftHook(engine::StartupPhase::BeforeFirstScene, "Chase aircraft types", [] { RegisterAircraftTypes(); });
}  // namespace
