/*
 * Blows a car apart by hiding its body, playing an effect and turning its wheels into free physics
 * bodies. Init, run at Start, collects the parts and parks the wheels' physics, and its success
 * flag is what lets Boom use the wheel references unchecked. Boom then wakes the wheels and gives
 * each one an impulse. In the editor a key press triggers Boom too.
 */
#include "chase/vehicles/CarBoom.h"

#include "engine/input/Input.h"
#include "engine/math/Random.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"

namespace V07 {

bool CarBoom::Init() {
  engine::Transform* t = GetTransform();
  other = t->Find("other");
  rb = GetComponent<engine::Rigidbody>();
  carModel = t->Find("car_model");
  boxCollider = GetComponent<engine::BoxCollider>();
  if (engine::Transform* p = t->Find("other/boomPoint")) boomPoint = p->Position();
  engine::Transform* effect = t->Find("tongyong_zhanche_siwangbaozha01/siwangbaozha01_flare01 (1)");
  deadParticle = effect ? effect->GetComponent<engine::ParticleSystem>() : nullptr;
  for (size_t i = 0; i < meshWheel.size(); ++i) {
    if (!meshWheel[i]) continue;
    rbWheel[i] = meshWheel[i]->GetComponent<engine::Rigidbody>();
    meshColliderWheel[i] = meshWheel[i]->GetComponent<engine::MeshCollider>();
  }
  // Only the effect and the wheel parts are required. The body, other, carModel and boxCollider
  // may be missing, so Boom tests each of them before use.
  bool complete = static_cast<bool>(deadParticle);
  for (size_t i = 0; i < meshWheel.size(); ++i) complete = complete && meshWheel[i] && rbWheel[i] && meshColliderWheel[i];
  if (!complete) {
    engine::Log::Error("CarBoom init error");
    initSuccess = false;
    return false;
  }
  for (size_t i = 0; i < meshWheel.size(); ++i) {
    // Until the explosion the wheels have neither gravity nor mesh collisions; Boom turns both
    // back on.
    rbWheel[i]->SetUseGravity(false);
    meshColliderWheel[i]->SetEnabled(false);
  }
  initSuccess = true;
  return true;
}

void CarBoom::Boom() {
  // canBoom starts false, so it has to be set from outside before a call does anything.
  if (!canBoom || !initSuccess) return;
  if (rb) engine::Object::Destroy(rb.Get());
  rb.Reset();
  if (other) other->GetSceneObject()->SetActive(false);
  if (carModel) carModel->GetSceneObject()->SetActive(false);
  if (deadParticle) deadParticle->Play();
  if (boxCollider) boxCollider->SetEnabled(false);
  engine::Random& random = engine::Random::Shared();
  const bool atCamera = (gailv <= 1 ? 1 : random.Range(1, gailv)) == 1;
  int picked = -1;
  // Without a camera no wheel is thrown at it.
  if (atCamera && cam) {
    float best = 0.0f;
    for (size_t i = 0; i < meshWheel.size(); ++i) {
      const float d = Vector3::Distance(meshWheel[i]->Position(), cam->GetTransform()->Position());
      // The negative index accepts the first wheel at any distance, so best needs no large
      // starting value.
      if (picked < 0 || d < best) {
        best = d;
        picked = static_cast<int>(i);
      }
    }
  }
  for (size_t i = 0; i < meshWheel.size(); ++i) {
    meshColliderWheel[i]->SetEnabled(true);
    rbWheel[i]->SetUseGravity(true);
    const Vector3 wheel = meshWheel[i]->Position();
    // When picked is still -1 it matches no index, and no wheel takes the camera branch.
    if (static_cast<int>(i) == picked) {
      const Vector3 camera = cam->GetTransform()->Position();
      upPos.y = random.Range(1.0f, 2.0f);
      upPos.z = random.Range(-1.0f, 1.0f);
      const Vector3 direction = (camera - wheel + upPos).Normalized();
      // The impulse grows with distance: 10 units at the default gotoCameraForce of 40 gives 400.
      // The random upPos is added before normalising, so it bends the aim without changing the
      // strength.
      rbWheel[i]->AddForceAtPosition(direction * (Vector3::Distance(camera, wheel) * gotoCameraForce), forcePos,
                                     engine::ForceMode::Impulse);
    } else {
      const Vector3 direction = (wheel - boomPoint).Normalized();
      rbWheel[i]->AddForceAtPosition(direction * random.Range(minforce, maxforce), forcePos, engine::ForceMode::Impulse);
    }
  }
}

void CarBoom::Update() {
  if (!initSuccess || !engine::Application::IsEditor()) return;
  if (engine::Input::GetKeyDown(engine::KeyCode::A + ('p' - 'a'))) Boom();
}

}  // namespace V07
