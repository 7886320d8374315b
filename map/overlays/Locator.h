#pragma once
// UI that points the player at things on the map: a pointer on the screen's
// frame towards a target away from the view centre, with its distance; an
// arrow from its anchor to a target circle's rim; and a fight marker that
// moves out along a direction by a zoom-dependent length and back. Main
// thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

class AutoUILodOffset;

class Locator : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Locator";
  static constexpr float kRayLength = 3000;
  static constexpr const char* kFrameLayer = "UI";
  // Frames of every five that update; the fifth only resets the counter.
  static constexpr int32_t kUpdatedFrames = 4;

  engine::Ref<engine::SceneObject> mTarget;
  int32_t mRenderRateCounter = 0;
  engine::Ref<engine::RectTransform> mCursor;
  float mOffset = 0;
  engine::Ref<engine::Text> mDistanceText;

  // Null is ignored: the target cannot be cleared this way.
  void Follow(engine::SceneObject* go) {
    if (go) mTarget = go;
  }

  void Start() override;
  void Update() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Locator>(); }
  void RemapReferences(const engine::CloneMap& map) override;

  // The cursor's turn about z, in degrees, for a unit direction on the ground: -x 0, +z -90, -z 90, +x -180.
  static float CursorAngle(const engine::Vector3& d);

 private:
  void Point(const engine::Vector3& target, const engine::Vector3& centre);
};

class ArrowController : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "ArrowController";

  engine::Ref<engine::RectTransform> target;
  float radius = 0;

  // Stretches the arrow from its anchor to the target's rim nearest the frame origin and turns it there.
  void SetArrowPosition();
  // Radians by which the up axis, turned counter-clockwise, points along (x, y); for y = 0: pi/2 towards -x,
  // -pi/2 towards +x (the limits from above), 0 for no direction.
  static float GetAngleInY(float x, float y);

  void Update() override { SetArrowPosition(); }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ArrowController>(); }
  void RemapReferences(const engine::CloneMap& map) override { target = map.Map(target); }
};

class UIFightHead : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UIFightHead";
  enum class MoveState : int32_t { Out = 0, In = 1 };

  float curZoom = 0;
  // (zoom, length) points.
  std::vector<engine::Vector2> arrowLength;
  float useTime = 1;
  engine::Vector2 direction;
  engine::Ref<AutoUILodOffset> autoOffset;
  float passTime = 0;
  MoveState uiMoveState = MoveState::In;
  MoveState oldMoveState = MoveState::In;

  // In battle: out along the normalised direction; otherwise back in, the direction kept.
  void ChangeDirection(const engine::Vector2& dir, bool isBattle);
  void ChangeZoom(float zoom) { curZoom = zoom; }
  // 1 for an empty table.
  float GetArrowLength(float zoom) const;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UIFightHead>(); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  engine::EventKey Key() const { return {this, 0}; }
  bool mSubscribed = false;
  bool mReported = false;
};
