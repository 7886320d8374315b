// Rect transforms, canvas groups and graphics for scripts.
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/lua/Class.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace engine {
namespace {

// An enumeration property as its integer, refusing values outside 0..last.
template <class T, class E>
auto EnumGetter(E T::*member) {
  // Captures the pointer to the data member and applies it to whichever object is read, so one
  // template serves the enumeration fields of many classes. The cast is needed because a scoped
  // enumeration does not convert to int by itself.
  return [member](const T& self) { return static_cast<int>(self.*member); };
}
// The bound `last` is inclusive and written by hand at each call: 2 admits the three values 0, 1
// and 2. An enumeration that gains a value needs its bound raised here too, or scripts cannot set
// the new one.
template <class T, class E>
auto EnumSetter(E T::*member, int last, const char* name) {
  // The range is checked before the assignment, so a refused value leaves the field as it was.
  // Setting renderMode to 3 throws "renderMode must be 0 to 2". The name is kept as a bare pointer
  // in the closure and must outlive it, which the string literals passed in this file do.
  return [member, last, name](T& self, int v) {
    if (v < 0 || v > last) throw ArgumentError(std::string(name) + " must be 0 to " + std::to_string(last));
    self.*member = static_cast<E>(v);
  };
}

// Registers the controls, canvases, raycasting and event classes. It runs as the last step of
// ExportUiTypes, because RawImage names MaskableGraphic as its base and that class is registered
// there. Within this function too, a base comes before the classes that name it, such as
// Selectable before Button and BaseEventData before PointerEventData; keep that order when adding
// a class.
void ExportControls() {
  using lua::Class;
  Class<Canvas>("engine.Canvas")
      .Base<Behaviour>()
      .Property("renderMode", EnumGetter(&Canvas::renderMode), EnumSetter(&Canvas::renderMode, 2, "renderMode"))
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("planeDistance", &Canvas::planeDistance)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("sortingLayerID", &Canvas::sortingLayerID)
      .Property("sortingLayerName", &Canvas::sortingLayerName,
                [](Canvas& c, const std::string& name) { c.SetSortingLayerName(name); })
      .Field("targetDisplay", &Canvas::targetDisplay)
      .Field("overrideSorting", &Canvas::overrideSorting)
      .Field("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit)
      .Property("scaleFactor", &Canvas::ScaleFactor, &Canvas::SetScaleFactor)
      .Property("isRootCanvas", &Canvas::IsRootCanvas);
  // The reference resolution travels as a whole Vector2. The getter returns a copy, so changing
  // the returned vector does not touch the scaler; a script has to pass the changed value to
  // SetReferenceResolution.
  Class<CanvasScaler>("engine.CanvasScaler")
      .Base<Behaviour>()
      .Property("uiScaleMode", EnumGetter(&CanvasScaler::uiScaleMode),
                EnumSetter(&CanvasScaler::uiScaleMode, 1, "uiScaleMode"))
      .Field("scaleFactor", &CanvasScaler::scaleFactor)
      .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
      .Method("GetReferenceResolution", [](const CanvasScaler& c) { return c.referenceResolution; })
      .Method("SetReferenceResolution", [](CanvasScaler& c, Vector2 v) { c.referenceResolution = v; });
  Class<CanvasRenderer>("engine.CanvasRenderer")
      .Base<Component>()
      .Method("GetColor", &CanvasRenderer::GetColor)
      .Method("SetColor", &CanvasRenderer::SetColor)
      .Method("GetAlpha", &CanvasRenderer::GetAlpha)
      .Method("SetAlpha", &CanvasRenderer::SetAlpha)
      .Field("cull", &CanvasRenderer::cull);
  // Reading and writing interactable take different routes: a write goes through SetInteractable,
  // not straight into a member, so whatever that method does also happens for scripts.
  Class<Selectable>("engine.Selectable")
      .Base<Behaviour>()
      .Property("interactable", &Selectable::interactable, &Selectable::SetInteractable)
      .Method("IsInteractable", &Selectable::IsInteractable);
  Class<Button>("engine.Button").Base<Selectable>().Event("onClick", &Button::onClick).Method("Press", &Button::Press);
  // Both ways of switching end in SetIsOn. The property calls it with the value alone, while
  // SetIsOnWithoutNotify passes false as the second argument. The lambdas are what fix the number
  // of arguments a script supplies. The group is wrapped in a Ref on the way out and unwrapped to
  // a plain pointer on the way in.
  Class<Toggle>("engine.Toggle")
      .Base<Selectable>()
      .Property("isOn", &Toggle::isOn, [](Toggle& t, bool on) { t.SetIsOn(on); })
      .Method("SetIsOnWithoutNotify", [](Toggle& t, bool on) { t.SetIsOn(on, false); })
      .Property(
          "group", [](const Toggle& t) { return Ref<ToggleGroup>(t.group()); },
          [](Toggle& t, const Ref<ToggleGroup>& g) { t.SetGroup(g.Get()); })
      .Event("onValueChanged", &Toggle::onValueChanged);
  Class<ToggleGroup>("engine.ToggleGroup")
      .Base<Behaviour>()
      .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
      .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
      .Method("SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); });
  // The limits, the whole-number switch and the value are all written through setters, never by
  // assigning a member from here. As with Toggle, the value property and SetValueWithoutNotify
  // share one method and differ in the second argument, which is false for the quiet form.
  Class<Slider>("engine.Slider")
      .Base<Selectable>()
      .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
      .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
      .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
      .Property("value", &Slider::value, [](Slider& s, float v) { s.SetValue(v); })
      .Property("normalizedValue", &Slider::normalizedValue, &Slider::SetNormalizedValue)
      .Property("direction", [](const Slider& s) { return static_cast<int>(s.direction()); },
                [](Slider& s, int d) {
                  // The check is spelled out because direction is reached through accessor methods
                  // here, while EnumSetter needs a pointer to a data member. The effect for
                  // scripts is the same: 0 to 3 pass, and anything else throws before SetDirection
                  // is called.
                  if (d < 0 || d > 3) throw ArgumentError("direction must be 0 to 3");
                  s.SetDirection(static_cast<Slider::Direction>(d));
                })
      .Property(
          "fillRect", [](const Slider& s) { return Ref<RectTransform>(s.fillRect()); },
          [](Slider& s, const Ref<RectTransform>& r) { s.SetFillRect(r.Get()); })
      .Property(
          "handleRect", [](const Slider& s) { return Ref<RectTransform>(s.handleRect()); },
          [](Slider& s, const Ref<RectTransform>& r) { s.SetHandleRect(r.Get()); })
      .Method("SetValueWithoutNotify", [](Slider& s, float v) { s.SetValue(v, false); })
      .Event("onValueChanged", &Slider::onValueChanged);
  // Here direction is a data member, so the shared enumeration helpers fit and a write assigns it
  // directly, unlike the slider's, which goes through SetDirection.
  Class<Scrollbar>("engine.Scrollbar")
      .Base<Selectable>()
      .Property("value", &Scrollbar::value, [](Scrollbar& s, float v) { s.SetValue(v); })
      .Property("size", &Scrollbar::size, &Scrollbar::SetSize)
      .Property("numberOfSteps", &Scrollbar::numberOfSteps, &Scrollbar::SetNumberOfSteps)
      .Property("direction", EnumGetter(&Scrollbar::direction), EnumSetter(&Scrollbar::direction, 3, "direction"))
      .Event("onValueChanged", &Scrollbar::onValueChanged);
  // Options are exposed by count and by index instead of as a list, so a script walks them from 0
  // to GetOptionCount() - 1. The value follows the same pattern as the slider's, with a quiet form
  // that passes false to SetValue.
  Class<Dropdown>("engine.Dropdown")
      .Base<Selectable>()
      .Property("value", &Dropdown::value, [](Dropdown& d, int v) { d.SetValue(v); })
      .Method("SetValueWithoutNotify", [](Dropdown& d, int v) { d.SetValue(v, false); })
      .Method("AddOptions", &Dropdown::AddOptions)
      .Method("ClearOptions", &Dropdown::ClearOptions)
      .Method("GetOptionCount", [](const Dropdown& d) { return static_cast<int>(d.options.size()); })
      .Method("GetOptionText", [](const Dropdown& d, int i) {
        // Indices are zero-based: with three options, 0 to 2 are valid and 3 throws "no option 3".
        // The test is done on the signed number, before the cast to size_t, because a negative
        // index would turn into a huge unsigned one.
        if (i < 0 || i >= static_cast<int>(d.options.size())) throw ArgumentError("no option " + std::to_string(i));
        return d.options[static_cast<size_t>(i)].text;
      })
      .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
      .Method("Show", &Dropdown::Show)
      .Method("Hide", &Dropdown::Hide)
      .Property("isExpanded", &Dropdown::IsExpanded)
      .Method("GetItems", [](const Dropdown& d) {
        // Builds a new vector of references on each call, so changing the returned list does not
        // change the dropdown's own items. It reflects the items at the time of the call and has
        // to be fetched again after they change.
        std::vector<Ref<SceneObject>> items;
        for (SceneObject* o : d.Items()) items.emplace_back(o);
        return items;
      })
      .Field("captionText", &Dropdown::captionText)
      .Event("onValueChanged", &Dropdown::onValueChanged);
  // The text setter takes its string by value and moves it into SetText, which saves a second
  // copy. Focus, the multi-line state and the two selection ends are readable only; a script
  // changes the selection through SetSelection and the focus through the activate and deactivate
  // methods.
  Class<InputField>("engine.InputField")
      .Base<Selectable>()
      .Property("text", [](const InputField& f) { return f.text(); }, [](InputField& f, std::string t) { f.SetText(std::move(t)); })
      .Property("lineType", EnumGetter(&InputField::lineType), EnumSetter(&InputField::lineType, 2, "lineType"))
      .Field("characterLimit", &InputField::characterLimit)
      .Property("isFocused", &InputField::isFocused)
      .Property("multiLine", &InputField::multiLine)
      .Property("caretPosition", &InputField::caretPosition, &InputField::SetCaretPosition)
      .Property("selectionAnchorPosition", &InputField::selectionAnchorPosition)
      .Property("selectionFocusPosition", &InputField::selectionFocusPosition)
      .Method("SetSelection", &InputField::SetSelection)
      .Method("ActivateInputField", &InputField::ActivateInputField)
      .Method("DeactivateInputField", &InputField::DeactivateInputField)
      .Method("Select", [](InputField& f) { f.Select(); })
      .Method("Type", [](InputField& f, const std::string& s) { f.Type(s); })
      .Method("PressEnter", &InputField::PressEnter)
      // fn(text, index, character code) -> the code to insert, 0 for none; nil removes it.
      .Method("SetValidator",
              [](InputField& f, std::function<int(std::string, int, int)> fn) {
                // An empty function must be caught here. The wrapper built below would itself
                // count as a set handler, and calling the empty std::function inside it would
                // throw std::bad_function_call at the first validated character.
                if (!fn) {
                  f.onValidateInput = nullptr;
                  return;
                }
                // The script's function is moved into the wrapper, which therefore owns it for as
                // long as the handler stays assigned. The character is handed over as the integer
                // value of one UTF-16 unit.
                f.onValidateInput = [fn = std::move(fn)](const std::string& text, int index, char16_t c) {
                  const int out = fn(text, index, static_cast<int>(c));
                  // A result that does not fit one UTF-16 unit is turned into 0, so it inserts
                  // nothing. With the cast alone, 70000 would wrap to 4464 and insert an unrelated
                  // character. 65 passes through as 'A'.
                  return out < 0 || out > 0xFFFF ? char16_t{0} : static_cast<char16_t>(out);
                };
              })
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Event("onValueChanged", &InputField::onValueChanged)
      .Event("onEndEdit", &InputField::onEndEdit);
  Class<Mask>("engine.Mask")
      .Base<Behaviour>()
      .Property("showMaskGraphic", &Mask::showMaskGraphic, &Mask::SetShowMaskGraphic)
      .Method("MaskEnabled", &Mask::MaskEnabled);
  // blockingObjects is range-checked like the other enumerations, 0 to 3, whereas blockingMask is
  // bound directly. The event camera has no setter here and is wrapped in a Ref for each read.
  Class<GraphicRaycaster>("engine.GraphicRaycaster")
      .Base<Behaviour>()
      .Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics)
      .Property("blockingObjects", EnumGetter(&GraphicRaycaster::blockingObjects),
                EnumSetter(&GraphicRaycaster::blockingObjects, 3, "blockingObjects"))
      .Field("blockingMask", &GraphicRaycaster::blockingMask)
      .Property("eventCamera", [](const GraphicRaycaster& r) { return Ref<Camera>(r.eventCamera()); });
  // Everything here is static, so scripts use the class itself and need no Display object.
  Class<Display>("engine.Display")
      .StaticProperty("displayCount", &Display::DisplayCount)
      .Static("RelativeMouseAt", &Display::RelativeMouseAt)
      .Static("GetSystemWidth", &Display::SystemWidth)
      .Static("GetSystemHeight", &Display::SystemHeight);
  Class<RectTransformUtility>("engine.RectTransformUtility")
      .Static("RectangleContainsScreenPoint",
              [](const Ref<RectTransform>& r, Vector2 p, const Ref<Camera>& cam) {
                // The reference is tested first and && stops there, so an empty one answers false
                // and is never dereferenced. The camera is passed on as the plain pointer that
                // Get() gives, without a test here.
                return r && RectTransformUtility::RectangleContainsScreenPoint(*r.Get(), p, cam.Get());
              })
      .Static("WorldToScreenPoint",
              [](const Ref<Camera>& cam, Vector3 world) { return RectTransformUtility::WorldToScreenPoint(cam.Get(), world); });
  // The content, viewport and axis switches are bound as plain fields, while the scroll position
  // and velocity go through getter and setter methods because they are vectors handled as whole
  // values, as elsewhere in these bindings.
  Class<ScrollRect>("engine.ScrollRect")
      .Base<Behaviour>()
      .Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Method("GetNormalizedPosition", &ScrollRect::normalizedPosition)
      .Method("SetNormalizedPosition", &ScrollRect::SetNormalizedPosition)
      .Method("GetVelocity", &ScrollRect::velocity)
      .Method("SetVelocity", &ScrollRect::SetVelocity)
      .Method("StopMovement", &ScrollRect::StopMovement)
      .Event("onValueChanged", &ScrollRect::onValueChanged);
  // The rectangle is returned by value, so a script edits its copy and hands it back with
  // SetUVRect.
  Class<RawImage>("engine.RawImage")
      .Base<MaskableGraphic>()
      .Method("GetUVRect", [](const RawImage& r) { return r.uvRect; })
      .Method("SetUVRect", [](RawImage& r, Rect uv) { r.uvRect = uv; });
  Class<BaseEventData>("engine.BaseEventData")
      .Field("used", &BaseEventData::used)
      .Method("Use", &BaseEventData::Use)
      .Property("selectedObject", &BaseEventData::selectedObject);
  using P = PointerEventData;
  // Vectors are read as copies. Position and press position can also be written, which lets a
  // script fill in an event of its own, while the delta and scroll delta have getters alone. The
  // button accepts 0 to 2. The two cameras are looked up through methods on each read and cannot
  // be assigned.
  Class<P>("engine.PointerEventData")
      .Base<BaseEventData>()
      .Field("pointerId", &P::pointerId)
      .Field("clickCount", &P::clickCount)
      .Field("clickTime", &P::clickTime)
      .Field("eligibleForClick", &P::eligibleForClick)
      .Field("dragging", &P::dragging)
      .Field("useDragThreshold", &P::useDragThreshold)
      .Property("button", EnumGetter(&P::button), EnumSetter(&P::button, 2, "button"))
      .Field("pointerEnter", &P::pointerEnter)
      .Field("pointerPress", &P::pointerPress)
      .Field("rawPointerPress", &P::rawPointerPress)
      .Field("pointerDrag", &P::pointerDrag)
      .Property("pressEventCamera", [](const P& d) { return Ref<Camera>(d.pressEventCamera()); })
      .Property("enterEventCamera", [](const P& d) { return Ref<Camera>(d.enterEventCamera()); })
      .Method("GetPosition", [](const P& d) { return d.position; })
      .Method("SetPosition", [](P& d, Vector2 v) { d.position = v; })
      .Method("GetDelta", [](const P& d) { return d.delta; })
      .Method("GetPressPosition", [](const P& d) { return d.pressPosition; })
      .Method("SetPressPosition", [](P& d, Vector2 v) { d.pressPosition = v; })
      .Method("GetScrollDelta", [](const P& d) { return d.scrollDelta; })
      .Method("IsPointerMoving", &P::IsPointerMoving);
  // The current event system is looked up again at each read of the static property, so a script
  // sees a change of the current one unless it has stored the earlier result. The selection is
  // read as a property but changed through the method, which forwards the object alone to
  // SetSelectedGameObject.
  Class<EventSystem>("engine.EventSystem")
      .Base<Behaviour>()
      .StaticProperty("current", [] { return Ref<EventSystem>(EventSystem::current()); })
      .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
      .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
      .Method("SetSelectedGameObject", [](EventSystem& e, SceneObject* o) { e.SetSelectedGameObject(o); });
}

// Registers the transform and graphic classes from the base down, Graphic, then MaskableGraphic,
// then Image, and finishes with the controls. Each chained call adds one script-visible name, so
// renaming a string here breaks the scripts that use it, even though the C++ still compiles.
void ExportUiTypes() {
  using lua::Class;
  using R = RectTransform;
  // The position, size and pivot lambdas copy whole vectors in and out and assign the members
  // directly. To move a rectangle along one axis, a script gets the vector, changes one component
  // and sets it again.
  Class<R>("engine.RectTransform")
      .Base<Transform>()
      .Method("GetAnchoredPosition", [](const R& r) { return r.anchoredPosition; })
      .Method("SetAnchoredPosition", [](R& r, Vector2 v) { r.anchoredPosition = v; })
      .Method("GetSizeDelta", [](const R& r) { return r.sizeDelta; })
      .Method("SetSizeDelta", [](R& r, Vector2 v) { r.sizeDelta = v; })
      .Method("GetPivot", [](const R& r) { return r.pivot; })
      .Method("SetPivot", [](R& r, Vector2 v) { r.pivot = v; })
      .Method("GetRect", &R::GetRect)
      .Method("GetWorldCorners", [](const R& r) {
        // The corners are repacked from an indexed container into a tuple of four values, keeping
        // the order in which GetWorldCorners delivers them.
        auto c = r.GetWorldCorners();
        return std::make_tuple(c[0], c[1], c[2], c[3]);
      });
  Class<CanvasGroup>("engine.CanvasGroup")
      .Base<Behaviour>()
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  // Scripts learn how many vertices the mesh has, cast from size_t to int, but not the vertices
  // themselves. The color is exchanged by value through a method pair, while the material is
  // written through SetMaterial. The dirty methods are bound one by one, so a script can ask for a
  // narrower update than SetAllDirty.
  Class<Graphic>("engine.Graphic")
      .Base<Behaviour>()
      .Field("raycastTarget", &Graphic::raycastTarget)
      .Method("GetColor", [](const Graphic& g) { return g.color; })
      .Method("SetColor", [](Graphic& g, Color c) { g.color = c; })
      .Property("depth", &Graphic::depth)
      .Property("meshVertexCount", [](const Graphic& g) { return static_cast<int>(g.MeshVertices().size()); })
      .Property("material", &Graphic::material, &Graphic::SetMaterial)
      .StaticProperty("defaultGraphicMaterial", [] { return Graphic::defaultGraphicMaterial(); })
      .Property("mainTexture", &Graphic::mainTexture)
      .Method("SetAllDirty", &Graphic::SetAllDirty)
      .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
      .Method("SetLayoutDirty", &Graphic::SetLayoutDirty)
      .Method("SetMaterialDirty", &Graphic::SetMaterialDirty);
  // Has to stand after Graphic, its base, and ahead of the classes that build on it: Image just
  // below and RawImage in ExportControls.
  Class<MaskableGraphic>("engine.MaskableGraphic")
      .Base<Graphic>()
      .Field("maskable", &MaskableGraphic::maskable)
      .Method("IsMasked", &MaskableGraphic::IsMasked);
  using I = Image;
  // The bounds differ by enumeration: type takes 0 to 3 and fillMethod 0 to 4. The fill amount is
  // written through SetFillAmount and not as a field, and hasBorder can only be read.
  Class<I>("engine.Image")
      .Base<MaskableGraphic>()
      .Property("type", EnumGetter(&I::type), EnumSetter(&I::type, 3, "type"))
      .Property("fillMethod", EnumGetter(&I::fillMethod), EnumSetter(&I::fillMethod, 4, "fillMethod"))
      .Field("fillOrigin", &I::fillOrigin)
      .Field("fillClockwise", &I::fillClockwise)
      .Field("fillCenter", &I::fillCenter)
      .Field("preserveAspect", &I::preserveAspect)
      .Property("fillAmount", &I::fillAmount, &I::SetFillAmount)
      .Field("alphaHitTestMinimumThreshold", &I::alphaHitTestMinimumThreshold)
      .Property("hasBorder", &I::hasBorder);
  // The preferred sizes are results and have no setter. The alignment bound of 8 covers nine
  // values, and both overflow modes take 0 or 1, matching the two-way choices of wrap or overflow
  // and truncate or overflow. Assigning text moves the incoming string into SetText.
  Class<Text>("engine.Text")
      .Base<Graphic>()
      .Property("text", &Text::GetText, [](Text& t, std::string v) { t.SetText(std::move(v)); })
      .Property("preferredWidth", &Text::preferredWidth)
      .Property("preferredHeight", &Text::preferredHeight)
      .Field("fontSize", &Text::fontSize)
      .Property("fontStyle", EnumGetter(&Text::fontStyle), EnumSetter(&Text::fontStyle, 3, "fontStyle"))
      .Property("alignment", EnumGetter(&Text::alignment), EnumSetter(&Text::alignment, 8, "alignment"))
      .Property("horizontalOverflow", EnumGetter(&Text::horizontalOverflow),
                EnumSetter(&Text::horizontalOverflow, 1, "horizontalOverflow"))
      .Property("verticalOverflow", EnumGetter(&Text::verticalOverflow),
                EnumSetter(&Text::verticalOverflow, 1, "verticalOverflow"))
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("supportRichText", &Text::supportRichText);
  // Kept last so that the graphic classes are registered before RawImage refers to its base.
  ExportControls();
}
// Nothing in this file calls ExportUiTypes; its address is handed to this namespace-scope object
// instead. The object looks unused but is the one link to the registrations above, so removing it
// would leave them all unreached.
const lua::Exports kUiExports(&ExportUiTypes);
}  // namespace

}  // namespace engine
