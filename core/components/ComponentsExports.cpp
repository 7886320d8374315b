

#include "core/components/Bezier.h"
#include "core/components/Delay.h"
#include "core/components/DelayActivate.h"
#include "core/components/DelayDestory.h"
#include "core/components/DelayShow.h"
#include "core/components/GlobalDef.h"
#include "core/components/LogicPos.h"
#include "core/components/Move.h"
#include "core/components/P.h"
#include "core/components/SceneObjectExtension.h"
#include "engine/lua/Class.h"
#include "engine/runtime/StartupHooks.h"

namespace KXW {
namespace {

using engine::Vector3;
using engine::lua::Class;

void ExportBehaviours() {
  Class<Delay>("Delay")
      .Base<engine::Behaviour>()
      .Field("delayTime", &Delay::delayTime)
      .Field("rePlay", &Delay::rePlay)
      .Field("rePlayTime", &Delay::rePlayTime)
      .Method("DelayFunc", &Delay::DelayFunc);
  Class<DelayActivate>("DelayActivate")
      .Base<engine::Behaviour>()
      .Field("LoopInterval", &DelayActivate::LoopInterval)
      .Property("ItemCount", [](const DelayActivate& d) { return static_cast<int>(d.DelayItems.size()); })
      .Method("TriggerByIdx", &DelayActivate::TriggerByIdx);
  Class<DelayDestory>("DelayDestory")
      .Base<engine::Behaviour>()
      .Field("time", &DelayDestory::time)
      .Field("currentTime", &DelayDestory::currentTime);
  Class<DelayShow>("DelayShow")
      .Base<engine::Behaviour>()
      .Field("targetSceneObject", &DelayShow::targetSceneObject)
      .Field("delayTime", &DelayShow::delayTime)
      .Field("repeat", &DelayShow::repeat);
  Class<Move>("Move")
      .Base<engine::Behaviour>()
      .Field("start", &Move::start)
      .Field("end", &Move::end)
      .Field("time", &Move::time)
      .Field("timeLapsed", &Move::timeLapsed)
      .Field("isLoop", &Move::isLoop)
      .Method("SetInfo", &Move::SetInfo);
}

void ExportValues() {
  Class<LogicPos>("LogicPos")
      .Factory([](int32_t x, int32_t y) { return LogicPos(x, y); })
      .Factory([] { return LogicPos(); })
      .Field("x", &LogicPos::x)
      .Field("y", &LogicPos::y)
      .Constant("zero", LogicPos::zero)
      .Constant("right", LogicPos::right)
      .Constant("left", LogicPos::left)
      .Constant("up", LogicPos::up)
      .Constant("down", LogicPos::down)
      .Constant("right_up", LogicPos::right_up)
      .Constant("right_down", LogicPos::right_down)
      .Constant("left_up", LogicPos::left_up)
      .Constant("left_down", LogicPos::left_down)
      .Static("Add", [](LogicPos a, LogicPos b) { return a + b; })
      .Static("Sub", [](LogicPos a, LogicPos b) { return a - b; })
      .Method("Equals", &LogicPos::Equals)
      .Method("GetHashCode", &LogicPos::GetHashCode)
      .Method("ToString", &LogicPos::ToString);
  Class<Bezier>("Bezier")
      .Static("BezierCurve", [](Vector3 p0, Vector3 p1, float t) { return Bezier::BezierCurve(p0, p1, t); })
      .Static("BezierCurve",
              [](Vector3 p0, Vector3 p1, Vector3 p2, float t) { return Bezier::BezierCurve(p0, p1, p2, t); })
      .Static("BezierCurve", [](Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
        return Bezier::BezierCurve(p0, p1, p2, p3, t);
      });
  Class<GlobalDef>("GlobalDef")
      .Constant("PROJECT_ID", std::string(GlobalDef::PROJECT_ID))
      .Constant("LS_LOGIN", std::string(GlobalDef::LS_LOGIN))
      .Constant("LS_WORLD", std::string(GlobalDef::LS_WORLD))
      .Constant("LS_COMBAT", std::string(GlobalDef::LS_COMBAT))
      .Constant("UI_ROOT_NAME", std::string(GlobalDef::UI_ROOT_NAME))
      .Constant("COS_30", GlobalDef::COS_30)
      .Constant("SIN_30", GlobalDef::SIN_30);
  Class<P>("P").Static("B", &P::B).Static("E", &P::E);
  Class<SceneObjectExtension>("SceneObjectExtension").Static("SetActive2", &SceneObjectExtension::SetActive2);
}

void ExportComponents() {
  ExportBehaviours();
  ExportValues();
}
const engine::lua::Exports kComponentsExports(&ExportComponents);
}  // namespace

}  // namespace KXW
