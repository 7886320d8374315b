/*
 * Text components that sit on the engine's own text, image and animator. A KXWText with a key
 * computes its text from the localisation tables on every read, and from Start to OnDestroy it
 * listens for language changes, each of which writes the translated text into the stored text.
 * IconText and RoundText forward to other components and do nothing for those that are absent.
 */
#include "ui/framework/KXWText.h"

#include "core/l10n/LocalizationMgr.h"
#include "engine/anim/Animator.h"
#include "engine/runtime/Application.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Utf.h"

using KXW::Localization::LocalizationMgr;

std::string KXWText::GetText() const {
  if (m_Key.empty()) return StoredText();
  return Escape(LocalizationMgr::GetText(m_Key, m_LanguageIndex));
}

void KXWText::SetText(std::string value) {
  if (engine::Application::IsPlaying()) m_Key.clear();
  StoreText(std::move(value));
}

// With an empty key GetText returns the stored text, so a plain text is stored back unchanged.
void KXWText::SetLanguageIndex(int32_t index) {
  m_LanguageIndex = index;
  SetKey(m_Key);
  // Stored directly, not through SetText, which would drop the key while the
  // game runs and leave the text deaf to every later language change.
  StoreText(KXWText::GetText());  // not a derived text's output (a rich text's markup)
}

float KXWText::GetCharactersWidth(std::string_view characters) const {
  if (!font || characters.empty()) return 0;
  font->RequestCharactersInTexture(characters, fontSize, fontStyle);
  float width = 0;
  for (char32_t c : engine::text::CodePoints(characters)) {
    if (auto info = font->GetCharacterInfo(c, fontSize, engine::FontStyle::Normal)) width += static_cast<float>(info->advance);
  }
  return width;
}

// Scans left to right and skips the n it has used. A backslash at the very end, or before another
// character, is copied as it is; of two backslashes and an n, the first is copied and the second
// makes the break.
std::string KXWText::Escape(std::string_view src) {
  std::string out;
  out.reserve(src.size());
  for (size_t i = 0; i < src.size(); ++i) {
    if (src[i] == '\\' && i + 1 < src.size() && src[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += src[i];
    }
  }
  return out;
}

void KXWText::ChaneLanguageEvent(const std::string& language, int32_t languageID) {
  (void)language;
  SetLanguageIndex(languageID);
}

void KXWText::Start() {
  // Guards against a second subscription. The copy constructor leaves the flag out, so a clone
  // begins with false and subscribes under its own address.
  if (subscribed_) return;
  subscribed_ = true;
  // The handler holds a Ref instead of a bare this and does nothing once the Ref yields null.
  engine::Ref<KXWText> self(this);
  LocalizationMgr::ChaneLanguageEvent.Add({this, 0}, [self](std::string language, int32_t id) {
    if (KXWText* t = self.Get()) t->ChaneLanguageEvent(language, id);
  });
}

void KXWText::OnDestroy() {
  if (subscribed_) LocalizationMgr::ChaneLanguageEvent.Remove(engine::EventKey{this, 0});
  subscribed_ = false;
}

std::string IconText::text() const {
  engine::Text* t = txt.Get();
  return t ? t->GetText() : std::string();
}

void IconText::SetText(std::string value) {
  if (engine::Text* t = txt.Get()) t->SetText(std::move(value));
}

std::shared_ptr<engine::Sprite> IconText::sourceImage() const {
  engine::Image* i = icn.Get();
  return i ? i->sprite : nullptr;
}

void IconText::SetSourceImage(std::shared_ptr<engine::Sprite> sprite) {
  if (engine::Image* i = icn.Get()) {
    i->sprite = std::move(sprite);
    // The sprite is assigned directly to the field, so the image has to be marked for rebuilding
    // here.
    i->SetAllDirty();
  }
}

// Overwrites both references, whatever was set before. Either may end up null, and the accessors
// then return an empty text or a null sprite.
void IconText::Start() {
  engine::SceneObject* found = engine::SceneObject::Find("Text");
  txt = engine::Ref<engine::Text>(found ? found->GetComponent<engine::Text>() : nullptr);
  icn = engine::Ref<engine::Image>(GetComponent<engine::Image>());
}

void RoundText::SetText(const std::string& content) {
  engine::SceneObject* o = GetSceneObject();
  if (!o) return;
  o->SetActive(true);
  if (auto* t = o->GetComponent<engine::Text>()) t->SetText(content);
  if (auto* a = o->GetComponent<engine::Animator>()) a->Play(kFadingState, 0, 0.0f);
}
