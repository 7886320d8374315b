#pragma once
// A radar (spider) chart: one axis per value around the rect's pivot, radii
// half the rect's width and height; the value polygon filled or outlined in
// the graphic's colour, with an optional background, outline and split lines.
#include <array>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIVertex.h"

class RadarChart : public engine::MaskableGraphic {
 public:
  static constexpr const char* kTypeName = "RadarChart";
  enum class FillType : int32_t { Fill = 0, Line = 1 };

  FillType fillType = FillType::Fill;
  bool isFill = true;
  float lineWidth = 1;
  float fillPercent = 0.8f;
  std::vector<float> values;
  float angleOffset = 0;
  bool showBackground = false;
  engine::Color backgroundColor = engine::Color::Black();
  bool showOutline = true;
  bool showSplitLine = true;
  engine::Color splitLineColor = engine::Color::White();
  float splitLineWidth = 0.5f;
  float splitLineLength = 0.8f;

  // Each clamped to [0, 1]; the chart has five axes from then on.
  void SetValue(float v0, float v1, float v2, float v3, float v4);
  // Unclamped; an index outside the values throws ArgumentError and changes nothing.
  void SetValueByIndex(int index, float value);
  engine::Vector2 GetPoint(const engine::Vector2& size, int i) const;

  using Quad = std::array<engine::UIVertex, 4>;
  static Quad GetQuadVertices(const std::array<engine::Vector2, 4>& positions, const engine::Color32& color);
  Quad GetQuad(const std::array<engine::Vector2, 4>& vertPos) const;
  Quad GetLine(const engine::Vector2& start, const engine::Vector2& end) const;
  static Quad GetLine(const engine::Vector2& start, const engine::Vector2& end, const engine::Color32& color,
                      float width);
  static std::array<engine::Vector2, 4> GetDefaultUV();

  RadarChart() = default;
  RadarChart(const RadarChart&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<RadarChart>(); }

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};
