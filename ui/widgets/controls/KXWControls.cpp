/*
 * Turns input and layout events into visible changes: a container flips its selected flag on a
 * click and switches three lists of objects by it, a fitter passes its own size changes up to its
 * parent's layout, and an outline rewrites a graphic's mesh. In the container, m_Selected is the
 * state shared by Awake, the click path and Show, and the objects follow it only when Show runs.
 */
#include "ui/widgets/controls/KXWControls.h"

#include <algorithm>
#include <string>

#include "core/log/D.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/VertexHelper.h"
#include "ui/framework/EventTriggerListener.h"

namespace KXW::UI {

using engine::Ref;
using engine::RectTransform;

RectTransform* KXWContainerItem::rectTransform() {
  if (!m_Rect) m_Rect = Ref<RectTransform>(dynamic_cast<RectTransform*>(GetTransform()));
  return m_Rect.Get();
}

void KXWContainerItem::Show() {
  // Lists are applied in the order of the calls below, so an object in both ControlChildsOn and
  // ControlChildsOff ends up following the Off rule.
  auto set = [](const Rects& list, bool active) {
    for (const auto& r : list)
      if (RectTransform* rt = r.Get()) rt->GetSceneObject()->SetActive(active);
  };
  set(ControlChilds, m_Selected);
  set(ControlChildsOn, m_Selected);
  set(ControlChildsOff, !m_Selected);
}

void KXWContainerItem::ForceClick() {
  m_Selected = !m_Selected;
  Show();
}

void KXWContainerItem::Click(engine::SceneObject*, engine::PointerEventData&) { ForceClick(); }

void KXWContainerItem::Awake() {
  // One active child is enough to select the container; with none active, m_Selected keeps the
  // value it already had. Show then brings a mixed starting state into line.
  for (const auto& r : ControlChilds)
    if (RectTransform* rt = r.Get(); rt && rt->GetSceneObject()->ActiveSelf()) m_Selected = true;
  Show();
  if (auto* listener = GetComponent<EventTriggerListener>())
    listener->AddListener("onClick", {[self = Ref<KXWContainerItem>(this)](engine::SceneObject* go, engine::PointerEventData& d) {
                                        if (self) self->Click(go, d);
                                      },
                                      engine::EventKey{this, 0}});
}

void KXWContainerItem::RemoveControlChild(engine::SceneObject* go) {
  RectTransform* rt = go ? dynamic_cast<RectTransform*>(go->GetTransform()) : nullptr;
  if (!rt) D::Warning("[KXWContainerItem] RemoveControlChild : remove item is not has RectTransform");
  const Ref<RectTransform> r(rt);
  auto drop = [&r](Rects& list) {
    const auto it = std::find(list.begin(), list.end(), r);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
  };
  // Without a RectTransform no list is searched and both warnings are logged. Only a miss in
  // ControlChilds warns; the results for the On and Off lists are ignored.
  if (!rt || !drop(ControlChilds)) D::Warning("[KXWContainerItem] RemoveControlChild : remove item is not exist in list");
  if (rt) {
    drop(ControlChildsOn);
    drop(ControlChildsOff);
  }
}

void KXWContainerItem::RemapReferences(const engine::CloneMap& map) {
  for (Rects* list : {&ControlChildsOn, &ControlChildsOff, &ControlChilds})
    for (auto& r : *list) r = map.Map(r);
  // Dropping the cached transform makes the next rectTransform() call look it up again on this
  // component's own object.
  m_Rect = Ref<RectTransform>();
}

RectTransform* KXWContentSizeFitter::rectTransform() {
  if (!m_Rect) m_Rect = Ref<RectTransform>(dynamic_cast<RectTransform*>(GetTransform()));
  return m_Rect.Get();
}

void KXWContentSizeFitter::OnRectTransformDimensionsChange() {
  if (!IsActiveAndEnabled() || !rectTransform()) return;
  if (auto* parent = dynamic_cast<RectTransform*>(rectTransform()->Parent()))
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
}

void KXWOutline::ModifyMesh(engine::VertexHelper& vh) {
  if (!IsActiveAndEnabled()) return;
  std::vector<engine::UIVertex> verts;
  vh.GetUIVertexStream(verts);
  const int n = static_cast<int>(verts.size());
  const float x = effectDistance.x, y = effectDistance.y;
  const engine::Vector2 offsets[8] = {{x, y}, {x, -y}, {-x, y}, {-x, -y}, {-x, 0}, {x, 0}, {0, -y}, {0, y}};
  int start = 0;
  for (const auto& o : offsets) {
    // Each pass needs the one before to have grown the list by n. With n = 6 the ranges are 0-6,
    // 6-12 and so on up to 42-48.
    ApplyShadowZeroAlloc(verts, effectColor, start, start + n, o.x, o.y);
    start += n;
  }
  vh.Clear();
  vh.AddUIVertexTriangleStream(verts);
}

}  // namespace KXW::UI
