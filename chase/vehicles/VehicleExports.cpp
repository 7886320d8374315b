// The chase vehicles for scenes and scripts.
#include <tuple>

#include "chase/vehicles/CarAudio.h"
#include "chase/vehicles/CarBoom.h"
#include "chase/vehicles/CarController.h"
#include "chase/vehicles/Riders.h"
#include "chase/vehicles/motoController.h"
#include "chase/vehicles/VehicleExports.h"
#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"

namespace V07 {

namespace {
// Adds the shared fields under P's own type name, once for each person class, since
// PersonAnimation has no kTypeName of its own. The pointers come from that base: &P::isDead has
// the type bool PersonAnimation::*, so Field has to accept members of a base of P. myAnimator is
// left out because Start looks it up.
template <class P>
void RegisterPerson() {
  engine::prefab::ComponentType<P>(P::kTypeName)
      .Field("isDead", &P::isDead)
      .Field("lookPoint", &P::lookPoint)
      .Field("IK_rightHandTarget", &P::IK_rightHandTarget)
      .Field("IK_leftHandTarget", &P::IK_leftHandTarget)
      .Field("IK_rightFootTarget", &P::IK_rightFootTarget)
      .Field("IK_leftFootTarget", &P::IK_leftFootTarget)
      .Field("IK_rightHandWeight", &P::IK_rightHandWeight)
      .Field("IK_leftHandWeight", &P::IK_leftHandWeight)
      .Field("IK_rightFootWeight", &P::IK_rightFootWeight)
      .Field("IK_leftFootWeight", &P::IK_leftFootWeight);
}

// The vehicle interface and the base's properties, as both vehicles offer them to scripts.
template <class C>
void VehicleInterface(engine::lua::Class<C>& c) {
  using engine::lua::Out;
  // Works for both vehicles by name alone: C must have every member listed here, and a missing one
  // stops the build when the template is instantiated. Lambdas adapt what a plain member pointer
  // does not fit: Out parameters are dereferenced so that the vehicle writes into them, and Revs,
  // a data member, becomes a property with a getter alone. Properties given one function, such as
  // Speed or dirInt, likewise have no setter for scripts.
  c.template Base<engine::Behaviour>()
      .Method("Move", &C::Move)
      .Method("RoateCar", &C::RoateCar)
      .Method("ResetSpeedLimit", &C::ResetSpeedLimit)
      .Method("GetXOffset", &C::GetXOffset)
      .Method("SetXOffset", &C::SetXOffset)
      .Method("ReSetPosition", &C::ReSetPosition)
      .Method("Immobilized", &C::Immobilized)
      .Method("ForceSetSpeed", &C::ForceSetSpeed)
      .Method("UseNos", &C::UseNos)
      .Method("UseBrakeNos", &C::UseBrakeNos)
      .Method("OpenNos", &C::OpenNos)
      .Method("GetCurrentLane", &C::GetCurrentLane)
      .Method("GetDesiredLane", &C::GetDesiredLane)
      .Method("GetLaneOffset", &C::GetLaneOffset)
      .Method("IsTurningLeft", &C::IsTurningLeft)
      .Method("IsTurningRight", &C::IsTurningRight)
      .Method("laneChangeInProgress", &C::laneChangeInProgress)
      .Method("IsTrendTurningLeft", &C::IsTrendTurningLeft)
      .Method("IsTrendTurningRight", &C::IsTrendTurningRight)
      .Method("TrendLaneChangeInProgress", &C::TrendLaneChangeInProgress)
      .Method("Hide", &C::Hide)
      .Method("GetVehicleType", &C::GetVehicleType)
      .Method("SetCameraShake", &C::SetCameraShake)
      .Method("MuteEngineAudio", &C::MuteEngineAudio)
      .Method("FrontWheelIsGround", &C::FrontWheelIsGround)
      .Method("RearWheelIsGround", &C::RearWheelIsGround)
      .Method("OneWheelIsGround", &C::OneWheelIsGround)
      .Method("FrontWheelIsAir", &C::FrontWheelIsAir)
      .Method("RearWheelIsAir", &C::RearWheelIsAir)
      .Method("OneWheelIsAir", &C::OneWheelIsAir)
      .Method("GetCurSpline", &C::GetCurSpline)
      .Method("GetMainSpline", &C::GetMainSpline)
      .Method("GetCurPathPoint", &C::GetCurPathPoint)
      .Method("GetPathPointAlphaOffset", &C::GetPathPointAlphaOffset)
      .Method("GetPathPosition", [](C& v, Out<float>& x, Out<float>& y) { v.GetPathPosition(*x, *y); })
      .Method("GetPathLength", &C::GetPathLength)
      .Method("GetSize",
              [](C& v, Out<float>& w, Out<float>& l, Out<float>& h) { v.GetSize(*w, *l, *h); })
      .Method("GetBackCenterPosition",
              [](C& v, Out<float>& x, Out<float>& y) { return v.GetBackCenterPosition(*x, *y); })
      .Method("GetFrontCenterPosition",
              [](C& v, Out<float>& x, Out<float>& y) { return v.GetFrontCenterPosition(*x, *y); })
      .Method("DirectionIsRealRight", &C::DirectionIsRealRight)
      .Method("CheckAlphaIsBig", &C::CheckAlphaIsBig)
      .Method("ShakeCamera", &C::ShakeCamera)
      .Property("IsAI", &C::IsAI, &C::SetIsAI)
      .Property("GetAccelInput", &C::GetAccelInput)
      .Property("NosMaxSpeed", &C::NosMaxSpeed, &C::SetNosMaxSpeed)
      .Property("MinSpeed", &C::MinSpeed, &C::SetMinSpeed)
      .Property("MaxSpeed", &C::MaxSpeed, &C::SetMaxSpeed)
      .Property("MidSpeed", &C::MidSpeed, &C::SetMidSpeed)
      .Property("DirectionIsRight", &C::DirectionIsRight, &C::SetDirectionIsRight)
      .Property("dirInt", &C::dirInt)
      .Property("CurSplineIndex", &C::CurSplineIndex)
      .Property("LastEnterLaneTime", &C::LastEnterLaneTime)
      .Property("Mass", &C::Mass, &C::SetMass)
      .Property("currentSpeed", &C::currentSpeed)
      .Property("Speed", &C::Speed)
      .Property("RigidBodySpeed", &C::RigidBodySpeed)
      .Property("Revs", [](const C& v) { return v.Revs; })
      .Event("delegateOnTriggerEnter", &C::delegateOnTriggerEnter);
}

// Each person class gets the full list, because the base named to Lua is engine::Behaviour and not
// PersonAnimation. Scripts can set the weights and the look point through methods; isDead and the
// IK targets are not in this list and come from scene descriptions.
template <class P>
void ExportPerson() {
  engine::lua::Class<P>(P::kTypeName)
      .template Base<engine::Behaviour>()
      .Method("PlayAnimation", &P::PlayAnimation)
      .Method("SetLookPoint", &P::SetLookPoint)
      .Method("SetRightHandWeight", &P::SetRightHandWeight)
      .Method("SetLeftHandWeight", &P::SetLeftHandWeight)
      .Method("SetRightFootWeight", &P::SetRightFootWeight)
      .Method("SetLeftFootWeight", &P::SetLeftFootWeight)
      .Method("Dead", &P::Dead);
}
// The fields that scene descriptions set and scripts read and write: one list for both registries.
template <class R>
auto& WheelMeshFields(R&& r) {
  using C = CarController;
  // r is either a prefab ComponentType or a lua Class; all the body asks of it is a Field call
  // that takes a name and a member pointer. A wheel field added here therefore appears in both
  // registries under the same name. Both callers drop the returned reference and go on with their
  // own object.
  return r.Field("m_WheelMeshFrontLeft", &C::m_WheelMeshFrontLeft)
      .Field("m_WheelMeshFrontRight", &C::m_WheelMeshFrontRight)
      .Field("m_WheelMeshRearLeft", &C::m_WheelMeshRearLeft)
      .Field("m_WheelMeshRearRight", &C::m_WheelMeshRearRight);
}

}  // namespace

// Makes the vehicle and person components known to scene descriptions by type name and field name.
// The strings are what scene data refers to, so changing one breaks the data that uses it even
// though the code still builds. It stands outside the unnamed namespace, so code elsewhere can
// call it as well as the hook below.
void RegisterVehicleTypes() {
  using engine::prefab::ComponentType;
  using C = CarController;
  // A named object, unlike the chained temporaries further down, because WheelMeshFields has to be
  // handed it afterwards.
  ComponentType<C> car(C::kTypeName);
  car.Field("isEditor", &C::isEditor)
      .Field("usePhysic", &C::usePhysic)
      .Field("carType", &C::carType)
      .Field("isAI", &C::isAI)
      .Field("maxSpeed", &C::maxSpeed)
      .Field("midSpeed", &C::midSpeed)
      .Field("minSpeed", &C::minSpeed)
      .Field("nosMaxSpeed", &C::nosMaxSpeed)
      .Field("inputfrc", &C::inputfrc)
      .Field("inputbrk", &C::inputbrk)
      .Field("currentLane", &C::currentLane)
      .Field("curSplineIndex", &C::curSplineIndex)
      .Field("usealpha", &C::usealpha)
      .Field("alpha", &C::alpha)
      .Field("directionIsRight", &C::directionIsRight)
      .Field("path", &C::path)
      .Field("downforce", &C::downforce)
      .Field("keepBalanceWheelForce", &C::keepBalanceWheelForce)
      .Field("totalLane", &C::totalLane)
      .Field("backDamping", &C::backDamping);
  WheelMeshFields(car);
  ComponentType<CarBoom>(CarBoom::kTypeName)
      .Field("canBoom", &CarBoom::canBoom)
      .Field("cam", &CarBoom::cam)
      .Field("gailv", &CarBoom::gailv)
      .Field("maxforce", &CarBoom::maxforce)
      .Field("minforce", &CarBoom::minforce)
      .Field("gotoCameraForce", &CarBoom::gotoCameraForce);
  // No fields, just the type name. The braces matter: with round brackets and no chained call, the
  // statement would be parsed as a declaration of NewCarAudio::kTypeName and would not build.
  ComponentType<NewCarAudio>{NewCarAudio::kTypeName};
  ComponentType<CarAudio>(CarAudio::kTypeName)
      .Field("engineSoundStyle", &CarAudio::engineSoundStyle)
      .Field("pitchMultiplier", &CarAudio::pitchMultiplier)
      .Field("lowPitchMin", &CarAudio::lowPitchMin)
      .Field("lowPitchMax", &CarAudio::lowPitchMax)
      .Field("highPitchMultiplier", &CarAudio::highPitchMultiplier)
      .Field("useDoppler", &CarAudio::useDoppler);
  using B = motoController;
  // The bike repeats many of the car's field names, such as currentLane, usealpha and maxSpeed, so
  // a scene spells them alike for both vehicles. No helper is shared for them: a field that both
  // should have must be added to both lists.
  ComponentType<B>(B::kTypeName)
      .Field("isEditor", &B::isEditor)
      .Field("isAI", &B::isAI)
      .Field("align", &B::align)
      .Field("totalLane", &B::totalLane)
      .Field("currentLane", &B::currentLane)
      .Field("curSplineIndex", &B::curSplineIndex)
      .Field("usealpha", &B::usealpha)
      .Field("alpha", &B::alpha)
      .Field("directionIsRight", &B::directionIsRight)
      .Field("path", &B::path)
      .Field("maxSpeed", &B::maxSpeed)
      .Field("midSpeed", &B::midSpeed)
      .Field("minSpeed", &B::minSpeed)
      .Field("nosMaxSpeed", &B::nosMaxSpeed)
      .Field("inputfrc", &B::inputfrc)
      .Field("inputbrk", &B::inputbrk)
      .Field("downforce", &B::downforce)
      .Field("rot_change_speed", &B::rot_change_speed)
      .Field("maxZRotAngle", &B::maxZRotAngle)
      .Field("maxSteerAngle", &B::maxSteerAngle)
      .Field("highspeedsteerAngle", &B::highspeedsteerAngle)
      .Field("highspeedsteerAngleAtspeed", &B::highspeedsteerAngleAtspeed)
      .Field("turnRoundTime", &B::turnRoundTime)
      .Field("addWheelForce", &B::addWheelForce)
      .Field("keepBalanceWheelForce", &B::keepBalanceWheelForce)
      .Field("stuckStayTime", &B::stuckStayTime)
      .Field("mesh_frontWheel", &B::mesh_frontWheel)
      .Field("mesh_rearWheel", &B::mesh_rearWheel)
      .Field("CoM", &B::CoM)
      .Field("rearPendulumn", &B::rearPendulumn)
      .Field("suspensionFront_down", &B::suspensionFront_down);
  RegisterPerson<peopleAnimatorController>();
  RegisterPerson<motoManController>();
}

namespace {
// Describes the vehicles to Lua: enums, two info types that scripts can create, then the
// components. This registry is separate from RegisterVehicleTypes, so a field or class added there
// stays unknown to scripts until it is added here as well. NewCarAudio, for one, is registered for
// scenes but has no entry here.
void ExportVehicleTypes() {
  using engine::lua::Class;
  using engine::lua::Enum;
  using engine::lua::Out;
  // The V07 prefix is part of the string; it does not come from the C++ namespace.
  Enum<VehicleType>("V07.VehicleType")
      .Value("Undefine", VehicleType::Undefine)
      .Value("Car", VehicleType::Car)
      .Value("Moto", VehicleType::Moto);
  Enum<MoveType>("V07.MoveType").Value("Transform", MoveType::Transform).Value("Rigidbody", MoveType::Rigidbody);
  Enum<InputDirection>("V07.InputDirection")
      .Value("Left", InputDirection::Left)
      .Value("Right", InputDirection::Right)
      .Value("Forward", InputDirection::Forward)
      .Value("Back", InputDirection::Back);
  Enum<CarController::CarType>("V07.CarController.CarType")
      .Value("normal", CarController::CarType::normal)
      .Value("gangya", CarController::CarType::gangya)
      .Value("fuchouzhe", CarController::CarType::fuchouzhe);
  // Constructor<>() lets a script make the object without arguments and then fill it field by
  // field. Unlike the vehicles, the two info types have no V07 prefix in their script names.
  Class<CarPathInfo>("CarPathInfo")
      .Constructor<>()
      .Field("path", &CarPathInfo::path)
      .Field("usealpha", &CarPathInfo::usealpha)
      .Field("alpha", &CarPathInfo::alpha)
      .Field("laneIndex", &CarPathInfo::laneIndex)
      .Field("curSplineIndex", &CarPathInfo::curSplineIndex);
  using I = MulRBodyWheelCarInitInfo;
  Class<I>("MulRBodyWheelCarInitInfo")
      .Constructor<>()
      .Field("path", &I::path)
      .Field("inputfrc", &I::inputfrc)
      .Field("inputbrk", &I::inputbrk)
      .Field("nos", &I::nos)
      .Field("usealpha", &I::usealpha)
      .Field("alpha", &I::alpha)
      .Field("maxSpeed", &I::maxSpeed)
      .Field("minSpeed", &I::minSpeed)
      .Field("xOffset", &I::xOffset)
      .Field("mass", &I::mass);
  using C = CarController;
  // Three steps add to this one object: the interface shared with the bike, the wheel meshes
  // shared with the scene registry, then the car's own list. The script name is written out here
  // while the scene registry uses kTypeName, so the two are set in separate places.
  Class<C> car("V07.CarController");
  VehicleInterface(car);
  WheelMeshFields(car);
  // BeginStart reads the member start directly but writes through SetBeginStart, so an assignment
  // in a script is a method call. The m_localPositionWheel lambdas return by value: a script gets
  // a copy and cannot move a wheel's stored position through it.
  car.Method("SetConfig", &C::SetConfig)
      .Method("SetAllConfig", &C::SetAllConfig)
      .Method("Init", &C::Init)
      .Method("Hide", &C::Hide)
      .Method("Stop", &C::Stop)
      .Method("Sart", &C::Sart)
      .Method("GetTotalMoveSplineLen", &C::GetTotalMoveSplineLen)
      .Method("GetSkillLookPoints", &C::GetSkillLookPoints)
      .Method("GetSkillLookPointsSpeeds", &C::GetSkillLookPointsSpeeds)
      .Method("GetCameraPoint", &C::GetCameraPoint)
      .Method("GetEndCameraPathParentPoint", &C::GetEndCameraPathParentPoint)
      .Method("SetPathPositionByLen", &C::SetPathPositionByLen)
      .Static("ConservationOfMomentum",
              [](float mass1, float vel1, float mass2, float vel2, Out<float>& vel1Out, Out<float>& vel2Out) {
                // Called without a car: masses and speeds come in as arguments, and the two
                // results go back through the dereferenced Out values.
                C::ConservationOfMomentum(mass1, vel1, mass2, vel2, *vel1Out, *vel2Out);
              })
      .Method("SetAfterCrashSpeed", &C::SetAfterCrashSpeed)
      .Property("BeginStart", [](const C& c) { return c.start; }, &C::SetBeginStart)
      .Field("m_WheelColliderFrontLeft", &C::m_WheelColliderFrontLeft)
      .Field("m_WheelColliderFrontRight", &C::m_WheelColliderFrontRight)
      .Field("m_WheelColliderRearLeft", &C::m_WheelColliderRearLeft)
      .Field("m_WheelColliderRearRight", &C::m_WheelColliderRearRight)
      .Field("m_TransformWheelColliderFrontLeft", &C::m_TransformWheelColliderFrontLeft)
      .Field("m_TransformWheelColliderFrontRight", &C::m_TransformWheelColliderFrontRight)
      .Field("m_TransformWheelColliderRearLeft", &C::m_TransformWheelColliderRearLeft)
      .Field("m_TransformWheelColliderRearRight", &C::m_TransformWheelColliderRearRight)
      // a vector is three values, so a method: x, y, z
      .Method("m_localPositionWheelFrontLeft", [](const C& c) { return c.m_localPositionWheelFrontLeft; })
      .Method("m_localPositionWheelFrontRight", [](const C& c) { return c.m_localPositionWheelFrontRight; })
      .Method("m_localPositionWheelRearLeft", [](const C& c) { return c.m_localPositionWheelRearLeft; })
      .Method("m_localPositionWheelRearRight", [](const C& c) { return c.m_localPositionWheelRearRight; })
      .Field("FrontLeftWheelIsAir", &C::FrontLeftWheelIsAir)
      .Field("FrontRightWheelIsAir", &C::FrontRightWheelIsAir)
      .Field("RearLeftWheelIsAir", &C::RearLeftWheelIsAir)
      .Field("RearRightWheelIsAir", &C::RearRightWheelIsAir)
      .Field("FrontLeftWheelIsAirFirstTime", &C::FrontLeftWheelIsAirFirstTime)
      .Field("FrontRightWheelIsAirFirstTime", &C::FrontRightWheelIsAirFirstTime)
      .Field("RearLeftWheelIsAirFirstTime", &C::RearLeftWheelIsAirFirstTime)
      .Field("RearRightWheelIsAirFirstTime", &C::RearRightWheelIsAirFirstTime)
      .Event("delegateOnRearWheelIsGroundChange", &C::delegateOnRearWheelIsGroundChange)
      .Event("delegateOnWheelIsGroundChange", &C::delegateOnWheelIsGroundChange);
  using B = motoController;
  // The bike gets the shared interface and five more methods but no Field entry, so its wheel
  // meshes, steering angles and similar tuning values are set by scene descriptions and are not
  // script fields.
  Class<B> bike("V07.motoController");
  VehicleInterface(bike);
  bike.Method("SetConfig", &B::SetConfig)
      .Method("Init", &B::Init)
      .Method("Hide", &B::Hide)
      .Method("Stop", &B::Stop)
      .Method("Sart", &B::Sart);
  // Pitch has a getter alone and gives 0 while m_LowDecel is empty, so a script may read it before
  // that sound exists.
  Class<CarAudio>("V07.CarAudio")
      .Base<engine::Behaviour>()
      // the pitch of the low off-throttle loop: the engine's own pitch
      .Property("Pitch", [](const CarAudio& a) { return a.m_LowDecel ? a.m_LowDecel->pitch : 0.0f; })
      .Method("StopSound", &CarAudio::StopSound);
  ExportPerson<peopleAnimatorController>();
  ExportPerson<motoManController>();
  // Scripts can start the effect but not tune it: canBoom, the forces and the other fields are
  // registered for scenes only.
  Class<CarBoom>("V07.CarBoom").Base<engine::Behaviour>().Method("Init", &CarBoom::Init).Method("Boom", &CarBoom::Boom);
}
// Nothing uses this object by name; constructing it during static initialisation is what passes
// ExportVehicleTypes on. In a static library a linker takes an object file only if something
// refers to a symbol in it, so without such a reference neither this object nor the hook below
// would exist.
const engine::lua::Exports kVehicleExports(&ExportVehicleTypes);

// A component type has to be registered before a scene that names it is built, hence the phase
// before the first scene.
const engine::StartupHook kVehicleHook(engine::StartupPhase::BeforeFirstScene, "Chase vehicle types", [] { RegisterVehicleTypes(); });
}  // namespace

}  // namespace V07
