/*
 * Runs one cloud or shadow through its life: Start draws its random duration, speed and sprite,
 * and Update then advances a clock that selects fade-in, full visibility, fade-out or the end. The
 * phase limits are measured in seconds on that one clock, so FadeOut can skip ahead just by moving
 * it. The object drifts in each phase, and ending it hides it and sets a flag for its owner to
 * collect.
 */
#include "map/overlays/MapCloud.h"

#include <algorithm>
#include <cmath>

#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/Map.h"

float MapCloudConf::Random(const engine::Vector2& range) { return engine::Random::Shared().Range(range.x, range.y); }

void MapCloud::SetZoom(float zoom) {
  mCurrentZoom = zoom;
  if (std::fabs(zoom - mStartZoom) > mForceFadeOutZoomDelta) FadeOut();
}

void MapCloud::ScreenScale(engine::SpriteRenderer* sr) {
  ::Map* map = ::Map::currentMap;
  ::MapCamera* camera = map ? map->camera() : nullptr;
  if (!sr || !sr->sprite || !camera) return;
  // The height of the camera's view at the near plane, 2 × near × tan(fov / 2), in world units.
  const float nearHeight = 2 * camera->NearClipPlane() * std::tan(camera->FieldOfView() * 0.5f * engine::Mathf::Deg2Rad);
  const float s = nearHeight * sr->sprite->GetRect().height * sr->sprite->PixelsPerUnit() / kReferenceScreenHeight;
  GetTransform()->SetLocalScale({s, s, s});
}

void MapCloud::DoEnd() {
  GetSceneObject()->SetActive(false);
  mIsEnded = true;
}

void MapCloud::Start() {
  MapCloudConf* conf = MapCloudConf::Instance();
  mIsEnded = false;
  // A SetZoom made before the start may already have moved the clock, so it is reset here.
  mLiveTime = 0;
  // Without the tuning values the cloud stays as it is and ends at once.
  if (!conf) {
    DoEnd();
    return;
  }
  mFadeIn = conf->FadeIn;
  const float duration = MapCloudConf::Random(conf->DurationTimeRandom);
  mFD = conf->FadeIn + duration;
  mFDF = mFD + conf->FadeOut;
  // The floor of 0.01 avoids dividing by zero. With a FadeIn of 0, Update never enters the fade-in
  // phase, so the sprite keeps its own alpha.
  mFadeInTimeInverse = 1.0f / std::max(conf->FadeIn, 0.01f);
  mSpeed = MapCloudConf::Random(conf->MoveSpeedRandom);
  mSpriteRenderer = GetComponent<engine::SpriteRenderer>();
  D::Assert(static_cast<bool>(mSpriteRenderer), "[MapCloud] 缺少 SpriteRenderer");
  engine::SpriteRenderer* sr = mSpriteRenderer.Get();
  if (sr && !SpriteList.empty()) {
    sr->sprite = SpriteList[static_cast<size_t>(engine::Random::Shared().Range(0, static_cast<int32_t>(SpriteList.size())))];
    sr->sortingOrder = kSortingOrder;
  }
  if (AutoScreenScale) ScreenScale(sr);
}

void MapCloud::Update() {
  const float dt = engine::Time::DeltaTime();
  const float t = mLiveTime + dt;
  mLiveTime = t;
  UpdateMove(dt);
  if (t < mFadeIn) {
    UpdateFadeIn(t);
  } else if (t < mFD) {
    // Fully visible: the alpha keeps its last fade-in value.
  } else if (t < mFDF) {
    UpdateFadeOut(dt, t);
  } else if (t > mFDF) {
    // At exactly mFDF neither this branch nor the fade-out runs, so the end comes one frame later.
    DoEnd();
  }
}

void MapCloud::UpdateMove(float dt) {
  engine::Transform* tr = GetTransform();
  tr->SetPosition(tr->Position() + engine::Vector3(1, 0, 0) * (mSpeed * dt));
}

void MapCloud::UpdateFadeIn(float t) {
  if (engine::SpriteRenderer* sr = mSpriteRenderer.Get()) sr->SetAlpha(engine::Mathf::Clamp01(t * mFadeInTimeInverse));
}

void MapCloud::UpdateFadeOut(float dt, float t) {
  engine::SpriteRenderer* sr = mSpriteRenderer.Get();
  if (!sr) return;
  const float remaining = mFDF - t;
  // Taking dt / remaining of the current alpha each frame gives a straight line to 0 from whatever
  // alpha the fade began with. From 0.8 with 3 seconds left and steps of 0.25 it goes to 0.733,
  // then 0.667. Close to the end the alpha is set to 0 outright, which avoids a division by almost
  // nothing.
  sr->SetAlpha(remaining > 0.01f ? engine::Mathf::Lerp(sr->Alpha(), 0, dt / remaining) : 0);
}
