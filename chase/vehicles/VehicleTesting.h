#pragma once
// Cars built in code for tests and benchmarks, with the child structure the
// car controller expects ("other/wheel_collider/..." and "car_model/...").
// The car is left inactive: callers set its fields, then activate it.
#include <string>

#include "chase/vehicles/CarController.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"

namespace vehicles::testing {

inline V07::CarController* MakeCar(const std::string& name, const engine::Vector3& at, MulHermiteSpline* path,
                                   const char* layer = "player") {
  engine::SceneObject* root = engine::SceneObject::Create(name);
  root->SetActive(false);
  root->SetLayer(engine::Layers::NameToLayer(layer));
  root->GetTransform()->SetPosition(at);
  root->AddComponent<engine::BoxCollider>()->SetSize({2, 1, 4});
  auto* trigger = root->AddComponent<engine::BoxCollider>();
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
  const char* names[4] = {"wheel_collider_front_left", "wheel_collider_front_right", "wheel_collider_rear_left",
                          "wheel_collider_rear_right"};
  const engine::Vector3 places[4] = {{-0.9f, -0.3f, 1.4f}, {0.9f, -0.3f, 1.4f}, {-0.9f, -0.3f, -1.4f}, {0.9f, -0.3f, -1.4f}};
  auto* car = root->AddComponent<V07::CarController>();
  for (int i = 0; i < 4; ++i) {
    engine::Transform* w = child(holder, names[i]);
    w->SetLocalPosition(places[i]);
    w->GetSceneObject()->AddComponent<engine::WheelCollider>()->radius = 0.4f;
    car->m_WheelMesh[static_cast<size_t>(i)] = child(model, names[i]);
  }
  car->path = path;
  return car;
}

}  // namespace vehicles::testing
