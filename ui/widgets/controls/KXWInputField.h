#pragma once
// Text entry on phones: a scaler that makes an input field grow with its
// text (keeping its bottom in place inside a scroll view), the framework's
// input field (select-all on the keyboard, forbidden words replaced at the
// end of an edit, a script validator, no focus from drags), and a lift that
// keeps a chat panel above the on-screen keyboard while its field has focus.
#include <functional>
#include <memory>
#include <string>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextGenerator.h"

namespace KXW::UI {

class KXWInputFieldScaler : public engine::Behaviour, public engine::ILayoutElement {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWInputFieldScaler";

  engine::Ref<engine::RectTransform> mScrollRectTrans;
  engine::Ref<engine::InputField> mInputField;
  engine::Ref<engine::Text> mTextComponent;
  engine::Ref<engine::RectTransform> mRect;
  engine::Vector3 mInitLocalPosition;
  engine::Vector2 originalSize;
  int fontSize = 50;
  bool fixedWidth = true;
  bool keepInitWidthSize = true;
  int priority = 1;

  // One line's height and the text's horizontal inset, each measured once (when not 0).
  float offsetHeight() const;
  float offsetTextComponentLeftRingt() const;
  engine::TextGenerator& generatorForLayout() const;
  // The generators scalers have made, for the benchmark.
  static size_t GeneratorsMade();
  // The text's own settings, with characters outside the extents generated.
  engine::TextGenerationSettings GetTextGenerationSettings(const engine::Vector2& extents) const;
  // The scroll view's rect when last seen (the design rect); minHeight refreshes it.
  mutable engine::Rect m_desginRect;

  float preferredWidth() const override;
  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return -1; }
  float flexibleWidth() const override { return -1; }
  float minHeight() const override;
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }
  int layoutPriority() const override { return priority; }

  // Re-sizes the field for its new text.
  void OnValueChanged(const std::string& v);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Does nothing: it exists so that a patch can replace it.
  void Update() override;

  KXWInputFieldScaler() = default;
  KXWInputFieldScaler(const KXWInputFieldScaler& o)
      : Behaviour(o), fontSize(o.fontSize), fixedWidth(o.fixedWidth), keepInitWidthSize(o.keepInitWidthSize),
        priority(o.priority) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWInputFieldScaler>(); }

 private:
  std::string Text() const;
  mutable float offsetHeight_ = 0;
  mutable float offsetTextComponentLeftRingt_ = 0;
  mutable std::unique_ptr<engine::TextGenerator> generator_;
  engine::EventToken valueChanged_ = 0;
  bool sizedAtWake_ = false;
};

class KXWinputField : public engine::InputField {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWinputField";
  // Text so far, the index, the added character as a string; its first character is inserted.
  using ValidateCallback = std::function<std::string(const std::string& text, int charIndex, const std::string& addedChar)>;

  bool SelectAllFlag = false;
  bool mShouldSelectAll = false;
  bool checkDirty = true;
  bool needReplace = true;

  bool hasDirty() const { return hasDirty_; }
  void SetHasDirty(bool v) { hasDirty_ = v; }
  void CheckDirtyWords(const std::string& rawText);
  int CharacterLength() const;
  // An empty or missing answer inserts nothing; no callback inserts the character as typed.
  void SetOnValidateInput(ValidateCallback callback);

  // Instead of the toolkit's select: the pending select-all, and the forbidden-word check at end of edit (once).
  void OnSelect(engine::BaseEventData& data) override;
  // Presses and clicks that belong to a drag do not reach the field.
  void OnPointerDown(engine::PointerEventData& data) override;
  void OnPointerClick(engine::PointerEventData& data) override;
  void LateUpdate() override;

  KXWinputField() = default;
  KXWinputField(const KXWinputField& o)
      : InputField(o), SelectAllFlag(o.SelectAllFlag), checkDirty(o.checkDirty), needReplace(o.needReplace) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWinputField>(); }

 private:
  bool hasDirty_ = false;
  engine::EventToken dirtyCheck_ = 0;
};

class ChatViewAdaptMobileKeyBoard : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.UI.ChatViewAdaptMobileKeyBoard";
  engine::Ref<engine::InputField> _inputField;
  engine::Ref<engine::RectTransform> _adaptPanelRt;
  float RESOULUTION_HEIGHT = 1280;

  static ChatViewAdaptMobileKeyBoard* Create(engine::SceneObject* attachRoot, engine::InputField* inputField);
  // Screen height less the visible display frame's, through the Android bridge; its errors pass.
  static int AndroidGetKeyboardHeight();
  static float IOSGetKeyboardHeight();
  void OnValueChanged(const std::string&) {}
  // Puts the panel back over its parent.
  void OnEndEdit(const std::string& currentInputString);

  void Start() override;
  // While the field has focus, the panel's world y follows the keyboard (Android and iOS only).
  void Update() override;

  ChatViewAdaptMobileKeyBoard() = default;
  ChatViewAdaptMobileKeyBoard(const ChatViewAdaptMobileKeyBoard& o)
      : Behaviour(o), _inputField(o._inputField), RESOULUTION_HEIGHT(o.RESOULUTION_HEIGHT) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ChatViewAdaptMobileKeyBoard>(); }
  void RemapReferences(const engine::CloneMap& map) override { _inputField = map.Map(_inputField); }
};

}  // namespace KXW::UI
