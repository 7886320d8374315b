/*
 * Builds a loop track, a car and a motorbike as plain object trees, so a test can drive them
 * without a scene asset. A test makes the track, then hands its MulHermiteSpline to MakeCar or
 * MakeBike, which store it as the controller's path. The track comes back active, but each vehicle
 * root is switched off before its components go on and stays off. Child names and mesh references
 * have to fit what the controllers look up; motoController fails its set-up without both wheels
 * and both meshes.
 */
#pragma once
// Cars built in code for tests and benchmarks, with the child structure the
// car controller expects ("other/wheel_collider/..." and "car_model/...").
// The car is left inactive: callers set its fields, then activate it.
#include <string>

#include "chase/track/TrackTesting.h"
#include "chase/vehicles/CarController.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"

namespace vehicles::testing {

// A flat "terrain" ground and the object "track" with a path of an entry
// spline along +z onto a 12-point loop of radius 60.
inline engine::SceneObject* MakeLoopTrack() {
  engine::SceneObject* ground = engine::SceneObject::Create("ground");
  ground->SetLayer(engine::Layers::NameToLayer("terrain"));
  // The box is 1 high and centred at -0.5, so its top lies at y = 0, half a unit below the spline
  // points.
  ground->GetTransform()->SetPosition({0, -0.5f, 0});
  ground->AddComponent<engine::BoxCollider>()->SetSize({400, 1, 400});
  auto* entry = track::testing::MakeSpline(
      "entry", {{60, 0.5f, -80}, {60, 0.5f, -60}, {60, 0.5f, -40}, {60, 0.5f, -20}, {60, 0.5f, 0}}, false, false);
  // The entry ends at x = 60, z = 0, which lies on this circle of radius 60 around the origin.
  auto* loop = track::testing::MakeSpline("loop", track::testing::Ellipse(12, 60, 60, {0, 0.5f, 0}), true, false);
  engine::SceneObject* track = engine::SceneObject::Create("track");
  // Inactive until the path list is filled, so the component never becomes active with an empty
  // list.
  track->SetActive(false);
  track->AddComponent<MulHermiteSpline>()->path = {entry, loop};
  track->SetActive(true);
  return track;
}

inline V07::CarController* MakeCar(const std::string& name, const engine::Vector3& at, MulHermiteSpline* path,
                                   const char* layer = "player") {
  engine::SceneObject* root = engine::SceneObject::Create(name);
  root->SetActive(false);
  root->SetLayer(engine::Layers::NameToLayer(layer));
  root->GetTransform()->SetPosition(at);
  root->AddComponent<engine::BoxCollider>()->SetSize({2, 1, 4});
  auto* trigger = root->AddComponent<engine::BoxCollider>();
  // The trigger sticks out of the solid box by 0.1 at each side and 0.2 at front and rear, so it
  // overlaps an obstacle before the solid box touches it.
  trigger->SetSize({2.2f, 1.2f, 4.4f});
  trigger->SetIsTrigger(true);
  root->AddComponent<engine::Rigidbody>()->SetMass(3000);
  auto child = [](engine::Transform* parent, const char* n) {
    engine::SceneObject* o = engine::SceneObject::Create(n);
    o->GetTransform()->SetParent(parent, false);
    return o->GetTransform();
  };
  engine::Transform* holder = child(child(root->GetTransform(), "other"), "wheel_collider");
  engine::Transform* model = child(root->GetTransform(), "car_model");
  // The order must match CarController::Wheel, because the loop below casts the index to it.
  // Collider and mesh nodes share these names.
  const char* names[4] = {"wheel_collider_front_left", "wheel_collider_front_right", "wheel_collider_rear_left",
                          "wheel_collider_rear_right"};
  const engine::Vector3 places[4] = {{-0.9f, -0.3f, 1.4f}, {0.9f, -0.3f, 1.4f}, {-0.9f, -0.3f, -1.4f}, {0.9f, -0.3f, -1.4f}};
  auto* car = root->AddComponent<V07::CarController>();
  for (int i = 0; i < 4; ++i) {
    engine::Transform* w = child(holder, names[i]);
    w->SetLocalPosition(places[i]);
    w->GetSceneObject()->AddComponent<engine::WheelCollider>()->radius = 0.4f;
    car->WheelMeshOf(static_cast<V07::CarController::Wheel>(i)) = child(model, names[i]);
  }
  car->path = path;
  return car;
}

}  // namespace vehicles::testing

#include "chase/vehicles/motoController.h"

namespace vehicles::testing {

// A motorbike with "other/wheels/frontwheel" and ".../rearwheel", the meshes
// below "car_model" and a centre-of-mass marker; left inactive.
inline V07::motoController* MakeBike(const std::string& name, const engine::Vector3& at, MulHermiteSpline* path,
                                     const char* layer = "monster") {
  engine::SceneObject* root = engine::SceneObject::Create(name);
  root->SetActive(false);
  root->SetLayer(engine::Layers::NameToLayer(layer));
  root->GetTransform()->SetPosition(at);
  root->AddComponent<engine::BoxCollider>()->SetSize({0.8f, 1, 2});
  auto* trigger = root->AddComponent<engine::BoxCollider>();
  trigger->SetSize({1, 1.2f, 2.4f});
  trigger->SetIsTrigger(true);
  root->AddComponent<engine::Rigidbody>()->SetMass(400);
  auto child = [](engine::Transform* parent, const char* n, engine::Vector3 local = {}) {
    engine::SceneObject* o = engine::SceneObject::Create(n);
    o->GetTransform()->SetParent(parent, false);
    o->GetTransform()->SetLocalPosition(local);
    return o->GetTransform();
  };
  engine::Transform* other = child(root->GetTransform(), "other");
  engine::Transform* wheels = child(other, "wheels");
  engine::Transform* model = child(root->GetTransform(), "car_model");
  auto* bike = root->AddComponent<V07::motoController>();
  for (const char* n : {"frontwheel", "rearwheel"}) {
    const bool front = n[0] == 'f';
    // The names matter twice: Awake finds the wheels by path, and ApplyLocalPositionToVisuals
    // tells rear from front by "rear" in the name.
    engine::Transform* w = child(wheels, n, {0, -0.3f, front ? 0.8f : -0.8f});
    auto* collider = w->GetSceneObject()->AddComponent<engine::WheelCollider>();
    collider->radius = 0.35f;
    // Must be set before activation, since Awake records this value as the normal stiffness the
    // springs return to.
    collider->suspensionSpring.spring = 20000.0f;
    (front ? bike->mesh_frontWheel : bike->mesh_rearWheel) = child(model, front ? "front_mesh" : "rear_mesh");
  }
  // Awake uses this local position as the body's centre of mass, which fits because "other" sits
  // at the root's origin.
  bike->CoM = child(other, "CoM", {0, -0.2f, 0});
  bike->path = path;
  return bike;
}

}  // namespace vehicles::testing
