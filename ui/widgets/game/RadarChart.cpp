/*
 * Turns a list of values into the quads of a radar chart. GetPoint places an axis end on an
 * ellipse, the value scales that point from the centre, and OnPopulateMesh joins neighbouring
 * points sector by sector. The setters only store values and mark the graphic dirty; the shape is
 * worked out when the mesh is populated.
 */
#include "ui/widgets/game/RadarChart.h"

#include <cmath>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/runtime/Errors.h"
#include "engine/ui/VertexHelper.h"

using namespace engine;

void RadarChart::SetValue(float v0, float v1, float v2, float v3, float v4) {
  values = {Mathf::Clamp01(v0), Mathf::Clamp01(v1), Mathf::Clamp01(v2), Mathf::Clamp01(v3), Mathf::Clamp01(v4)};
  SetAllDirty();
}

void RadarChart::SetValueByIndex(int index, float value) {
  if (index < 0 || index >= static_cast<int>(values.size()))
    throw ArgumentError("RadarChart.SetValueByIndex: index " + std::to_string(index) + " outside " +
                     std::to_string(values.size()) + " values");
  values[static_cast<size_t>(index)] = value;
  SetAllDirty();
}

Vector2 RadarChart::GetPoint(const Vector2& size, int i) const {
  const float step = 360.0f / static_cast<float>(values.size());
  const float angle = (angleOffset + step * static_cast<float>(i)) * 0.017453292f;
  return {size.x * std::cos(angle), size.y * std::sin(angle)};
}

std::array<Vector2, 4> RadarChart::GetDefaultUV() { return {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}; }

RadarChart::Quad RadarChart::GetQuadVertices(const std::array<Vector2, 4>& positions, const Color32& color) {
  const auto uv = GetDefaultUV();
  Quad q;
  for (size_t i = 0; i < 4; ++i) q[i] = UIVertex{{positions[i].x, positions[i].y, 0}, color, uv[i]};
  return q;
}

RadarChart::Quad RadarChart::GetQuad(const std::array<Vector2, 4>& vertPos) const {
  return GetQuadVertices(vertPos, color);
}

RadarChart::Quad RadarChart::GetLine(const Vector2& start, const Vector2& end) const {
  return GetLine(start, end, splitLineColor, splitLineWidth);
}

RadarChart::Quad RadarChart::GetLine(const Vector2& start, const Vector2& end, const Color32& color, float width) {
  const Vector2 d = end - start;
  // (1, -d.x / d.y) is perpendicular to d: (3, 4) gives (1, -0.75), normalised (0.8, -0.6). A
  // level line would divide by zero, so it takes (0, 1).
  Vector2 n = d.y != 0 ? Vector2(1, -d.x / d.y) : Vector2(0, 1);
  n = n.Normalized() * (width / 2);
  return GetQuadVertices({start + n, end + n, end - n, start - n}, color);
}

void RadarChart::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  const RectTransform* rt = GetRectTransform();
  if (!rt || values.empty()) return;
  const Vector2 r = rt->GetRect().Size() * 0.5f;
  const int n = static_cast<int>(values.size());
  const Vector2 zero;
  auto add = [&vh](const Quad& q) {
    const UIVertex verts[4] = {q[0], q[1], q[2], q[3]};
    vh.AddUIVertexQuad(verts);
  };
  for (int i = 0; i < n; ++i) {
    const int j = i + 1 < n ? i + 1 : 0;
    const Vector2 p = GetPoint(r, i);
    const Vector2 vi = p * values[static_cast<size_t>(i)];
    const Vector2 vj = GetPoint(r, j) * values[static_cast<size_t>(j)];
    // Without isFill, a value of 0.5 and a fillPercent of 0.8 leave a band from 0.4 to 0.5 of the
    // radius.
    const Vector2 ii = isFill ? zero : vi * fillPercent;
    const Vector2 ij = isFill ? zero : vj * fillPercent;
    if (showBackground) add(GetQuadVertices({p, zero, zero, GetPoint(r, i + 1)}, backgroundColor));
    if (showOutline) add(GetLine(p, GetPoint(r, j)));
    switch (fillType) {
      case FillType::Line:
        add(GetLine(vi, vj, color, lineWidth));
        break;
      case FillType::Fill:
        add(GetQuad({vi, ii, ij, vj}));
        break;
      default:
        throw ArgumentError("RadarChart.fillType " + std::to_string(static_cast<int>(fillType)) + " is out of range");
    }
    if (showSplitLine) {
      // Axis 0 also borders the last sector, so its line waits until that sector's fill is added
      // and lies on top of it.
      if (i != 0) add(GetLine(zero, p * splitLineLength));
      if (i + 1 == n) add(GetLine(zero, GetPoint(r, 0) * splitLineLength));
    }
  }
}
