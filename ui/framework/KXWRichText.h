#pragma once
// The localised text with inline tags "[id#name]": links that raise
// OnHrefClick with their name and id, right-aligned spans and emoji drawn by
// the nearest KXWTextManager above. Tags become the generator's markup
// before the mesh is generated; afterwards the mesh gets link underlines and
// click boxes, moved spans and the emoji placeholders' world corners.
//   id < -10  "[name]" in blue, a link of id -id
//   -4        name, moved to the right edge when on one line
//   -3        name in #6daff8, a link of id 3
//   -2        the localised "LC_MAIL_click_here", a link of id 2 that opens name
//   otherwise the emoji name of asset id, when the manager knows it
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/Regex.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/prefab/AssetEvent.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/TextGenerator.h"
#include "ui/framework/KXWText.h"
#include "ui/framework/KXWTextManager.h"

using HrefClickEvent = engine::prefab::AssetEvent<std::string, int32_t>;

struct HrefInfo {
  int32_t Id = 0;
  int32_t StartIndex = 0;  // 4 x the output index of the first visible character
  int32_t EndIndex = 0;
  std::string Name;
  engine::Color lineColor;
  std::vector<engine::Rect> Boxes;  // click boxes in local space, one per line
};

class KXWRichText : public KXWText, public engine::IPointerClickHandler {
 public:
  static constexpr const char* kTypeName = "KXWRichText";
  static constexpr const char* kMailKey = "LC_MAIL_click_here";

  HrefClickEvent OnHrefClick;

  // The output text (with markup), converted anew when the input changed.
  std::string GetText() const override;
  void SetText(std::string value) override;
  float preferredWidth() const override;
  float preferredHeight() const override;

  // Opens the name of a link of id 2 when it is an http or https address.
  void ClickHref(std::string name, int32_t id);
  // With language 0: spaces, tags and line breaks removed; else raw.
  static std::string GetEnFilterStr(std::string_view raw);
  // The tag conversion: fills the link, span and emoji lists.
  std::string GetOutputText(const std::string& inputText) const;

  KXWTextManager* InlineManager() const { return m_inlineManager.Get(); }
  const std::vector<std::unique_ptr<HrefInfo>>& HrefInfos() const { return _listHrefInfos; }
  const std::vector<std::unique_ptr<SpriteTagInfo>>& SpriteInfos() const { return m_spriteInfo; }
  const std::vector<std::pair<int32_t, int32_t>>& AlignIndex() const { return m_alignIndex; }
  const std::vector<int32_t>& CharactorPos() const { return m_CharactorPos; }
  const std::vector<engine::UICharInfo>& Characters() const { return m_Characters; }
  const std::string& BaseText() const { return _baseText; }

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void Update() override;
  void OnPointerClick(engine::PointerEventData& data) override;

  KXWRichText() = default;
  KXWRichText(const KXWRichText& o) : KXWText(o), OnHrefClick(o.OnHrefClick) {}
  ~KXWRichText() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWRichText>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    OnHrefClick.RemapReferences(map);
  }

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;

 private:
  void FindManager() const;
  void Convert(const std::string& input) const;
  void ReleaseRecords();
  void PlaceEmoji(engine::VertexHelper& vh, int v);
  void BoxLinks(engine::VertexHelper& vh, int v);
  void AlignSpans(engine::VertexHelper& vh, int v);
  void UpdateDrawSprite();
  // m_CharactorPos at a record index, bounded: -1 past the records.
  int QuadAt(int32_t index4) const;

  mutable engine::Ref<KXWTextManager> m_inlineManager;
  mutable std::vector<std::unique_ptr<SpriteTagInfo>> m_spriteInfo;
  mutable std::vector<std::unique_ptr<HrefInfo>> _listHrefInfos;
  mutable std::vector<std::pair<int32_t, int32_t>> m_alignIndex;
  mutable std::string m_textBuilder;
  std::vector<int32_t> m_lastRenderIndexs;
  std::vector<int32_t> m_CharactorPos;
  std::vector<engine::UICharInfo> m_Characters;
  mutable std::string _text;
  mutable std::string _baseText;
  mutable std::u16string _chars;
  mutable std::vector<KXW::RegexMatch> matches_;
  engine::TextGenerator generator_;
  engine::Vector3 orginPos{0, 0, 0};
  engine::Vector3 orginScale{0, 0, 0};
  engine::Quaternion orginRoation{0, 0, 0, 0};
  bool clickRegistered_ = false;
};
