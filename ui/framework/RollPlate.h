#pragma once
// Buttons on a circular plate that the player turns with a drag; the plate
// snaps to equal slices, and the button of the slice it comes to rest on
// shows its view. A plate without views or with fewer than two buttons
// asserts at start and then stays inert.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Selectable.h"

class RollPlate : public engine::Behaviour,
                  public engine::IDragHandler,
                  public engine::IEndDragHandler,
                  public engine::IBeginDragHandler {
 public:
  static constexpr const char* kTypeName = "RollPlate";

  std::vector<engine::Ref<engine::SceneObject>> Buttons;
  std::vector<engine::Ref<engine::SceneObject>> views;
  engine::Vector2 mRollPlateScreenPos;
  int32_t mCurrentRollIndex = 0;
  engine::Ref<engine::SceneObject> rollPlate;
  float PI = 0;
  std::string mButtonName = "Text";
  std::string mButtonIcon = "Icon";
  int32_t mViewCount = 0;
  engine::Vector2 mSmallViewSize;
  engine::Vector2 mBigViewSize;
  float mBeginDegree = 0;
  float mLastDegree = 0;
  int32_t lastIndex = 1;
  engine::Vector2 sizeScale{1, 1};
  engine::Ref<engine::Button> BtnHide;
  int32_t slices = 1;
  float slicesReverse = 0;

  void ShowView(int32_t index);
  void HideRollPlate();
  // The pointer's angle about the plate's centre, from straight up, clockwise, in radians.
  float Angle(const engine::Vector2& screenPoint) const;

  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;
  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnEnable() override;
  void Start() override;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<RollPlate>(); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  void SizeViews(const engine::Vector2& size);
  bool inert_ = false;
};
