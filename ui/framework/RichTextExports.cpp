// The rich text, its emoji manager and graphic: component types, the sprite
// asset kind and the script exports.
#include "engine/lua/Class.h"
#include "engine/lua/EventBinding.h"
#include "engine/prefab/AssetEvent.h"
#include "engine/prefab/ComponentType.h"
#include "engine/ui/TextFields.h"
#include "ui/framework/FrameworkExports.h"
#include "ui/framework/KXWRichText.h"
#include "ui/framework/KXWTextManager.h"

namespace KXW {

// Ties stored field names to the members that receive them, so changing one of these strings
// breaks the data that uses it.
void RegisterRichTextTypes() {
  using engine::prefab::ComponentType;
  KXWSpriteAsset::RegisterAssetKind();
  // Lets an event stored in an asset name ClickHref as its listener; string and int32_t are the
  // argument types of that event.
  engine::prefab::AssetEventMethods<std::string, int32_t>::Register<KXWRichText>("ClickHref", &KXWRichText::ClickHref);
  ComponentType<KXWRichText> rich(KXWRichText::kTypeName);
  // The fields common to texts come first, then those added for the rich text. m_Key goes through
  // SetKey instead of being written straight into a member.
  engine::DescribeTextFields(rich)
      .Property("m_Key", &KXWText::Key, &KXWText::SetKey)
      .Field("OnHrefClick", &KXWRichText::OnHrefClick);
  ComponentType<KXWSpriteGraphic>(KXWSpriteGraphic::kTypeName)
      .Field("color", &KXWSpriteGraphic::color)
      .Field("raycastTarget", &KXWSpriteGraphic::raycastTarget)
      .Field("_defaultShader", &KXWSpriteGraphic::_defaultShader)
      .Field("MKXWSpriteAsset", &KXWSpriteGraphic::MKXWSpriteAsset)
      .Field("_cellAmount", &KXWSpriteGraphic::_cellAmount)
      .Field("_speed", &KXWSpriteGraphic::_speed);
  ComponentType<KXWTextManager>(KXWTextManager::kTypeName).Field("m_spriteGraphics", &KXWTextManager::m_spriteGraphics);
}

void ExportRichText() {
  using engine::lua::Class;
  using engine::Ref;
  Class<KXWRichText>("KXWRichText")
      .Base<KXWText>()
      .Property("text", &KXWRichText::GetText, [](KXWRichText& t, std::string v) { t.SetText(std::move(v)); })
      .Property("OnHrefClick",
                [](KXWRichText& t) -> std::shared_ptr<engine::lua::BoundEvent> {
                  // The script may keep the binding longer than the component lives. A Ref is
                  // captured instead of a raw pointer, so once the component is gone the lookup
                  // yields null and not a dangling event.
                  Ref<KXWRichText> ref(&t);
                  return std::make_shared<engine::lua::EventBinding<std::string, int32_t>>(
                      [ref]() -> engine::Event<std::string, int32_t>* {
                        KXWRichText* p = ref.Get();
                        return p ? &p->OnHrefClick.Runtime() : nullptr;
                      });
                })
      .Static("GetEnFilterStr", [](const std::string& raw) { return KXWRichText::GetEnFilterStr(raw); });
  Class<KXWTextManager>("KXWTextManager").Base<engine::Behaviour>().Method("Initialize", &KXWTextManager::Initialize);
}

}  // namespace KXW
