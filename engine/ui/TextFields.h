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

}  // namespace engine
