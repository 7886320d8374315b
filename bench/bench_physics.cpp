// The physics world against bare Bullet, in one run:
// - one fixed step of 100 boxes and 25 four-wheel rigs on a mesh ground: our
//   step (transform sync, wheels, trigger pass) against a bare Bullet step of
//   the same bodies with the same wheel ray tests (goal: within 1.5x);
// - a sphere overlap among 10,000 colliders against a brute-force bounds test
//   of all of them (goal: at least 10x faster).
#include <benchmark/benchmark.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/World.h"
#include "engine/render/Mesh.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace {

using namespace engine;

constexpr float kDt = 0.02f;
constexpr int kBoxes = 100;
constexpr int kRigs = 25;
// Wheel mounts relative to the rig's centre, used by both worlds. They lie inside the rig's box,
// whose half extents are 1, 0.5 and 2.
const Vector3 kWheelPlaces[] = {{-0.9f, -0.3f, 1.4f}, {0.9f, -0.3f, 1.4f}, {-0.9f, -0.3f, -1.4f}, {0.9f, -0.3f, -1.4f}};

// A 200 m square grid of 2 m cells.
std::shared_ptr<Mesh> GroundMesh() {
  // Both worlds take their ground from here: 101 x 101 vertices centred on the origin and 20,000
  // triangles.
  auto mesh = std::make_shared<Mesh>("ground");
  const int n = 100;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) mesh->vertices.push_back({x * 2.0f - 100.0f, 0, z * 2.0f - 100.0f});
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // The vertex at the cell's low corner; adding n + 1 moves one row along z. The first cell
      // gives the triangles 0, 101, 1 and 1, 101, 102, both clockwise from above.
      const int i = z * (n + 1) + x;
      mesh->triangles.insert(mesh->triangles.end(), {i, i + n + 1, i + 1, i + 1, i + n + 1, i + n + 2});
    }
  return mesh;
}

// A wall ten wide and ten high, relying on integer division for the level: box 37 stands at x = 7
// * 3 - 15 = 6 and y = 1 + 3 * 1.5 = 5.5.
Vector3 BoxPlace(int i) { return {(i % 10) * 3.0f - 15.0f, 1.0f + (i / 10) * 1.5f, -40.0f}; }
// Five rows of five, with z from 0 to 32, well away from the boxes at z = -40. Rig 7 stands at x =
// -3, z = 8. The height of 0.85 puts the wheel springs at rest from the start; see the force in
// BareWorld::Step.
Vector3 RigPlace(int i) { return {(i % 5) * 6.0f - 15.0f, 0.85f, (i / 5) * 8.0f}; }

void FreshScene() {
  Engine::ResetForTests();
  Log::SetConsoleEcho(false);
  SceneManager::FinishLoading(SceneManager::BeginLoading("Bench", {}, false), true);
}

void BuildOurs() {
  FreshScene();
  SceneObject::Create("ground")->AddComponent<MeshCollider>()->SetSharedMesh(GroundMesh());
  for (int i = 0; i < kBoxes; ++i) {
    SceneObject* o = SceneObject::Create("box");
    o->GetTransform()->SetPosition(BoxPlace(i));
    o->AddComponent<BoxCollider>();
    o->AddComponent<Rigidbody>()->SetMass(10);
  }
  for (int i = 0; i < kRigs; ++i) {
    SceneObject* rig = SceneObject::Create("rig");
    rig->GetTransform()->SetPosition(RigPlace(i));
    rig->AddComponent<BoxCollider>()->SetSize({2, 1, 4});
    rig->AddComponent<Rigidbody>()->SetMass(3000);
    for (const Vector3& p : kWheelPlaces) {
      SceneObject* w = SceneObject::Create("wheel");
      w->GetTransform()->SetParent(rig->GetTransform(), false);
      // Set after parenting, so the place is relative to the rig.
      w->GetTransform()->SetLocalPosition(p);
      auto* wheel = w->AddComponent<WheelCollider>();
      // BareWorld::Step repeats this radius and the torque below as plain numbers, so a change
      // here has to be made there too.
      wheel->radius = 0.4f;
      wheel->SetMotorTorque(500.0f);
    }
  }
}

void BM_OurStep(benchmark::State& state) {
  BuildOurs();
  physics::World& world = physics::World::Get();
  for (int i = 0; i < 50; ++i) world.Step(kDt);  // settled, as the bare world below
  for (auto _ : state) {
    world.Step(kDt);
    world.DeliverTriggers();
  }
  Engine::ResetForTests();
}

// The same bodies straight on Bullet; the wheels are the same ray tests and forces.
struct BareWorld {
  // Members are constructed in declaration order, and the world takes the addresses of the four
  // above it, so they must stay ahead of it.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btTriangleMesh triangles{true, false};
  std::unique_ptr<btBvhTriangleMeshShape> groundShape;
  btCollisionObject ground;
  // Bullet takes half extents: this is a 1 x 1 x 1 box, and the rig shape below matches the 2 x 1
  // x 4 size given to our rigs.
  btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
  btBoxShape rigShape{btVector3(1, 0.5f, 2)};
  std::vector<std::unique_ptr<btCompoundShape>> compounds;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  // Borrowed pointers to the bodies that get wheel forces; the vector above owns them.
  std::vector<btRigidBody*> rigs;

  BareWorld() {
    // Set before any body is added, because addRigidBody hands the world's gravity to the body.
    world.setGravity(btVector3(0, -9.81f, 0));
    auto mesh = GroundMesh();
    for (size_t i = 0; i < mesh->triangles.size(); i += 3)
      triangles.addTriangle(physics::Bt(mesh->vertices[mesh->triangles[i]]),
                            physics::Bt(mesh->vertices[mesh->triangles[i + 1]]),
                            physics::Bt(mesh->vertices[mesh->triangles[i + 2]]), false);
    // The constructor builds its tree from the triangles present and keeps a pointer to them, so
    // they must all be added first.
    groundShape = std::make_unique<btBvhTriangleMeshShape>(&triangles, true);
    ground.setCollisionShape(groundShape.get());
    world.addCollisionObject(&ground);
    for (int i = 0; i < kBoxes; ++i) Add(&boxShape, 10, BoxPlace(i), false);
    for (int i = 0; i < kRigs; ++i) {
      auto c = std::make_unique<btCompoundShape>();
      c->addChildShape(btTransform::getIdentity(), &rigShape);
      rigs.push_back(Add(c.get(), 3000, RigPlace(i), true));
      // The body already holds the raw shape pointer; moving the unique_ptr leaves the shape where
      // it is.
      compounds.push_back(std::move(c));
    }
  }
  btRigidBody* Add(btCollisionShape* shape, float mass, const Vector3& at, bool keepAwake) {
    btVector3 inertia;
    shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    // With no motion state, the body takes its start pose from this field, so it must be set
    // before the body is made.
    info.m_startWorldTransform.setOrigin(physics::Bt(at));
    auto body = std::make_unique<btRigidBody>(info);
    // A sleeping body is not moved and applyForce does not wake it, so the rigs are barred from
    // sleeping. The boxes may sleep.
    if (keepAwake) body->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(body.get());
    bodies.push_back(std::move(body));
    return bodies.back().get();
  }
  void Step() {
    for (btRigidBody* rig : rigs) {
      const btTransform& t = rig->getWorldTransform();
      const btVector3 up = t.getBasis().getColumn(1);
      for (const Vector3& p : kWheelPlaces) {
        const btVector3 top = t * physics::Bt(p);
        // The ray runs 0.7 down the rig's own up axis: the wheel radius of 0.4 plus 0.3 of travel.
        btCollisionWorld::ClosestRayResultCallback ray(top, top - up * 0.7f);
        ray.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        world.rayTest(top, top - up * 0.7f, ray);
        // A wheel with nothing in reach adds neither spring nor drive force.
        if (!ray.hasHit()) continue;
        // How far the wheel centre hangs below its mount. At the start the mount is 0.85 - 0.3 =
        // 0.55 above the ground, so the travel is 0.55 - 0.4 = 0.15.
        const float travel = ray.m_closestHitFraction * 0.7f - 0.4f;
        // applyForce and getVelocityInLocalPoint both take a point relative to the centre of mass,
        // in world axes; this one is the wheel centre.
        const btVector3 rel = top - up * travel - rig->getCenterOfMassPosition();
        const btVector3 v = rig->getVelocityInLocalPoint(rel);
        // A quarter of the rig's 3000 kg, plus a spring about the rest travel of 0.15, minus
        // damping along the up axis. At the start the spring and damping terms are zero, so four
        // wheels at 750 * 9.81 carry exactly the weight.
        const float force = 750 * 9.81f + 35000 * (0.15f - travel) - 4500 * v.dot(up);
        rig->applyForce(up * force, rel);
        // Torque over radius gives 1250 forward. Removing the up part of the arm applies it level
        // with the centre of mass, so the drive does not pitch the rig.
        rig->applyForce(t.getBasis().getColumn(2) * (500.0f / 0.4f), rel - up * rel.dot(up));
      }
    }
    // Zero substeps makes Bullet take exactly one step of kDt, with no time carried over. The
    // forces above are cleared after it, so each call must apply them anew.
    world.stepSimulation(kDt, 0, kDt);
  }
};

void BM_BareBulletStep(benchmark::State& state) {
  BareWorld bare;
  for (int i = 0; i < 50; ++i) bare.Step();
  for (auto _ : state) bare.Step();
}

// ---- overlaps ----

constexpr int kColliders = 10000;

// A 100 x 100 grid spaced 2 apart, with boxes at even and spheres at odd indices: collider 257 is
// a sphere at x = 114, z = 4.
void BuildField() {
  FreshScene();
  for (int i = 0; i < kColliders; ++i) {
    SceneObject* o = SceneObject::Create("c");
    o->GetTransform()->SetPosition({(i % 100) * 2.0f, 0, (i / 100) * 2.0f});
    if (i % 2) o->AddComponent<SphereCollider>();
    else o->AddComponent<BoxCollider>();
  }
  // Done here so that the timed queries do not pay for the first sync of 10,000 new colliders.
  Physics::SyncTransforms();
}

void BM_OverlapSphere(benchmark::State& state) {
  BuildField();
  int k = 0;
  for (auto _ : state) {
    // Spreads the centres over the field without a random generator: k = 10 gives (170, 130). The
    // scan below uses the same formula, so both see the same sequence.
    const Vector3 centre{(k * 37 % 200) * 1.0f, 0, (k * 53 % 200) * 1.0f};
    ++k;
    benchmark::DoNotOptimize(Physics::OverlapSphere(centre, 3.0f));
  }
  Engine::ResetForTests();
}

void BM_OverlapBruteForceBounds(benchmark::State& state) {
  BuildField();
  // Collected before timing, so the scan pays only for the bounds tests and not for walking the
  // scene.
  std::vector<Collider*> all;
  SceneManager::VisitObjects(false, [&](SceneObject* o) {
    if (Collider* c = o->GetComponent<Collider>()) all.push_back(c);
    return true;
  });
  int k = 0;
  for (auto _ : state) {
    const Vector3 centre{(k * 37 % 200) * 1.0f, 0, (k * 53 % 200) * 1.0f};
    ++k;
    std::vector<Collider*> found;
    for (Collider* c : all) {
      const Bounds b = c->GetBounds();
      // The gap from the centre to the box on each axis, zero where the centre lies within it. For
      // a box from 4 to 5 and a centre at 1 it is max(0, 3, -4) = 3.
      const Vector3 d = Vector3::Max(Vector3::Zero(), Vector3::Max(b.Min() - centre, centre - b.Max()));
      // 9 is the square of the 3.0 radius given to OverlapSphere, and touching counts. Only bounds
      // are compared, so a sphere collider can be found here by a corner of its box.
      if (d.SqrMagnitude() <= 9.0f) found.push_back(c);
    }
    benchmark::DoNotOptimize(found);
  }
  Engine::ResetForTests();
}

BENCHMARK(BM_OurStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverlapSphere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverlapBruteForceBounds)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
