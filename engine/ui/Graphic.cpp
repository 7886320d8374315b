#include "engine/ui/Graphic.h"

#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/TextGenerator.h"

namespace engine {

RectTransform* Graphic::GetRectTransform() const { return dynamic_cast<RectTransform*>(GetTransform()); }

Canvas* Graphic::GetCanvas() const { return Canvas::Of(GetSceneObject()); }

CanvasRenderer* Graphic::GetCanvasRenderer() {
  SceneObject* o = GetSceneObject();
  if (!o) return nullptr;
  if (auto* r = o->GetComponent<CanvasRenderer>()) return r;
  return o->AddComponent<CanvasRenderer>();
}

Color Graphic::DrawnColor() const {
  const CanvasRenderer* r = GetComponent<CanvasRenderer>();
  return r ? color * r->GetColor() : color;
}

bool Graphic::Raycast(const Vector2& screenPoint, const Camera* eventCamera) const {
  if (!raycastTarget || !IsActiveAndEnabled()) return false;
  if (const auto* r = GetComponent<CanvasRenderer>(); r && r->cull) return false;
  const RectTransform* rt = GetRectTransform();
  if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera)) return false;
  return CanvasGroup::GroupsAllow(GetSceneObject(), &CanvasGroup::blocksRaycasts);
}

TextGenerationSettings Text::GetGenerationSettings(const Vector2& extents) const {
  TextGenerationSettings s;
  s.font = font;
  s.fontSize = fontSize;
  s.fontStyle = fontStyle;
  s.lineSpacing = lineSpacing;
  s.richText = supportRichText;
  s.textAnchor = alignment;
  s.horizontalOverflow = horizontalOverflow;
  s.verticalOverflow = verticalOverflow;
  s.generationExtents = extents;
  if (const RectTransform* rt = GetRectTransform()) s.pivot = rt->pivot;
  s.pixelsPerUnit = PixelsPerUnit();
  s.color = DrawnColor();
  return s;
}

float Text::PixelsPerUnit() const {
  const Canvas* c = GetCanvas();
  return c ? c->RootCanvas()->ScaleFactor() : 1.0f;
}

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
  ComponentType<RawImage>(RawImage::kTypeName)
      .Field("color", &RawImage::color)
      .Field("raycastTarget", &RawImage::raycastTarget)
      .Field("uvRect", &RawImage::uvRect);
  ComponentType<Text>(Text::kTypeName)
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("fontStyle", &Text::fontStyle)
      .Field("color", &Text::color)
      .Field("raycastTarget", &Text::raycastTarget)
      .Field("alignment", &Text::alignment)
      .Field("horizontalOverflow", &Text::horizontalOverflow)
      .Field("verticalOverflow", &Text::verticalOverflow)
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("supportRichText", &Text::supportRichText)
      .Property(
          "font", [](const Text& t) { return t.font ? t.font->Name() : std::string(); },
          [](Text& t, const std::string& name) { t.font = name.empty() ? nullptr : Font::GetBuiltin(name); });
  ComponentType<Canvas>(Canvas::kTypeName)
      .Field("renderMode", &Canvas::renderMode)
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("planeDistance", &Canvas::planeDistance)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("overrideSorting", &Canvas::overrideSorting)
      .Field("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit)
      .Property("scaleFactor", &Canvas::ScaleFactor, &Canvas::SetScaleFactor);
  ComponentType<CanvasScaler>(CanvasScaler::kTypeName)
      .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
      .Field("scaleFactor", &CanvasScaler::scaleFactor)
      .Field("referenceResolution", &CanvasScaler::referenceResolution)
      .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
      .Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
  ComponentType<CanvasRenderer>(CanvasRenderer::kTypeName)
      .Property("color", &CanvasRenderer::GetColor, &CanvasRenderer::SetColor)
      .Field("cull", &CanvasRenderer::cull);
  RegisterUiControlTypes();
}

// Scenes name these types, so they are known before the first one loads.
const StartupHook kUiTypesHook(StartupPhase::BeforeFirstScene, "UiTypes", [] { RegisterUiTypes(); });

}  // namespace engine
