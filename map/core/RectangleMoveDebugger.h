#pragma once
// An editor illustration of the strips that a window of fixed size leaves and
// enters as it slides: drawn in the editor's debug shapes, the window in
// blue, the strips to hide in red and those to show in green.
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace KXW::Map {

class RectangleMoveDebugger : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.Map.RectangleMoveDebugger";

  // Moves the shared test window to pos, or makes it there.
  static void CreateTestCase(const engine::Vector3& pos);
  static RectangleMoveDebugger* TestObject();

  void MoveRectangle(const engine::Vector3& newAnchorPos);
  void OnDrawDebugShapes() override;

  engine::Rect mHideX, mHideZ, mShowX, mShowZ;
  float mWidth = 10.0f, mHeight = 10.0f;
  engine::Vector3 mAnchor;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<RectangleMoveDebugger>(); }
};

}  // namespace KXW::Map
