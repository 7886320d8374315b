/*
 * Finds which graphics of a canvas lie under the pointer, and sets an image's alpha threshold for
 * buttons of irregular shape. Both raycast entries share one collecting step that filters
 * candidates and orders them deepest first; the event version then drops reversed, behind-camera
 * or blocked graphics and appends full results. The collecting step works in static buffers, so
 * raycasts must not overlap across threads or nest inside a graphic's own hit test.
 */
#include "ui/widgets/game/Q1GraphicRaycaster.h"

#include <algorithm>
#include <limits>

#include "engine/physics/Physics2D.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"

using namespace engine;

// Scratch buffers that keep their capacity between calls. While collecting, s_Depths[i] is the
// depth of s_SortedGraphics[i].
std::vector<Graphic*> Q1GraphicRaycaster::s_SortedGraphics;
std::vector<Graphic*> Q1GraphicRaycaster::s_Drawn;
std::vector<int> Q1GraphicRaycaster::s_Depths;

Canvas* Q1GraphicRaycaster::canvas() const {
  // Looked up on first use, and again whenever the reference is empty.
  if (!m_Canvas) m_Canvas = Ref<Canvas>(GetComponent<Canvas>());
  return m_Canvas.Get();
}

void Q1GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) const {
  Canvas* c = canvas();
  if (!c) return;
  GraphicRegistry::GetGraphicsForCanvas(c, m_Graphics);
  const std::vector<Graphic*>& graphics = m_Graphics;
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
      // Blocking is all or nothing: any 2D hit within the camera's clip range sets the limit to
      // the lowest float, so the later comparison drops each graphic whatever its distance.
      // Otherwise the limit is the largest float.
      hitDistance = blocked ? std::numeric_limits<float>::lowest() : std::numeric_limits<float>::max();
    }
  }

  m_RaycastResults.clear();
  // The registered list is the canvas's drawing order: each graphic's depth is its index.
  Collect(cam, pos, graphics, m_RaycastResults, [](const Graphic*, size_t i) { return static_cast<int>(i); });
  for (Graphic* g : m_RaycastResults) {
    const Transform* gt = g->GetTransform();
    if (ignoreReversedGraphics) {
      const Vector3 forward = cam ? cam->Forward() : Vector3::Forward();
      if (!(Vector3::Dot(forward, gt->Forward()) > 0)) continue;
    }
    float distance = 0;
    if (cam && !overlay) {
      const Vector3 normal = gt->Forward();
      // Distance along the ray to the graphic's plane: with the camera at the origin, the plane at
      // z = 10 and both directions (0, 0, 1), it is 10 / 1 = 10. A negative value means the plane
      // is behind the camera. On an overlay canvas the distance stays 0.
      distance = Vector3::Dot(normal, gt->Position() - cam->Position()) / Vector3::Dot(normal, ray.direction);
      if (distance < 0) continue;
    }
    if (distance >= hitDistance) continue;
    RaycastResult r;
    r.gameObject = Ref<SceneObject>(g->GetSceneObject());
    r.module = Ref<Behaviour>(const_cast<Q1GraphicRaycaster*>(this));
    r.distance = distance;
    r.screenPosition = pos;
    // The list may already hold other results, so numbering continues from its current size.
    r.index = static_cast<int>(resultAppendList.size());
    r.depth = static_cast<int>(std::find(graphics.begin(), graphics.end(), g) - graphics.begin());
    r.sortingLayer = c->EffectiveSortingLayerID();
    r.sortingOrder = c->EffectiveSortingOrder();
    r.worldPosition = cam ? ray.origin + ray.direction * distance : Vector3(pos.x, pos.y, 0);
    resultAppendList.push_back(r);
  }
}

template <class DepthOf>
void Q1GraphicRaycaster::Collect(const Camera* eventCamera, const Vector2& pointerPosition,
                                 const std::vector<Graphic*>& foundGraphics, std::vector<Graphic*>& results,
                                 DepthOf&& depthOf) {
  // s_SortedGraphics is not cleared here; it must arrive empty, which the clear at the end
  // ensures.
  s_Depths.clear();
  for (size_t i = 0; i < foundGraphics.size(); ++i) {
    Graphic* g = foundGraphics[i];
    if (!g) continue;
    const int depth = depthOf(g, i);
    // A depth of -1 marks a graphic that is not drawn by the canvas. The cheap checks come before
    // the rectangle test and the graphic's own test.
    if (depth == -1 || !g->raycastTarget) continue;
    if (const auto* r = g->GetComponent<CanvasRenderer>(); r && r->cull) continue;
    const RectTransform* rt = g->GetRectTransform();
    if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, pointerPosition, eventCamera)) continue;
    if (eventCamera && eventCamera->WorldToScreenPoint(rt->Position()).z > eventCamera->farClipPlane) continue;
    if (!g->Raycast(pointerPosition, eventCamera)) continue;
    s_SortedGraphics.push_back(g);
    s_Depths.push_back(depth);
  }
  // Deepest first, equal depths in list order: an insertion sort, stable and without a buffer (hits are few).
  for (size_t i = 1; i < s_SortedGraphics.size(); ++i)
    for (size_t j = i; j > 0 && s_Depths[j - 1] < s_Depths[j]; --j) {
      // Both lists are swapped together to keep each depth with its graphic: depths 1, 4, 2 end as
      // 4, 2, 1.
      std::swap(s_Depths[j - 1], s_Depths[j]);
      std::swap(s_SortedGraphics[j - 1], s_SortedGraphics[j]);
    }
  // Hits are appended, so a caller wanting only this call's hits empties the list first.
  results.insert(results.end(), s_SortedGraphics.begin(), s_SortedGraphics.end());
  s_SortedGraphics.clear();
}

void Q1GraphicRaycaster::Raycast(const Canvas* canvas, const Camera* eventCamera, const Vector2& pointerPosition,
                                 const std::vector<Graphic*>& foundGraphics, std::vector<Graphic*>& results) {
  // Depth is the place in the canvas's drawing order; the list given is that order as a rule.
  GraphicRegistry::GetGraphicsForCanvas(canvas, s_Drawn);
  Collect(eventCamera, pointerPosition, foundGraphics, results, [](const Graphic* g, size_t i) {
    // When the given list matches the drawing order, the index is the answer at once; otherwise
    // the graphic is searched for, and one absent from the canvas gets -1 and is skipped.
    if (i < s_Drawn.size() && s_Drawn[i] == g) return static_cast<int>(i);
    const auto it = std::find(s_Drawn.begin(), s_Drawn.end(), g);
    return it == s_Drawn.end() ? -1 : static_cast<int>(it - s_Drawn.begin());
  });
}

// Needs an Image on the same object; without one it logs an error and sets nothing.
void IrregularButton::Awake() {
  if (auto* image = GetComponent<Image>()) {
    image->alphaHitTestMinimumThreshold = kAlphaThreshold;
    return;
  }
  Log::Error("IrregularButton: no Image on " + GetSceneObject()->Name() + "; it stays inert");
}
