// The chase track's components for scenes, and the splines for scripts.
#include "chase/track/TrackExports.h"

#include <tuple>

#include "chase/track/CarDropController.h"
#include "chase/track/HermiteSpline.h"
#include "chase/track/MoveOnHermite.h"
#include "chase/track/MulHermiteSpline.h"
#include "chase/track/MulHermiteWalker.h"
#include "chase/track/OpenGravityBySpeed.h"
#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"

// Ties the strings that scene data uses to the C++ members. The strings are independent of the
// member names, so renaming a member leaves scenes working, while changing a string breaks the
// link to data saved under it.
void RegisterTrackTypes() {
  using engine::prefab::ComponentType;
  ComponentType<PathNode>(PathNode::kTypeName)
      .Field("width", &PathNode::width)
      .Field("airObstacle", &PathNode::airObstacle);
  using H = HermiteSpline;
  ComponentType<H>(H::kTypeName)
      .Field("SplineRoot", &H::SplineRoot)
      .Field("loop", &H::loop)
      .Field("roadWidth", &H::roadWidth)
      .Field("trackWidth", &H::trackWidth)
      .Field("tension", &H::tension)
      .Field("bias", &H::bias)
      .Field("endM1", &H::endM1)
      .Field("showLine", &H::showLine)
      .Field("showWidth", &H::showWidth)
      .Field("showWidthStyle", &H::showWidthStyle);
  using M = MulHermiteSpline;
  ComponentType<M>(M::kTypeName)
      .Field("path", &M::path)
      .Field("enterNode", &M::enterNode)
      .Field("outAlpha", &M::outAlpha)
      .Field("dirFactor", &M::dirFactor);
  // Init receives the path, lane, height and start position, so they have no field here. It also
  // takes a speed, which replaces the one loaded from the scene.
  ComponentType<MoveOnHermite>(MoveOnHermite::kTypeName).Field("moveSpeed", &MoveOnHermite::moveSpeed);
  using W = MulHermiteWalker;
  // Settings are listed, running state is not: speed, travelled length, current spline and crash
  // timing are left to the component. enterIndex and outIndex run parallel to mSplline, entry by
  // entry; a list that is too short counts as 0 for the rest and logs an error.
  ComponentType<W>(W::kTypeName)
      .Field("mSplline", &W::mSplline)
      .Field("enterIndex", &W::enterIndex)
      .Field("outIndex", &W::outIndex)
      .Field("originForwardSpeed", &W::originForwardSpeed)
      .Field("maxForwardSpeed", &W::maxForwardSpeed)
      .Field("maxUpDownSpeed", &W::maxUpDownSpeed)
      .Field("offsetPos", &W::offsetPos)
      .Field("pauseTime", &W::pauseTime)
      .Field("limitRoadWidth", &W::limitRoadWidth)
      .Field("detectionCrash", &W::detectionCrash)
      .Field("targetLayerMask", &W::targetLayerMask)
      .Field("crashBigScaleFactor", &W::crashBigScaleFactor)
      .Field("crashSmallScaleFactor", &W::crashSmallScaleFactor)
      .Field("stopTime", &W::stopTime)
      .Field("crashAccSpeed", &W::crashAccSpeed)
      .Field("camerashake", &W::camerashake)
      .Field("needLimitRange", &W::needLimitRange)
      .Field("afterCenterDis", &W::afterCenterDis)
      .Field("beyondCenterDis", &W::beyondCenterDis);
  using C = CarDropController;
  ComponentType<C>(C::kTypeName)
      .Field("hideDropSceneObject", &C::hideDropSceneObject)
      .Field("dropSceneObject", &C::dropSceneObject)
      .Field("hideFxPoint", &C::hideFxPoint)
      .Field("minforce", &C::minforce)
      .Field("maxforce", &C::maxforce);
  // The braces matter: with parentheses and no Field call behind it, this statement would be
  // parsed as a declaration.
  ComponentType<OpenGravityBySpeed>{OpenGravityBySpeed::kTypeName};
}

namespace {
void ExportTrackTypes() {
  using engine::lua::Class;
  // Scripts can inspect a segment but not assign its fields.
  Class<RoadSegment>("RoadSegment")
      .ReadOnlyField("begin", &RoadSegment::begin)
      .ReadOnlyField("end", &RoadSegment::end)
      .ReadOnlyField("width", &RoadSegment::width)
      .ReadOnlyField("airObstacle", &RoadSegment::airObstacle);
  using H = HermiteSpline;
  // Methods with reference outputs are wrapped in lambdas that return a tuple, which Lua receives
  // as several results. A Vector3 spreads into three numbers, so a point with a direction arrives
  // as six values.
  Class<H>("HermiteSpline")
      .Base<engine::Behaviour>()
      // x, y, z, then the unit direction dx, dy, dz
      .Method("GetPointByLength", [](H& s, float len) {
        engine::Vector3 p, d;
        s.GetPointByLength(len, p.x, p.y, p.z, d.x, d.y, d.z);
        return std::make_tuple(p, d);
      })
      // alpha, then the nearest point x, y, z
      .Method("FindNearestPointXZ", [](H& s, float x, float y, float z) {
        // The call overwrites x, y and z with the nearest point, so it must finish before the
        // tuple is built. Inside make_tuple the order of evaluation is unspecified, and the vector
        // could still hold the query point.
        const float alpha = s.FindNearestPointXZ(x, y, z);
        return std::make_tuple(alpha, engine::Vector3(x, y, z));
      })
      // x, y, z, then the unit direction
      .Method("Interpolate", [](H& s, float alpha) {
        // Interpolate fills d, so it too runs ahead of the tuple.
        engine::Vector3 d;
        const engine::Vector3 p = s.Interpolate(alpha, d);
        return std::make_tuple(p, d);
      })
      .Method("GetPathSegment", &H::GetPathSegment)
      // the segment (nil beyond the road), then its index
      .Method("GetLenSegment", [](const H& s, float len) {
        // The index is filled by the call below and returned even when the segment is nil.
        int index = 0;
        std::shared_ptr<RoadSegment> segment = s.GetLenSegment(len, index);
        return std::make_tuple(segment, index);
      })
      .Method("GetTotalCurveLengthToIndex", &H::GetTotalCurveLengthToIndex)
      .Method("GetCurveLength", &H::GetCurveLength)
      .Method("GetCurveCount", &H::GetCurveCount)
      .Method("GetPointCount", &H::GetPointCount)
      .Method("InitPoints", &H::InitPoints)
      .Method("UpdatePoints", &H::UpdatePoints)
      .Method("SetEndM1", &H::SetEndM1)
      .Property("IsLoop", &H::IsLoop)
      .Property("RoadWidth", &H::RoadWidth)
      .Property("RoadSegment", [](const H& s) { return s.RoadSegments(); })
      .Property("TrackWidth", [](const H& s) { return s.trackWidth; }, &H::SetTrackWidth)
      .Property("ShowWidth", [](const H& s) { return s.showWidth; }, &H::SetShowWidth);
  // Init's position parameter is passed from Lua as three numbers, so a script gives eight
  // arguments for six parameters: path, spline index, x, y, z, lane, height, speed.
  Class<MoveOnHermite>("MoveOnHermite").Base<engine::Behaviour>().Method("Init", &MoveOnHermite::Init);
  using W = MulHermiteWalker;
  // SetSpeed takes shares from -1 to 1, not speeds, whereas OnCrash takes the actual speed to slow
  // down to. GetCurVel returns three numbers, with the sideways speed in x and the forward speed
  // in z.
  Class<W>("MulHermiteWalker")
      .Base<engine::Behaviour>()
      .Method("SetSpeed", &W::SetSpeed)
      .Method("SpeedUp", &W::SpeedUp)
      .Method("SetAccSpeed", &W::SetAccSpeed)
      .Method("SetCurVel", &W::SetCurVel)
      .Method("OnCrash", &W::OnCrash)
      .Method("GetOffset", &W::GetOffset)
      .Method("GetAllMoveLength", &W::GetAllMoveLength)
      .Method("GetCurVel", &W::GetCurVel);
  using C = CarDropController;
  Class<C>("CarDropController")
      .Base<engine::Behaviour>()
      .Method("Drop", &C::Drop)
      .Method("GetCurIndex", &C::GetCurIndex)
      .Method("GetDropPosition", &C::GetDropPosition);
}
// Nothing reads this constant or the hook below; constructing them is what hands the two functions
// to the engine, so they must not be removed as unused.
const engine::lua::Exports kTrackExports(&ExportTrackTypes);

// Scenes name these types, so they are known before the first one loads.
const engine::StartupHook kTrackHook(engine::StartupPhase::BeforeFirstScene, "Chase track types", [] { RegisterTrackTypes(); });
}  // namespace
