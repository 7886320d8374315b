// Rect transforms, canvas groups and graphics for scripts.
#include <mutex>

#include "engine/lua/Class.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void ExportUiTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    using lua::Class;
    using R = RectTransform;
    Class<R>("engine.RectTransform")
        .Base<Transform>()
        .Method("GetAnchoredPosition", [](const R& r) { return r.anchoredPosition; })
        .Method("SetAnchoredPosition", [](R& r, Vector2 v) { r.anchoredPosition = v; })
        .Method("GetSizeDelta", [](const R& r) { return r.sizeDelta; })
        .Method("SetSizeDelta", [](R& r, Vector2 v) { r.sizeDelta = v; })
        .Method("GetPivot", [](const R& r) { return r.pivot; })
        .Method("SetPivot", [](R& r, Vector2 v) { r.pivot = v; })
        .Method("GetRect", &R::GetRect);
    Class<CanvasGroup>("engine.CanvasGroup")
        .Base<Behaviour>()
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    Class<Graphic>("engine.Graphic")
        .Base<Behaviour>()
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Method("GetColor", [](const Graphic& g) { return g.color; })
        .Method("SetColor", [](Graphic& g, Color c) { g.color = c; });
    Class<Image>("engine.Image").Base<Graphic>();
    Class<Text>("engine.Text")
        .Base<Graphic>()
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Property("fontStyle", [](const Text& t) { return static_cast<int>(t.fontStyle); },
                  [](Text& t, int s) {
                    if (s < 0 || s > 3) throw ArgumentError("fontStyle must be 0 to 3");
                    t.fontStyle = static_cast<FontStyle>(s);
                  });
  });
}

namespace {
const StartupHook kExportHook(StartupPhase::BeforeFirstScene, "UI exports", [] { lua::AddExports(&ExportUiTypes); });
}  // namespace

}  // namespace engine
