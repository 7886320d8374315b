// One fixed step of 20 cars driving the loop of the chase sample against the
// physics world's step of the same bodies and wheels with the controllers'
// step work left out, in one run (goal: within 1.3x). The field: 10 cars,
// 10 motorbikes and 4 aircraft shadowing cars, against the same anchor.
// Left alone, the bodies roll on without torque: with their last torques and
// no speed cap they would leave the ground and fall, and a falling wheel's ray
// meets nothing, which made the anchor cheaper than the same bodies on the road.
// "off_ground" counts the vehicles below the ground after the run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "chase/aircraft/AircraftController.h"
#include "chase/track/TrackTesting.h"
#include "chase/vehicles/CarController.h"
#include "chase/vehicles/VehicleTesting.h"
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
  auto* car = vehicles::testing::MakeCar("car" + std::to_string(i), {}, path, i % 2 ? "monster" : "player");
  car->isAI = true;
  car->curSplineIndex = 1;
  car->usealpha = true;
  car->alpha = static_cast<float>(i) / kCars;
  car->currentLane = i % 3 - 1;
  car->GetTransform()->SetPosition(path->GetHermiteSpline(1)->Interpolate(car->alpha) + Vector3(0, 1, 0));
  car->GetSceneObject()->SetActive(true);
  return car;
}

V07::motoController* MakeBike(MulHermiteSpline* path, int i, int of) {
  auto* bike = vehicles::testing::MakeBike("bike" + std::to_string(i), {}, path, i % 2 ? "monster" : "player");
  bike->isAI = true;
  bike->curSplineIndex = 1;
  bike->usealpha = true;
  bike->alpha = (static_cast<float>(i) + 0.5f) / static_cast<float>(of);
  bike->currentLane = i % 5 - 2;
  bike->GetTransform()->SetPosition(path->GetHermiteSpline(1)->Interpolate(bike->alpha) + Vector3(0, 1, 0));
  bike->GetSceneObject()->SetActive(true);
  return bike;
}

double OffGround(const std::vector<V07::AVehicleController*>& vehicles) {
  double n = 0;
  for (auto* v : vehicles) n += v->GetTransform()->Position().y < -1.0f ? 1 : 0;
  return n;
}

struct Scene {
  std::unique_ptr<engine::Player> player;
  std::vector<V07::AVehicleController*> cars;
  std::vector<AircraftController*> aircraft;
  explicit Scene(bool controllers, bool field = false) {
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
    const int carCount = field ? kCars / 2 : kCars;
    std::vector<V07::CarController*> plain;
    for (int i = 0; i < carCount; ++i) plain.push_back(MakeCar(path, i * kCars / carCount));
    cars.assign(plain.begin(), plain.end());
    if (field) {
      for (int i = 0; i < kCars / 2; ++i) cars.push_back(MakeBike(path, i, kCars / 2));
      auto* flight = track::testing::MakeSpline("flight", track::testing::Ellipse(12, 120, 80, {0, 20, 0}), true, false);
      engine::SceneObject* sky = engine::SceneObject::Create("flight_path");
      sky->SetActive(false);
      sky->AddComponent<MulHermiteSpline>()->path = {flight};
      sky->SetActive(true);
      for (int i = 0; i < 4; ++i) {
        engine::SceneObject* o = engine::SceneObject::Create("aircraft" + std::to_string(i));
        o->SetActive(false);
        auto* a = o->AddComponent<AircraftController>();
        a->path = sky->GetComponent<MulHermiteSpline>();
        a->alpha = static_cast<float>(i) / 4.0f;
        o->SetActive(true);
        aircraft.push_back(a);
      }
    }
    for (int i = 0; i < 100; ++i) player->Step(0.02);  // driving at their cruise speed
    // Shadowing: a warning that outlasts the run.
    for (size_t i = 0; i < aircraft.size(); ++i) aircraft[i]->Poke(plain[i]->GetSceneObject(), 1e6f, 1, 1);
    if (!controllers) {
      for (auto* v : cars) {
        v->Stop();
        v->ApplyTorque(0, 0, 0, 0);
      }
      for (auto* a : aircraft) a->Stop();
    }
  }
  ~Scene() { engine::Engine::ResetForTests(); }
};

void BM_CarsStep(benchmark::State& state) {
  Scene scene(true);
  for (auto _ : state) scene.player->Step(0.02);
  state.counters["off_ground"] = OffGround(scene.cars);
}

void BM_PhysicsStepOfTheSameBodies(benchmark::State& state) {
  Scene scene(false);
  for (auto _ : state) scene.player->Step(0.02);
  state.counters["off_ground"] = OffGround(scene.cars);
}

void BM_FieldStep(benchmark::State& state) {
  Scene scene(true, true);
  for (auto _ : state) scene.player->Step(0.02);
  state.counters["off_ground"] = OffGround(scene.cars);
}

void BM_PhysicsStepOfTheField(benchmark::State& state) {
  Scene scene(false, true);
  for (auto _ : state) scene.player->Step(0.02);
  state.counters["off_ground"] = OffGround(scene.cars);
}

BENCHMARK(BM_CarsStep)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FieldStep)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepOfTheField)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepOfTheSameBodies)->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
