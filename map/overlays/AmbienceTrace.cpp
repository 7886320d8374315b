/*
 * Reports cloud changes as log lines and draws the ambience into top-down pictures. Trace compares
 * the ids of the live clouds and shadows with the sets kept from its previous report, and writes a
 * line only when one of them differs. PaintRegions keeps no state: it reads the region planes from
 * the scene and hands each visible one to the caller's blend function. Cloud dots take a third
 * path, through a painter that registers itself during static initialisation.
 */
#include "map/overlays/AmbienceTrace.h"

#include <cstdio>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/runtime/HostLine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/facade/MapMgr.h"
#include "map/camera/facade/MapTrace.h"
#include "map/overlays/MapLayerCloud.h"
#include "map/overlays/NPCRegionViewer.h"

namespace KXW::Map {

namespace {

// Dead references and ended clouds are left out, so a cloud counts as gone once it has ended, even
// if its object still exists. A set makes the comparison independent of list order.
std::set<int> Live(const std::vector<engine::Ref<MapCloud>>& list) {
  std::set<int> out;
  for (const auto& ref : list)
    if (MapCloud* c = ref.Get(); c && !c->IsEnded()) out.insert(c->GetInstanceID());
  return out;
}

// "2 (+1 −0)": the count now, those that came and those that went.
std::string Change(const std::set<int>& before, const std::set<int>& now) {
  // With {1, 2} before and {2, 3} now, 3 came and 1 went, which gives a count of 2 with one in and
  // one out.
  size_t in = 0, out = 0;
  for (int id : now) in += before.count(id) ? 0 : 1;
  for (int id : before) out += now.count(id) ? 0 : 1;
  std::string s = std::to_string(now.size());
  s += " (+";
  s += std::to_string(in);
  s += " \u2212";
  s += std::to_string(out);
  s += ')';
  return s;
}

// Clamps first, so the cast stays in range, then rounds to nearest: 0.5 gives 127.5 + 0.5, which
// is 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255 + 0.5f); }

}  // namespace

void AmbienceTrace::Trace(int64_t frame, MapLayer* layer) {
  auto* clouds = dynamic_cast<MapLayerCloud*>(layer);
  if (!clouds) return;
  std::set<int> c = Live(clouds->clouds());
  std::set<int> s = Live(clouds->shadows());
  // Both sets start empty, so a layer without clouds logs nothing on its first frames either.
  if (c == mClouds && s == mShadows) return;
  std::string line = "map ";
  line += std::to_string(frame);
  line += ' ';
  line += layer->LayerName();
  line += " clouds ";
  line += Change(mClouds, c);
  line += ", shadows ";
  line += Change(mShadows, s);
  char zoom[32];
  std::snprintf(zoom, sizeof zoom, ", zoom %.2f", static_cast<double>(MapMgr::GetZoom()));
  line += zoom;
  engine::HostLine(engine::LogType::Log, line);
  // Replaced only now, since both Change calls above need the previous sets.
  mClouds = std::move(c);
  mShadows = std::move(s);
}

void AmbienceTrace::PaintRegions(const Blend& blend) {
  engine::SceneObject* root = NPCRegionViewer::root();
  if (!root || !root->ActiveInHierarchy()) return;
  engine::Transform* t = root->GetTransform();
  for (size_t i = 0; i < t->ChildCount(); ++i) {
    engine::Transform* plane = t->GetChild(i);
    auto* renderer = plane->GetSceneObject()->GetComponent<engine::MeshRenderer>();
    if (!plane->GetSceneObject()->ActiveSelf() || !renderer || !renderer->SharedMaterial()) continue;
    const engine::Color c = renderer->SharedMaterial()->GetColor("_Color");
    const engine::Vector3 p = plane->Position();
    const engine::Vector3 s = plane->LossyScale();
    // The position is the plane's centre and the rectangle starts at its low corner, so half the
    // scale is taken off. A plane at x 600 with scale 400 covers 400 to 800. World z serves as the
    // picture's second axis, and rotation is not considered.
    blend(engine::Rect(p.x - s.x * 0.5f, p.z - s.z * 0.5f, s.x, s.z), {Byte(c.r), Byte(c.g), Byte(c.b)}, c.a);
  }
}

namespace {
// Clouds light, shadows dark, of every cloud layer of the loaded map, while they show.
void PaintClouds(const MapTrace::Canvas& canvas) {
  auto paint = [&canvas](const std::vector<engine::Ref<MapCloud>>& list, const std::array<uint8_t, 3>& colour) {
    for (const auto& ref : list)
      if (MapCloud* c = ref.Get(); c && c->GetSceneObject()->ActiveInHierarchy()) {
        const engine::Vector3 p = c->GetTransform()->Position();
        canvas.Dot(p.x, p.z, 3, colour);
      }
  };
  for (const auto& [name, l] : MapMgr::layers())
    if (auto* layer = dynamic_cast<MapLayerCloud*>(l.get())) {
      // Shadows go to the canvas before the clouds of the same layer.
      paint(layer->shadows(), {30, 34, 40});
      paint(layer->clouds(), {240, 244, 255});
    }
}

// The comma expression calls AddPainter and yields true; the constant exists only to run that call
// at start-up.
[[maybe_unused]] const bool gPainter = (MapTrace::AddPainter(&PaintClouds), true);
}  // namespace

}  // namespace KXW::Map
