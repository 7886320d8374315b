/*
 * Releases a vehicle's cargo piece by piece, with curIndex as the shared cursor into parallel
 * arrays. Start must finish first: it checks the array lengths, caches the rigidbodies, parks the
 * loose copies inactive and sets initSuccess last. NextPresent then combines that flag, the
 * cursor's range and the presence of both objects at the cursor. Drop and GetDropPosition both ask
 * it before indexing, so a failed set-up leaves them answering false and infinity.
 */
#include "chase/track/CarDropController.h"

#include "engine/input/Input.h"
#include "engine/math/Random.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"

using engine::Vector3;

void CarDropController::Start() {
  curIndex = 0;
  boomPoint = GetTransform()->Find("other/boomPoint");
  totalIndex = static_cast<int>(dropSceneObject.size());
  // Sized like dropSceneObject so one index serves both; an empty piece slot leaves its body entry
  // null.
  dropRigidbody.assign(dropSceneObject.size(), nullptr);
  initSuccess = false;
  if (hideDropSceneObject.size() != dropSceneObject.size() || hideFxPoint.size() != dropSceneObject.size()) {
    engine::Log::Error("个数不同");
    return;
  }
  const int dropLayer = engine::Layers::NameToLayer("drop");
  for (size_t i = 0; i < dropSceneObject.size(); ++i) {
    engine::SceneObject* piece = dropSceneObject[i].Get();
    if (!piece) continue;
    engine::Rigidbody* body = piece->GetComponent<engine::Rigidbody>();
    if (!body) {
      engine::Log::Error("diaoluo wupinmeiyou gangti huozhe pengzhuangti");
      // Pieces handled before this one are already inactive, and initSuccess stays false, so Drop
      // refuses.
      return;
    }
    dropRigidbody[i] = body;
    piece->SetActive(false);
    piece->SetLayer(dropLayer);
    engine::Transform* t = piece->GetTransform();
    for (size_t c = 0; c < t->ChildCount(); ++c) t->GetChild(c)->GetSceneObject()->SetLayer(dropLayer);
  }
  initSuccess = true;
}

void CarDropController::Update() {
  // A player's hardware keyboard must not drop cargo: the key needs the editor.
  if (engine::Application::IsEditor() && engine::Input::GetKeyDown(engine::KeyCode::A + ('l' - 'a'))) Drop();
}

bool CarDropController::NextPresent() const {
  if (!initSuccess || curIndex < 0 || curIndex >= totalIndex) return false;
  const auto i = static_cast<size_t>(curIndex);
  return hideDropSceneObject[i] && dropSceneObject[i];
}

bool CarDropController::Drop() {
  if (!NextPresent()) return false;
  const auto i = static_cast<size_t>(curIndex);
  hideDropSceneObject[i]->SetActive(false);
  if (engine::SceneObject* fx = hideFxPoint[i].Get()) fx->SetActive(false);
  engine::SceneObject* piece = dropSceneObject[i].Get();
  // Detached with its world pose kept, so the direction computed below still starts from where the
  // piece sat on the vehicle.
  piece->GetTransform()->SetParent(nullptr, true);
  piece->SetActive(true);
  const Vector3 from = boomPoint ? boomPoint->Position() : GetTransform()->Position();
  const Vector3 direction = (piece->GetTransform()->Position() - from).Normalized();
  const float force = engine::Random::Shared().Range(minforce, maxforce);
  if (engine::Rigidbody* body = dropRigidbody[i].Get()) {
    body->SetUseGravity(true);
    body->AddForce(direction * force, engine::ForceMode::Impulse);
  }
  engine::Object::Destroy(piece, 3.0f);
  // Advances only after a completed drop; a refused call leaves the cursor alone.
  ++curIndex;
  return true;
}

Vector3 CarDropController::GetDropPosition() const {
  if (!NextPresent()) return {kInf, kInf, kInf};
  return hideDropSceneObject[static_cast<size_t>(curIndex)]->GetTransform()->Position();
}
