/*
 * Keeps a table of tagged guide targets, shrinks the hole in the guide mask, and decides whether a
 * click on the mask goes through to its target. A GuideTag enters the table when it starts and
 * leaves it when destroyed. PassPointEvent sends each pointer event down a UI or a scene path by
 * the tag's type, and a click ends as a hit or a miss. A hit delivers the click and runs the
 * callback; a miss normally replays the shrinking hole.
 */
#include "ui/widgets/game/GuideMask.h"

#include <algorithm>
#include <vector>

#include "engine/input/Input.h"
#include "engine/math/Vector4.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "ui/framework/UIMgr.h"

using engine::PointerEventData;
using engine::SceneObject;

// ---- GuideTagMgr ----

std::unordered_map<std::string, engine::Ref<GuideTag>>& GuideTagMgr::table() {
  // Built on first use, so the table is ready even for a caller that runs while statics are set
  // up.
  static std::unordered_map<std::string, engine::Ref<GuideTag>> t;
  return t;
}

void GuideTagMgr::InsertTag(const std::string& tag, GuideTag* go) {
  // The first holder keeps a tag. A second one with the same name is logged and not entered.
  if (table().count(tag)) {
    std::string s = "GuideTag重复添加:";
    s += tag;
    engine::Log::Error(s);
    return;
  }
  table().emplace(tag, engine::Ref<GuideTag>(go));
}

void GuideTagMgr::RemoveTag(const std::string& tag) { table().erase(tag); }

// Erases only when the entry belongs to this tag. If two objects carry the same name, destroying
// the one that InsertTag refused leaves the first one's entry in place.
void GuideTagMgr::RemoveOwnTag(const std::string& tag, const GuideTag* go) {
  auto it = table().find(tag);
  if (it != table().end() && it->second.InstanceID() == go->GetInstanceID()) table().erase(it);
}

bool GuideTagMgr::ContainsTag(const std::string& tag) { return table().count(tag) != 0; }

GuideTag* GuideTagMgr::GetTagComponent(const std::string& tag) {
  auto it = table().find(tag);
  return it == table().end() ? nullptr : it->second.Get();
}

// ---- GuideTag ----

void GuideTag::SetTag(const std::string& tag) {
  // Before Start only the name is stored, and Start enters it. Entering it here too would make
  // Start report a duplicate. After Start the old name is freed first, so setting the same name
  // again works as well.
  if (!isInit) {
    m_Tag = tag;
    return;
  }
  if (!m_Tag.empty()) GuideTagMgr::RemoveOwnTag(m_Tag, this);
  m_Tag = tag;
  if (!m_Tag.empty()) GuideTagMgr::InsertTag(m_Tag, this);
}

void GuideTag::Start() {
  isInit = true;
  if (!eventListener) eventListener = GetComponent<KXW::EventTriggerListener>();
  if (eventListener && !targetObject) {
    // Takes the first image that accepts raycasts, since UiPath compares this object with what the
    // UI raycast returns.
    for (engine::Image* image : GetSceneObject()->GetComponentsInChildren<engine::Image>()) {
      if (image->raycastTarget) {
        targetObject = image->GetSceneObject();
        break;
      }
    }
  }
  if (!m_Tag.empty()) GuideTagMgr::InsertTag(m_Tag, this);
}

void GuideTag::OnDestroy() {
  // From here on SetTag only stores the name, so a destroyed tag can't enter the table again.
  isInit = false;
  if (!m_Tag.empty()) GuideTagMgr::RemoveOwnTag(m_Tag, this);
}

// ---- GuideMaskController ----

namespace {
int CenterId() {
  static const int id = engine::Shader::PropertyToID("_Center");
  return id;
}
int RadiusId() {
  static const int id = engine::Shader::PropertyToID("_Radius");
  return id;
}
}  // namespace

void GuideMaskController::SetRadius(float r) {
  if (material) material->SetFloat(RadiusId(), r);
}

void GuideMaskController::SetCenter(float x, float y) {
  if (material) material->SetVector(CenterId(), engine::Vector4(x, y, 0, 0));
}

void GuideMaskController::Awake() {
  if (auto* image = GetComponent<engine::Image>()) material = image->material();
  SetRadius(maxRadius);
}

// Shrinks the hole by change on each update while the effect runs; a startTime of 0 means stopped.
// With maxRadius 500, minRadius 100 and change 50, the eighth update reaches 100 and the clamp
// holds it there. The clamp needs minRadius to be no greater than maxRadius.
void GuideMaskController::Update() {
  if (startTime < 0.01f) return;
  currRadius = std::clamp(currRadius - change, minRadius, maxRadius);
  SetRadius(currRadius);
}

void GuideMaskController::PlayEffect(float x, float y, float) {
  initParam = true;
  SetCenter(x, y);
  currRadius = maxRadius;
  startTime = engine::Time::GameTime();
}

// Stores the centre without starting, so that a later PlayEffect without arguments can.
void GuideMaskController::SetEffectParam(float x, float y, float) {
  initParam = true;
  SetCenter(x, y);
}

void GuideMaskController::PlayEffect() {
  // Without a centre there is nothing to replay.
  if (!initParam) return;
  currRadius = maxRadius;
  startTime = engine::Time::GameTime();
}

// Clearing initParam also stops misses from reopening the hole: PlayEffect without arguments does
// nothing until a new centre is given.
void GuideMaskController::StopEffect() {
  SetRadius(maxRadius);
  startTime = 0;
  initParam = false;
}

// ---- PassPointEvent ----

namespace {

bool ClickLike(const PointerEventData& data) {
  // A drag still counts as a click if the pointer ends close to where it was pressed. Both sides
  // are squared, which saves a square root.
  return !data.dragging || (data.pressPosition - data.position).SqrMagnitude() < KXW::UIMgr::ClickErrorRangeSqr;
}

// Delivers the event of one kind to an object's receivers through the event system.
void Deliver(PassPointEvent::Kind kind, SceneObject* o, PointerEventData& data) {
  namespace ee = engine::ExecuteEvents;
  switch (kind) {
    case PassPointEvent::Kind::Down:
      ee::Execute<engine::IPointerDownHandler>(o, [&](engine::IPointerDownHandler& h) { h.OnPointerDown(data); });
      break;
    case PassPointEvent::Kind::Up:
      ee::Execute<engine::IPointerUpHandler>(o, [&](engine::IPointerUpHandler& h) { h.OnPointerUp(data); });
      break;
    case PassPointEvent::Kind::Click:
      ee::Execute<engine::IPointerClickHandler>(o, [&](engine::IPointerClickHandler& h) { h.OnPointerClick(data); });
      break;
  }
}

// The input system's pointer: the first touch of the frame, else the mouse.
engine::Vector3 PointerPosition() {
  const auto& touches = engine::Input::Touches();
  if (!touches.empty()) return engine::Vector3(touches.front().position.x, touches.front().position.y, 0);
  return engine::Input::MousePosition();
}

}  // namespace

void PassPointEvent::Start() {
  if (!maskMissController) maskMissController = GetComponent<GuideMaskController>();
}

void PassPointEvent::Update() {
  // Unscaled time lets the guard run out while the game is paused. It counts from the last click
  // delivered, so blocked repeats don't prolong it.
  if (_targetClickCount != 0 && engine::Time::UnscaledTime() - _targetClickTime > kRepeatGuardSeconds)
    _targetClickCount = 0;
}

void PassPointEvent::RestartHole() {
  if (GuideMaskController* c = maskMissController.Get()) c->PlayEffect();
}

void PassPointEvent::Route(Kind kind, PointerEventData& data) {
  GuideTag* tag = target.Get();
  if (!tag) {
    // With no target, a click replays the hole unless forceClick is set; presses and releases do
    // nothing.
    if (kind == Kind::Click && !forceClick) RestartHole();
    return;
  }
  if (tag->tagType == GuideTag::kSceneTarget) ScenePath(kind, data, *tag);
  else UiPath(kind, data, *tag);
}

// Without passAllClick the target need only be somewhere in the raycast results, as the mask
// itself may lie above it. With passAllClick, events of every kind also go to the other listeners
// under the pointer, but a click still has to find the target to count as a hit.
void PassPointEvent::UiPath(Kind kind, PointerEventData& data, GuideTag& tag) {
  std::vector<engine::RaycastResult> results;
  if (engine::EventSystem* system = engine::EventSystem::current()) system->RaycastAll(data, results);
  SceneObject* want = tag.targetObject.Get();
  const bool passes = kind == Kind::Click && tag.tagType == GuideTag::kUiTarget && ClickLike(data);
  bool hit = false;
  if (!passAllClick) {
    const auto found = std::find_if(results.begin(), results.end(),
                                    [&](const engine::RaycastResult& r) { return want && r.gameObject.Get() == want; });
    if (found == results.end()) {
      // Only the click reports a miss, so one press, release and click beside the target gives a
      // single miss.
      if (kind == Kind::Click) Miss();
      return;
    }
    if (kind != Kind::Click) return;
    hit = passes;
  } else {
    for (const engine::RaycastResult& r : results) {
      SceneObject* o = r.gameObject.Get();
      if (!o) continue;
      // The target is left out of the delivery here because Pass gives it the click afterwards;
      // otherwise it would get the click twice.
      if (want && o == want) {
        hit = hit || passes;
        continue;
      }
      // The graphic that was hit may be a child of the object that listens, so its direct parent
      // is tried too, but nothing higher.
      if (o->GetComponent<KXW::EventTriggerListener>()) {
        Deliver(kind, o, data);
      } else if (engine::Transform* p = o->GetTransform()->Parent();
                 p && p->GetSceneObject()->GetComponent<KXW::EventTriggerListener>()) {
        Deliver(kind, p->GetSceneObject(), data);
      }
    }
    if (kind != Kind::Click) return;
  }
  if (hit) Pass(kind, data, tag, false);
  else Miss();
}

void PassPointEvent::ScenePath(Kind kind, PointerEventData& data, GuideTag& tag) {
  if (kind != Kind::Click) return;
  bool hit = false;
  if (engine::Camera* cam = engine::Camera::Main()) {
    const engine::Ray ray = cam->ScreenPointToRay(PointerPosition());
    engine::RaycastHit rh;
    // The nearest collider along the ray must be the target's own, so anything in front of it
    // turns the click into a miss. The tag also needs a listener, and the pointer must not have
    // been dragged away.
    hit = engine::Physics::Raycast(ray.origin, ray.direction, rh, kSceneRayLength) && rh.collider &&
          tag.targetObject && rh.collider->GetSceneObject() == tag.targetObject.Get() && tag.eventListener &&
          ClickLike(data);
  }
  if (hit) {
    Pass(kind, data, tag, true);
  } else {
    // Doesn't go through Miss, so forceClick has no effect on scene targets.
    if (missAction) missAction();
    RestartHole();
  }
}

// Delivers the first click and then only counts repeats until Update clears the count. A quick
// double click therefore reaches the target and runs action once, with the count at 2.
void PassPointEvent::Pass(Kind kind, PointerEventData& data, GuideTag& tag, bool normalClick) {
  if (_targetClickCount == 0) {
    if (KXW::EventTriggerListener* l = tag.eventListener.Get()) {
      if (normalClick) l->OnPointerClick(data);
      else l->OnPointerClickIgnoreSRFilter(data);
    } else {
      Deliver(kind, tag.GetSceneObject(), data);
    }
    if (action) action();
    _targetClickTime = engine::Time::UnscaledTime();
  }
  ++_targetClickCount;
}

// With forceClick a click beside the target still runs action, but the target gets no event and
// the hole isn't replayed.
void PassPointEvent::Miss() {
  if (forceClick) {
    if (action) action();
    return;
  }
  if (missAction) missAction();
  RestartHole();
}
