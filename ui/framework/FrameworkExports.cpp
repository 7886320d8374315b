/*
 * Describes the UI framework's classes to two registries: the Lua one, for scripts, and the prefab
 * one, for components named in scene descriptions. ExportTypes and its helpers fill the first,
 * RegisterUiFrameworkTypes the second, and two static objects hand these functions to the engine
 * at start-up. Field lists wanted by both sides sit in templates that accept either registry's
 * builder. Script callbacks for UI events pass through FromScript, which pairs the function with a
 * key so that it can be removed again. The quoted names are what scripts and scenes look up, so
 * changing one, odd spelling included, breaks its users.
 */
#include "ui/framework/FrameworkExports.h"

#include <tuple>

#include "engine/input/TouchStack.h"
#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/ui/Graphic.h"
#include "ui/framework/CompositeActions.h"
#include "ui/framework/EventRouter.h"
#include "ui/framework/IntervalActions.h"
#include "ui/framework/UIActionMgr.h"
#include "ui/framework/EventTriggerListener.h"
#include "engine/ui/TextFields.h"
#include "ui/framework/InputMgr.h"
#include "ui/framework/KXWRichText.h"
#include "ui/framework/KXWText.h"
#include "ui/framework/RollPlate.h"
#include "ui/framework/SwitchView.h"
#include "ui/framework/TabView.h"
#include "ui/framework/MaskEventPost.h"
#include "ui/framework/ScrollRectFilter.h"
#include "ui/framework/UIMgr.h"
#include "ui/widgets/UISkewImage.h"
#include "ui/widgets/carousel/EnchanceScollView.h"

namespace KXW {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::lua::Class;
using Go = const Ref<SceneObject>&;
using Str = const std::string&;

// A script handler gets the source object and its own copy of the event data.
using ScriptHandler = engine::lua::Handler<void(Ref<SceneObject>, std::shared_ptr<engine::PointerEventData>)>;
// An empty script handler becomes an empty UIEventHandler, so the listener's own refusal and log
// line apply to it. Otherwise the key travels along with the wrapper, since two wrappers around
// one script function cannot be compared themselves.
UIEventHandler FromScript(const ScriptHandler& h) {
  if (!h) return {};
  // Copied out because h is a reference that may be gone when the event fires.
  auto fn = h.fn;
  return {[fn](SceneObject* o, engine::PointerEventData& d) {
            // The script may keep the event data after the call returns, so it gets shared
            // ownership of a copy instead of a reference to d.
            fn(Ref<SceneObject>(o), std::make_shared<engine::PointerEventData>(d));
          },
          h.key};
}

using Objects = std::vector<Ref<SceneObject>>;

// The fields that scene descriptions set and scripts read and write: one list for both registries.
template <class R>
auto& TabViewFields(R&& r) {
  // The builder may be a temporary, so the returned reference is good until the end of the
  // caller's full expression. Chain further calls directly and do not store it. The colours are
  // not listed here because scripts see them as methods and scenes as fields.
  return r.Field("tabs", &TabView::tabs)
      .Field("views", &TabView::views)
      .Field("defaultViewIndex", &TabView::defaultViewIndex)
      .Field("isHighLighted", &TabView::isHighLighted)
      .Field("isTabZoom", &TabView::isTabZoom);
}
template <class R>
auto& SwitchViewFields(R&& r) {
  // onViewSwitched is kept out of the shared list: scripts receive a live binding to the event,
  // while scenes read and write it as a value.
  return r.Field("tabs", &SwitchView::tabs)
      .Field("views", &SwitchView::views)
      .Field("isHideImage", &SwitchView::isHideImage)
      .Field("currentViewIndex", &SwitchView::currentViewIndex);
}
template <class R>
auto& EventRouterFields(R&& r) {
  return r.Field("ignore", &EventRouter::ignore).Field("handled", &EventRouter::handled);
}

// A colour as a method: no arguments read it (four numbers), four set it.
template <class T>
void ColorMethod(Class<T>& c, const std::string& name, engine::Color T::*member) {
  // Both overloads share one name and differ in their arguments. The member pointer is captured by
  // value, so the lambdas do not depend on this call's parameters.
  c.Method(name, [member](const T& t) { return t.*member; })
      .Method(name, [member](T& t, engine::Color v) { t.*member = v; });
}

void ExportTexts() {
  // Text, key and language index are written through their setters, so a script assignment runs
  // the same code as a C++ call. The string setters take their argument by value and move it on,
  // which saves a second copy.
  Class<KXWText>("KXWText")
      .template Base<engine::Text>()
      .Property("text", &KXWText::GetText, [](KXWText& t, std::string v) { t.SetText(std::move(v)); })
      .Property("Key", &KXWText::Key, [](KXWText& t, std::string k) { t.SetKey(std::move(k)); })
      .Property("LanguageIndex", &KXWText::LanguageIndex, &KXWText::SetLanguageIndex)
      .Property("preferredWidth", [](const KXWText& t) { return t.preferredWidth(); })
      .Property("preferredHeight", [](const KXWText& t) { return t.preferredHeight(); })
      .Method("GetCharactersWidth", [](const KXWText& t, Str s) { return t.GetCharactersWidth(s); });
  // Scripts work with the text and the image here; the child references txt and icn are filled in
  // by the scene description.
  Class<IconText>("IconText")
      .Base<engine::Behaviour>()
      .Property("text", &IconText::text, [](IconText& t, std::string v) { t.SetText(std::move(v)); })
      .Property("sourceImage", &IconText::sourceImage, &IconText::SetSourceImage);
  // Named, not temporary, because ColorMethod needs an lvalue builder once the chain below has
  // ended.
  Class<TabView> tab("TabView");
  // OnSwitchView holds one function: assigning it from a script replaces the previous handler, and
  // reading it gives a copy.
  TabViewFields(tab.Base<engine::Behaviour>())
      .Field("changeTextColor", &TabView::changeTextColor)
      .Property("OnSwitchView", [](const TabView& t) { return t.OnSwitchView; },
                [](TabView& t, std::function<void(int32_t)> f) { t.OnSwitchView = std::move(f); })
      .Method("GetTab", &TabView::GetTab)
      .Method("GetView", &TabView::GetView)
      .Method("SwitchView", &TabView::SwitchView);
  ColorMethod(tab, "onSelectColor", &TabView::onSelectColor);
  ColorMethod(tab, "deSelectColor", &TabView::deSelectColor);
  // The getter below returns a BoundEvent, so that type is described to Lua before the class that
  // hands it out.
  engine::lua::detail::DescribeBoundEvent();
  SwitchViewFields(Class<SwitchView>("SwitchView").Base<engine::Behaviour>())
      .Property("onViewSwitched",
                [](lua_State* L, SwitchView&) -> std::shared_ptr<engine::lua::BoundEvent> {
                  // Index 1 is the view the property is read from. Holding the Lua value instead
                  // of the SwitchView& lets a binding that a script stored look the view up again
                  // at each use.
                  engine::lua::LuaRef owner(L, 1);
                  return std::make_shared<engine::lua::EventBinding<int32_t>>([owner]() -> engine::Event<int32_t>* {
                    // L may be a coroutine that has finished by the time the binding is used, so
                    // the lookup works on the main state.
                    lua_State* S = owner.MainState();
                    // The owner pushed below has to leave the stack on every return path,
                    // including the early null one.
                    engine::lua::detail::StackGuard guard(S);
                    owner.Push(S);
                    auto* view = engine::lua::Stack<SwitchView*>::Get(S, lua_gettop(S));
                    // A value that no longer converts to a view yields no event, and the binding
                    // has to cope with null.
                    if (!view) return nullptr;
                    // The event is created on first use, so a view that no script or scene has
                    // touched may hold a null pointer here.
                    if (!view->onViewSwitched) view->onViewSwitched = std::make_shared<SwitchView::SwitchEvent>();
                    return &view->onViewSwitched->Runtime();
                  });
                })
      .Method("ShowView", &SwitchView::ShowView)
      .Method("ShowDefaultView", &SwitchView::ShowDefaultView);
}

// Bases are described ahead of the classes that name them: UIAction, then UICostantAction, then
// the timed actions. Actions are held by shared_ptr throughout, so a script and the manager can
// own the same one together.
void ExportActions() {
  using engine::Vector2;
  using engine::Vector3;
  using A = std::shared_ptr<UIAction>;
  // There is no factory for the base itself; a script gets an action from one of the derived
  // classes or from Clone.
  Class<UIAction>("KXW.UIAction")
      .Field("mName", &UIAction::mName)
      .Field("mTag", &UIAction::mTag)
      .Method("StartWithTarget", [](UIAction& a, Go t) { a.StartWithTarget(t); })
      .Method("Update", &UIAction::Update)
      .Method("Stop", &UIAction::Stop)
      .Method("Clone", &UIAction::Clone)
      .Method("IsEnd", &UIAction::IsEnd)
      .Method("IsStart", &UIAction::IsStart)
      .Method("GetPause", &UIAction::GetPause)
      .Method("SetPause", &UIAction::SetPause)
      .Method("GetTarget", [](const UIAction& a) { return a.GetTarget(); })
      .Method("SetUnScaleTime", &UIAction::SetUnScaleTime)
      .Method("GetDeltaTime", &UIAction::GetDeltaTime);
  // The duration accessors sit here once, and the classes passed through timed below inherit them.
  Class<UICostantAction>("KXW.UICostantAction")
      .Base<UIAction>()
      .Method("GetDuration", &UICostantAction::GetDuration)
      .Method("SetDuration", &UICostantAction::SetDuration);
  // AddAction packs its two arguments into one entry for the manager, so scripts need not know
  // that type. The lambdas around the other calls pin down the argument list that a script sees.
  Class<UIActionMgr>("KXW.UIActionMgr")
      .Static("Init", &UIActionMgr::Init)
      .Static("RunAction", [](Go t, const A& a) { UIActionMgr::RunAction(t, a); })
      .Static("AddAction", [](Go t, const A& a) { UIActionMgr::AddAction({t, a}); })
      .Static("RemoveAction", [](const A& a) { UIActionMgr::RemoveAction(a); })
      .Static("RemoveTargetAllAction", [](Go t) { UIActionMgr::RemoveTargetAllAction(t); })
      .Static("PauseAction", [](Go t) { UIActionMgr::PauseAction(t); })
      .Static("ContinueAction", [](Go t) { UIActionMgr::ContinueAction(t); })
      .Static("Update", &UIActionMgr::Update)
      .Static("FixedUpdate", &UIActionMgr::FixedUpdate);
  // Takes the builder by lvalue reference, which is why the classes below are named locals instead
  // of temporaries.
  auto timed = [](auto& c) -> auto& { return c.template Base<UICostantAction>(); };
  Class<MoveTo> moveTo("KXW.MoveTo");
  // Factories are told apart by argument count and the time comes last: (100, 50, 2) is x, y and
  // time, while (100, 50, 0, 2) has z before the time.
  timed(moveTo)
      .Factory([](float x, float y, float z, float t) { return std::make_shared<MoveTo>(Vector3(x, y, z), t); })
      .Factory([](float x, float y, float t) { return std::make_shared<MoveTo>(Vector2(x, y), t); });
  Class<MoveBy> moveBy("KXW.MoveBy");
  // Unlike MoveTo, there is a two-dimensional form only, so a third number is the time and not z.
  timed(moveBy).Factory([](float x, float y, float t) { return std::make_shared<MoveBy>(Vector2(x, y), t); });
  Class<RotateTo> rotateTo("KXW.RotateTo");
  timed(rotateTo).Factory([](Vector3 r, float t) { return std::make_shared<RotateTo>(r, t); });
  Class<RotateBy> rotateBy("KXW.RotateBy");
  timed(rotateBy).Factory([](Vector3 r, float t) { return std::make_shared<RotateBy>(r, t); });
  Class<ScaleTo> scaleTo("KXW.ScaleTo");
  timed(scaleTo).Factory([](Vector3 s, float t) { return std::make_shared<ScaleTo>(s, t); });
  // Its base is ScaleTo, not UICostantAction directly; the duration methods still reach it through
  // that chain.
  Class<ScaleBy>("KXW.ScaleBy").Base<ScaleTo>().Factory([](Vector3 s, float t) { return std::make_shared<ScaleBy>(s, t); });
  Class<SkewTo> skewTo("KXW.SkewTo");
  // The four vectors share one type, so swapping two of them would compile and silently distort
  // the wrong corner. Keep the order lt, rt, lb, rb in step with the constructor.
  timed(skewTo).Factory([](Vector3 lt, Vector3 rt, Vector3 lb, Vector3 rb, float t) {
    return std::make_shared<SkewTo>(lt, rt, lb, rb, t);
  });
  Class<ColorTo> colorTo("KXW.ColorTo");
  timed(colorTo).Factory([](engine::Color c, float t) { return std::make_shared<ColorTo>(c, t); });
  Class<FadeIn> fadeIn("KXW.FadeIn");
  timed(fadeIn).Factory([](float t) { return std::make_shared<FadeIn>(t); });
  Class<FadeOut> fadeOut("KXW.FadeOut");
  timed(fadeOut).Factory([](float t) { return std::make_shared<FadeOut>(t); });
  Class<FadeInAll> fadeInAll("KXW.FadeInAll");
  timed(fadeInAll).Factory([](float t) { return std::make_shared<FadeInAll>(t); });
  Class<FadeOutAll> fadeOutAll("KXW.FadeOutAll");
  timed(fadeOutAll).Factory([](float t) { return std::make_shared<FadeOutAll>(t); });
  Class<AlphaAllTo> alphaAllTo("KXW.AlphaAllTo");
  // Both arguments are floats: first the alpha, then the time. Swapping them would go unnoticed by
  // the compiler.
  timed(alphaAllTo).Factory([](float a, float t) { return std::make_shared<AlphaAllTo>(a, t); });
  Class<BezirAction> bezir("KXW.BezirAction");
  // The number of control points selects the overload: none, one or two between the end point and
  // the time, so calls have four, five or six arguments.
  timed(bezir)
      .Factory([](Vector3 s, Vector3 e, float t, bool w) { return std::make_shared<BezirAction>(s, e, t, w); })
      .Factory([](Vector3 s, Vector3 e, Vector3 c, float t, bool w) { return std::make_shared<BezirAction>(s, e, c, t, w); })
      .Factory([](Vector3 s, Vector3 e, Vector3 c, Vector3 c2, float t, bool w) {
        return std::make_shared<BezirAction>(s, e, c, c2, t, w);
      });
  // Derives from UIAction directly, so it takes a speed and offers scripts no duration methods.
  Class<FollowAction>("KXW.FollowAction").Base<UIAction>().Factory([](Go t, float speed) {
    return std::make_shared<FollowAction>(t, speed);
  });
  Class<ImitateAction>("KXW.ImitateAction").Base<UIAction>().Factory([](Go t) { return std::make_shared<ImitateAction>(t); });
  // Starts empty and is filled through AddAction. The lambda returns nothing, so a script makes
  // separate calls instead of chaining them.
  Class<Sequence>("KXW.Sequence")
      .Base<UIAction>()
      .Factory([] { return std::make_shared<Sequence>(); })
      .Method("AddAction", [](Sequence& s, const A& a) { s.AddAction(a); });
  Class<Together>("KXW.Together")
      .Base<UIAction>()
      .Factory([] { return std::make_shared<Together>(); })
      .Method("AddAction", [](Together& s, const A& a) { s.AddAction(a); });
  // Wraps an existing action, passed by shared_ptr, together with a repeat count; the script can
  // keep its own reference to that action.
  Class<Repeat>("KXW.Repeat").Base<UIAction>().Factory([](const A& a, int32_t n) { return std::make_shared<Repeat>(a, n); });
  Class<BindAction>("KXW.BindAction").Base<UIAction>().Factory([](const A& src, const A& bound) {
    return std::make_shared<BindAction>(src, bound);
  });
  // Can be made with or without a function. The function is moved into the action, which then
  // keeps it alive.
  Class<CallFunc>("KXW.CallFunc")
      .Base<UIAction>()
      .Factory([] { return std::make_shared<CallFunc>(); })
      .Factory([](std::function<void()> f) { return std::make_shared<CallFunc>(std::move(f)); });
  Class<DelayAction> delay("KXW.DelayAction");
  timed(delay).Factory([](float t) { return std::make_shared<DelayAction>(t); });
  Class<TimeScaleTo> timeScale("KXW.TimeScaleTo");
  timed(timeScale).Factory([](float s, float t) { return std::make_shared<TimeScaleTo>(s, t); });
  // No time argument here: three numbers mean x, y and z, whereas in MoveTo the third of three is
  // the time.
  Class<PositionSet>("KXW.PositionSet")
      .Base<UIAction>()
      .Factory([](float x, float y, float z) { return std::make_shared<PositionSet>(Vector3(x, y, z)); })
      .Factory([](float x, float y) { return std::make_shared<PositionSet>(Vector2(x, y)); });
  Class<RotateSet>("KXW.RotateSet").Base<UIAction>().Factory([](Vector3 r) { return std::make_shared<RotateSet>(r); });
  Class<ScaleSet>("KXW.ScaleSet").Base<UIAction>().Factory([](Vector3 s) { return std::make_shared<ScaleSet>(s); });
  Class<AlphaSet>("KXW.AlphaSet").Base<UIAction>().Factory([](float a) { return std::make_shared<AlphaSet>(a); });
  // A component rather than an action. Scripts may change its target, while its two colours can be
  // set from the scene description.
  Class<ColorInferer>("KXW.ColorInferer")
      .Base<engine::Behaviour>()
      .Field("target", &ColorInferer::target);
}

// Handed to the Lua registry below as a plain function pointer, so it takes no arguments and calls
// the other export functions itself.
void ExportTypes() {
  // Overloads of one name differ in argument count. GetChild takes an optional third string, and
  // AddListener without the sound flag leaves that choice to the C++ side.
  Class<UIMgr>("KXW.UIMgr")
      .StaticProperty("UIRoot", &UIMgr::UIRoot)
      .StaticProperty("UIRootName", &UIMgr::UIRootName)
      .StaticProperty("UICamera", &UIMgr::UICamera)
      .StaticField("ClickErrorRangeSqr", &UIMgr::ClickErrorRangeSqr)
      .Static("Init", &UIMgr::Init)
      .Static("Load", &UIMgr::Load)
      .Static("InitCanvasUI", &UIMgr::InitCanvasUI)
      .Static("SetRenderCamera", &UIMgr::SetRenderCamera)
      .Static("GetHierarchyPath", &UIMgr::GetHierarchyPath)
      .Static("GetChild", [](SceneObject* root, Str child) { return UIMgr::GetChild(root, child); })
      .Static("GetChild",
              [](SceneObject* root, Str child, std::optional<std::string> source) {
                // A nil source becomes a null pointer. Otherwise the pointer refers to this
                // lambda's own parameter, so it is valid during the call alone and must not be
                // kept.
                return UIMgr::GetChild(root, child, source ? &*source : nullptr);
              })
      .Static("GetChildByPath", &UIMgr::GetChildByPath)
      .Static("RemoveAllChilds", &UIMgr::RemoveAllChilds)
      .Static("SetTextWithEllipsis", &UIMgr::SetTextWithEllipsis)
      .Static("GetUIRectInCanvas", &UIMgr::GetUIRectInCanvas)
      .Static("AddListener",
              [](SceneObject* o, Str type, const ScriptHandler& h, bool sound) { UIMgr::AddListener(o, type, FromScript(h), sound); })
      .Static("AddListener", [](SceneObject* o, Str type, const ScriptHandler& h) { UIMgr::AddListener(o, type, FromScript(h)); })
      .Static("CloseListener", &UIMgr::CloseListener);

  using Touches = std::vector<engine::Touch>;
  Class<InputMgr>("KXW.InputMgr")
      .StaticField("touchCount", &InputMgr::touchCount)
      .StaticField("EnableZoom", &InputMgr::EnableZoom)
      .Static("Init", &InputMgr::Init)
      .Static("RegisterMultiPointTouch",
              [](Str id, std::function<bool(Touches)> f) {
                // The script function takes the list by value, so it gets its own copy, and its
                // bool result goes back to InputMgr. Capturing f by copy keeps it alive for as
                // long as the registration lasts.
                InputMgr::RegisterMultiPointTouch(id, [f](const Touches& t) { return f(t); });
              })
      .Static("RegisterSinglePointTouch",
              [](Str id, std::function<bool(engine::Touch)> f) {
                InputMgr::RegisterSinglePointTouch(id, [f](const engine::Touch& t) { return f(t); });
              })
      .Static("ResisterMouseWheel",
              [](Str id, std::function<bool(engine::Vector3, engine::Vector2, int, int)> f) {
                // The vectors are copied for the script as in the touch callbacks; the argument
                // order has to match the std::function signature above.
                InputMgr::ResisterMouseWheel(
                    id, [f](const engine::Vector3& p, const engine::Vector2& d, int a, int b) { return f(p, d, a, b); });
              })
      .Static("UnRegisterMultiPointTouch", &InputMgr::UnRegisterMultiPointTouch)
      .Static("UnResisterMouseWheel", &InputMgr::UnResisterMouseWheel)
      .Static("Update", &InputMgr::Update);

  using L = EventTriggerListener;
  // RemoveListener with a handler wraps the script function anew, so matching relies on the key
  // from FromScript and not on the wrapper. Without a handler it clears the whole type, as the
  // "onUp" test shows.
  Class<L>("KXW.EventTriggerListener")
      .Base<engine::Behaviour>()
      .Static("Get", &L::Get)
      .Static("cutPath", [](Str path) { return L::cutPath(path); })
      .Field("handled", &L::handled)
      .Field("needPass", &L::needPass)
      .Field("soundKey", &L::soundKey)
      .Property("durationThreshold", &L::durationThreshold, &L::SetDurationThreshold)
      .Method("AddListener", [](L& l, Str type, const ScriptHandler& h) { l.AddListener(type, FromScript(h)); })
      .Method("RemoveListener", [](L& l, Str type, const ScriptHandler& h) { l.RemoveListener(type, FromScript(h)); })
      .Method("RemoveListener", [](L& l, Str type) { l.RemoveListener(type); })
      .Method("RemoveAllListeners", &L::RemoveAllListeners)
      .Method("IsPressd", &L::IsPressd);
  // Both registries offer the same fields for this class, so the shared list is the entire
  // description.
  EventRouterFields(Class<EventRouter>("KXW.EventRouter").Base<engine::Behaviour>());
  ExportTexts();
  ExportActions();
  ExportRichText();
  // Its state is set through these methods, as the component registration below declares no fields
  // for it.
  Class<MaskEventPost>("KXW.MaskEventPost")
      .Base<engine::Behaviour>()
      .Method("SetMatchObjects", &MaskEventPost::SetMatchObjects)
      .Method("SetHollowedCenter", &MaskEventPost::SetHollowedCenter)
      .Method("SetHollowedRadius", &MaskEventPost::SetHollowedRadius);
}

// The constructor just stores the callback during static initialisation. The registration itself
// waits for this phase, when other static objects exist but no scene has yet asked for a component
// by name.
const engine::StartupHook kFrameworkExportsTypesHook(engine::StartupPhase::BeforeFirstScene, "UI framework types",
                                     [] { RegisterUiFrameworkTypes(); });
// Neither this constant nor the hook is used by name; they exist for what their constructors do.
const engine::lua::Exports kFrameworkExports(&ExportTypes);

}  // namespace

// After this has run, a component can be created from its kTypeName and its listed fields filled
// from a scene description. Properties go through getter and setter, while fields are written
// directly.
void RegisterUiFrameworkTypes() {
  using engine::prefab::ComponentType;
  using L = EventTriggerListener;
  // The threshold is called "m_durationThreshold" here and "durationThreshold" in Lua, but both
  // use the same accessors. SRFilter and m_selectComponent are set from scenes and are not among
  // the script fields.
  ComponentType<L>(L::kTypeName)
      .Field("handled", &L::handled)
      .Field("needPass", &L::needPass)
      .Field("SRFilter", &L::SRFilter)
      .Field("m_selectComponent", &L::m_selectComponent)
      .Field("soundKey", &L::soundKey)
      .Property("m_durationThreshold", &L::durationThreshold, &L::SetDurationThreshold);
  // The variant has its own type name and takes just the selectable reference; fields listed for
  // the other listener do not carry over to it.
  ComponentType<EventTriggerListenerWithoutDrag>(EventTriggerListenerWithoutDrag::kTypeName)
      .Field("m_selectComponent", &EventTriggerListenerWithoutDrag::m_selectComponent);
  EventRouterFields(ComponentType<EventRouter>(EventRouter::kTypeName));
  // m_bVertical picks the drag axis that is passed on to m_kScrollRect; other drags stay with the
  // listener whose SRFilter points here.
  ComponentType<ScrollRectFilter>(ScrollRectFilter::kTypeName)
      .Field("m_kScrollRect", &ScrollRectFilter::m_kScrollRect)
      .Field("m_kScrollView", &ScrollRectFilter::m_kScrollView)
      .Field("m_fClickableTime", &ScrollRectFilter::m_fClickableTime)
      .Field("m_bVertical", &ScrollRectFilter::m_bVertical);
  // Braces are needed: with parentheses and no chained call, the statement would parse as a
  // declaration of kTypeName instead of creating a builder.
  ComponentType<MaskEventPost>{MaskEventPost::kTypeName};

  ComponentType<KXWText> text(KXWText::kTypeName);
  // The key goes through SetKey, so loading it from a scene takes the same path as assigning "Key"
  // in a script.
  engine::DescribeTextFields(text).Property("m_Key", &KXWText::Key, &KXWText::SetKey);
  RegisterRichTextTypes();
  ComponentType<IconText>(IconText::kTypeName).Field("txt", &IconText::txt).Field("icn", &IconText::icn);
  // Braced for the same reason as MaskEventPost; registering the name is the whole job here.
  ComponentType<RoundText>{RoundText::kTypeName};
  ComponentType<ColorInferer>(ColorInferer::kTypeName)
      .Field("target", &ColorInferer::target)
      .Field("onSelectColor", &ColorInferer::onSelectColor)
      .Field("deSelectColor", &ColorInferer::deSelectColor);
  // The four offsets use their setters, unlike the plain fields before them. Turning them into
  // fields would skip whatever the setters do beyond storing the value.
  ComponentType<UISkewImage>(UISkewImage::kTypeName)
      .Field("color", &UISkewImage::color)
      .Field("raycastTarget", &UISkewImage::raycastTarget)
      .Field("uvRect", &UISkewImage::uvRect)
      .Property("offsetLeftButtom", &UISkewImage::OffsetLeftButtom, &UISkewImage::SetOffsetLeftButtom)
      .Property("offsetRightButtom", &UISkewImage::OffsetRightButtom, &UISkewImage::SetOffsetRightButtom)
      .Property("offsetLeftTop", &UISkewImage::OffsetLeftTop, &UISkewImage::SetOffsetLeftTop)
      .Property("offsetRightTop", &UISkewImage::OffsetRightTop, &UISkewImage::SetOffsetRightTop);
  // Here the colours are ordinary fields, set as whole values, on the same members that scripts
  // reach through ColorMethod. OnSwitchView is absent because it holds a function, which a script
  // assigns at run time.
  TabViewFields(ComponentType<TabView>(TabView::kTypeName))
      .Field("onSelectColor", &TabView::onSelectColor)
      .Field("deSelectColor", &TabView::deSelectColor)
      .Field("changeTextColor", &TabView::changeTextColor);
  // Reading a view without an event gives an empty one instead of dereferencing null. Writing
  // installs a new shared event, so anyone still holding the old pointer keeps the old event; the
  // Lua binding reads the pointer again on each lookup and therefore follows the replacement.
  SwitchViewFields(ComponentType<SwitchView>(SwitchView::kTypeName))
      .Property(
          "onViewSwitched",
          [](const SwitchView& s) { return s.onViewSwitched ? *s.onViewSwitched : SwitchView::SwitchEvent(); },
          [](SwitchView& s, SwitchView::SwitchEvent e) { s.onViewSwitched = std::make_shared<SwitchView::SwitchEvent>(e); });
  // These are direct member writes, so loading a scene triggers no code in RollPlate while its
  // fields are being filled.
  ComponentType<RollPlate>(RollPlate::kTypeName)
      .Field("Buttons", &RollPlate::Buttons)
      .Field("views", &RollPlate::views)
      .Field("rollPlate", &RollPlate::rollPlate)
      .Field("mButtonName", &RollPlate::mButtonName)
      .Field("mButtonIcon", &RollPlate::mButtonIcon)
      .Field("sizeScale", &RollPlate::sizeScale)
      .Field("BtnHide", &RollPlate::BtnHide)
      .Field("slices", &RollPlate::slices);
}

}  // namespace KXW
