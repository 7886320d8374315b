// The carousel's component types and script exports.
#include <string>

#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "ui/widgets/carousel/CarouselExports.h"
#include "ui/widgets/carousel/EnchanceScollView.h"

namespace KXW::UI {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::lua::Class;
using engine::lua::Enum;
using engine::prefab::ComponentType;
using V = EnchanceScollView;

// The configuration fields, in both the component factory and the script type.
template <class C>
void ConfigurationFields(C& c) {
  // The strings are the keys for both the component factory and scripts, so renaming one changes
  // both at once. These fields write straight to the member: setting _radius moves nothing until
  // the next layout pass, while the radius property in ExportCarousel goes through set_radius and
  // lays out again.
  c.Field("listDirection", &V::listDirection)
      .Field("type", &V::type)
      .Field("alignType", &V::alignType)
      .Field("itemHeight", &V::itemHeight)
      .Field("parent", &V::parent)
      .Field("baseItem", &V::baseItem)
      .Field("dragItem", &V::dragItem)
      .Field("connectBeginEnd", &V::connectBeginEnd)
      .Field("_radius", &V::_radius)
      .Field("tweenToIndexTime", &V::tweenToIndexTime)
      .Field("_showNum", &V::_showNum)
      .Field("_maxNum", &V::_maxNum)
      .Field("enableDrag", &V::enableDrag)
      .Field("brakeTime", &V::brakeTime)
      .Field("dragBackTime", &V::dragBackTime)
      .Field("_farScale", &V::_farScale)
      .Field("_nearScale", &V::_nearScale)
      .Field("minScaleLimit", &V::minScaleLimit)
      .Field("_dragStopValue", &V::_dragStopValue)
      .Field("_dragMult", &V::_dragMult)
      .Field("_slideMult", &V::_slideMult)
      .Field("_nearStopProgress", &V::_nearStopProgress)
      .Field("mdistanceFollowScale", &V::mdistanceFollowScale)
      .Field("_offsetAngle", &V::_offsetAngle)
      .Field("isDynamicList", &V::isDynamicList);
}

// Numbers the names from 0 in list order, so each list below has to follow the order of its C++
// enum. In DragCycleGroupType, "NormalList" becomes 1 and "Cycle" becomes 2. A name inserted in
// the middle shifts the value of every name after it.
template <class E>
void Values(Enum<E>&& e, std::initializer_list<const char*> names) {
  int v = 0;
  for (const char* n : names) e.Value(n, static_cast<E>(v++));
}

void ExportCarousel() {
  Values(Enum<V::Direction>("EnchanceScollView.Direction"),
         {"horizontalRight", "horizontalLeft", "verticallyTop", "verticallyDown"});
  Values(Enum<V::DragCycleGroupType>("EnchanceScollView.DragCycleGroupType"), {"List", "NormalList", "Cycle"});
  Values(Enum<V::Align>("EnchanceScollView.Align"), {"Top", "Center", "Bottom", "TopBottom", "BottomTop"});
  Values(Enum<V::TweenValueType>("EnchanceScollView.TweenValueType"), {"Angle", "AngleSpeed"});
  // Ease uses these values as indexes into its table of functions: LINEAR is 0 and
  // EASE_IN_TO_OUT_ELASTIC is 16.
  Values(Enum<V::Method>("EnchanceScollView.Method"),
         {"LINEAR", "EASE_IN", "EASE_OUT", "EASE_IN_OUT", "EASE_OUT_IN", "EASE_IN_BACK", "EASE_OUT_BACK",
          "EASE_IN_OUT_BACK", "EASE_OUT_IN_BACK", "EASE_IN_ELASTIC", "EASE_OUT_ELASTIC", "EASE_IN_OUT_ELASTIC",
          "EASE_IN_BOUNCE", "EASE_OUT_BOUNCE", "EASE_IN_OUT_BOUNCE", "EASE_OUT_IN_BOUNCE", "EASE_IN_TO_OUT_ELASTIC"});

  using Drag = void (V::*)(SceneObject*, engine::PointerEventData&);
  // The drag handlers take a raw object pointer, while a script passes a Ref, so the wrapper
  // unwraps the sender first. The three handlers leave the sender unnamed and read just the event
  // data, so an empty Ref makes no difference to them.
  auto drag = [](Drag handler) {
    // The inner lambda copies the member pointer, because it is called long after drag has
    // returned.
    return [handler](V& v, const Ref<SceneObject>& sender, engine::PointerEventData& data) {
      (v.*handler)(sender.Get(), data);
    };
  };
  Class<V> c("EnchanceScollView");
  c.Base<engine::Behaviour>();
  ConfigurationFields(c);
  // A colour crosses as four numbers: no arguments read it, four set it.
  c.Method("_fadeColor", [](const V& v) { return v._fadeColor; })
      .Method("_fadeColor", [](V& v, engine::Color col) { v._fadeColor = col; });
  // The setters do more than store: set_showNum rebuilds the instances, set_maxNum moves the
  // scroll limits and set_radius lays out again. The read-only fields are results of layout, jumps
  // and tweens, which scripts can watch but not bring out of step. angle is the value the tween
  // works on; realAngle is what set_angle last received, after any folding by resetCurAngle.
  c.StaticField("s_MaxInstanceCount", &V::s_MaxInstanceCount)
      .Property("radius", &V::radius, &V::set_radius)
      .Property("showNum", &V::showNum, &V::set_showNum)
      .Property("maxNum", &V::maxNum, &V::set_maxNum)
      .Property("farScale", &V::farScale, &V::set_farScale)
      .Property("nearScale", &V::nearScale, &V::set_nearScale)
      .Property("offsetAngle", &V::offsetAngle, &V::set_offsetAngle)
      .Property("distanceFollowScale", &V::distanceFollowScale, &V::set_distanceFollowScale)
      .Property("dragMult", &V::dragMult, &V::set_dragMult)
      .Property("slideMult", &V::slideMult, &V::set_slideMult)
      .ReadOnlyField("angleMin", &V::angleMin)
      .ReadOnlyField("angleMin2", &V::angleMin2)
      .ReadOnlyField("angleMax", &V::angleMax)
      .ReadOnlyField("angleSpace", &V::angleSpace)
      .ReadOnlyField("curIndex", &V::curIndex)
      .ReadOnlyField("targetAngle", &V::targetAngle)
      .Property("angle", [](const V& v) { return v._angle; })
      .Property("realAngle", [](const V& v) { return v._realAngle; })
      .Method("set_index", &V::set_index)
      .Method("set_showIndex", &V::set_showIndex)
      .Method("refresh_list", &V::refresh_list)
      .Method("GetSVItemObject", &V::GetSVItemObject)
      .Method("fullDisplayItem", &V::fullDisplayItem)
      .Method("SetDynamic", &V::SetDynamic)
      .Method("tweenToIndex", &V::tweenToIndex)
      .Method("tweenToNear", &V::tweenToNear)
      .Method("onDragStart", drag(&V::onDragStart))
      .Method("onDrag", drag(&V::onDrag))
      .Method("onDragEnd", drag(&V::onDragEnd))
      .Event("onInitializeItem", &V::onInitializeItem)
      .Event("onCenterItemChange", &V::onCenterItemChange)
      .Event("onStopMove", &V::onStopMove)
      .Event("onStartMove", &V::onStartMove)
      .Event("onOutStart", &V::onOutStart)
      .Event("onOutEnd", &V::onOutEnd);
  // Scripts read _depth and change it through set_depth. init has to run before set_color has
  // anything to paint, because it fills the lists that set_color walks.
  Class<EnchanceSVItem>("EnchanceSVItem")
      .Base<engine::Behaviour>()
      .Field("autoFindEnchanceScollView", &EnchanceSVItem::autoFindEnchanceScollView)
      .ReadOnlyField("_depth", &EnchanceSVItem::_depth)
      .Method("init", &EnchanceSVItem::init)
      .Method("set_color", &EnchanceSVItem::set_color)
      .Method("set_depth", &EnchanceSVItem::set_depth);
  Class<EnchanceScollDragItem>("EnchanceScollDragItem")
      .Base<engine::Behaviour>()
      .Field("esv", &EnchanceScollDragItem::esv);
}

// A static object, so the hook is handed over during static initialisation. RegisterCarouselTypes
// itself runs later, in the BeforeFirstScene phase, so that a scene holding a carousel finds its
// types registered.
const engine::StartupHook kCarouselExportsTypesHook(engine::StartupPhase::BeforeFirstScene, "carousel types",
                                     [] { RegisterCarouselTypes(); });
const engine::lua::Exports kCarouselExports(&ExportCarousel);

}  // namespace

void RegisterCarouselTypes() {
  ComponentType<V> c(V::kTypeName);
  ConfigurationFields(c);
  // _fadeColor is a plain field here, while scripts reach it through the pair of methods in
  // ExportCarousel. ExportCarousel does not offer canMove, touchDir and needResize.
  c.Field("_fadeColor", &V::_fadeColor).Field("canMove", &V::canMove).Field("touchDir", &V::touchDir).Field("needResize", &V::needResize);
  ComponentType<EnchanceSVItem>(EnchanceSVItem::kTypeName)
      .Field("colorControlList", &EnchanceSVItem::colorControlList)
      .Field("autoFindEnchanceScollView", &EnchanceSVItem::autoFindEnchanceScollView);
  ComponentType<EnchanceScollDragItem>(EnchanceScollDragItem::kTypeName).Field("esv", &EnchanceScollDragItem::esv);
}

}  // namespace KXW::UI
