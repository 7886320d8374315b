// The component types and script exports of the tutorial guide, press-scale
// buttons, strategy tree, world-follow, progress bar, sorting and toggle components.
#include <memory>
#include <string>
#include <vector>

#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/ui/TextFields.h"
#include "ui/widgets/game/ButtonScale.h"
#include "ui/widgets/game/GuideExports.h"
#include "ui/widgets/game/GuideMask.h"
#include "ui/widgets/game/UIProgressBar.h"
#include "ui/widgets/game/UIStrategyTree.h"
#include "ui/widgets/game/WorldFollow.h"

namespace KXW::UI {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::lua::Class;
using engine::prefab::ComponentType;

// The fields that scene descriptions set and scripts read and write: one list for both registries.
template <class R>
auto& GuideTagFields(R&& r) {
  // R is a ComponentType or a script Class, often a temporary made in the call itself. It comes
  // back by reference, so a caller must finish its chain within the same statement, as
  // ExportGuideTypes does when it adds SetTag.
  return r.Field("m_Tag", &GuideTag::m_Tag)
      .Field("eventListener", &GuideTag::eventListener)
      .Field("targetObject", &GuideTag::targetObject)
      .Field("tagType", &GuideTag::tagType);
}
// Only the tuning values are shared. startTime and initParam belong to the play and stop calls, so
// scripts get them read-only and scene descriptions don't get them at all.
template <class R>
auto& GuideMaskFields(R&& r) {
  using G = GuideMaskController;
  return r.Field("change", &G::change).Field("currRadius", &G::currRadius).Field("maxRadius", &G::maxRadius).Field("minRadius", &G::minRadius);
}
template <class R>
auto& PassPointFields(R&& r) {
  using P = PassPointEvent;
  // The two callbacks, action and missAction, aren't in this list: only the script export adds
  // them.
  return r.Field("target", &P::target)
      .Field("forceClick", &P::forceClick)
      .Field("passAllClick", &P::passAllClick)
      .Field("maskMissController", &P::maskMissController);
}
template <class R>
auto& ViewAreaFields(R&& r) {
  return r.Field("mWidth", &CheckUIInViewArea::mWidth).Field("mHeight", &CheckUIInViewArea::mHeight);
}

// B can't be deduced from the builder, so callers name it, as in PressFields<B>(c). The builder is
// taken as an lvalue and must therefore be a named variable. interactable goes through
// SetInteractable, so a loaded value takes the same path as a change at run time.
template <class B, class C>
C& PressFields(C& c) {
  return c.Field("normal", &B::normal)
      .Field("pressed", &B::pressed)
      .Field("released", &B::released)
      .Field("enableSelectEffect", &B::enableSelectEffect)
      .Field("durationPress", &B::durationPress)
      .Field("unscaleTime", &B::unscaleTime)
      .Property("interactable", &B::interactable, &B::SetInteractable)
      .Field("targetGraphic", &B::targetGraphic);
}

// Serves the two buttons that share one set of bounce fields. ButtonScaleEx has separate durations
// for each part of its bounce and is registered on its own in RegisterGuideTypes.
template <class B>
void ButtonScaleType() {
  ComponentType<B> c(B::kTypeName);
  PressFields<B>(c).Field("boundValue", &B::boundValue).Field("durationBound", &B::durationBound).Field("enableBound", &B::enableBound);
}

// A sprite field described by its texture asset, as images name theirs.
template <class C>
void SpriteField(C& c, const std::string& name, std::shared_ptr<engine::Sprite> UIStrategyTree::*member) {
  // The getter gives the sprite's texture, or null when no sprite is set. The setter makes a new
  // sprite from the texture, and a null texture clears the field. Both lambdas capture the member
  // pointer by value, so they stay usable after this function has returned.
  c.Property(
      name, [member](const UIStrategyTree& t) { return t.*member ? (t.*member)->Texture() : nullptr; },
      [member](UIStrategyTree& t, const std::shared_ptr<engine::Texture2D>& tex) {
        t.*member = tex ? engine::Sprite::FromTexture(tex) : nullptr;
      });
}

// Builds the script side. The press and bounce fields of the buttons, the tree's fields and the
// follow fields are left to scene descriptions, so a script gets only the methods of those
// classes.
void ExportGuideTypes() {
  GuideTagFields(Class<GuideTag>("GuideTag").Base<engine::Behaviour>()).Method("SetTag", &GuideTag::SetTag);
  // A class of static functions only, so it has no base. RemoveTag frees a tag whoever holds it;
  // RemoveOwnTag, which checks the holder, isn't exported.
  Class<GuideTagMgr>("GuideTagMgr")
      .Static("InsertTag", &GuideTagMgr::InsertTag)
      .Static("RemoveTag", &GuideTagMgr::RemoveTag)
      .Static("ContainsTag", &GuideTagMgr::ContainsTag)
      .Static("GetTagComponent", &GuideTagMgr::GetTagComponent);
  // PlayEffect is exported twice under one name: with three numbers it sets the centre and starts,
  // and with none it replays at the centre set before. The lambdas pick the overload, since the
  // address of an overloaded method would be ambiguous here.
  GuideMaskFields(Class<GuideMaskController>("GuideMaskController").Base<engine::Behaviour>())
      .ReadOnlyField("startTime", &GuideMaskController::startTime)
      .ReadOnlyField("initParam", &GuideMaskController::initParam)
      .Method("PlayEffect", [](GuideMaskController& g, float x, float y, float r) { g.PlayEffect(x, y, r); })
      .Method("PlayEffect", [](GuideMaskController& g) { g.PlayEffect(); })
      .Method("SetEffectParam", &GuideMaskController::SetEffectParam)
      .Method("StopEffect", &GuideMaskController::StopEffect);
  PassPointFields(Class<PassPointEvent>("PassPointEvent").Base<engine::Behaviour>())
      .Field("action", &PassPointEvent::action)
      .Field("missAction", &PassPointEvent::missAction)
      .ReadOnlyField("_targetClickCount", &PassPointEvent::_targetClickCount);

  // The leading :: is needed because inside KXW::UI a plain UI names that namespace, not the
  // global one that holds the buttons.
  Class<::UI::ButtonScale>("UI.ButtonScale").Base<engine::Behaviour>().Method("ResetScale", &::UI::ButtonScale::ResetScale);
  Class<::UI::ButtonSelectEffect>("UI.ButtonSelectEffect")
      .Base<engine::Behaviour>()
      .Method("ResetScale", &::UI::ButtonSelectEffect::ResetScale);
  Class<::UI::ButtonScaleEx>("UI.ButtonScaleEx")
      .Base<engine::Behaviour>()
      .Method("ResetScale", &::UI::ButtonScaleEx::ResetScale);

  Class<UIStrategyTree>("UIStrategyTree")
      .Base<engine::Behaviour>()
      .Method("BuildTree", &UIStrategyTree::BuildTree)
      .Method("UpdateLineState", &UIStrategyTree::UpdateLineState);

  Class<UpdateUIPosByObject>("UpdateUIPosByObject")
      .Base<engine::Behaviour>()
      .Method("SetInfo", &UpdateUIPosByObject::SetInfo);
  // The wrapper returns index() as it stands right after the bind, so the script receives the
  // value that belongs to this call.
  Class<UIBindToGO>("UIBindToGO")
      .Static("Bind",
              [](engine::Transform* s, engine::Transform* t, engine::Vector3 offset) {
                UIBindToGO::Bind(s, t, offset);
                return UIBindToGO::index();
              })
      .Static("UnBind", &UIBindToGO::UnBind);
  // isVisible is read-only because the component works it out; a script that wants to hear of
  // changes sets a callback.
  ViewAreaFields(Class<CheckUIInViewArea>("CheckUIInViewArea").Base<engine::Behaviour>())
      .ReadOnlyField("isVisible", &CheckUIInViewArea::isVisible)
      .Method("SetOnVisibleCallback", &CheckUIInViewArea::SetOnVisibleCallback);

  // With KXWImage as its base, a script also reaches the image's own members on a progress bar. To
  // and IsFollow go through their setters rather than straight to a field.
  Class<UIProgressBar>("UIProgressBar")
      .Base<KXWImage>()
      .Property("To", &UIProgressBar::To, &UIProgressBar::SetTo)
      .Property("IsFollow", &UIProgressBar::IsFollow, &UIProgressBar::SetIsFollow)
      .Method("TryMoveFollow", &UIProgressBar::TryMoveFollow);
  Class<SyncCanvasSortLayer>("SyncCanvasSortLayer")
      .Base<engine::Behaviour>()
      .Method("SetOffsetOrder", &SyncCanvasSortLayer::SetOffsetOrder)
      .Method("UpdateOffsetOrder", &SyncCanvasSortLayer::UpdateOffsetOrder);
  Class<ToggleActive>("ToggleActive").Base<engine::Behaviour>().Method("SetToggleActive", &ToggleActive::SetToggleActive);
}

// Runs before the first scene, because scene descriptions name these components and the names must
// be known by then. The tests don't wait for the hook and call RegisterGuideTypes themselves.
const engine::StartupHook kGuideExportsTypesHook(engine::StartupPhase::BeforeFirstScene, "guide widget types",
                                     [] { RegisterGuideTypes(); });
// Hands the script exports to the Lua layer while statics are set up, as the hook above does for
// the component types.
const engine::lua::Exports kGuideExports(&ExportGuideTypes);

}  // namespace

// Builds the scene side: every component is registered under its kTypeName with the fields a
// description may set. The field strings are what descriptions are matched against, so they must
// stay as spelled, durationBoundNomal included.
void RegisterGuideTypes() {
  GuideTagFields(ComponentType<GuideTag>(GuideTag::kTypeName));
  GuideMaskFields(ComponentType<GuideMaskController>(GuideMaskController::kTypeName));
  PassPointFields(ComponentType<PassPointEvent>(PassPointEvent::kTypeName));
  ButtonScaleType<::UI::ButtonScale>();
  ButtonScaleType<::UI::ButtonSelectEffect>();
  // Named, not a temporary, because PressFields takes its builder by lvalue reference. The same
  // goes for the tree and SpriteField below.
  ComponentType<::UI::ButtonScaleEx> ex(::UI::ButtonScaleEx::kTypeName);
  PressFields<::UI::ButtonScaleEx>(ex)
      .Field("durationBoundUp", &::UI::ButtonScaleEx::durationBoundUp)
      .Field("durationBoundDown", &::UI::ButtonScaleEx::durationBoundDown)
      .Field("durationBoundNomal", &::UI::ButtonScaleEx::durationBoundNomal)
      .Field("pressedColor", &::UI::ButtonScaleEx::pressedColor)
      .Field("secondPressedUp", &::UI::ButtonScaleEx::secondPressedUp)
      .Field("secondPressedDown", &::UI::ButtonScaleEx::secondPressedDown);
  ComponentType<UIStrategyTree> tree(UIStrategyTree::kTypeName);
  tree.Field("lineRoot", &UIStrategyTree::lineRoot)
      .Field("nodeRoot", &UIStrategyTree::nodeRoot)
      .Field("line", &UIStrategyTree::line)
      .Field("node", &UIStrategyTree::node);
  // The four sprites are described by texture through SpriteField, while the tree's other fields
  // bind directly.
  SpriteField(tree, "darkReal", &UIStrategyTree::darkReal);
  SpriteField(tree, "darkUnReal", &UIStrategyTree::darkUnReal);
  SpriteField(tree, "lightReal", &UIStrategyTree::lightReal);
  SpriteField(tree, "lightUnReal", &UIStrategyTree::lightUnReal);
  // The braces matter. With parentheses and no chained call, the statement would be read as a
  // declaration of the qualified name and wouldn't compile.
  ComponentType<UIResearchLine>{UIResearchLine::kTypeName};
  ComponentType<UpdateUIPosByObject>(UpdateUIPosByObject::kTypeName)
      .Field("followObj", &UpdateUIPosByObject::followObj)
      .Field("mYOffset", &UpdateUIPosByObject::mYOffset);
  ComponentType<LifebarFollow>(LifebarFollow::kTypeName).Field("obj", &LifebarFollow::obj);
  ComponentType<UIBindToGO>{UIBindToGO::kTypeName};
  // ViewRectControlObj is added first and the builder is then passed on to the shared list. It is
  // absent from the script export, so only a scene can set it.
  ViewAreaFields(ComponentType<CheckUIInViewArea>(CheckUIInViewArea::kTypeName)
                     .Field("ViewRectControlObj", &CheckUIInViewArea::ViewRectControlObj));
  ComponentType<UIProgressBar> bar(UIProgressBar::kTypeName);
  // The common image fields come first and the bar adds its own two. mGrey goes through SetGrey,
  // so loading a grey bar takes the same path as greying it later.
  engine::DescribeImageFields(bar).Property("mGrey", &UIProgressBar::Grey, &UIProgressBar::SetGrey).Field("Particle", &UIProgressBar::Particle);
  // Known to scene descriptions only: like LifebarFollow and UIResearchLine, it has no script
  // class above.
  ComponentType<UIImagePropertyHelper>(UIImagePropertyHelper::kTypeName)
      .Field("tilingX", &UIImagePropertyHelper::tilingX)
      .Field("tilingY", &UIImagePropertyHelper::tilingY)
      .Field("offsetX", &UIImagePropertyHelper::offsetX)
      .Field("offsetY", &UIImagePropertyHelper::offsetY)
      .Field("colorMode", &UIImagePropertyHelper::colorMode)
      .Field("colorScale", &UIImagePropertyHelper::colorScale)
      .Field("tintColorR", &UIImagePropertyHelper::tintColorR)
      .Field("tintColorG", &UIImagePropertyHelper::tintColorG)
      .Field("tintColorB", &UIImagePropertyHelper::tintColorB)
      .Field("tintColorA", &UIImagePropertyHelper::tintColorA);
  ComponentType<SyncCanvasSortLayer>(SyncCanvasSortLayer::kTypeName)
      .Field("isUI", &SyncCanvasSortLayer::isUI)
      .Field("parent", &SyncCanvasSortLayer::parent)
      .Field("mOfferOrder", &SyncCanvasSortLayer::mOfferOrder);
  ComponentType<ToggleActive>{ToggleActive::kTypeName};
}

}  // namespace KXW::UI
