// Outside texts (mail, chat, server texts) through the rich text: the tag
// conversion and the mesh post-processing, in rectangles small enough to cut
// quads off. Every index the text yields must stay within the mesh.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "ui/framework/FrameworkExports.h"
#include "ui/framework/KXWRichText.h"
#include "ui/framework/KXWTextManager.h"

namespace {

// Feeds arbitrary text through one rich-text widget and checks the mesh it yields. The scene is
// built once and kept between inputs, so each run starts from the widget state the last one left.
// The first two input bytes size the rectangle and the rest becomes the text. A canvas update, the
// manager's LateUpdate and a second canvas update then run before the mesh and sprite records are
// compared.
struct Scene {
  KXWRichText* text = nullptr;
  KXWTextManager* manager = nullptr;
  Scene() {
    // Registration comes first because the manager, the sprite graphic and the rich text are added
    // below by type name.
    engine::RegisterUiTypes();
    KXW::RegisterUiFrameworkTypes();
    engine::SceneObject* canvas = engine::SceneObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    manager = static_cast<KXWTextManager*>(canvas->AddComponent(KXWTextManager::kTypeName));
    engine::SceneObject* e = engine::SceneObject::Create("emoji");
    e->AddComponent<engine::RectTransform>();
    e->GetTransform()->SetParent(canvas->GetTransform(), false);
    auto* g = static_cast<KXWSpriteGraphic*>(e->AddComponent(KXWSpriteGraphic::kTypeName));
    g->MKXWSpriteAsset = KXWSpriteAsset::Parse(
        R"({"Id": 7, "ListSpriteGroup": [{"Tag": "a", "Size": 30, "Width": 2, "ListSpriteInfor": [{"Uv": [[0, 0]]}]}]})");
    // The graphic has its asset and is on the manager's list before Initialize runs.
    manager->m_spriteGraphics.emplace_back(g);
    manager->Initialize();
    engine::SceneObject* t = engine::SceneObject::Create("text");
    t->AddComponent<engine::RectTransform>();
    t->GetTransform()->SetParent(canvas->GetTransform(), false);
    text = static_cast<KXWRichText*>(t->AddComponent(KXWRichText::kTypeName));
    text->font = engine::Font::GetBuiltin();
    text->fontSize = 16;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scene scene;
  if (size < 2) return 0;
  auto* rt = static_cast<engine::RectTransform*>(scene.text->GetTransform());
  // Width falls in 1 to 200 and height in 1 to 80, never zero: bytes 250 and 80 give 51 by 1.
  rt->sizeDelta = {static_cast<float>(data[0] % 200 + 1), static_cast<float>(data[1] % 80 + 1)};
  scene.text->SetText(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
  scene.text->SetVerticesDirty();
  engine::Graphic::PerformCanvasUpdate();
  scene.manager->LateUpdate();
  engine::Graphic::PerformCanvasUpdate();
  const int v = static_cast<int>(scene.text->MeshVertices().size());
  // Index counts vertices, four to a quad, so index 9 needs at least three character positions.
  // Negatives are tested separately because -1 / 4 truncates to 0 and would pass as the first
  // quad.
  for (const auto& r : scene.text->SpriteInfos())
    if (r->Placed && (r->Index < 0 || r->Index / 4 >= static_cast<int>(scene.text->CharactorPos().size()))) __builtin_trap();
  if (v % 4 != 0) __builtin_trap();
  return 0;
}
