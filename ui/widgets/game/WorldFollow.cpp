/*
 * Keeps UI elements in step with scene objects and reports when an element enters or leaves a view
 * rectangle. The components resolve their references in Start and do their work in the per-frame
 * updates, which skip what has not been resolved. The binding registry is static, so all its
 * instances share one pool, one map and one key counter; records go from pool to map on Bind and
 * back on UnBind.
 */
#include "ui/widgets/game/WorldFollow.h"

#include <string>

#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/Log.h"
#include "engine/text/NumberFormat.h"

using engine::RectTransform;

// ---- UpdateUIPosByObject ----

void UpdateUIPosByObject::Start() {
  rectTrans = dynamic_cast<RectTransform*>(GetTransform());
  canvas = GetComponentInParent<engine::Canvas>();
  childs.clear();
  engine::Transform* t = GetTransform();
  // The child list is taken once, so children added later do not count in the visibility test in
  // LateUpdate.
  for (size_t i = 0; i < t->ChildCount(); ++i) childs.emplace_back(t->GetChild(i));
}

void UpdateUIPosByObject::LateUpdate() {
  engine::Camera* camera = WorldCamera ? WorldCamera() : nullptr;
  engine::SceneObject* follow = followObj.Get();
  RectTransform* rect = rectTrans.Get();
  engine::Canvas* c = canvas.Get();
  if (!camera || !follow || !rect || !c || !WorldToUIPoint) return;
  bool shown = false;
  for (const auto& child : childs) {
    if (engine::Transform* t = child.Get(); t && t->GetSceneObject()->ActiveInHierarchy()) {
      shown = true;
      break;
    }
  }
  // With no listed child active in the hierarchy, the projection is skipped and the last position
  // stays.
  if (!shown) return;
  // The offset is added in world space, before projection, so its size on screen depends on the
  // camera.
  const engine::Vector3 point = follow->GetTransform()->Position() + engine::Vector3(0, mYOffset, 0);
  rect->anchoredPosition = WorldToUIPoint(c, point, camera);
}

// ---- LifebarFollow ----

void LifebarFollow::Start() {
  if (engine::Transform* t = GetTransform()->Find("slider")) slider = t->GetSceneObject()->GetComponent<engine::Slider>();
}

void LifebarFollow::Update() {
  if (engine::SceneObject* o = obj.Get()) GetTransform()->SetPosition(o->GetTransform()->Position());
  const float value = slider ? slider->value() : 0;
  engine::Log::Info(engine::text::FormatFloat(value));
}

// ---- UIBindToGO ----

std::shared_ptr<UIBindToGO::BTG> UIBindToGO::Pop() {
  if (bTGs_.empty()) return std::make_shared<BTG>();
  auto btg = bTGs_.back();
  bTGs_.pop_back();
  return btg;
}

void UIBindToGO::Push(const std::shared_ptr<BTG>& btg) {
  if (!btg) return;
  // Dropping both references keeps a pooled record from pointing at its old targets; the offset
  // stays until Bind overwrites it.
  btg->stran.Reset();
  btg->ttran.Reset();
  bTGs_.push_back(btg);
}

std::shared_ptr<UIBindToGO::BTG> UIBindToGO::Bind(engine::Transform* stran, engine::Transform* ttran,
                                                  const engine::Vector3& offset) {
  auto btg = Pop();
  btg->stran = stran;
  btg->ttran = ttran;
  btg->offset = offset;
  // Keys start at 1 because the counter is raised first. The caller receives the record, not the
  // key, so index() must be read before the next Bind to get the value UnBind needs.
  bindMap_[++index_] = btg;
  return btg;
}

void UIBindToGO::UnBind(int idx) {
  auto it = bindMap_.find(idx);
  if (it == bindMap_.end()) return;
  Push(it->second);
  bindMap_.erase(it);
}

void UIBindToGO::ResetForTests() {
  bTGs_.clear();
  bindMap_.clear();
  index_ = 0;
}

void UIBindToGO::LateUpdate() {
  if (engine::patch::PatchRegistry::Run("UIBindToGO.LateUpdate")) return;
  for (const auto& binding : bindMap_) (void)binding;  // placing each binding is not settled
}

// ---- CheckUIInViewArea ----

void CheckUIInViewArea::Start() {
  isVisible = false;
  if (engine::SceneObject* view = ViewRectControlObj.Get()) {
    mViewRectTransform = dynamic_cast<RectTransform*>(view->GetTransform());
    mThisObjRectTransform = dynamic_cast<RectTransform*>(GetTransform());
  }
}

// Positions are taken as centres, and rect1's size comes from mWidth and mHeight, not from its own
// rectangle. With width 700 at x = 0, the right edge is 350; a rect2 of width 200 at x = 450
// starts at 350, so they only touch and the strict comparison gives false.
bool CheckUIInViewArea::IsRectTransformOverlap(const RectTransform& rect1, const RectTransform& rect2) const {
  const engine::Vector3 p1 = rect1.Position(), p2 = rect2.Position();
  const engine::Rect r2 = rect2.GetRect();
  const float left1 = p1.x - mWidth / 2, right1 = p1.x + mWidth / 2;
  const float bottom1 = p1.y - mHeight / 2, top1 = p1.y + mHeight / 2;
  const float left2 = p2.x - r2.width / 2, right2 = p2.x + r2.width / 2;
  const float bottom2 = p2.y - r2.height / 2, top2 = p2.y + r2.height / 2;
  return right1 > left2 && right2 > left1 && top1 > bottom2 && top2 > bottom1;
}

void CheckUIInViewArea::LateUpdate() {
  // The first call only sets the flag, so overlap is tested from the second call on.
  if (!nextFrame) {
    nextFrame = true;
    return;
  }
  RectTransform* view = mViewRectTransform.Get();
  RectTransform* own = mThisObjRectTransform.Get();
  if (!view || !own || !mOnVisible) return;
  const bool overlap = IsRectTransformOverlap(*own, *view);
  // Only changes are reported: an element that starts outside triggers no callback until it first
  // enters.
  if (overlap && !isVisible) {
    isVisible = true;
    mOnVisible(true, GetSceneObject());
  } else if (!overlap && isVisible) {
    isVisible = false;
    mOnVisible(false, GetSceneObject());
  }
}
