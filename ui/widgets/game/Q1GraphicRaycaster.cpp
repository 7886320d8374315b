#include "ui/widgets/game/Q1GraphicRaycaster.h"

#include <algorithm>
#include <limits>

#include "engine/physics/Physics2D.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"

using namespace engine;

std::vector<Graphic*> Q1GraphicRaycaster::s_SortedGraphics;

Canvas* Q1GraphicRaycaster::canvas() const {
  if (!m_Canvas) m_Canvas = Ref<Canvas>(GetComponent<Canvas>());
  return m_Canvas.Get();
}

void Q1GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) const {
  Canvas* c = canvas();
  if (!c) return;
  const std::vector<Graphic*> graphics = GraphicRegistry::GetGraphicsForCanvas(c);
  if (graphics.empty()) return;
  const Camera* cam = eventCamera();
  Vector2 pos;
  if (!EventPosition(eventData.position, pos)) return;

  const bool overlay = c->RootCanvas()->renderMode == RenderMode::ScreenSpaceOverlay;
  float hitDistance = std::numeric_limits<float>::max();
  Ray ray;
  if (cam) ray = cam->ScreenPointToRay({pos.x, pos.y, 0});
  if (!overlay && blockingObjects != BlockingObjects::None) {
    const Camera* block = block_camera.Get();
    if ((blockingObjects == BlockingObjects::TwoD || blockingObjects == BlockingObjects::All) && block) {
      const Ray blockRay = block->ScreenPointToRay({pos.x, pos.y, 0});
      const float reach = block->farClipPlane - block->nearClipPlane;
      const bool blocked = !Physics2D::GetRayIntersectionAll(blockRay, reach, block->cullingMask).empty();
      hitDistance = blocked ? std::numeric_limits<float>::lowest() : std::numeric_limits<float>::max();
    }
  }

  m_RaycastResults.clear();
  Raycast(c, cam, pos, graphics, m_RaycastResults);
  for (Graphic* g : m_RaycastResults) {
    const Transform* gt = g->GetTransform();
    if (ignoreReversedGraphics) {
      const Vector3 forward = cam ? cam->Forward() : Vector3::Forward();
      if (!(Vector3::Dot(forward, gt->Forward()) > 0)) continue;
    }
    float distance = 0;
    if (cam && !overlay) {
      const Vector3 normal = gt->Forward();
      distance = Vector3::Dot(normal, gt->Position() - cam->Position()) / Vector3::Dot(normal, ray.direction);
      if (distance < 0) continue;
    }
    if (distance >= hitDistance) continue;
    RaycastResult r;
    r.gameObject = Ref<SceneObject>(g->GetSceneObject());
    r.module = Ref<Behaviour>(const_cast<Q1GraphicRaycaster*>(this));
    r.distance = distance;
    r.screenPosition = pos;
    r.index = static_cast<int>(resultAppendList.size());
    r.depth = g->depth();
    r.sortingLayer = c->EffectiveSortingLayerID();
    r.sortingOrder = c->EffectiveSortingOrder();
    r.worldPosition = cam ? ray.origin + ray.direction * distance : Vector3(pos.x, pos.y, 0);
    resultAppendList.push_back(r);
  }
}

void Q1GraphicRaycaster::Raycast(const Canvas* canvas, const Camera* eventCamera, const Vector2& pointerPosition,
                                 const std::vector<Graphic*>& foundGraphics, std::vector<Graphic*>& results) {
  // Depth is the place in the canvas's drawing order; the list given is that order as a rule.
  const std::vector<Graphic*> drawn = GraphicRegistry::GetGraphicsForCanvas(canvas);
  auto depthOf = [&](const Graphic* g, size_t i) {
    if (i < drawn.size() && drawn[i] == g) return static_cast<int>(i);
    const auto it = std::find(drawn.begin(), drawn.end(), g);
    return it == drawn.end() ? -1 : static_cast<int>(it - drawn.begin());
  };
  std::vector<int> depths;
  for (size_t i = 0; i < foundGraphics.size(); ++i) {
    Graphic* g = foundGraphics[i];
    if (!g) continue;
    const int depth = depthOf(g, i);
    if (depth == -1 || !g->raycastTarget) continue;
    if (const auto* r = g->GetComponent<CanvasRenderer>(); r && r->cull) continue;
    const RectTransform* rt = g->GetRectTransform();
    if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, pointerPosition, eventCamera)) continue;
    if (eventCamera && eventCamera->WorldToScreenPoint(rt->Position()).z > eventCamera->farClipPlane) continue;
    if (!g->Raycast(pointerPosition, eventCamera)) continue;
    s_SortedGraphics.push_back(g);
    depths.push_back(depth);
  }
  std::vector<size_t> order(s_SortedGraphics.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return depths[a] > depths[b]; });
  for (size_t i : order) results.push_back(s_SortedGraphics[i]);
  s_SortedGraphics.clear();
}

void IrregularButton::Awake() {
  if (auto* image = GetComponent<Image>()) {
    image->alphaHitTestMinimumThreshold = kAlphaThreshold;
    return;
  }
  Log::Error("IrregularButton: no Image on " + GetSceneObject()->Name() + "; it stays inert");
}
