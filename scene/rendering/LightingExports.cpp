// The lighting, shadow and 2D-unit components for scene descriptions and scripts.
#include "scene/rendering/LightingExports.h"

#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "scene/rendering/CustomSelfShadow.h"
#include "scene/rendering/LightConnectPBRShader.h"
#include "scene/rendering/LightingMgr.h"
#include "scene/rendering/LightmapRestore.h"
#include "scene/rendering/NightObject.h"
#include "scene/rendering/SceneEffects.h"
#include "scene/rendering/Unit2DAnimator.h"

namespace KXW {
namespace {

// Registers a type whose one described field is m_LightOnRandomTime. The name comes from the
// class's own kTypeName, so a further light of this kind needs only one more call.
template <class N>
void NightObjectType() {
  engine::prefab::ComponentType<N>(N::kTypeName).Field("m_LightOnRandomTime", &N::m_LightOnRandomTime);
}

// Adds the seven fields that both self-shadow components have. It takes the caller's builder by
// reference, so a caller can add fields of its own to the same type; a class lacking one of the
// members does not compile.
template <class S>
void SelfShadowFields(engine::prefab::ComponentType<S>& type) {
  type.Field("shadowsDepthShader", &S::shadowsDepthShader)
      .Field("LightMapResolution", &S::LightMapResolution)
      .Field("lightShadowMapBias", &S::lightShadowMapBias)
      .Field("orthographicSize", &S::orthographicSize)
      .Field("farClipPlane", &S::farClipPlane)
      .Field("Intensity", &S::Intensity)
      .Field("ONPCF", &S::ONPCF);
}

// The fields that scene descriptions set and scripts read and write: one list for both registries.
template <class R>
auto& Unit2DAnimatorFields(R&& r) {
  using A = Unit2D::Unit2DAnimator;
  // Works on either builder because both offer a chained Field(name, member). The callers pass a
  // temporary, so the returned reference must be used up within the same statement, as
  // ExportLighting does by chaining its methods straight on.
  return r.Field("Asset", &A::Asset)
      .Field("DefaultAnimation", &A::DefaultAnimation)
      .Field("DefaultDirection", &A::DefaultDirection)
      .Field("DefaultLoop", &A::DefaultLoop);
}

}  // namespace

// The quoted names are what scene descriptions must match. A C++ member can be renamed as long as
// its string stays, but changing the string cuts off descriptions that use the old one.
void RegisterLightingTypes() {
  using engine::prefab::ComponentType;
  using namespace KXW::Light;
  using U = LightingUpdater;
  ComponentType<U>(U::kTypeName)
      .Field("m_CameraFillBaseColor", &U::m_CameraFillBaseColor)
      .Field("m_DirectionLight", &U::m_DirectionLight);
  ComponentType<LightingSetting>(LightingSetting::kTypeName).Field("mDefaultNightColor", &LightingSetting::mDefaultNightColor);
  NightObjectType<NightObject>();
  NightObjectType<NightMesh>();
  NightObjectType<NightSprite>();
  // Written out instead of using NightObjectType, because it has a second field, m_ParticleAsset.
  ComponentType<NightParticle>(NightParticle::kTypeName)
      .Field("m_LightOnRandomTime", &NightParticle::m_LightOnRandomTime)
      .Field("m_ParticleAsset", &NightParticle::m_ParticleAsset);
  // Only the source list is described; the slot arrays are left out because SetUp fills them from
  // it.
  ComponentType<LightConnectPBRShader>(LightConnectPBRShader::kTypeName).Field("lights", &LightConnectPBRShader::lights);
  using R = LightmapRestore;
  ComponentType<R>(R::kTypeName)
      .Field("lightmapDatas", &R::lightmapDatas)
      .Field("lightmapColors", &R::lightmapColors)
      .Field("lightmapDirs", &R::lightmapDirs)
      .Field("shadowMasks", &R::shadowMasks)
      .Field("lightmapsMode", &R::lightmapsMode);

  // A named variable and not a temporary, since SelfShadowFields takes a non-const reference.
  ComponentType<CustomSelfShadow> selfShadow(CustomSelfShadow::kTypeName);
  SelfShadowFields(selfShadow);
  using SC = CustomSelfShadowForCamera;
  ComponentType<SC> forCamera(SC::kTypeName);
  // Its own two fields go on first, then the shared seven on the same builder.
  forCamera.Field("mainLight", &SC::mainLight).Field("ShadowRenderMask", &SC::ShadowRenderMask);
  SelfShadowFields(forCamera);
  using V = V7Shadow;
  ComponentType<V>(V::kTypeName)
      .Field("Size", &V::Size)
      .Field("Depth", &V::Depth)
      .Field("CameraLayerMask", &V::CameraLayerMask)
      .Field("ProjectorLayerMask", &V::ProjectorLayerMask)
      .Field("ShadowColor", &V::ShadowColor)
      .Field("textureSize", &V::textureSize)
      .Field("ShadowDir", &V::ShadowDir)
      .Field("rayDirOffset", &V::rayDirOffset)
      .Field("rayTarget", &V::rayTarget)
      .Field("rayDistance", &V::rayDistance)
      .Field("pCamera", &V::pCamera)
      .Field("forceOn", &V::forceOn)
      .Field("followTarget", &V::followTarget);

  // An asset kind and not a component, so it goes through its own registration call instead of
  // ComponentType.
  Unit2D::Unit2DAsset::RegisterAssetKind();
  using A = Unit2D::Unit2DAnimator;
  Unit2DAnimatorFields(ComponentType<A>(A::kTypeName));
  // From here on the components are registered for scene descriptions only: ExportLighting has no
  // class for them.
  ComponentType<UVAnimation>(UVAnimation::kTypeName)
      .Field("pauseTimer", &UVAnimation::pauseTimer)
      .Field("uvDefaultTiling", &UVAnimation::uvDefaultTiling)
      .Field("uvDefaultOffset", &UVAnimation::uvDefaultOffset)
      .Field("uvOffsetSpeed", &UVAnimation::uvOffsetSpeed)
      .Field("matDefaultColor", &UVAnimation::matDefaultColor)
      .Field("matIndex", &UVAnimation::matIndex)
      .Field("_renderer", &UVAnimation::_renderer);
  ComponentType<BGFXSea>(BGFXSea::kTypeName).Field("depthShader", &BGFXSea::depthShader).Field("depthMask", &BGFXSea::depthMask);
  ComponentType<Rotator>(Rotator::kTypeName).Field("direction", &Rotator::direction).Field("speed", &Rotator::speed);
  using B = BuildingChooseEffect;
  ComponentType<B>(B::kTypeName)
      .Field("speed", &B::speed)
      .Field("maxValue", &B::maxValue)
      .Field("minValue", &B::minValue)
      .Field("objBuildRoot", &B::objBuildRoot);
  using G = GodFX_DelayAndLife;
  ComponentType<G>(G::kTypeName)
      .Field("life", &G::life)
      .Field("StartDelay", &G::StartDelay)
      .Field("StartDelayRandom", &G::StartDelayRandom)
      .Field("random", &G::random);
}

namespace {
// Declares the script side, separately from the component registry above: a type that both scenes
// and scripts use has to be entered in both functions. The dotted names are the paths that scripts
// write.
void ExportLighting() {
  using engine::lua::Class;
  using namespace KXW::Light;
  using M = LightingMgr;
  // The lambda hands out the address of the manager, so scripts work on the one instance and not
  // on a copy.
  Class<M>("KXW.Light.LightingMgr")
      .Static("GetInstance", [] { return &M::GetInstance(); })
      .Method("RegisterNightObject", &M::RegisterNightObject)
      .Method("EnableNight", &M::EnableNight)
      .Method("UpdateLighting", &M::UpdateLighting)
      .Property("IsNight", &M::IsNight, &M::SetIsNight)
      .Property("LightingUpdater", &M::GetLightingUpdater, &M::SetLightingUpdater);
  using U = LightingUpdater;
  // FadeAlpha is a static property, read and set on the class itself, while IsLightUpdating
  // belongs to each updater.
  Class<U>("KXW.Light.LightingUpdater")
      .Base<engine::Behaviour>()
      .StaticProperty("FadeAlpha", &U::FadeAlpha, &U::SetFadeAlpha)
      .Property("IsLightUpdating", &U::IsLightUpdating, &U::SetIsLightUpdating)
      .Method("UpdateNightColor", &U::UpdateNightColor);
  Class<NightObject>("KXW.Light.NightObject").Base<engine::Behaviour>().Method("EnableLight", &NightObject::EnableLight);
  // Adds nothing of its own; EnableLight reaches scripts through the NightObject base, which is
  // declared just before.
  Class<NightMesh>("KXW.Light.NightMesh").Base<NightObject>();
  Class<NightSprite>("KXW.Light.NightSprite").Base<NightObject>();
  Class<NightParticle>("KXW.Light.NightParticle")
      .Base<NightObject>()
      .Method("DestroyParticle", &NightParticle::DestroyParticle)
      .Method("StopParticle", &NightParticle::StopParticle);

  using Unit2D::Direction;
  engine::lua::Enum<Direction>("Unit2D.Direction")
      .Value("Invalid", Direction::Invalid)
      .Value("Up", Direction::Up)
      .Value("LeftUp", Direction::LeftUp)
      .Value("Left", Direction::Left)
      .Value("LeftDown", Direction::LeftDown)
      .Value("Down", Direction::Down)
      .Value("RightDown", Direction::RightDown)
      .Value("Right", Direction::Right)
      .Value("RightUp", Direction::RightUp)
      .Value("All", Direction::All);
  using A = Unit2D::Unit2DAnimator;
  // Continues from the four shared fields. PlayAnimation is entered twice under one name, as
  // (name, loop) and (direction, name, loop); the lambdas pick the C++ overload, and loop has to
  // be one of their arguments. The last three properties have a getter and no setter, so scripts
  // can read the playing state but not assign it.
  Unit2DAnimatorFields(Class<A>("Unit2D.Unit2DAnimator").Base<engine::Behaviour>())
      .Method("InitAsset", &A::InitAsset)
      .Method("HasAnimation", &A::HasAnimation)
      .Method("PlayAnimation", [](A& a, const std::string& n, bool loop) { a.PlayAnimation(n, loop); })
      .Method("PlayAnimation", [](A& a, Direction d, const std::string& n, bool loop) { a.PlayAnimation(d, n, loop); })
      .Method("SetDirection", &A::SetDirection)
      .Method("StopAnimation", &A::StopAnimation)
      .Method("UpdateFrame", &A::UpdateFrame)
      .Property("CurrentFrameIndex", &A::CurrentFrameIndex)
      .Property("CurrentAnimationKey", &A::CurrentAnimationKey)
      .Property("IsPlaying", &A::IsPlaying);
  // Based on Object and not on Behaviour, because it is an asset and not a component.
  Class<Unit2D::Unit2DAsset>("Unit2D.Unit2DAsset").Base<engine::Object>();
}
// Built during static initialization, it hands over the address of ExportLighting; no code here
// calls that function directly.
const engine::lua::Exports kLightingExports(&ExportLighting);

// The phase matters: a scene description can name these types only once they are registered, so
// this has to run before the first scene.
const engine::StartupHook kLightingHook(engine::StartupPhase::BeforeFirstScene, "Scene lighting", [] { RegisterLightingTypes(); });
}  // namespace

}  // namespace KXW
