// The render tier for scripts, and the rendering components for scene descriptions.
#include "scene/rendering/RenderingExports.h"

#include <mutex>

#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "scene/rendering/GameQuality.h"
#include "scene/rendering/QualityComponents.h"
#include "scene/rendering/VisibilityCulling.h"

// {"layer": "terrain", "distance": 80}
template <>
struct engine::prefab::FieldCodec<KXW::LayerBasedCulling::LayerCullingDistance> {
  // Fills one entry from its JSON object. Both keys are required and further keys are ignored; the
  // string and float codecs judge the values themselves.
  static void Read(const Json& j, KXW::LayerBasedCulling::LayerCullingDistance& out, const ReferenceMap& refs) {
    // The reads below index both keys without another check, so an entry with a layer but no
    // distance has to end in BadValue here.
    if (!j.is_object() || !j.contains("layer") || !j.contains("distance"))
      detail::BadValue("an object with a layer and a distance", j);
    FieldCodec<std::string>::Read(j["layer"], out.layer, refs);
    FieldCodec<float>::Read(j["distance"], out.distance, refs);
  }
  // Writes exactly the keys that Read requires, so a written entry can be read back.
  static Json Write(const KXW::LayerBasedCulling::LayerCullingDistance& v, const ReferenceMap&) {
    return Json{{"layer", v.layer}, {"distance", v.distance}};
  }
};

namespace KXW {

namespace {

// The quoted names are what scripts use: a C++ member can be renamed freely, but changing a string
// breaks the scripts that use it.
void ExportRendering() {
  using engine::lua::Class;
  using G = GameQuality;
  using Q = G::RenderQuality;
  // The lambdas read the statics at each access, so scripts get the current screen sizes, not
  // those at export time. Quality has a getter only; scripts change the tier through SetQuality.
  Class<G>("KXW.GameQuality")
      .StaticProperty("Quality", [] { return G::Quality(); })
      .Static("SetQuality", [](int q) { G::SetQuality(q); })
      .Static("GetDefaultQuality", [] { return G::GetDefaultQuality(); })
      .Static("IsLowGPU", [] { return G::IsLowGPU(); })
      .Static("SetReplacementShaderLOD", [](int lod) { G::SetReplacementShaderLOD(lod); })
      .Static("ResetReplacementShaderLOD", [] { G::ResetReplacementShaderLOD(); })
      .StaticProperty("ScreenWidth", [] { return G::ScreenWidth; })
      .StaticProperty("ScreenHeight", [] { return G::ScreenHeight; })
      .StaticProperty("RawScreenW", [] { return G::RawScreenW; })
      .StaticProperty("RawScreenH", [] { return G::RawScreenH; });
  // A value added to RenderQuality reaches scripts only once it is listed here too.
  engine::lua::Enum<Q>("KXW.GameQuality.RenderQuality")
      .Value("LowestQuality", Q::LowestQuality)
      .Value("LowQuality", Q::LowQuality)
      .Value("MediumLowQuality", Q::MediumLowQuality)
      .Value("MediumQuality", Q::MediumQuality)
      .Value("HighQuality", Q::HighQuality)
      .Value("VeryHighQuality", Q::VeryHighQuality);
  // Scripts can reach m_Quality, but the registration below leaves it out, so a scene description
  // cannot preset it.
  Class<QualitySetting>("KXW.QualitySetting")
      .Base<engine::Behaviour>()
      .Field("m_RenderQuality", &QualitySetting::m_RenderQuality)
      .Field("m_Quality", &QualitySetting::m_Quality)
      .Method("SetQuality", &QualitySetting::SetQuality);
}
const engine::lua::Exports kRenderingExports(&ExportRendering);

}  // namespace

// Ties type names in scene descriptions to components and lists the fields a description may set.
// Other public members, such as QualityActive::m_Active, keep their C++ defaults until code
// changes them.
void RegisterRenderingTypes() {
  using engine::prefab::ComponentType;
  ComponentType<QualitySetting>(QualitySetting::kTypeName).Field("m_RenderQuality", &QualitySetting::m_RenderQuality);
  using V = VisibilityController;
  ComponentType<V>(V::kTypeName)
      .Field("maxVisibleDistance", &V::maxVisibleDistance)
      .Field("targetCameraName", &V::targetCameraName);
  using L = LayerBasedCulling;
  // The FieldCodec specialisation above must stay ahead of this function: C++ wants it declared
  // before the first use that would instantiate the general template.
  ComponentType<L>(L::kTypeName)
      .Field("cullingLayers", &L::cullingLayers)
      .Field("sphericalDistance", &L::sphericalDistance)
      .Field("targetCameraName", &L::targetCameraName);
  ComponentType<VisableHelper>(VisableHelper::kTypeName)
      .Field("go", &VisableHelper::go)
      .Field("distance", &VisableHelper::distance)
      .Field("CheckInteval", &VisableHelper::CheckInteval);
  // Braces are needed where no Field call follows: with parentheses, the statement would be parsed
  // as a declaration of the qualified name.
  ComponentType<VisibleOrInvisible>{VisibleOrInvisible::kTypeName};
  ComponentType<DepthTextureTest>{DepthTextureTest::kTypeName};
  ComponentType<ReuseCameraSceneDepth>{ReuseCameraSceneDepth::kTypeName};
  // A description without m_Components leaves the list empty, and the component then switches its
  // own object.
  ComponentType<QualityActive>(QualityActive::kTypeName)
      .Field("m_RenderQuality", &QualityActive::m_RenderQuality)
      .Field("m_Components", &QualityActive::m_Components);
  ComponentType<FxQualityCtrl>(FxQualityCtrl::kTypeName).Field("hideAtQualityLevel", &FxQualityCtrl::hideAtQualityLevel);
  ComponentType<HDRQualityControl>{HDRQualityControl::kTypeName};
  using P = GamePassControl;
  ComponentType<P>(P::kTypeName)
      .Field("m_HightChangeShader", &P::m_HightChangeShader)
      .Field("m_HightChangeShadow", &P::m_HightChangeShadow)
      .Field("m_Trans", &P::m_Trans);
  using T = PostProcessingToggleNode;
  // The volume is not a field here, because the node looks it up on its own object.
  ComponentType<T>(T::kTypeName).Field("m_EnableMinRenderQuality", &T::m_EnableMinRenderQuality);
  using H = PostProcessParamHelper;
  // DOF_updateFlag defaults to false, and until it is on the other depth-of-field values are not
  // pushed to the profile.
  ComponentType<H>(H::kTypeName)
      .Field("postProcessVolume", &H::postProcessVolume)
      .Field("DOF_updateFlag", &H::DOF_updateFlag)
      .Field("DOF_FocusDistance", &H::DOF_FocusDistance)
      .Field("DOF_Aperture", &H::DOF_Aperture)
      .Field("DOF_FocalLength", &H::DOF_FocalLength)
      .Field("DOF_MaxBlurSize", &H::DOF_MaxBlurSize);
}

namespace {
// The phase matters: type names have to be registered before the first scene that uses them is
// read.
const engine::StartupHook kRenderingExportsTypesHook(engine::StartupPhase::BeforeFirstScene, "Rendering types",
                                     [] { RegisterRenderingTypes(); });
}  // namespace

}  // namespace KXW
