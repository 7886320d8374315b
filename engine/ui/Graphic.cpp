#include "engine/ui/Graphic.h"

#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

RectTransform* Graphic::GetRectTransform() const { return dynamic_cast<RectTransform*>(GetTransform()); }

void RegisterUiTypes() {
  using prefab::ComponentType;
  ComponentType<RectTransform>(RectTransform::kTypeName)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot);
  ComponentType<CanvasGroup>(CanvasGroup::kTypeName)
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  ComponentType<Image>(Image::kTypeName).Field("color", &Image::color).Field("raycastTarget", &Image::raycastTarget);
  ComponentType<Text>(Text::kTypeName)
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("fontStyle", &Text::fontStyle)
      .Field("color", &Text::color)
      .Field("raycastTarget", &Text::raycastTarget)
      .Property(
          "font", [](const Text& t) { return t.font ? t.font->Name() : std::string(); },
          [](Text& t, const std::string& name) { t.font = name.empty() ? nullptr : Font::GetBuiltin(name); });
}

// Scenes name these types, so they are known before the first one loads.
const StartupHook kUiTypesHook(StartupPhase::BeforeFirstScene, "UiTypes", [] { RegisterUiTypes(); });

}  // namespace engine
