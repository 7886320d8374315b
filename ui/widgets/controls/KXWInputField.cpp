/*
 * Sizes an input field to its text, filters what is typed, and lifts a chat panel by the
 * keyboard's height. The scaler finds its field, text and scroll view in Awake, sizes itself once
 * in OnEnable and then resizes on change events, through a layout utility that draws on the
 * scaler's own layout methods. The input field notes work in OnSelect that LateUpdate or the end
 * of the edit carries out. The chat component polls the keyboard in Update and undoes the lift
 * when the edit ends.
 */
#include "ui/widgets/controls/KXWInputField.h"

#include <algorithm>
#include <cmath>

#include "core/words/DirtyWordsMgr.h"
#include "engine/input/TouchScreenKeyboard.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Format.h"
#include "engine/text/Utf.h"
#include "engine/ui/ScrollRect.h"

namespace KXW::UI {

using engine::RectTransform;

namespace {

size_t& GeneratorCount() {
  static size_t n = 0;
  return n;
}

}  // namespace

// ---- KXWInputFieldScaler ----

size_t KXWInputFieldScaler::GeneratorsMade() { return GeneratorCount(); }

engine::TextGenerator& KXWInputFieldScaler::generatorForLayout() const {
  if (!generator_) {
    generator_ = std::make_unique<engine::TextGenerator>();
    ++GeneratorCount();
  }
  return *generator_;
}

std::string KXWInputFieldScaler::Text() const { return mInputField ? mInputField->text() : std::string(); }

engine::TextGenerationSettings KXWInputFieldScaler::GetTextGenerationSettings(const engine::Vector2& extents) const {
  engine::TextGenerationSettings s;
  if (mTextComponent) s = mTextComponent->GetGenerationSettings(extents);
  s.generateOutOfBounds = true;
  return s;
}

// The generator answers in the rect's units (it divides by the pixels per unit itself).
float KXWInputFieldScaler::offsetHeight() const {
  // Zero stands for not measured yet, so a result of 0 is measured again on the next call. A later
  // change of text or font leaves the stored height as it is.
  if (offsetHeight_ == 0 && mTextComponent)
    offsetHeight_ = generatorForLayout().GetPreferredHeight(Text(), GetTextGenerationSettings({0, 0}));
  return offsetHeight_;
}

float KXWInputFieldScaler::offsetTextComponentLeftRingt() const {
  if (offsetTextComponentLeftRingt_ == 0 && mRect && mTextComponent) {
    const auto* textRect = dynamic_cast<const RectTransform*>(mTextComponent->GetTransform());
    if (textRect) {
      const engine::Rect f = mRect->GetRect(), t = textRect->GetRect();
      // The two gaps add up: a field spanning -200 to 200 with text spanning -190 to 180 gives 10
      // + 20 = 30.
      offsetTextComponentLeftRingt_ = std::fabs(f.x - t.x) + std::fabs(f.XMax() - t.XMax());
    }
  }
  return offsetTextComponentLeftRingt_;
}

float KXWInputFieldScaler::preferredWidth() const {
  if (fixedWidth) return originalSize.x;
  if (!mTextComponent) return -1;
  const float w = generatorForLayout().GetPreferredWidth(Text(), GetTextGenerationSettings({0, 0})) +
                  offsetTextComponentLeftRingt();
  // With an original width of 300, a text needing 250 stays at 300 and one needing 420 gets 420.
  return keepInitWidthSize ? std::max(originalSize.x, w) : w;
}

float KXWInputFieldScaler::preferredHeight() const {
  if (!mTextComponent) return -1;
  // The wrap width is the text's current one, so a new field width must be set before the height
  // is asked for.
  const float width = mTextComponent->GetPixelAdjustedRect().width;
  return generatorForLayout().GetPreferredHeight(Text(), GetTextGenerationSettings({width, 0})) + offsetHeight();
}

float KXWInputFieldScaler::minHeight() const {
  if (const RectTransform* view = mScrollRectTrans.Get()) m_desginRect = view->GetRect();
  return m_desginRect.height;
}

void KXWInputFieldScaler::Awake() {
  mInputField = engine::Ref<engine::InputField>(GetSceneObject()->GetComponent<engine::InputField>());
  mTextComponent = mInputField ? mInputField->textComponent : engine::Ref<engine::Text>();
  mRect = engine::Ref<RectTransform>(dynamic_cast<RectTransform*>(GetTransform()));
  if (mRect) mInitLocalPosition = mRect->LocalPosition();
  // The search starts at the parent and stops at the nearest scroll view; with none, the Ref stays
  // empty and OnValueChanged skips the repositioning.
  for (engine::Transform* t = GetTransform()->Parent(); t; t = t->Parent())
    if (t->GetSceneObject()->GetComponent<engine::ScrollRect>()) {
      mScrollRectTrans = engine::Ref<RectTransform>(dynamic_cast<RectTransform*>(t));
      break;
    }
  if (mTextComponent) mTextComponent->fontSize = fontSize;
  if (mInputField)
    if (auto* placeholder = dynamic_cast<engine::Text*>(mInputField->placeholder.Get())) placeholder->fontSize = fontSize;
  // Taken before OnEnable resizes the rect, since preferredWidth uses it as the fixed width or the
  // lower limit.
  if (mRect) originalSize = mRect->sizeDelta;
  if (mInputField)
    mInputField->lineType = fixedWidth ? engine::InputField::LineType::MultiLineNewline : engine::InputField::LineType::SingleLine;
}

void KXWInputFieldScaler::OnEnable() {
  // The wake's last step: the layout system counts this scaler only once it has woken.
  if (!sizedAtWake_ && mRect) {
    sizedAtWake_ = true;
    mRect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, engine::LayoutUtility::GetPreferredSize(*mRect, 1));
  }
  if (engine::InputField* field = mInputField.Get())
    valueChanged_ = field->onValueChanged.Add([self = engine::Ref<KXWInputFieldScaler>(this)](std::string v) {
      if (self) self->OnValueChanged(v);
    });
}

void KXWInputFieldScaler::OnDisable() {
  if (engine::InputField* field = mInputField.Get()) field->onValueChanged.Remove(std::exchange(valueChanged_, 0));
}

void KXWInputFieldScaler::Update() { engine::patch::PatchRegistry::Run("KXW.UI.KXWInputFieldScaler.Update"); }

void KXWInputFieldScaler::OnValueChanged(const std::string&) {
  RectTransform* rt = mRect.Get();
  if (!rt) return;
  if (!fixedWidth)
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, engine::LayoutUtility::GetPreferredSize(*rt, 0));
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, engine::LayoutUtility::GetPreferredSize(*rt, 1));
  if (const RectTransform* view = mScrollRectTrans.Get()) {
    m_desginRect = view->GetRect();
    // Moves the pivot by its share of the extra height so that the bottom edge stays put. With
    // pivot.y 0.5, a view of 400 and a field of 600, y rises by 100; the bottom is then 300 below
    // the pivot, the same place as 200 below the initial one.
    const float y = mInitLocalPosition.y + (rt->GetRect().height - m_desginRect.height) * rt->pivot.y;
    rt->SetLocalPosition({rt->LocalPosition().x, y, 0});
  }
}

// ---- KXWinputField ----

void KXWinputField::OnSelect(engine::BaseEventData&) {
  if (SelectAllFlag) mShouldSelectAll = true;
  // Once, however often it is selected: a second check would run on its own asterisks.
  if (checkDirty && !dirtyCheck_)
    dirtyCheck_ = onEndEdit.Add([self = engine::Ref<KXWinputField>(this)](std::string text) {
      if (self) self->CheckDirtyWords(text);
    });
}

void KXWinputField::OnPointerDown(engine::PointerEventData& data) {
  if (!data.dragging) InputField::OnPointerDown(data);
}

void KXWinputField::OnPointerClick(engine::PointerEventData& data) {
  if (!data.dragging) InputField::OnPointerClick(data);
}

void KXWinputField::LateUpdate() {
  InputField::LateUpdate();
  // The selection is counted in UTF-16 units, not in the string's bytes: two Chinese characters
  // take 6 bytes in UTF-8 but give a length of 2.
  if (mShouldSelectAll && Keyboard())
    Keyboard()->SetSelection({0, static_cast<int>(engine::text::Utf16Length(text()))});
  // Cleared with or without a keyboard, so a request from OnSelect lasts for one LateUpdate and
  // does not select the text at some later moment.
  mShouldSelectAll = false;
}

void KXWinputField::CheckDirtyWords(const std::string& rawText) {
  std::string clean;
  // The result is kept even when no replacement is wanted, so a caller can read hasDirty and
  // decide for itself.
  hasDirty_ = DirtyWordsMgr::CheckDirtyWords(rawText, clean);
  if (needReplace) SetText(clean);
}

int KXWinputField::CharacterLength() const { return static_cast<int>(engine::text::Utf16Length(text())); }

void KXWinputField::SetOnValidateInput(ValidateCallback callback) {
  // The field's hook works on a single UTF-16 unit while the callback takes and returns strings,
  // so both directions are converted. Of a longer answer only the first unit counts: "ab" inserts
  // a.
  onValidateInput = [callback = std::move(callback)](const std::string& text, int index, char16_t added) -> char16_t {
    if (!callback) return added;
    const std::string answer = callback(text, index, engine::text::ToUtf8(std::u16string(1, added)));
    const std::u16string units = engine::text::ToUtf16(answer);
    return units.empty() ? u'\0' : units[0];
  };
}

// ---- ChatViewAdaptMobileKeyBoard ----

ChatViewAdaptMobileKeyBoard* ChatViewAdaptMobileKeyBoard::Create(engine::SceneObject* attachRoot,
                                                                 engine::InputField* inputField) {
  if (!attachRoot) return nullptr;
  auto* c = attachRoot->AddComponent<ChatViewAdaptMobileKeyBoard>();
  // Start subscribes to whatever field is set by then; one assigned later gets no end-of-edit
  // handler.
  c->_inputField = engine::Ref<engine::InputField>(inputField);
  return c;
}

int ChatViewAdaptMobileKeyBoard::AndroidGetKeyboardHeight() {
  using engine::android::AndroidJavaClass;
  using engine::android::AndroidJavaObject;
  const AndroidJavaObject activity =
      AndroidJavaClass(engine::android::kPlayerClass).GetStatic<AndroidJavaObject>("currentActivity");
  const AndroidJavaObject view = activity.Get<AndroidJavaObject>("mPlayer").Call<AndroidJavaObject>("getView");
  const AndroidJavaObject rect("android.graphics.Rect");
  // Android writes the area left visible into the rect passed in, so this must come before the
  // height is read. With 2400 pixels of screen and 1500 visible, the answer is 900.
  view.Call("getWindowVisibleDisplayFrame", rect);
  return engine::Screen::Height() - rect.Call<int32_t>("height");
}

float ChatViewAdaptMobileKeyBoard::IOSGetKeyboardHeight() { return engine::TouchScreenKeyboard::AreaHeight(); }

void ChatViewAdaptMobileKeyBoard::Start() {
  engine::Log::Info("ChatViewAdaptMobileKeyBoard.start()");
  if (engine::InputField* field = _inputField.Get()) {
    engine::Ref<ChatViewAdaptMobileKeyBoard> self(this);
    field->onEndEdit.Add([self](std::string s) {
      if (self) self->OnEndEdit(s);
    });
    field->onValueChanged.Add([self](std::string s) {
      if (self) self->OnValueChanged(s);
    });
  }
  _adaptPanelRt = engine::Ref<RectTransform>(dynamic_cast<RectTransform*>(GetTransform()));
}

void ChatViewAdaptMobileKeyBoard::Update() {
  engine::InputField* field = _inputField.Get();
  RectTransform* panel = _adaptPanelRt.Get();
  if (!field || !panel || !field->isFocused()) return;
  const auto platform = engine::Application::Platform();
  const bool android = platform == engine::RuntimePlatform::Android;
  if (!android && platform != engine::RuntimePlatform::IPhonePlayer) return;
  const float k = android ? static_cast<float>(AndroidGetKeyboardHeight()) : IOSGetKeyboardHeight();
  const int screenHeight = engine::Screen::Height();
  // Scales screen pixels to the design height: a 900-pixel keyboard on a 2400-pixel screen gives
  // 900 * 1280 / 2400 = 480.
  const float y = k * RESOULUTION_HEIGHT / static_cast<float>(screenHeight);
  engine::Log::Info(engine::text::Format(
      android ? "安卓平台检测到InputField.isFocused为真，获取键盘高度：{0}, Screen.height：{1}"
              : "IOS平台检测到键盘高度：{0},Screen.height: {1}",
      y, screenHeight));
  const engine::Vector3 p = panel->Position();
  panel->SetPosition({p.x, y, p.z});
}

void ChatViewAdaptMobileKeyBoard::OnEndEdit(const std::string&) {
  if (RectTransform* panel = _adaptPanelRt.Get()) {
    // Zero offsets put the rect's corners on its anchors, which discards the y that Update wrote.
    panel->SetOffsetMin({0, 0});
    panel->SetOffsetMax({0, 0});
  }
}

}  // namespace KXW::UI
