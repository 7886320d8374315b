#pragma once
// Cargo on a vehicle: each drop hides one piece shown on the vehicle (and its
// effect) and throws its loose physical copy away from "other/boomPoint" with
// a random impulse; the copy falls and is removed 3 seconds later. The three
// arrays run parallel, index by index.
#include <limits>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class CarDropController : public engine::Behaviour {
 public:
  using Vector3 = engine::Vector3;
  static constexpr const char* kTypeName = "CarDropController";
  static constexpr float kInf = std::numeric_limits<float>::infinity();

  std::vector<engine::Ref<engine::SceneObject>> hideDropSceneObject;
  std::vector<engine::Ref<engine::SceneObject>> dropSceneObject;
  std::vector<engine::Ref<engine::SceneObject>> hideFxPoint;  // an entry may be empty
  float minforce = 10.0f;
  float maxforce = 50.0f;
  engine::Ref<engine::Transform> boomPoint;
  std::vector<engine::Ref<engine::Rigidbody>> dropRigidbody;
  int totalIndex = 0;
  int curIndex = 0;
  bool initSuccess = false;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CarDropController>(); }

  void Start() override;
  void Update() override;

  // True when a piece was dropped.
  bool Drop();
  int GetCurIndex() const { return curIndex; }
  // The next shown piece's world position, or +inf in all three without one.
  Vector3 GetDropPosition() const;

 private:
  bool NextPresent() const;
};
