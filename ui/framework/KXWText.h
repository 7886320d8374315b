#pragma once
// The framework's UI text: a plain text, or the localised text of a key in
// the current language with the tables' escaped line breaks made real. It
// follows language changes. Beside it: IconText (an icon and a text set
// together), RoundText (a text shown with a fading animation) and the empty
// KXWMeshText.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Sprite.h"
#include "engine/collections/Event.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Graphic.h"

class KXWText : public engine::Text {
 public:
  static constexpr const char* kTypeName = "KXWText";

  // With a key, the key's entry in the current language, escaped; else the stored text.
  std::string GetText() const override;
  // While the game runs the key is cleared first, so the text shows as it is;
  // in the editor's edit mode the key stays.
  void SetText(std::string value) override;

  const std::string& Key() const { return m_Key; }
  // Shown from the next rebuild on.
  void SetKey(std::string key) { m_Key = std::move(key); }
  int32_t LanguageIndex() const { return m_LanguageIndex; }
  // The language refresh: the key's text in the current language becomes the stored text.
  void SetLanguageIndex(int32_t index);

  // The sum of the advances of the characters at the font size in the normal
  // style, in the font's pixels; a character the font cannot provide counts 0.
  float GetCharactersWidth(std::string_view characters) const;
  // Every backslash followed by n becomes a line break.
  static std::string Escape(std::string_view src);
  void ChaneLanguageEvent(const std::string& language, int32_t languageID);
  void SetEditorText(std::string text) { m_editorText = std::move(text); }
  const std::string& EditorText() const { return m_editorText; }

  void Start() override;
  void OnDestroy() override;

  KXWText() = default;
  KXWText(const KXWText& o) : Text(o), m_Key(o.m_Key), m_editorText(o.m_editorText), m_LanguageIndex(o.m_LanguageIndex) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWText>(); }

 private:
  std::string m_Key;
  std::string m_editorText;
  int32_t m_LanguageIndex = -1;
  bool subscribed_ = false;
};

class IconText : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "IconText";

  engine::Ref<engine::Text> txt;
  engine::Ref<engine::Image> icn;

  std::string text() const;
  void SetText(std::string value);
  std::shared_ptr<engine::Sprite> sourceImage() const;
  void SetSourceImage(std::shared_ptr<engine::Sprite> sprite);

  // The first active object named "Text" in the whole scene gives the text;
  // the image comes from its own object.
  void Start() override;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<IconText>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    txt = map.Map(txt);
    icn = map.Map(icn);
  }
};

class RoundText : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "RoundText";
  static constexpr const char* kFadingState = "RoundFading";

  // Shows its object with the text and plays the fading animation from its start.
  void SetText(const std::string& content);

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<RoundText>(); }
};

// Declared by the framework; nothing creates it.
class KXWMeshText : public engine::Object {
 public:
  KXWMeshText() = default;
};
