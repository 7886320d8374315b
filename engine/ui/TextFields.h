#pragma once
// The described fields of the text component, for it and the types derived
// from it. "text" sets the stored text as the asset holds it, past any
// override of the runtime setter.
#include <string>

#include "engine/prefab/ComponentType.h"
#include "engine/ui/Graphic.h"

namespace engine {

template <class T>
prefab::ComponentType<T>& DescribeTextFields(prefab::ComponentType<T>& type) {
  return type.Property("text", &Text::StoredText, [](T& t, std::string v) { t.Text::SetText(std::move(v)); })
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
          "font", [](const T& t) { return t.font ? t.font->Name() : std::string(); },
          [](T& t, const std::string& name) { t.font = name.empty() ? nullptr : Font::GetBuiltin(name); });
}

// The described fields of the image, for it and the types derived from it;
// "sprite" names a texture asset, shown whole.
template <class T>
prefab::ComponentType<T>& DescribeImageFields(prefab::ComponentType<T>& type) {
  return type.Field("color", &Image::color)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("maskable", &Image::maskable)
      .Field("type", &Image::type)
      .Field("fillCenter", &Image::fillCenter)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("fillClockwise", &Image::fillClockwise)
      .Field("preserveAspect", &Image::preserveAspect)
      .Field("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold)
      .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
      .Property("sprite", &Image::SpriteTexture, &Image::SetSpriteTexture);
}

}  // namespace engine
