// The widgets' component types and script exports.
#include <string>
#include <vector>

#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/ui/TextFields.h"
#include "ui/widgets/WidgetExports.h"

#include "ui/widgets/UISkewImage.h"
#include "ui/widgets/controls/KXWControls.h"
#include "ui/widgets/controls/KXWImage.h"
#include "ui/widgets/controls/PolygonResponse.h"
#include "ui/widgets/game/Q1GraphicRaycaster.h"
#include "ui/widgets/game/RadarChart.h"

namespace KXW::UI {
namespace {

using engine::Ref;
using engine::Vector3;
using engine::lua::Class;
using engine::prefab::ComponentType;

// A vector as a method: no arguments read it (three numbers), three set it.
template <class T>
void VectorMethod(Class<T>& c, const std::string& name, const Vector3& (T::*get)() const, void (T::*set)(const Vector3&)) {
  // Registers two methods under one name and relies on the argument count to choose between them:
  // OffsetLeftTop() reads, OffsetLeftTop(1, 2, 0) writes. The getter lambda returns a copy, so a
  // script never holds a reference into the component. Writing goes through the C++ setter, which
  // for the skewed image also marks the graphic for a rebuild.
  c.Method(name, [get](const T& t) { return (t.*get)(); }).Method(name, [set](T& t, Vector3 v) { (t.*set)(v); });
}

// The fields that scene descriptions set and scripts read and write: one list for both registries.
template <class R>
auto& ContainerItemFields(R&& r) {
  // Returns the builder it was given, so callers can chain their own entries. That differs by
  // registry: descriptions use "m_Selected", scripts use "Selected".
  return r.Field("ControlChildsOn", &KXWContainerItem::ControlChildsOn)
      .Field("ControlChildsOff", &KXWContainerItem::ControlChildsOff)
      .Field("ControlChilds", &KXWContainerItem::ControlChilds);
}

}  // namespace

// Makes the components known to scene descriptions. The strings are what the descriptions contain
// and need not match the script names: the mask layer's "mBlockClick" here is "BlockClick" for
// scripts, with the same getter and setter behind both. Changing a string makes existing
// descriptions lose that value.
void RegisterWidgetTypes() {
  // A named builder, so that the engine's helper can add the fields of a plain image to it first.
  // KXWImage then accepts everything an Image does, and mGrey on top.
  ComponentType<KXWImage> image(KXWImage::kTypeName);
  engine::DescribeImageFields(image).Property("mGrey", &KXWImage::Grey, &KXWImage::SetGrey);
  ComponentType<KXWUIMaskLayer>(KXWUIMaskLayer::kTypeName)
      .Property("mBlockClick", &KXWUIMaskLayer::BlockClick, &KXWUIMaskLayer::SetBlockClick)
      .Property("BlockDrag", &KXWUIMaskLayer::BlockDrag, &KXWUIMaskLayer::SetBlockDrag);
  ContainerItemFields(ComponentType<KXWContainerItem>(KXWContainerItem::kTypeName))
      .Property("m_Selected", &KXWContainerItem::Selected, &KXWContainerItem::SetSelected);
  ComponentType<KXWContentSizeFitter>(KXWContentSizeFitter::kTypeName)
      .Field("horizontalFit", &KXWContentSizeFitter::horizontalFit)
      .Field("verticalFit", &KXWContentSizeFitter::verticalFit);
  ComponentType<KXWOutline>(KXWOutline::kTypeName)
      .Field("effectColor", &KXWOutline::effectColor)
      .Field("effectDistance", &KXWOutline::effectDistance)
      .Field("useGraphicAlpha", &KXWOutline::useGraphicAlpha);
  // interactable goes through its setter, whereas targetGraphic is tied to the member itself.
  ComponentType<KXWButton>(KXWButton::kTypeName)
      .Property("interactable", &KXWButton::interactable, &KXWButton::SetInteractable)
      .Field("targetGraphic", &KXWButton::targetGraphic);
  // SetIsOn takes a second argument, so a member pointer would not fit the setter's one-value
  // form; the lambda fixes that argument at false for values that come from a description.
  ComponentType<KXWToggle>(KXWToggle::kTypeName)
      .Property("interactable", &KXWToggle::interactable, &KXWToggle::SetInteractable)
      .Field("targetGraphic", &KXWToggle::targetGraphic)
      .Field("graphic", &KXWToggle::graphic)
      .Property("isOn", &KXWToggle::isOn, [](KXWToggle& t, bool on) { t.SetIsOn(on, false); });
  ComponentType<KXWMask>(KXWMask::kTypeName).Property("showMaskGraphic", &KXWMask::showMaskGraphic, &KXWMask::SetShowMaskGraphic);
  ComponentType<KXWRawImage>(KXWRawImage::kTypeName)
      .Field("color", &KXWRawImage::color)
      .Field("raycastTarget", &KXWRawImage::raycastTarget)
      .Field("uvRect", &KXWRawImage::uvRect);
  ComponentType<PolygonResponseCollider>(PolygonResponseCollider::kTypeName)
      .Field("AutoApply", &PolygonResponseCollider::AutoApply)
      .Field("UVPoints", &PolygonResponseCollider::UVPoints);

  ComponentType<Q1GraphicRaycaster>(Q1GraphicRaycaster::kTypeName)
      .Field("block_camera", &Q1GraphicRaycaster::block_camera)
      .Field("ignoreReversedGraphics", &Q1GraphicRaycaster::ignoreReversedGraphics)
      .Field("blockingObjects", &Q1GraphicRaycaster::blockingObjects)
      .Field("blockingMask", &Q1GraphicRaycaster::blockingMask);
  ComponentType<TouchIgnore>(TouchIgnore::kTypeName).Field("isEnable", &TouchIgnore::isEnable);
  // Braces and not parentheses: without a chained call, the form with parentheses would be parsed
  // as a declaration of IrregularButton::kTypeName.
  ComponentType<IrregularButton>{IrregularButton::kTypeName};
  // These fields are for descriptions. The script class below adds none of them and offers
  // SetValue and SetValueByIndex instead.
  ComponentType<RadarChart>(RadarChart::kTypeName)
      .Field("color", &RadarChart::color)
      .Field("raycastTarget", &RadarChart::raycastTarget)
      .Field("fillType", &RadarChart::fillType)
      .Field("isFill", &RadarChart::isFill)
      .Field("lineWidth", &RadarChart::lineWidth)
      .Field("fillPercent", &RadarChart::fillPercent)
      .Field("values", &RadarChart::values)
      .Field("angleOffset", &RadarChart::angleOffset)
      .Field("showBackground", &RadarChart::showBackground)
      .Field("backgroundColor", &RadarChart::backgroundColor)
      .Field("showOutline", &RadarChart::showOutline)
      .Field("showSplitLine", &RadarChart::showSplitLine)
      .Field("splitLineColor", &RadarChart::splitLineColor)
      .Field("splitLineWidth", &RadarChart::splitLineWidth)
      .Field("splitLineLength", &RadarChart::splitLineLength);
}

namespace {

// Builds the script classes. Base links a class to one of the engine's, so scripts can use the
// inherited members, and only what the widget adds is listed here.
void ExportWidgetTypes() {
  // The two statics accept any engine::Image, not just a KXWImage. Scripts hand over a Ref, while
  // the native functions take a raw pointer, hence the Get in each lambda.
  Class<KXWImage>("KXW.UI.KXWImage")
      .Base<engine::Image>()
      .Property("Grey", &KXWImage::Grey, &KXWImage::SetGrey)
      .Static("SetSpriteGrey", [](const Ref<engine::Image>& i) { KXWImage::SetSpriteGrey(i.Get()); })
      .Static("SetSpriteNormal", [](const Ref<engine::Image>& i) { KXWImage::SetSpriteNormal(i.Get()); });
  Class<KXWUIMaskLayer>("KXW.UI.KXWUIMaskLayer")
      .Base<engine::Behaviour>()
      .Property("BlockClick", &KXWUIMaskLayer::BlockClick, &KXWUIMaskLayer::SetBlockClick)
      .Property("BlockDrag", &KXWUIMaskLayer::BlockDrag, &KXWUIMaskLayer::SetBlockDrag);
  // The shared field list wraps the whole chain, so the three child lists carry the same names for
  // scripts as in descriptions.
  ContainerItemFields(Class<KXWContainerItem>("KXW.UI.KXWContainerItem")
                          .Base<engine::Behaviour>()
                          .Property("Selected", &KXWContainerItem::Selected, &KXWContainerItem::SetSelected)
                          .Method("ForceClick", &KXWContainerItem::ForceClick)
                          .Method("RemoveControlChild", &KXWContainerItem::RemoveControlChild));
  // Kept in a variable because VectorMethod takes the builder by non-const reference, which a
  // temporary cannot bind to.
  Class<UISkewImage> skew("UISkewImage");
  skew.Base<engine::RawImage>().Method("GetOffsetVector", &UISkewImage::GetOffsetVector);
  // Each call pairs a getter with its own setter. The compiler would not notice a mix-up of
  // corners, since all the getters share one type and so do the setters.
  VectorMethod(skew, "OffsetLeftButtom", &UISkewImage::OffsetLeftButtom, &UISkewImage::SetOffsetLeftButtom);
  VectorMethod(skew, "OffsetRightButtom", &UISkewImage::OffsetRightButtom, &UISkewImage::SetOffsetRightButtom);
  VectorMethod(skew, "OffsetLeftTop", &UISkewImage::OffsetLeftTop, &UISkewImage::SetOffsetLeftTop);
  VectorMethod(skew, "OffsetRightTop", &UISkewImage::OffsetRightTop, &UISkewImage::SetOffsetRightTop);
  Class<RadarChart>("RadarChart")
      .Base<engine::Graphic>()
      .Method("SetValue", &RadarChart::SetValue)
      .Method("SetValueByIndex", &RadarChart::SetValueByIndex);
  // Only ApplyWorldPoints is exported; AutoApply and UVPoints are set through descriptions.
  Class<PolygonResponseCollider>("KXW.UI.PolygonResponseCollider")
      .Base<engine::Behaviour>()
      .Method("ApplyWorldPoints", &PolygonResponseCollider::ApplyWorldPoints);
  // The manager is a singleton, so scripts see its lookup as a static function and never handle
  // the instance.
  Class<PolygonResponseMgr>("KXW.UI.PolygonResponseMgr")
      .Static("GetResponseCollider", [](engine::Vector2 ground) {
        // The result is wrapped in a Ref, the form in which component references pass between
        // scripts and C++ elsewhere in these exports.
        return Ref<PolygonResponseCollider>(PolygonResponseMgr::GetInstance().GetResponseCollider(ground));
      });
}

// Runs the type registration in the phase before the first scene, as that scene's descriptions may
// already name these widgets.
const engine::StartupHook kWidgetExportsTypesHook(engine::StartupPhase::BeforeFirstScene, "UI widget types",
                                     [] { RegisterWidgetTypes(); });
// Script classes go through their own registration object, independent of the type hook above, so
// a new widget needs an entry in both functions if scripts and descriptions are to use it.
const engine::lua::Exports kWidgetExports(&ExportWidgetTypes);

}  // namespace
}  // namespace KXW::UI
