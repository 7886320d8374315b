/*
 * Paints a mini-map into a plain byte buffer in software, without the engine's renderer. Draw
 * picks the oldest live mini-map, derives one scale from its rectangle and turns local coordinates
 * into pixels with two small lambdas. The background and frame go down first, then drawing is
 * clipped to the inset and the markers and the camera outline follow, later shapes covering
 * earlier ones. It only reads the mini-map, so the result depends on the state its last update
 * left.
 */
#include "map/overlays/MiniMapPicture.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "map/overlays/MiniMap.h"

namespace {

using Rgb = std::array<uint8_t, 3>;
constexpr Rgb kInset{16, 20, 28};
constexpr Rgb kFrame{235, 235, 235};
constexpr Rgb kOutline{255, 210, 60};
constexpr Rgb kMarker{80, 200, 255};
constexpr int kMargin = 8;

// Draws into a buffer it does not own, three bytes per pixel, row after row. Fill and Line write
// through Put, which drops pixels outside the clip, so shapes may run over the edges.
class Canvas {
 public:
  Canvas(std::vector<uint8_t>& rgb, int w, int h) : rgb_(rgb), w_(w), h_(h), x1_(w - 1), y1_(h - 1) {}
  // Later drawing stays within these pixels.
  void Clip(int x0, int y0, int x1, int y1) {
    // The limits are inclusive and cut to the picture, so no clip can let Put index outside it.
    x0_ = std::max(0, x0), y0_ = std::max(0, y0), x1_ = std::min(w_ - 1, x1), y1_ = std::min(h_ - 1, y1);
  }
  void Put(int x, int y, const Rgb& c) {
    if (x < x0_ || y < y0_ || x > x1_ || y > y1_) return;
    // The cast comes before the multiplication so that the offset is not computed in int. In a
    // picture 400 wide, pixel (2, 1) starts at byte 1206.
    std::copy(c.begin(), c.end(), rgb_.begin() + (static_cast<size_t>(y) * w_ + x) * 3);
  }
  void Fill(int x0, int y0, int x1, int y1, const Rgb& c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Put(x, y, c);
  }
  void Line(float x0, float y0, float x1, float y1, const Rgb& c) {
    // One step per pixel along the longer axis leaves no gaps; the minimum of 1 avoids dividing by
    // zero when both ends coincide.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))));
    for (int i = 0; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      Put(static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)), c);
    }
  }

 private:
  std::vector<uint8_t>& rgb_;
  int w_, h_;
  int x0_ = 0, y0_ = 0, x1_, y1_;
};

// Uses the graphic's tint without its alpha; a marker that has no graphic gets the default colour.
Rgb ColourOf(const engine::SceneObject& marker) {
  const auto* g = marker.GetComponent<engine::Graphic>();
  if (!g) return kMarker;
  const engine::Color c = g->color;
  // Adding 0.5 rounds to the nearest byte: 0.5 becomes 128, and 1 stays at 255.
  auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {byte(c.r), byte(c.g), byte(c.b)};
}

}  // namespace

// Also false for a transform that is not a rectangle, an empty rectangle or a buffer too small for
// the size; the buffer is then unchanged.
bool MiniMapPicture::Draw(std::vector<uint8_t>& rgb, int width, int height) {
  const std::vector<MiniMap*> live = MiniMap::Live();
  const MiniMap* mini = live.empty() ? nullptr : live.front();
  const auto* rect = mini ? dynamic_cast<const engine::RectTransform*>(mini->GetTransform()) : nullptr;
  if (!rect || rgb.size() < static_cast<size_t>(width) * height * 3) return false;
  const engine::Rect r = rect->GetRect();
  if (r.width <= 0 || r.height <= 0) return false;
  // A quarter of the picture's shorter side, in its top-right corner.
  const int size = std::max(16, std::min(width, height) / 4);
  // For a 400 x 300 picture the size is 75, so the inset starts at (317, 8).
  const float x0 = static_cast<float>(width - kMargin - size), y0 = static_cast<float>(kMargin);
  // The longer side fills the inset, which keeps the proportions: 180 units over 75 pixels give
  // about 0.42 pixels per unit.
  const float scale = static_cast<float>(size) / std::max(r.width, r.height);
  auto px = [&](float lx) { return x0 + (lx - r.x) * scale; };
  // Local y grows upwards and rows grow downwards, so the rectangle's top edge lands on y0.
  auto py = [&](float ly) { return y0 + (r.y + r.height - ly) * scale; };

  Canvas canvas(rgb, width, height);
  // Whole pixels shared by the fill, the frame and the clip, so the three agree on the edges.
  const int left = static_cast<int>(px(r.x)), right = static_cast<int>(px(r.x + r.width));
  const int top = static_cast<int>(py(r.y + r.height)), bottom = static_cast<int>(py(r.y));
  canvas.Fill(left, top, right, bottom, kInset);
  canvas.Line(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right), static_cast<float>(top), kFrame);
  canvas.Line(static_cast<float>(left), static_cast<float>(bottom), static_cast<float>(right), static_cast<float>(bottom), kFrame);
  canvas.Line(static_cast<float>(left), static_cast<float>(top), static_cast<float>(left), static_cast<float>(bottom), kFrame);
  canvas.Line(static_cast<float>(right), static_cast<float>(top), static_cast<float>(right), static_cast<float>(bottom), kFrame);
  canvas.Clip(left, top, right, bottom);

  // Markers: their rectangles at their current scale, centred on their positions.
  for (const auto& e : mini->mElements) {
    const engine::SceneObject* m = e.Get();
    // Skips references that no longer resolve and markers hidden by themselves or a parent.
    if (!m || !m->ActiveInHierarchy()) continue;
    const engine::Vector3 at = m->GetTransform()->LocalPosition();
    const auto* mr = dynamic_cast<const engine::RectTransform*>(m->GetTransform());
    const engine::Vector3 s = m->GetTransform()->LocalScale();
    // Half sizes in pixels: 10 units at scale 1 and 0.42 pixels per unit give about 2.1. The lower
    // bound keeps a tiny marker visible, and the absolute value allows mirrored scales.
    const float hw = std::max(0.5f, (mr ? mr->GetRect().width : 6.0f) * std::fabs(s.x) * scale * 0.5f);
    const float hh = std::max(0.5f, (mr ? mr->GetRect().height : 6.0f) * std::fabs(s.y) * scale * 0.5f);
    canvas.Fill(static_cast<int>(std::lround(px(at.x) - hw)), static_cast<int>(std::lround(py(at.y) - hh)),
                static_cast<int>(std::lround(px(at.x) + hw)), static_cast<int>(std::lround(py(at.y) + hh)), ColourOf(*m));
  }

  // The camera outline: the line's four world points, back in the mini-map's frame, closed.
  if (const engine::LineRenderer* line = mini->m_LineRender.Get(); line && line->PositionCount() > 0) {
    const engine::Transform* t = mini->GetTransform();
    std::vector<engine::Vector3> points;
    for (int i = 0; i < line->PositionCount(); ++i)
      points.push_back(line->useWorldSpace ? t->InverseTransformPoint(line->GetPosition(i)) : line->GetPosition(i));
    // The modulo joins the last point to the first; that closing segment is drawn only for a
    // looped line.
    for (size_t i = 0; i < points.size(); ++i) {
      const engine::Vector3& a = points[i];
      const engine::Vector3& b = points[(i + 1) % points.size()];
      if (i + 1 < points.size() || line->loop) canvas.Line(px(a.x), py(a.y), px(b.x), py(b.y), kOutline);
    }
    // Dots of 3 x 3 pixels, drawn after the segments so that they lie on top.
    for (const engine::Vector3& p : points)
      canvas.Fill(static_cast<int>(px(p.x)) - 1, static_cast<int>(py(p.y)) - 1, static_cast<int>(px(p.x)) + 1,
                  static_cast<int>(py(p.y)) + 1, kOutline);
  }
  return true;
}
