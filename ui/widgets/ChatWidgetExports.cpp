// The component types and script exports of the chat screen's widgets: the
// input field, its scaler and keyboard lift, the video player, the marquee,
// the centred text and the screen-adaptive layout components.
#include <functional>
#include <optional>
#include <string>

#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "ui/widgets/ChatWidgetExports.h"
#include "ui/widgets/controls/KXWInputField.h"
#include "ui/widgets/controls/KXWVideoPlayer.h"
#include "ui/widgets/game/UIMarquee.h"
#include "ui/widgets/game/UIScreenAdapt.h"

namespace KXW::UI {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::lua::Class;
using engine::prefab::ComponentType;

// A script's answer may be nil: nothing.
using ScriptSupplier = std::function<std::optional<std::string>()>;
using ScriptValidator = std::function<std::optional<std::string>(std::string, int, std::string)>;

// The fields that scene descriptions set and scripts read and write: one list for both registries.
template <class R>
auto& InputFieldFields(R&& r) {
  // Takes either registry's builder, a temporary included, and returns it by reference so that the
  // caller can go on chaining. The result must not be kept beyond the full statement, since the
  // builder may end with it.
  return r.Field("SelectAllFlag", &KXWinputField::SelectAllFlag)
      .Field("checkDirty", &KXWinputField::checkDirty)
      .Field("needReplace", &KXWinputField::needReplace);
}

}  // namespace

// Registers the types for scene descriptions, separately from the script classes below. The
// strings are the keys used in the descriptions, so renaming a C++ member must leave its string
// unchanged. Field ties a key to the member itself, while Property goes through a getter and a
// setter.
void RegisterChatWidgetTypes() {
  ComponentType<KXWInputFieldScaler>(KXWInputFieldScaler::kTypeName)
      .Field("fontSize", &KXWInputFieldScaler::fontSize)
      .Field("fixedWidth", &KXWInputFieldScaler::fixedWidth)
      .Field("keepInitWidthSize", &KXWInputFieldScaler::keepInitWidthSize)
      .Field("priority", &KXWInputFieldScaler::priority);
  // interactable goes through SetInteractable, so a loaded value takes the same path as one set in
  // code. The three fields shared with scripts are added by the enclosing call.
  InputFieldFields(ComponentType<KXWinputField>(KXWinputField::kTypeName)
                       .Property("interactable", &KXWinputField::interactable, &KXWinputField::SetInteractable)
                       .Field("lineType", &KXWinputField::lineType)
                       .Field("characterLimit", &KXWinputField::characterLimit)
                       .Field("textComponent", &KXWinputField::textComponent)
                       .Field("placeholder", &KXWinputField::placeholder));
  ComponentType<ChatViewAdaptMobileKeyBoard>(ChatViewAdaptMobileKeyBoard::kTypeName)
      .Field("_inputField", &ChatViewAdaptMobileKeyBoard::_inputField)
      .Field("RESOULUTION_HEIGHT", &ChatViewAdaptMobileKeyBoard::RESOULUTION_HEIGHT);
  // The braces are needed: with parentheses and nothing chained behind, C++ would read this line
  // as a declaration of KXWVideoPlayer::kTypeName instead of the creation of a temporary.
  ComponentType<KXWVideoPlayer>{KXWVideoPlayer::kTypeName};
  // The leading :: is needed because inside KXW::UI a plain UI would name this namespace and not
  // the global one that holds UIMarquee.
  ComponentType<::UI::UIMarquee>(::UI::UIMarquee::kTypeName)
      .Field("loopCount", &::UI::UIMarquee::loopCount)
      .Field("speed", &::UI::UIMarquee::speed)
      .Field("mTxtMsg", &::UI::UIMarquee::mTxtMsg)
      .Field("goScrollRect", &::UI::UIMarquee::goScrollRect);
  ComponentType<UICenteredText>(UICenteredText::kTypeName)
      .Field("refer", &UICenteredText::refer)
      .Field("target", &UICenteredText::target);
  ComponentType<UIAutoResize>(UIAutoResize::kTypeName)
      .Field("designResolution", &UIAutoResize::designResolution)
      .Field("constraint", &UIAutoResize::constraint)
      .Field("anchorHorizontal", &UIAutoResize::anchorHorizontal)
      .Field("anchorVertical", &UIAutoResize::anchorVertical);
  ComponentType<UIScreenScale>(UIScreenScale::kTypeName)
      .Field("target", &UIScreenScale::target)
      .Field("SimIphoneX", &UIScreenScale::SimIphoneX);
  // Braces once more, as for the video player, since no field is chained to these two.
  ComponentType<UISizeRelateLock>{UISizeRelateLock::kTypeName};
  ComponentType<UISizeRelateLockAnchor>{UISizeRelateLockAnchor::kTypeName};
  ComponentType<UIScaleAdapteByAnother>(UIScaleAdapteByAnother::kTypeName)
      .Field("another", &UIScaleAdapteByAnother::another)
      .Field("defaultSize", &UIScaleAdapteByAnother::defaultSize);
  ComponentType<UIGridLayoutAutoSpacing>{UIGridLayoutAutoSpacing::kTypeName};
}

namespace {

// Exports the input field, the keyboard lift and the video player. Most members are bound
// directly; lambdas stand where a script function has to be adapted to the native callback.
void ExportTextEntry() {
  InputFieldFields(Class<KXWinputField>("KXW.UI.KXWinputField")
                       .Base<engine::InputField>()
                       .Property("hasDirty", &KXWinputField::hasDirty, &KXWinputField::SetHasDirty))
      .Method("CharacterLength", &KXWinputField::CharacterLength)
      .Method("CheckDirtyWords", &KXWinputField::CheckDirtyWords)
      .Method("SetOnValidateInput", [](KXWinputField& f, ScriptValidator v) {
        // An empty function has to be passed on as null. Wrapped in the lambda below it would look
        // like a set validator and throw std::bad_function_call when first called.
        if (!v) return f.SetOnValidateInput(nullptr);
        // The script function is moved into the closure, which keeps it alive for as long as the
        // field holds the validator.
        f.SetOnValidateInput([v = std::move(v)](const std::string& text, int index, const std::string& added) {
          // Turns the optional answer into the plain string the field expects: "x" stays "x", nil
          // becomes "".
          return v(text, index, added).value_or(std::string());
        });
      });
  using K = ChatViewAdaptMobileKeyBoard;
  // Scripts get _inputField only; RESOULUTION_HEIGHT can be set by a description but is not
  // exported here.
  Class<K>("KXW.UI.ChatViewAdaptMobileKeyBoard")
      .Base<engine::Behaviour>()
      .Field("_inputField", &K::_inputField)
      .Static("Create", &K::Create)
      .Static("AndroidGetKeyboardHeight", &K::AndroidGetKeyboardHeight)
      .Static("IOSGetKeyboardHeight", &K::IOSGetKeyboardHeight);
  using V = KXWVideoPlayer;
  // The listener setters take std::function by value and move it on, so the player ends up owning
  // the script's function. OnResume is in effect write-only: its getter returns null whatever has
  // been assigned.
  Class<V>("KXW.UI.KXWVideoPlayer")
      .Base<engine::Behaviour>()
      .Method("Play", &V::Play)
      .Method("Paused", &V::Paused)
      .Method("Pause", &V::Pause)
      .Method("Resume", &V::Resume)
      .Method("Stop", &V::Stop)
      .Method("SetAudioValue", &V::SetAudioValue)
      .Method("GetAudioValue", &V::GetAudioValue)
      .Method("SetVideoTime", &V::SetVideoTime)
      .Method("SetVideoTimeOffset", &V::SetVideoTimeOffset)
      .Method("GetVideoTime", &V::GetVideoTime)
      .Method("GetVideoDuration", &V::GetVideoDuration)
      .Method("SetOnStartListener", [](V& v, std::function<void()> f) { v.SetOnStartListener(std::move(f)); })
      .Method("SetOnPauseListener", [](V& v, std::function<void()> f) { v.SetOnPauseListener(std::move(f)); })
      .Method("SetOnFinishListener", [](V& v, std::function<void()> f) { v.SetOnFinishListener(std::move(f)); })
      .Property(
          "OnResume", [](const V&) { return nullptr; }, [](V& v, std::function<void()> f) { v.OnResume = std::move(f); });
}

void ExportTextAndLayout() {
  using M = ::UI::UIMarquee;
  // Scripts can set the loop count and speed but only read _isScrolling. The text and scroll
  // object, mTxtMsg and goScrollRect, are left to the scene description.
  Class<M>("UI.UIMarquee")
      .Base<engine::Behaviour>()
      .Field("loopCount", &M::loopCount)
      .Field("speed", &M::speed)
      .ReadOnlyField("_isScrolling", &M::_isScrolling)
      .Method("InitMarquee", [](M& m, ScriptSupplier next) {
        // The same guard as for the validator: an empty supplier must arrive as null, not as a
        // wrapper around nothing.
        if (!next) return m.InitMarquee(nullptr);
        // A supplier that answers nil hands the marquee an empty string.
        m.InitMarquee([next = std::move(next)] { return next().value_or(std::string()); });
      })
      .Method("StartMarquee", &M::StartMarquee)
      .Method("StopMarquee", &M::StopMarquee);
  Class<UICenteredText>("UICenteredText").Base<engine::Behaviour>().Method("Refresh", &UICenteredText::Refresh);
  // maxWidthOfMessageItem is a static, so a script that writes it changes the one value that all
  // C++ code reads.
  Class<UIChatHelper>("UIChatHelper")
      .StaticField("maxWidthOfMessageItem", &UIChatHelper::maxWidthOfMessageItem)
      .Static("InitOtherMsgItem", &UIChatHelper::InitOtherMsgItem)
      .Static("InitSelfMsgItem", &UIChatHelper::InitSelfMsgItem)
      .Static("SetMsgItemLayout", &UIChatHelper::SetMsgItemLayout);
}

// Constructing this object only hands over the callback. The types are registered in the
// BeforeFirstScene phase, so that descriptions in the first scene can already name them.
const engine::StartupHook kChatWidgetExportsTypesHook(engine::StartupPhase::BeforeFirstScene, "UI chat widget types",
                                     [] { RegisterChatWidgetTypes(); });

// Joins the two halves, because the Exports object below takes a single function.
void ExportChatWidgets() {
  ExportTextEntry();
  ExportTextAndLayout();
}
const engine::lua::Exports kChatWidgetExports(&ExportChatWidgets);
}  // namespace

}  // namespace KXW::UI
