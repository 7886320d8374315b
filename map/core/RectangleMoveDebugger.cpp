/*
 * Draws what a rectangle uncovers and newly covers when it moves. CreateTestCase makes one shared
 * debug object on first use and moves it on later calls. MoveRectangle works out the strips from
 * the old and new anchor, and OnDrawDebugShapes draws them until the next move.
 */
#include "map/core/RectangleMoveDebugger.h"

#include <cmath>

#include "engine/prefab/ComponentType.h"
#include "engine/runtime/Debug.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Map {

using engine::Rect;
using engine::Vector3;

namespace {
engine::Ref<RectangleMoveDebugger>& s_TestObject() {
  static engine::Ref<RectangleMoveDebugger> test;
  return test;
}
}  // namespace

RectangleMoveDebugger* RectangleMoveDebugger::TestObject() { return s_TestObject().Get(); }

void RectangleMoveDebugger::CreateTestCase(const Vector3& pos) {
  if (s_TestObject()) {
    s_TestObject()->MoveRectangle(pos);
    return;
  }
  engine::SceneObject* o = engine::SceneObject::Create("RectangleMoveDebugger");
  auto* d = o->AddComponent<RectangleMoveDebugger>();
  // The anchor is set directly, so the first position produces no strips.
  d->mAnchor = pos;
  o->GetTransform()->SetPosition(pos);
  s_TestObject() = engine::Ref<RectangleMoveDebugger>(d);
}

void RectangleMoveDebugger::MoveRectangle(const Vector3& newAnchorPos) {
  // Cleared first, because an axis without movement assigns nothing below and would keep its old
  // strips.
  mHideX = mHideZ = mShowX = mShowZ = Rect();
  const Vector3 d = newAnchorPos - mAnchor, a = mAnchor;
  const float w = mWidth, h = mHeight, dx = std::fabs(d.x), dz = std::fabs(d.z);
  // With w = 10 and a move of 3 from x = 0, the strip 0 to 3 is hidden and 10 to 13 is shown.
  // Hidden strips lie at the old position and shown ones at the new, hence the d.z offset. In a
  // diagonal move the x and z strips overlap at a corner.
  if (d.x > 0) {
    mHideX = {a.x, a.z, dx, h};
    mShowX = {a.x + w, a.z + d.z, dx, h};
  } else if (d.x < 0) {
    mHideX = {a.x + w - dx, a.z, dx, h};
    mShowX = {a.x - dx, a.z + d.z, dx, h};
  }
  if (d.z > 0) {
    mHideZ = {a.x, a.z, w, dz};
    mShowZ = {a.x + d.x, a.z + h, w, dz};
  } else if (d.z < 0) {
    mHideZ = {a.x, a.z + h - dz, w, dz};
    mShowZ = {a.x + d.x, a.z - dz, w, dz};
  }
  mAnchor = newAnchorPos;
}

void RectangleMoveDebugger::OnDrawDebugShapes() {
  // The draw colour is shared state, so it is put back at the end.
  const engine::Color saved = engine::Debug::DrawColor();
  auto draw = [](const Rect& r, const engine::Color& c) {
    // The rectangle's y is the world's z, and the shape is flat at height 0.
    engine::Debug::SetDrawColor(c);
    engine::Debug::DrawWireCube({r.Center().x, 0, r.Center().y}, {r.width, 0, r.height});
  };
  draw({mAnchor.x, mAnchor.z, mWidth, mHeight}, engine::Color::Blue());
  draw(mHideX, engine::Color::Red());
  draw(mHideZ, engine::Color::Red());
  draw(mShowX, engine::Color::Green());
  draw(mShowZ, engine::Color::Green());
  engine::Debug::SetDrawColor(saved);
}

}  // namespace KXW::Map

namespace {
// Runs before the first scene, so the component type is set up by then.
const engine::StartupHook kRectangleMoveDebuggerHook(engine::StartupPhase::BeforeFirstScene, "RectangleMoveDebugger", [] {
  engine::prefab::ComponentType<KXW::Map::RectangleMoveDebugger> type(KXW::Map::RectangleMoveDebugger::kTypeName);
});
}  // namespace
