/*
 * Keeps one component behind a shared reference and reuses it across calls, so its marker and its
 * show-or-hide state carry over from call to call.
 */
#include "map/layers/objects/NPCHideTest.h"

#include "engine/render/Primitives.h"
#include "engine/scene/Transform.h"
#include "map/camera/facade/MapMgr.h"

void NPCHideTest::Test(const engine::Vector3& pos) {
  NPCHideTest* test = nullptr;
  if (engine::SceneObject* host = sTestObject.Get()) test = host->GetComponent<NPCHideTest>();
  if (!test) {
    engine::SceneObject* host = engine::SceneObject::Create(kHostName);
    test = host->AddComponent<NPCHideTest>();
    sTestObject = host;
  }
  test->TestNPC(pos);
}

void NPCHideTest::TestNPC(const engine::Vector3& cityPos) {
  if (!mNPC) {
    mNPC = engine::Primitives::Create(engine::PrimitiveType::Sphere);
    mNPC->GetTransform()->SetLocalScale(engine::Vector3(mRadius, mRadius, mRadius));
  }
  mNPC->GetTransform()->SetPosition(cityPos);
  if (mShowNPC) {
    mNPC->SetActive(true);
    KXW::Map::MapMgr::OnShowNPC(mNPCID, cityPos, mRadius);
  } else {
    mNPC->SetActive(false);
    KXW::Map::MapMgr::OnHideNPC(mNPCID);
  }
  // Flipped last, so the flag says what the next call does: the first shows, the second hides, the
  // third shows again.
  mShowNPC = !mShowNPC;
}
