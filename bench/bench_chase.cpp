// One fixed step of 20 cars driving the loop of the chase sample against the
// physics world's step of the same bodies and wheels with the controllers'
// step work left out, in one run (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "chase/track/TrackTesting.h"
#include "chase/vehicles/CarController.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"
#include "engine/scene/Scene.h"

namespace {

using engine::Vector3;
constexpr int kCars = 20;

V07::CarController* MakeCar(MulHermiteSpline* path, int i) {
  engine::SceneObject* root = engine::SceneObject::Create("car" + std::to_string(i));
  root->SetActive(false);
  root->SetLayer(engine::Layers::NameToLayer(i % 2 ? "monster" : "player"));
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
  const Vector3 places[4] = {{-0.9f, -0.3f, 1.4f}, {0.9f, -0.3f, 1.4f}, {-0.9f, -0.3f, -1.4f}, {0.9f, -0.3f, -1.4f}};
  auto* car = root->AddComponent<V07::CarController>();
  for (int w = 0; w < 4; ++w) {
    engine::Transform* t = child(holder, names[w]);
    t->SetLocalPosition(places[w]);
    t->GetSceneObject()->AddComponent<engine::WheelCollider>()->radius = 0.4f;
    car->m_WheelMesh[static_cast<size_t>(w)] = child(model, names[w]);
  }
  car->path = path;
  car->isAI = true;
  car->curSplineIndex = 1;
  car->usealpha = true;
  car->alpha = static_cast<float>(i) / kCars;
  car->currentLane = i % 3 - 1;
  const Vector3 at = path->GetHermiteSpline(1)->Interpolate(car->alpha) + Vector3(0, 1, 0);
  root->GetTransform()->SetPosition(at);
  root->SetActive(true);
  return car;
}

struct Scene {
  std::unique_ptr<engine::Player> player;
  std::vector<V07::CarController*> cars;
  explicit Scene(bool controllers) {
    engine::Engine::ResetForTests();
    engine::Log::SetConsoleEcho(false);
    engine::Clock::SetManual(true);
    player = std::make_unique<engine::Player>();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Bench", {}, false), true);
    engine::SceneObject* ground = engine::SceneObject::Create("terrain");
    ground->SetLayer(engine::Layers::NameToLayer("terrain"));
    ground->GetTransform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->SetSize({600, 1, 600});
    auto* entry = track::testing::MakeSpline(
        "entry", {{120, 1, -100}, {120, 1, -80}, {120, 1, -60}, {120, 1, -40}, {120, 1, -20}, {120, 1, 0}}, false, false);
    auto* loop = track::testing::MakeSpline("loop", track::testing::Ellipse(12, 120, 80, {0, 1, 0}), true, false);
    engine::SceneObject* track = engine::SceneObject::Create("chase_path");
    track->SetActive(false);
    auto* path = track->AddComponent<MulHermiteSpline>();
    path->path = {entry, loop};
    track->SetActive(true);
    for (int i = 0; i < kCars; ++i) cars.push_back(MakeCar(path, i));
    for (int i = 0; i < 100; ++i) player->Step(0.02);  // driving at their cruise speed
    if (!controllers)
      for (auto* car : cars) car->Stop();  // the wheels keep their last torques
  }
  ~Scene() { engine::Engine::ResetForTests(); }
};

void BM_CarsStep(benchmark::State& state) {
  Scene scene(true);
  for (auto _ : state) scene.player->Step(0.02);
}

void BM_PhysicsStepOfTheSameBodies(benchmark::State& state) {
  Scene scene(false);
  for (auto _ : state) scene.player->Step(0.02);
}

BENCHMARK(BM_CarsStep)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepOfTheSameBodies)->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
