#pragma once
// A test component the scripts call to try out the hiding of front
// decorations around an NPC: each call puts a sphere marker at a point and
// alternately announces NPC 100000 there to the map facade or withdraws it.
#include <cstdint>

#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class NPCHideTest : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "NPCHideTest";
  static constexpr const char* kHostName = "NPC Hide Test";

  // The one test component, made with its host object on first use (again after its scene went).
  static void Test(const engine::Vector3& pos);
  void TestNPC(const engine::Vector3& cityPos);

  engine::SceneObject* npc() const { return mNPC.Get(); }
  bool showNPC() const { return mShowNPC; }
  static engine::SceneObject* testObject() { return sTestObject.Get(); }

 private:
  engine::Ref<engine::SceneObject> mNPC;
  static inline engine::Ref<engine::SceneObject> sTestObject;
  bool mShowNPC = true;
  float mRadius = 3;
  int32_t mNPCID = 100000;
};
