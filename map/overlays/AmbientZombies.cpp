/*
 * Drives three independent kinds of decorative zombies. City groups are repositioned when the map
 * zoom changes, using directions collected in Start and an offset interpolated from a table.
 * Locked-area zombies each keep a timer and a state: when the timer runs out SetNewAction draws
 * the next action, and Update moves those that walk. Wild zombies make sure in Awake that they
 * have a box collider and forward trigger entries to their listeners.
 */
#include "map/overlays/AmbientZombies.h"

#include <cmath>

#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Random.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Transform.h"
#include "map/camera/facade/MapMgr.h"

// ---- city zombies ----

CityZombiesBehaviour::ConfigItem CityZombiesBehaviour::GetConfig(float zoom) const {
  if (Configs.empty()) return {};
  if (Configs.size() == 1) return Configs.front();
  for (size_t i = 1; i < Configs.size(); ++i) {
    // Finds the first entry above the zoom, which relies on Configs being ascending. A zoom at or
    // past the last entry leaves the loop and gets that entry unchanged.
    if (!(zoom < Configs[i].Zoom)) continue;
    const ConfigItem& a = Configs[i - 1];
    const ConfigItem& b = Configs[i];
    // Below the first entry t is clamped to 0, so its values hold. The returned Zoom is still the
    // asked one, not the table's.
    const float t = engine::Mathf::InverseLerp(a.Zoom, b.Zoom, zoom);
    return {zoom, engine::Mathf::Lerp(a.Speed, b.Speed, t), engine::Mathf::Lerp(a.WalkRange, b.WalkRange, t),
            engine::Mathf::Lerp(a.Offset, b.Offset, t)};
  }
  return Configs.back();
}

void CityZombiesBehaviour::Start() {
  _offsetDir.clear();
  engine::Transform* self = GetTransform();
  for (size_t i = 0; i < self->ChildCount(); ++i) {
    engine::Transform* c = self->GetChild(i);
    if (c->ChildCount() == 0) {
      D::Error("CityZombiesBehaviour: {0} has no zombie group under it; skipped", c->Name());
      continue;
    }
    // The child's own position gives the direction, but the object under it is what moves.
    // Children added after Start are not picked up.
    _offsetDir.emplace_back(engine::Ref<engine::Transform>(c->GetChild(0)), c->LocalPosition().Normalized());
  }
}

void CityZombiesBehaviour::Update() {
  if (!KXW::Map::MapMgr::IsLoaded()) return;
  const float zoom = KXW::Map::MapMgr::GetZoom();
  // Compares with the last applied zoom, not last frame's, so a slow drift still triggers once it
  // adds up to more than 0.01.
  if (std::fabs(zoom - _curZoom) <= 0.01f) return;
  _curZoom = zoom;
  const ConfigItem cfg = GetConfig(zoom);
  // An empty table yields Zoom 0: no event is raised and the groups stay where they are.
  if (!(cfg.Zoom > 0)) return;
  if (!OnZoomChanged.Empty()) OnZoomChanged(cfg.Speed, cfg.WalkRange);
  // The offset replaces the local position, so repeated zooms do not accumulate. A group destroyed
  // since Start is skipped.
  for (const auto& [group, dir] : _offsetDir)
    if (engine::Transform* t = group.Get()) t->SetLocalPosition(dir * cfg.Offset);
}

// ---- locked-area zombies ----

int LockedAreaZombieBehaviour::AniStateIsMove() {
  static const int hash = engine::Animator::StringToHash("IsMove");
  return hash;
}

void LockedAreaZombieBehaviour::Start() {
  _runtimeData.clear();
  _runtimeData.reserve(Zombies.size());
  // The timer starts at 0, so the first Update draws an action for each zombie at once.
  for (const auto& z : Zombies) _runtimeData.push_back({z, 0, kIdle, {0, 0, 0}});
  _faceValid = true;
  switch (FaceTo) {
    case WallDirection::LeftDown: _faceTo = {-1, 0, -1}; break;
    case WallDirection::LeftUp: _faceTo = {-1, 0, 1}; break;
    case WallDirection::RightUp: _faceTo = {1, 0, 1}; break;
    case WallDirection::RightDown: _faceTo = {1, 0, -1}; break;
    default:
      _faceValid = false;
      D::Error("LockedAreaZombieBehaviour: FaceTo {0} is no wall direction", static_cast<int32_t>(FaceTo));
  }
}

void LockedAreaZombieBehaviour::SetNewAction(RuntimeData& data) {
  engine::Animator* zombie = data.Zombie.Get();
  // Cleared before the draw, so idling or attacking does not inherit the flag from an earlier
  // walk.
  if (zombie) zombie->SetBool(AniStateIsMove(), false);
  engine::Random& random = engine::Random::Shared();
  // The weights form consecutive bands. With 1, 1 and 1, a draw of 0.4 idles, 1.5 walks and 2.5
  // attacks. Without path points the walk band falls through to attacking.
  const float r = random.Range(0.0f, IdleWeight + WalkWeight + AttackWeight);
  if (r < IdleWeight) {
    data.State = kIdle;
  } else if (r - IdleWeight < WalkWeight && !PathPoints.empty()) {
    data.State = kWalk;
    if (zombie) zombie->SetBool(AniStateIsMove(), true);
    const engine::Vector3& p = PathPoints[static_cast<size_t>(random.Range(0, static_cast<int32_t>(PathPoints.size())))];
    const float x = random.Range(-RandomRange, RandomRange);
    const float z = random.Range(-RandomRange, RandomRange);
    data.WalkTarget = p + engine::Vector3(x, 0, z);
  } else {
    data.State = kAttack;
    if (zombie) {
      zombie->Play(kAttackState);
      if (_faceValid) zombie->GetTransform()->SetLocalRotation(engine::Quaternion::LookRotation(_faceTo));
    }
  }
}

void LockedAreaZombieBehaviour::Update() {
  const float dt = engine::Time::DeltaTime();
  engine::Random& random = engine::Random::Shared();
  for (RuntimeData& data : _runtimeData) {
    engine::Animator* zombie = data.Zombie.Get();
    if (!zombie) continue;
    data.Timer -= dt;
    if (data.Timer <= 0) {
      SetNewAction(data);
      // Set after the action is drawn; a new walk takes its first step in this same frame.
      data.Timer = random.Range(ActionIntervalMin, ActionIntervalMax);
    }
    if (data.State != kWalk) continue;
    engine::Transform* t = zombie->GetTransform();
    const engine::Vector3 d = data.WalkTarget - t->LocalPosition();
    // The length is squared, so 0.01 means a distance of 0.1.
    if (d.SqrMagnitude() > 0.01f) {
      // Moves by a share of what remains, so the walk slows as it nears the target. From 10 units
      // away, 0.02 s at speed 1 covers 0.2.
      t->SetLocalPosition(t->LocalPosition() + d * (dt * WalkSpeed));
      t->SetLocalRotation(engine::Quaternion::LookRotation(d));
    } else {
      // Only the animation flag changes. The state stays kWalk until the timer draws a new action.
      zombie->SetBool(AniStateIsMove(), false);
    }
  }
}

// ---- wild zombies ----

void WildZombieBehaviour::Awake() {
  // A box set up in the scene is kept with its own size and trigger setting; only a created one
  // gets the values below.
  _collider = GetComponent<engine::BoxCollider>();
  if (!_collider) {
    D::Warning("Zombie need a collider component, will create one", GetSceneObject()->Name());
    auto* box = GetSceneObject()->AddComponent<engine::BoxCollider>();
    box->SetSize({0.7f, 1.9f, 0.7f});
    box->SetCenter({0, 1.1f, 0});
    box->SetIsTrigger(true);
    _collider = box;
  }
  if (engine::SceneObject* fx = IntoFx.Get()) fx->SetActive(false);
  if (engine::SceneObject* fx = DeathFx.Get()) fx->SetActive(false);
}

void WildZombieBehaviour::OnTriggerEnter(engine::Collider* other) {
  // Wild zombies carry this tag, so neighbours whose boxes overlap do not report each other.
  if (!other || other->CompareTag(kTag)) return;
  if (!OnZombieCollision.Empty()) OnZombieCollision(other);
}

void WildZombieBehaviour::SetColliderEnabled(bool isEnabled) {
  if (engine::BoxCollider* box = _collider.Get()) box->SetEnabled(isEnabled);
}
