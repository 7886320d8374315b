#pragma once
// Drifting clouds over the world map and their shadows on the ground: the
// tuning values (MapCloudConf, one per scene) and the component on each cloud
// or shadow object, which picks a sprite, scales itself to the screen, fades
// in, drifts along +x, fades out and ends. The cloud layer spawns and removes
// them. Main thread only.
#include <memory>
#include <vector>

#include "core/dispatch/SingletonComponent.h"
#include "engine/assets/Sprite.h"
#include "engine/math/Vector2.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

// Every (min, max) pair is a Vector2 (x the minimum, y the maximum); a random
// value of a pair is uniform over both ends.
class MapCloudConf : public SingletonComponent<MapCloudConf> {
 public:
  static constexpr const char* kTypeName = "MapCloudConf";

  bool CloudEnable = true;
  float CurrentZoom = 0;
  engine::Vector2 CloudZoomRange{1, 4};
  engine::Vector2 ShadowZoomRange{0, 1.5f};
  // Viewport units a cloud moves per unit of zoom change.
  float ThroughFactor = 0.2f;
  // World units per second.
  engine::Vector2 MoveSpeedRandom{0.5f, 10};
  engine::Vector2 CreateTimeDelta{3, 8};
  // Depth beyond the camera's near plane.
  engine::Vector2 CreateDistanceRange{20, 40};
  float FadeIn = 2.5f;
  engine::Vector2 DurationTimeRandom{2, 6};
  float FadeOut = 3;

  // A uniform draw over the pair's ends from the engine's shared generator.
  static float Random(const engine::Vector2& range);

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<MapCloudConf>(); }
};

class MapCloud : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "MapCloud";
  static constexpr float mForceFadeOutZoomDelta = 0.2f;
  static constexpr int kSortingOrder = 1300;
  // The screen height the sprites are drawn for, in pixels.
  static constexpr float kReferenceScreenHeight = 1080;

  bool AutoScreenScale = true;
  std::vector<std::shared_ptr<engine::Sprite>> SpriteList;

  float StartZoom() const { return mStartZoom; }
  void SetStartZoom(float zoom) { mStartZoom = zoom; }
  bool IsEnded() const { return mIsEnded; }
  void SetIsEnded(bool ended) { mIsEnded = ended; }

  // Remembers the zoom; a zoom more than 0.2 from StartZoom starts the fade-out.
  void SetZoom(float zoom);
  // Jumps to the start of the fade-out.
  void FadeOut() { mLiveTime = mFD; }
  // Scales the object so the sprite keeps its pixel size on a 1080-pixel screen at the near plane.
  void ScreenScale(engine::SpriteRenderer* spriteRenderer);
  // Hides the object and marks it ended; the layer removes it at its next spawn tick.
  void DoEnd();

  void Start() override;
  void Update() override;

  float currentZoom() const { return mCurrentZoom; }
  float liveTime() const { return mLiveTime; }
  float speed() const { return mSpeed; }
  // The end of the fully visible phase and of the fade-out, in seconds since start.
  float fd() const { return mFD; }
  float fdf() const { return mFDF; }

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<MapCloud>(); }

 private:
  void UpdateMove(float dt);
  void UpdateFadeIn(float t);
  void UpdateFadeOut(float dt, float t);

  float mStartZoom = 0;
  float mCurrentZoom = 0;
  bool mIsEnded = false;
  float mSpeed = 1;
  float mLiveTime = 0;
  float mFadeIn = 0;
  float mFD = 0;
  float mFDF = 0;
  float mFadeInTimeInverse = 0;
  engine::Ref<engine::SpriteRenderer> mSpriteRenderer;
};
