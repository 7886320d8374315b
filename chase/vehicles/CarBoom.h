#pragma once
// A car's death explosion: the body goes, the effect plays and the four
// wheels are thrown, one of them (by the odds) at the camera.
#include <array>

#include "engine/anim/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Transform.h"

namespace V07 {

class CarBoom : public engine::Behaviour {
 public:
  using Vector3 = engine::Vector3;
  static constexpr const char* kTypeName = "V07.CarBoom";
  bool canBoom = false;
  engine::Ref<engine::Camera> cam;
  float maxforce = 500.0f, minforce = 100.0f;
  float gotoCameraForce = 40.0f;
  std::array<engine::Ref<engine::Transform>, 4> meshWheel;
  engine::Ref<engine::ParticleSystem> deadParticle;
  bool initSuccess = false;
  Vector3 boomPoint;
  std::array<engine::Ref<engine::Rigidbody>, 4> rbWheel;
  std::array<engine::Ref<engine::MeshCollider>, 4> meshColliderWheel;
  engine::Ref<engine::Transform> other, carModel;
  Vector3 upPos;
  int gailv = 1;
  Vector3 forcePos;
  engine::Ref<engine::BoxCollider> boxCollider;
  engine::Ref<engine::Rigidbody> rb;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CarBoom>(); }
  void Start() override { Init(); }
  void Update() override;
  bool Init();
  void Boom();
};

}  // namespace V07
