/*
 * Wraps a Bullet dynamics world for the engine's colliders, bodies, wheels, joints, triggers and
 * queries. Components register into lists and mark themselves dirty; nothing reaches Bullet until
 * Sync, which first settles structure (which body owns which collider, and its shape) and then
 * copies transforms that moved. Step syncs, makes joints, applies wheel forces, steps Bullet and
 * writes poses back to the transforms. DeliverTriggers and the ray and overlap queries sync too,
 * so they see changes made since the last step. Bullet shapes point back to their colliders
 * through the user pointer, which is how every hit is resolved.
 */
#include "engine/physics/World.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/render/Mesh.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine::physics {
namespace {

// Bodies collide with bodies and static colliders; static colliders with
// bodies; triggers pair with nothing (the trigger pass asks for their contacts).
constexpr int kBodyGroup = 1;
constexpr int kStaticGroup = 2;
constexpr int kTriggerGroup = 32;
// Rays against convex shapes by GJK: the default sub-simplex cast is off by
// millimetres, which a stiff suspension turns into jitter.
constexpr unsigned kRayFlags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

// Bullet lays out and links 4096 contact manifolds and 4096 pair algorithms
// when the world is made: over 4 MB first touched in the frame the first
// collider wakes. A few hundred hold this game's contacts; past them Bullet
// takes each from the heap, with the same contacts.
constexpr int kContactPool = 256;

btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = kContactPool;
  info.m_defaultMaxCollisionAlgorithmPoolSize = kContactPool;
  return info;
}

// Made empty on first use. Get fills it, while Existing only looks, so code that may run after
// Reset can ask without bringing a new world to life.
std::unique_ptr<World>& Instance() {
  static std::unique_ptr<World> world;
  return world;
}

template <class T, class U>
void Append(std::vector<T*>& list, U* item, int& index) {
  index = static_cast<int>(list.size());
  list.push_back(item);
}

// Constant-time removal that does not keep the list's order: the last item takes the freed slot
// and learns its new index. From A, B, C, erasing A leaves C, B with C's index 0. The index is a
// reference into the erased item's own entry, so -1 is written last; when the item is itself the
// last one, the line before would otherwise put the old index back.
template <class T>
void EraseAt(std::vector<T*>& list, int& index) {
  if (index < 0) return;
  T* last = list.back();
  list[static_cast<size_t>(index)] = last;
  last->Entry().index = index;
  list.pop_back();
  index = -1;
}

Vector3 AbsScale(const Transform* t) {
  Vector3 s = t->LossyScale();
  return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

float MaxOf(const Vector3& v) { return std::max(v.x, std::max(v.y, v.z)); }

// The tolerance is relative above 1 and absolute below it: a scale of 100 may differ by 1e-4, a
// scale of 0.5 by 1e-6. Rounding in a parent chain therefore does not cause a shape to be rebuilt.
bool SameScale(const Vector3& a, const Vector3& b) {
  return std::fabs(a.x - b.x) <= 1e-6f * std::max(1.0f, std::fabs(a.x)) &&
         std::fabs(a.y - b.y) <= 1e-6f * std::max(1.0f, std::fabs(a.y)) &&
         std::fabs(a.z - b.z) <= 1e-6f * std::max(1.0f, std::fabs(a.z));
}

// Origins may differ by up to a micrometre at one unit to the metre. The dot product is taken
// absolute because q and -q are the same rotation.
bool NearlySame(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
         std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

// Colliders of other kinds get a zero offset; a mesh has its vertices laid out around the object's
// origin already.
Vector3 CenterOf(const Collider* c) {
  if (auto* b = dynamic_cast<const BoxCollider*>(c)) return b->Center();
  if (auto* s = dynamic_cast<const SphereCollider*>(c)) return s->Center();
  if (auto* k = dynamic_cast<const CapsuleCollider*>(c)) return k->Center();
  return {};
}

// The filter shared by rays and overlaps. The mask has one bit per layer, so an object on layer 3
// passes only if bit 8 is set. Null is accepted as input and refused, which lets callers pass on a
// failed collider lookup directly.
bool Accept(const Collider* c, int mask, bool hitTriggers) {
  if (!c || !c->Entry().registered || dynamic_cast<const WheelCollider*>(c)) return false;
  const SceneObject* o = c->GetSceneObject();
  if (!o || (mask & (1 << o->Layer())) == 0) return false;
  return hitTriggers || !c->IsTrigger();
}

// A static mesh's tree is made when something first looks into it: a mesh
// that changes every frame (the fog over the view) costs its copy, not a tree,
// until a body's box or a ray reaches it. Bullet walks the tree through
// processAllTriangles, rays through performRaycast: rays build it first
// (BuildTreeOf from their needsCollision).
class LazyMeshShape final : public btBvhTriangleMeshShape {
 public:
  // The last argument keeps Bullet from building the tree here. The shape only points to the
  // triangle data, so whoever owns that data must keep it for as long as the shape lives.
  explicit LazyMeshShape(btStridingMeshInterface* mesh) : btBvhTriangleMeshShape(mesh, true, false) {}
  void Build() const {
    auto* self = const_cast<LazyMeshShape*>(this);  // Bullet's accessor is not const
    if (!self->getOptimizedBvh()) self->buildOptimizedBvh();
  }
  void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                           const btVector3& aabbMax) const override {
    Build();
    btBvhTriangleMeshShape::processAllTriangles(callback, aabbMin, aabbMax);
  }
};

// Runs from the ray callbacks' needsCollision, which Bullet asks before it tests the object
// itself. Only the object's own shape is looked at, not a compound's children: meshes that go into
// a body's compound are hulls and have no tree.
void BuildTreeOf(const btBroadphaseProxy* proxy) {
  const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (auto* lazy = dynamic_cast<const LazyMeshShape*>(o->getCollisionShape())) lazy->Build();
}

// A wrapper, or the nearest of its parents, whose shape is a collider's (a
// triangle of a mesh reports its mesh, a compound child itself).
Collider* ColliderOfWrapper(const btCollisionObjectWrapper* w) {
  for (; w; w = w->m_parent)
    if (Collider* c = World::ColliderOfShape(w->getCollisionShape())) return c;
  return nullptr;
}

}  // namespace

// ---- the instance ----

World& World::Get() {
  auto& w = Instance();
  if (!w) w = std::make_unique<World>();
  return *w;
}

World* World::Existing() { return Instance().get(); }

// unique_ptr::reset clears the pointer before it runs the destructor, so Existing already returns
// null while the world is being torn down.
void World::Reset() { Instance().reset(); }

// The dynamics world keeps plain pointers to the four objects made before it, so they must outlive
// it. The hooks look the world up through Existing instead of capturing this.
World::World()
    : config_(std::make_unique<btDefaultCollisionConfiguration>(PoolSizes())),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      dynamics_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                          config_.get())) {
  dynamics_->setGravity(gravity_);
  simulationHook_ = Player::AddHook(Player::Hook::Simulation, [] {
    if (World* w = Existing()) w->Step(Time::FixedDeltaTime());
  });
  triggerHook_ = Player::AddHook(Player::Hook::Triggers, [] {
    if (World* w = Existing()) w->DeliverTriggers();
  });
}

World::~World() {
  Player::RemoveHook(simulationHook_);
  Player::RemoveHook(triggerHook_);
  // The components outlive the world, so each is put back into its unregistered state and can
  // register with a later one. Constraints go first because they refer to the bodies.
  for (CharacterJoint* j : joints_) {
    if (j->constraint_ && j->constraint_->added) dynamics_->removeConstraint(j->constraint_->constraint.get());
    j->constraint_.reset();
    j->registered_ = false;
  }
  for (Collider* c : colliders_) {
    ColliderEntry& e = c->Entry();
    if (e.objectInWorld) dynamics_->removeCollisionObject(e.object.get());
    e = ColliderEntry{};
    // The assignment above wiped the back pointer along with everything else, and the entry needs
    // it for its next registration.
    e.collider = c;
  }
  for (WheelCollider* w : wheels_) {
    w->Entry().registered = false;
    w->Entry().index = -1;
    w->Entry().attached = nullptr;
  }
  for (Rigidbody* rb : bodies_) {
    BodyEntry& b = rb->Entry();
    if (b.inWorld) dynamics_->removeRigidBody(b.body.get());
    b.inWorld = false;
    b.registered = false;
    b.index = -1;
    b.children.clear();
    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    b.compoundDirty = true;
  }
}

// ---- registration ----

void World::Register(Collider* c) {
  // Only puts the collider on a list and in the queue; its shape and its place in the world are
  // made by Home at the next Sync. Wheels have their own list because they cast rays and have no
  // shape for others to hit.
  ColliderEntry& e = c->Entry();
  if (e.registered) return;
  e.registered = true;
  if (WheelCollider* w = c->AsWheel()) {
    e.isWheel = true;
    Append(wheels_, w, e.index);
  } else {
    Append(colliders_, c, e.index);
  }
  QueueHome(c);
}

void World::QueueHome(Collider* c) {
  ColliderEntry& e = c->Entry();
  structureDirty_ = true;
  // The flag keeps a collider in the queue at most once. The queue holds plain pointers, so
  // Unregister has to take a collider out before it can be freed.
  if (e.homeQueued) return;
  e.homeQueued = true;
  homeQueue_.push_back(c);
}

void World::Unregister(Collider* c) {
  ColliderEntry& e = c->Entry();
  if (!e.registered) return;
  e.registered = false;
  if (e.homeQueued) {
    std::erase(homeQueue_, c);
    e.homeQueued = false;
  }
  // By the flag: in a destructor the dynamic type is no longer the wheel's.
  if (e.isWheel) {
    EraseAt(wheels_, e.index);
    e.attached = nullptr;
    return;
  }
  EraseAt(colliders_, e.index);
  // While trigger callbacks run, removal waits and a shared pointer keeps the collider alive. In a
  // destructor the weak pointer has already expired and nothing can hold the object, so it falls
  // through and is detached at once.
  if (delivering_ && !c->weak_from_this().expired()) {
    // Out of the world once the trigger callbacks are through.
    deferred_.push_back(std::static_pointer_cast<Collider>(c->shared_from_this()));
    return;
  }
  Detach(c);
  e.attached = nullptr;
}

void World::ShapeChanged(Collider* c) {
  ColliderEntry& e = c->Entry();
  // Kept even when the collider is not registered, so that a change made while it is off is picked
  // up by Home once it registers.
  e.shapeDirty = true;
  if (e.registered) QueueHome(c);
}

void World::Register(Rigidbody* rb) {
  BodyEntry& b = rb->Entry();
  if (b.registered) return;
  b.registered = true;
  Append(bodies_, rb, b.index);
  b.compoundDirty = true;
  // Colliders on this object and below it may have been static or on a body higher up. The queue
  // makes SyncStructure home them again, which waits until the next Sync.
  bodyQueue_.emplace_back(rb);
  structureDirty_ = true;
}

void World::Unregister(Rigidbody* rb) {
  BodyEntry& b = rb->Entry();
  if (!b.registered) return;
  // Joints must let go before the body leaves the world, since a constraint points straight at
  // both of its bodies. They stay registered and dirty, so SyncJoints can make them again.
  DropJointsOf(rb);
  b.registered = false;
  EraseAt(bodies_, b.index);
  RemoveBody(rb);
  for (Collider* c : b.children) c->Entry().compoundOf = nullptr;
  b.children.clear();
  while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
  b.compoundDirty = true;
  // Its colliders stay, now static or on another body. (The scene is not
  // walked: a destructor may run while its object is being torn down.)
  auto requeue = [&](Collider* c) {
    ColliderEntry& e = c->Entry();
    if (e.attached != rb && e.compoundOf != rb) return;
    e.attached = nullptr;
    e.compoundOf = nullptr;
    // By the time Home runs, FindBody passes over this body because it is no longer registered, so
    // the collider lands on the next body up or becomes static.
    QueueHome(c);
  };
  for (Collider* c : colliders_) requeue(c);
  for (WheelCollider* w : wheels_) requeue(w);
  structureDirty_ = true;
}

void World::BodyChanged(Rigidbody* rb) {
  rb->Entry().compoundDirty = true;
  structureDirty_ = true;
}

void World::Register(CharacterJoint* j) {
  if (j->registered_) return;
  j->registered_ = true;
  j->dirty_ = true;
  joints_.push_back(j);
}

void World::Unregister(CharacterJoint* j) {
  if (!j->registered_) return;
  j->registered_ = false;
  // A constraint has to leave the dynamics world before its memory is freed, because Bullet holds
  // only a pointer to it.
  if (j->constraint_ && j->constraint_->added) dynamics_->removeConstraint(j->constraint_->constraint.get());
  j->constraint_.reset();
  std::erase(joints_, j);
}

// Climbs from the collider's own object to the root and takes the first registered body. With
// bodies on both a car and its door, a collider under the door belongs to the door; if the door's
// body is unregistered, it belongs to the car.
Rigidbody* World::FindBody(const Collider* c) {
  const SceneObject* o = c->GetSceneObject();
  for (const Transform* t = o ? o->GetTransform() : nullptr; t; t = t->Parent()) {
    for (Rigidbody* rb : t->GetSceneObject()->GetComponents<Rigidbody>())
      if (rb->Entry().registered) return rb;
  }
  return nullptr;
}

// ---- structure ----

void World::Detach(Collider* c) {
  ColliderEntry& e = c->Entry();
  if (e.compoundOf) {
    // Out of the compound at once (its shape may be freed next), as Bullet
    // removes a child: the last one takes its place.
    BodyEntry& b = e.compoundOf->Entry();
    // The child list and the compound are kept in the same order, so one index serves both. If
    // both hold A, B, C, removing A leaves C, B in each. A collider homed since the last rebuild
    // is listed but not yet in the compound, hence the bound check on the index.
    auto it = std::find(b.children.begin(), b.children.end(), c);
    if (it != b.children.end()) {
      const int i = static_cast<int>(it - b.children.begin());
      if (i < b.compound->getNumChildShapes()) b.compound->removeChildShapeByIndex(i);
      std::swap(*it, b.children.back());
      b.children.pop_back();
    }
    b.compoundDirty = true;
    structureDirty_ = true;
    e.compoundOf = nullptr;
  }
  if (e.objectInWorld) {
    dynamics_->removeCollisionObject(e.object.get());
    e.objectInWorld = false;
  }
}

// Bakes the world scale into the shape, so poses given to Bullet carry only rotation and position.
// The caller must have taken the old shape out of use first, as Home does with Detach. On an early
// return the shape stays null, and Home then leaves the collider out of the world.
void World::BuildShape(Collider* c) {
  ColliderEntry& e = c->Entry();
  // The shape goes before the triangles, because a mesh shape points into them.
  e.shape.reset();
  e.triangles.reset();
  e.shapeDirty = false;
  e.hull = false;
  const Transform* t = c->GetTransform();
  if (!t) return;
  e.scale = t->LossyScale();
  const Vector3 s = AbsScale(t);
  std::unique_ptr<btCollisionShape> shape;
  if (auto* box = dynamic_cast<BoxCollider*>(c)) {
    // A flat box still gets a thickness: size (2, 1, 0) at scale 1 gives half extents (1, 0.5,
    // 0.0001).
    const Vector3 size = Vector3::Scale(box->Size(), s);
    btVector3 half(std::max(std::fabs(size.x) * 0.5f, 1e-4f), std::max(std::fabs(size.y) * 0.5f, 1e-4f),
                   std::max(std::fabs(size.z) * 0.5f, 1e-4f));
    auto b = std::make_unique<btBoxShape>(half);
    // The margin shrinks with thin boxes, as it may not exceed the box itself: a smallest half
    // extent of 0.1 gives 0.02, and anything from 0.2 up gives 0.04. The outer size of a
    // btBoxShape does not change with its margin.
    b->setMargin(std::min(0.04f, 0.2f * half[half.minAxis()]));
    shape = std::move(b);
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
    // A sphere cannot be stretched, so the largest scale axis decides: radius 0.5 at scale (1, 2,
    // 3) becomes 1.5.
    shape = std::make_unique<btSphereShape>(std::max(std::fabs(sphere->Radius()) * MaxOf(s), 1e-4f));
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
    const int axis = cap->Direction();
    const float along = s[axis];
    const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    const float r = std::max(std::fabs(cap->Radius()) * across, 1e-4f);
    // Bullet's capsule height counts only the part between the caps. For axis 1, height 2, radius
    // 0.5 and scale (1, 2, 3), the radius becomes 1.5 and the straight part 2 * 2 - 3 = 1. A
    // capsule lower than its own diameter ends up with 0, which is a sphere.
    const float cylinder = std::max(0.0f, std::fabs(cap->Height()) * along - 2.0f * r);
    if (axis == 0) shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
    else if (axis == 2) shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
    else shape = std::make_unique<btCapsuleShape>(r, cylinder);
  } else if (auto* mc = dynamic_cast<MeshCollider*>(c)) {
    const Mesh* mesh = mc->SharedMesh().get();
    if (!mesh || mesh->triangles.empty()) return;
    std::string why = MeshCollider::Problem(*mesh);
    if (!why.empty()) {
      Log::Error("MeshCollider on " + c->Name() + ": " + why + "; it collides with nothing");
      return;
    }
    // Must agree with the test in Home that compares e.hull. If the two differed, Home would
    // rebuild the shape each time it ran, or keep one of the wrong kind.
    const bool onBody = !c->IsTrigger() && FindBody(c) != nullptr;
    if (onBody) {
      auto hull = std::make_unique<btConvexHullShape>();
      // The signed scale is used here and for the triangles, so a mirrored mesh stays mirrored.
      // The false puts off the bounding box, which is worked out once after the last point.
      for (const Vector3& v : mesh->vertices) hull->addPoint(Bt(Vector3::Scale(v, e.scale)), false);
      hull->recalcLocalAabb();
      hull->setMargin(0.01f);
      shape = std::move(hull);
      e.hull = true;
    } else {
      e.triangles = std::make_unique<btTriangleMesh>(true, false);
      const auto& v = mesh->vertices;
      const auto& tri = mesh->triangles;
      // Takes whole triples only; one or two indices left over at the end are ignored.
      for (size_t i = 0; i + 2 < tri.size(); i += 3)
        e.triangles->addTriangle(Bt(Vector3::Scale(v[static_cast<size_t>(tri[i])], e.scale)),
                                 Bt(Vector3::Scale(v[static_cast<size_t>(tri[i + 1])], e.scale)),
                                 Bt(Vector3::Scale(v[static_cast<size_t>(tri[i + 2])], e.scale)), false);
      shape = std::make_unique<LazyMeshShape>(e.triangles.get());
    }
  }
  // This pointer is the way back from a Bullet hit to the collider. A body's compound is given
  // none in this function, and ColliderOf relies on that to tell the two apart.
  if (shape) shape->setUserPointer(c);
  e.shape = std::move(shape);
}

// The collider's centre is in local units, so it is scaled and rotated before it is added. The
// scale itself is left out because the shape already has it.
btTransform World::ColliderPose(const Collider* c) const {
  const Transform* t = c->GetTransform();
  const Quaternion rot = t->Rotation();
  const Vector3 pos = t->Position() + rot * Vector3::Scale(CenterOf(c), t->LossyScale());
  return btTransform(Bt(rot), Bt(pos));
}

// Bullet puts a body's origin at its centre of mass. An unrotated object at (0, 1, 0) with its
// centre of mass at (0, -0.5, 0) has its Bullet body at (0, 0.5, 0). Step undoes this offset when
// it writes poses back.
btTransform World::BodyPose(const Rigidbody* rb) const {
  const Transform* t = rb->GetTransform();
  const Quaternion rot = t->Rotation();
  return btTransform(Bt(rot), Bt(t->Position() + rot * rb->centerOfMass_));
}

// Decides where a collider lives: in the compound of its nearest body, or in the world as an
// object of its own. A trigger under a body also gets its own object, so that it does not add to
// the body's contacts, yet it remembers the body in attached.
void World::Home(Collider* c) {
  ColliderEntry& e = c->Entry();
  e.homeQueued = false;
  // Comes before BuildShape, which frees the old shape: neither a compound nor the world may still
  // be using it.
  Detach(c);
  Rigidbody* body = FindBody(c);
  e.attached = body;
  if (dynamic_cast<WheelCollider*>(c)) return;
  // A mesh's shape depends on its home (triangles static, a hull on a body):
  // made again when that or its scale changed, not on every move between homes.
  bool rebuild = e.shapeDirty;
  if (!rebuild && dynamic_cast<MeshCollider*>(c))
    rebuild = !e.shape || e.hull != (body && !c->IsTrigger()) || !SameScale(e.scale, c->GetTransform()->LossyScale());
  if (rebuild) BuildShape(c);
  if (!e.shape) return;
  e.stamp = c->GetTransform()->ChangeStamp();
  if (body && !c->IsTrigger()) {
    e.compoundOf = body;
    body->Entry().children.push_back(c);
    // The shape joins the compound in RebuildCompound, after the whole queue is homed, so a body
    // with many new colliders is rebuilt once and not once per collider.
    body->Entry().compoundDirty = true;
    return;
  }
  PlaceObject(c);
}

// Expects the object to be out of the world; callers run Detach first. The Bullet object itself is
// kept and used again.
void World::PlaceObject(Collider* c) {
  ColliderEntry& e = c->Entry();
  if (!e.object) e.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *e.object;
  o.setCollisionShape(e.shape.get());
  o.setWorldTransform(ColliderPose(c));
  o.setInterpolationWorldTransform(o.getWorldTransform());
  o.setFriction(0.6f);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c->IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  // With an empty mask the broadphase makes no pairs for a trigger, so it costs nothing during the
  // step.
  if (c->IsTrigger()) dynamics_->addCollisionObject(&o, kTriggerGroup, 0);
  else dynamics_->addCollisionObject(&o, kStaticGroup, kBodyGroup);
  e.objectInWorld = true;
}

// Brings mass, inertia, kinematic state and gravity in line with the component. The inertia comes
// from the compound, so its children must be in place before this runs.
void World::ApplyMassProps(Rigidbody* rb) {
  btRigidBody& body = *rb->Entry().body;
  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (rb->isKinematic_) {
    // setMassProps marks a body of zero mass as static, so the flags are written after it. In the
    // other order the body would end up both static and kinematic.
    body.setMassProps(0.0f, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    btVector3 inertia;
    if (rb->inertiaWritten_) {
      inertia = Bt(rb->inertiaTensor_);
    } else if (rb->Entry().compound->getNumChildShapes() > 0) {
      rb->Entry().compound->calculateLocalInertia(rb->mass_, inertia);
    } else {
      // With no shapes to measure, the body turns like a solid cube of side 1, whose inertia about
      // each axis is mass / 6: a mass of 6 gives 1.
      inertia = btVector3(1, 1, 1) * (rb->mass_ / 6.0f);
    }
    body.setCollisionFlags(flags);
    body.setMassProps(rb->mass_, inertia);
    // Undoes what the kinematic branch set, so a body that becomes dynamic again can fall asleep.
    // It has to be forced, as setActivationState leaves this state alone.
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
  }
  if (rb->useGravity_) {
    body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(gravity_);
  } else {
    // Without this flag, Bullet would hand the body the world's gravity again when it is added to
    // the world.
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  }
  body.updateInertiaTensor();
  body.activate(true);
}

// Makes the compound match the child list, with child poses relative to the centre of mass. It
// updates in place if the shapes are the same ones in the same order; otherwise the body leaves
// the world, is refilled and comes back.
void World::RebuildCompound(Rigidbody* rb) {
  BodyEntry& b = rb->Entry();
  btCompoundShape& compound = *b.compound;
  bool sameShapes = b.inWorld && compound.getNumChildShapes() == static_cast<int>(b.children.size());
  for (size_t i = 0; sameShapes && i < b.children.size(); ++i)
    sameShapes = compound.getChildShape(static_cast<int>(i)) == b.children[i]->Entry().shape.get();
  if (sameShapes) {
    // Only poses or mass changed (a moving centre of mass, every step for the
    // cars): in place, so the body keeps its contacts.
    const btTransform pose = BodyPose(rb);
    const btTransform inverse = pose.inverse();
    for (size_t i = 0; i < b.children.size(); ++i)
      compound.updateChildTransform(static_cast<int>(i), inverse * ColliderPose(b.children[i]), false);
    compound.recalculateLocalAabb();
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.stamp = rb->GetTransform()->ChangeStamp();
    ApplyMassProps(rb);
    dynamics_->updateSingleAabb(b.body.get());
    b.compoundDirty = false;
    return;
  }
  RemoveBody(rb);
  while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
  const btTransform pose = BodyPose(rb);
  const btTransform inverse = pose.inverse();
  for (Collider* c : b.children) compound.addChildShape(inverse * ColliderPose(c), c->Entry().shape.get());
  compound.recalculateLocalAabb();
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  b.stamp = rb->GetTransform()->ChangeStamp();
  // Before AddBody, because Bullet reads the static and kinematic flags as it adds a body, and
  // after the children, because the inertia is measured from them.
  ApplyMassProps(rb);
  b.compoundDirty = false;
  AddBody(rb);
}

void World::AddBody(Rigidbody* rb) {
  BodyEntry& b = rb->Entry();
  if (b.inWorld || !b.registered) return;
  dynamics_->addRigidBody(b.body.get(), kBodyGroup, kBodyGroup | kStaticGroup);
  b.inWorld = true;
}

void World::RemoveBody(Rigidbody* rb) {
  BodyEntry& b = rb->Entry();
  if (!b.inWorld) return;
  dynamics_->removeRigidBody(b.body.get());
  b.inWorld = false;
}

void World::Sync() {
  SyncStructure();
  SyncTransforms();
}

void World::SyncStructure() {
  if (structureDirty_) {
    // Cleared before the work, so that anything marked dirty while the pass runs stays marked for
    // the next Sync.
    structureDirty_ = false;
    auto bodies = std::move(bodyQueue_);
    bodyQueue_.clear();
    for (const auto& ref : bodies) {
      Rigidbody* rb = ref.Get();
      if (!rb || !rb->Entry().registered || !rb->GetSceneObject()) continue;
      for (Collider* c : rb->GetSceneObject()->GetComponentsInChildren<Collider>(true))
        if (c->Entry().registered) QueueHome(c);
    }
    // Taken after the new bodies have queued their colliders, so those are homed in this same
    // pass. Compounds come last, when every child list is complete.
    auto queue = std::move(homeQueue_);
    homeQueue_.clear();
    for (Collider* c : queue)
      if (c->Entry().registered && c->Entry().homeQueued) Home(c);
    for (Rigidbody* rb : bodies_)
      if (rb->Entry().compoundDirty || !rb->Entry().inWorld) RebuildCompound(rb);
  }
}

// Compares change stamps, so a transform that has not moved since it was last seen costs one
// comparison, and when none has moved at all the first line returns. Poses are compared as well,
// because a newer stamp does not mean a different pose.
void World::SyncTransforms() {
  if (Transform::GlobalChangeStamp() == syncedStamp_) return;
  for (Rigidbody* rb : bodies_) {
    BodyEntry& b = rb->Entry();
    const uint64_t stamp = rb->GetTransform()->ChangeStamp();
    if (stamp > b.stamp) {
      b.stamp = stamp;
      const btTransform pose = BodyPose(rb);
      if (!NearlySame(pose, b.body->getWorldTransform())) {
        // A teleport: the velocity stays, the interpolation starts afresh.
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
        b.body->activate(true);
        if (b.inWorld) dynamics_->updateSingleAabb(b.body.get());
      }
    }
    bool changed = false;
    for (size_t i = 0; i < b.children.size(); ++i) {
      Collider* c = b.children[i];
      ColliderEntry& e = c->Entry();
      const uint64_t s = c->GetTransform()->ChangeStamp();
      if (s <= e.stamp) continue;
      e.stamp = s;
      // The scale is baked into the shape, so a new scale needs a new shape and not just a new
      // pose.
      if (!SameScale(e.scale, c->GetTransform()->LossyScale())) {
        e.shapeDirty = true;
        BuildShape(c);
        changed = true;
        continue;
      }
      // The pose is compared relative to the body. A child that was merely carried along has the
      // same local pose and triggers no rebuild; one that was moved on its body does.
      const btTransform local = b.body->getWorldTransform().inverse() * ColliderPose(c);
      const int child = static_cast<int>(i);
      if (child < b.compound->getNumChildShapes() && !NearlySame(local, b.compound->getChildTransform(child)))
        changed = true;
    }
    if (changed) RebuildCompound(rb);
  }
  // Static colliders and triggers, each with an object of its own. Colliders inside a compound
  // were dealt with above and have objectInWorld false.
  for (Collider* c : colliders_) {
    ColliderEntry& e = c->Entry();
    if (!e.objectInWorld) continue;
    const uint64_t s = c->GetTransform()->ChangeStamp();
    if (s <= e.stamp) continue;
    e.stamp = s;
    if (!SameScale(e.scale, c->GetTransform()->LossyScale())) {
      // The world must let go of the object before BuildShape frees its shape. If no new shape
      // comes out, the collider stays out of the world.
      Detach(c);
      BuildShape(c);
      if (e.shape) PlaceObject(c);
      continue;
    }
    e.object->setWorldTransform(ColliderPose(c));
    e.object->setInterpolationWorldTransform(e.object->getWorldTransform());
    dynamics_->updateSingleAabb(e.object.get());
  }
  syncedStamp_ = Transform::GlobalChangeStamp();
}

// ---- joints ----

void World::DropJointsOf(Rigidbody* rb) {
  // Either end counts, since the constraint points at both bodies. The joint itself stays listed
  // and is marked dirty, so it is made again when its bodies are back.
  for (CharacterJoint* j : joints_) {
    if (!j->constraint_ || (j->constraint_->a != rb && j->constraint_->b != rb)) continue;
    if (j->constraint_->added) dynamics_->removeConstraint(j->constraint_->constraint.get());
    j->constraint_.reset();
    j->dirty_ = true;
  }
}

void World::SyncJoints() {
  for (CharacterJoint* j : joints_) {
    if (!j->dirty_) continue;
    if (j->constraint_ && j->constraint_->added) dynamics_->removeConstraint(j->constraint_->constraint.get());
    j->constraint_.reset();
    Rigidbody* a = j->GetComponent<Rigidbody>();
    Rigidbody* b = j->connected_.Get();
    // The joint stays dirty and is tried again next step until its bodies are in the world. A
    // connected body that was set but is gone also waits here; without WasSet the joint would be
    // pinned to the world instead.
    if (!a || !a->Entry().inWorld || (j->connected_.WasSet() && (!b || !b->Entry().inWorld))) continue;
    j->dirty_ = false;
    auto con = std::make_unique<CharacterJoint::Constraint>();
    con->a = a;
    con->b = b;
    const btVector3 pivotA = Bt(j->anchor_ - a->centerOfMass_);
    btRigidBody& ba = *a->Entry().body;
    if (b) {
      btRigidBody& bb = *b->Entry().body;
      // The second pivot is taken from where the bodies stand now, so the joint starts without a
      // pull. With a at the origin, its pivot at (0, 1, 0) and b unrotated at (0, 3, 0), b's pivot
      // is (0, -2, 0).
      const btVector3 world = ba.getWorldTransform() * pivotA;
      con->constraint = std::make_unique<btPoint2PointConstraint>(ba, bb, pivotA, bb.getWorldTransform().inverse() * world);
    } else {
      con->constraint = std::make_unique<btPoint2PointConstraint>(ba, pivotA);
    }
    // The true turns off collision between the two linked bodies, which would otherwise push
    // against the joint where they overlap.
    dynamics_->addConstraint(con->constraint.get(), true);
    con->added = true;
    j->constraint_ = std::move(con);
  }
}

// ---- the step ----

void World::SetGravity(const btVector3& g) {
  gravity_ = g;
  dynamics_->setGravity(g);
  // Bullet passes new gravity only to active bodies in its world; this loop also reaches sleeping
  // ones and those not added yet.
  for (Rigidbody* rb : bodies_)
    if (rb->useGravity_) rb->Entry().body->setGravity(g);
}

void World::Step(float dt) {
  // Written as a negation so that NaN is refused along with zero and negative steps.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  Sync();
  SyncJoints();
  // Wheel forces go in before stepSimulation, which uses them and then clears them, and after
  // Sync, so that rays see the current poses.
  StepWheels(dt);
  for (Rigidbody* rb : bodies_) {
    BodyEntry& b = rb->Entry();
    if (!b.hasTarget) continue;
    b.hasTarget = false;
    b.moved = true;
    // A dynamic body jumps to its target: with the interpolation pose moved too, the jump does not
    // count as motion.
    if (!rb->isKinematic_) {
      b.body->setInterpolationWorldTransform(b.target);
      b.body->activate(true);
    }
    // A kinematic body keeps its interpolation pose, so Bullet gives it the
    // velocity of the move and it pushes what it meets.
    b.body->setWorldTransform(b.target);
    if (b.inWorld) dynamics_->updateSingleAabb(b.body.get());
  }
  // Zero substeps makes Bullet take exactly one step of dt, without its own time accumulator.
  dynamics_->stepSimulation(dt, 0, dt);
  for (Rigidbody* rb : bodies_) {
    BodyEntry& b = rb->Entry();
    btRigidBody& body = *b.body;
    if (!rb->isKinematic_ && body.isActive()) {
      // Dividing keeps the factor between 0 and 1 whatever the drag: drag 1 at dt 0.02 gives about
      // 0.98. A factor of 1 - drag * dt would turn the velocity round once drag * dt passed 1.
      if (rb->drag_ > 0.0f) body.setLinearVelocity(body.getLinearVelocity() * (1.0f / (1.0f + rb->drag_ * dt)));
      if (rb->angularDrag_ > 0.0f)
        body.setAngularVelocity(body.getAngularVelocity() * (1.0f / (1.0f + rb->angularDrag_ * dt)));
      b.moved = true;
    }
    // A body that sleeps and had no target leaves its transform untouched, so its change stamp
    // stays old and the syncs have nothing to do for it.
    if (!b.moved) continue;
    b.moved = false;
    const btTransform& pose = body.getWorldTransform();
    const Quaternion rot = Ours(pose.getRotation());
    // The reverse of BodyPose: from the centre of mass back to the object's origin.
    rb->GetTransform()->SetPositionAndRotation(Ours(pose.getOrigin()) - rot * rb->centerOfMass_, rot);
  }
  // Poses written back are the world's own: only what moved with them
  // (trigger colliders on bodies) follows.
  for (Rigidbody* rb : bodies_) {
    BodyEntry& b = rb->Entry();
    b.stamp = rb->GetTransform()->ChangeStamp();
    for (Collider* c : b.children) c->Entry().stamp = c->GetTransform()->ChangeStamp();
  }
  SyncTransforms();
}

void World::StepWheels(float dt) {
  if (wheels_.empty()) return;
  // Counted in advance because each wheel carries an equal share of its body's mass: four wheels
  // on 1200 kg take 300 kg each.
  std::map<const Rigidbody*, int> perBody;
  for (WheelCollider* w : wheels_)
    if (w->Entry().attached) ++perBody[w->Entry().attached];
  for (WheelCollider* w : wheels_) {
    const Rigidbody* rb = w->Entry().attached;
    StepWheel(w, dt, rb ? perBody[rb] : 1);
  }
}

namespace {

// The nearest collider along a wheel's ray, skipping its own body's colliders and triggers.
struct WheelRay : btCollisionWorld::RayResultCallback {
  WheelRay() { m_flags = kRayFlags; }
  const Rigidbody* own = nullptr;
  Collider* hit = nullptr;
  btVector3 normal;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    BuildTreeOf(proxy);
    return true;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = World::ColliderOf(r.m_collisionObject, child);
    if (!c || !c->Entry().registered || c->IsTrigger()) return m_closestHitFraction;
    if (own && (c->Entry().attached == own || c->Entry().compoundOf == own)) return m_closestHitFraction;
    // The test on hit lets the first contact through even at the very end of the ray, where its
    // fraction equals the starting value of 1.
    if (r.m_hitFraction >= m_closestHitFraction && hit) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    hit = c;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return m_closestHitFraction;
  }
};

}  // namespace

// Casts a ray from the top of the suspension down to the lowest point of the wheel, then turns
// what it finds into a spring force, drive, brake and side grip on the body. A wheel with no
// dynamic body still reports its contact but applies no force.
void World::StepWheel(WheelCollider* w, float dt, int wheelsOnBody) {
  Rigidbody* rb = w->Entry().attached;
  const Transform* t = w->GetTransform();
  const Vector3 up = t->Up();
  const Vector3 top = t->TransformPoint(w->center_);
  const float susp = std::max(0.0f, w->suspensionDistance);
  const float radius = std::max(1e-3f, w->radius);
  const float length = susp + radius;
  WheelRay ray;
  ray.own = rb;
  const btVector3 from = Bt(top);
  const btVector3 to = Bt(top - up * length);
  dynamics_->rayTest(from, to, ray);
  w->posed_ = true;
  if (!ray.hit) {
    w->grounded_ = false;
    w->travel_ = susp;
    w->hitCollider_.Reset();
    w->hit_ = WheelHit{};
    // In the air the wheel hangs at full travel and keeps turning at its last speed. One rpm is 6
    // degrees a second, so 60 rpm at dt 0.02 adds 7.2 degrees.
    w->spin_ = Mathf::Repeat(w->spin_ + w->rpm_ * 6.0f * dt, 360.0f);
    return;
  }
  const float hitDistance = ray.m_closestHitFraction * length;
  // With suspension 0.2 and radius 0.3 the ray is 0.5 long. A hit at fraction 0.8 is 0.4 away,
  // which leaves a travel of 0.1 and so a compression of 0.1. A hit nearer than the radius clamps
  // to 0, fully pressed in.
  const float travel = std::clamp(hitDistance - radius, 0.0f, susp);
  const Vector3 point = Ours(from.lerp(to, ray.m_closestHitFraction));
  Vector3 normal = Ours(ray.normal).Normalized();
  if (normal.SqrMagnitude() == 0.0f) normal = up;
  Vector3 forward = Quaternion::AngleAxis(w->steerAngle_, up) * t->Forward();
  // Laid into the ground plane, so that on a slope the drive pushes along the surface and not into
  // it.
  forward = (forward - normal * Vector3::Dot(forward, normal)).Normalized();
  const Vector3 sideways = Vector3::Cross(normal, forward).Normalized();
  w->grounded_ = true;
  w->travel_ = travel;
  w->hitCollider_ = Ref<Collider>(ray.hit);
  w->hit_.point = point;
  w->hit_.normal = normal;
  w->hit_.forwardDir = forward;
  w->hit_.sidewaysDir = sideways;
  w->hit_.force = 0.0f;

  float forwardSpeed = 0.0f;
  if (rb && rb->Entry().inWorld && !rb->isKinematic_) {
    btRigidBody& body = *rb->Entry().body;
    const Vector3 com = Ours(body.getCenterOfMassPosition());
    const Vector3 wheelCentre = top - up * travel;
    const float share = rb->mass_ / static_cast<float>(std::max(1, wheelsOnBody));
    // Bullet wants the offset from the centre of mass in world axes here, not a point in the
    // body's local space.
    const Vector3 atCentre = Ours(body.getVelocityInLocalPoint(Bt(wheelCentre - com)));
    const float compression = susp - travel;
    // Positive while the wheel centre moves down, that is, while the spring is being pressed
    // together.
    const float compressionSpeed = -Vector3::Dot(atCentre, up);
    const float target = std::clamp(w->suspensionSpring.targetPosition, 0.0f, 1.0f) * susp;
    // The wheel's share of the weight, so the spring rests at its target.
    float force = share * gravity_.length() + w->suspensionSpring.spring * (compression - target) +
                  w->suspensionSpring.damper * compressionSpeed;
    // The extra force stops this wheel's share of the mass within one step: 300 kg sinking at 1
    // m/s with dt 0.02 adds 15000 N.
    if (travel <= 0.0f && compressionSpeed > 0.0f) force += share * compressionSpeed / dt;  // bottomed out
    // The ground can only push. Without the floor at zero, a quickly extending damper would pull
    // the car down.
    force = std::max(0.0f, force);
    w->hit_.force = force;

    const Vector3 atContact = Ours(body.getVelocityInLocalPoint(Bt(point - com)));
    forwardSpeed = Vector3::Dot(atContact, forward);
    const float sideSpeed = Vector3::Dot(atContact, sideways);
    const float motor = w->motorTorque_ / radius;
    float brake = 0.0f;
    if (w->brakeTorque_ > 0.0f) {
      // Measured on the body's own motion, so that no share of the brake can
      // turn it round (the contact point also moves with pitch and yaw).
      const float bodySpeed = Vector3::Dot(Ours(body.getLinearVelocity()), forward);
      // The speed the motor alone would leave after this step. The brake works against that, so
      // motor and brake applied together cannot overshoot zero: at 0.1 m/s, with a share of 300 kg
      // and dt 0.02, the limit is 1500 N.
      const float after = bodySpeed + motor * dt / share;
      // Never more than what stops the wheel's share within this step.
      const float limit = std::fabs(after) * share / dt;
      brake = -Mathf::Sign(after) * std::min(w->brakeTorque_ / radius, limit);
      if (after == 0.0f) brake = 0.0f;
    }
    // Scaled by the share of the mass, so the same damping slows a light and a heavy car's slide
    // equally: damping 5 at 2 m/s sideways gives 10 m/s² of deceleration.
    const float lateral = -w->sidewaysDamping * sideSpeed * share;
    const Vector3 arm = wheelCentre - com;
    body.applyForce(Bt(up * force), Bt(arm));
    // Tyre forces act at the height of the centre of mass: driving and
    // braking do not pitch the body, nor grip roll it.
    body.applyForce(Bt(forward * (motor + brake) + sideways * lateral), Bt(arm - up * Vector3::Dot(arm, up)));
    // A body with a grounded wheel is woken each step; if it slept, the spring force would be
    // added to a body that Bullet does not move.
    body.activate(true);
  }
  // Speed over circumference, as for rolling without slip. With radius 0.3, about 1.885 m/s is one
  // turn a second, so 60 rpm. With no dynamic body the speed is 0 and the wheel stops turning.
  const float rps = forwardSpeed / (2.0f * Mathf::PI * radius);
  w->rpm_ = rps * 60.0f;
  w->spin_ = Mathf::Repeat(w->spin_ + rps * 360.0f * dt, 360.0f);
}

// ---- triggers ----

Collider* World::ColliderOfShape(const btCollisionShape* s) {
  return s ? static_cast<Collider*>(s->getUserPointer()) : nullptr;
}

// For a body's compound the child index picks the collider, and an index out of range gives null.
// For other shapes the index is ignored: on a mesh it is a triangle's number.
Collider* World::ColliderOf(const btCollisionObject* o, int childIndex) {
  const btCollisionShape* s = o->getCollisionShape();
  if (s->getShapeType() == COMPOUND_SHAPE_PROXYTYPE && !s->getUserPointer()) {
    auto* compound = static_cast<const btCompoundShape*>(s);
    if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
    return ColliderOfShape(compound->getChildShape(childIndex));
  }
  return ColliderOfShape(s);
}

namespace {

// Collects the colliders touching one object. Overriding needsCollision drops Bullet's group and
// mask test, which is what lets triggers be found although they pair with nothing.
struct Touching : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self = nullptr;
  std::vector<Collider*> found;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return proxy->m_clientObject != self; }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // Bullet also reports points that are near but still apart; only a zero or negative distance
    // is a touch.
    if (cp.getDistance() > 0.0f) return 0;
    const btCollisionObjectWrapper* other = w0->getCollisionObject() == self ? w1 : w0;
    if (Collider* c = ColliderOfWrapper(other))
      if (found.empty() || found.back() != c) found.push_back(c);
    return 0;
  }
};

enum class TriggerKind { Enter, Stay, Exit };

// Tells one side of a pair: the behaviours on its own object and, if its body sits on another
// object, those there too. The targets are collected as shared pointers first, because a callback
// may destroy objects or change component lists; each is checked again just before its call.
void Deliver(Collider* self, Collider* other, TriggerKind kind) {
  std::vector<std::shared_ptr<Behaviour>> targets;
  auto gather = [&](SceneObject* o) {
    if (!o) return;
    for (Behaviour* b : o->GetComponents<Behaviour>())
      targets.push_back(std::static_pointer_cast<Behaviour>(b->shared_from_this()));
  };
  SceneObject* own = self->GetSceneObject();
  gather(own);
  if (Rigidbody* rb = self->Entry().attached; rb && rb->GetSceneObject() != own) gather(rb->GetSceneObject());
  for (const auto& b : targets) {
    if (b->IsDestroyed() || !other->Entry().registered) continue;
    switch (kind) {
      case TriggerKind::Enter: Lifecycle::Call(b.get(), "OnTriggerEnter", [&] { b->OnTriggerEnter(other); }); break;
      case TriggerKind::Stay: Lifecycle::Call(b.get(), "OnTriggerStay", [&] { b->OnTriggerStay(other); }); break;
      case TriggerKind::Exit: Lifecycle::Call(b.get(), "OnTriggerExit", [&] { b->OnTriggerExit(other); }); break;
    }
  }
}

}  // namespace

// Works in three parts: find the pairs touching now, compare them with the last pass to get enter,
// stay and exit, then run the callbacks. No callback runs while contacts are gathered, so none can
// disturb the search.
void World::DeliverTriggers() {
  Sync();
  std::map<std::pair<int, int>, Pair> current;
  for (Collider* c : colliders_) {
    ColliderEntry& e = c->Entry();
    if (!e.objectInWorld || !c->IsTrigger()) continue;
    Touching touching;
    touching.self = e.object.get();
    dynamics_->contactTest(e.object.get(), touching);
    for (Collider* other : touching.found) {
      if (other == c || !other->Entry().registered) continue;
      const Rigidbody* ba = e.attached;
      const Rigidbody* bb = other->Entry().attached;
      // Only contacts with a body report, and never a body with itself.
      if ((!ba && !bb) || ba == bb) continue;
      const int ia = c->GetInstanceID();
      const int ib = other->GetInstanceID();
      // The smaller ID comes first, so two triggers that find each other make one pair: IDs 7 and
      // 3 give the key (3, 7) from either side, and the pair stores its colliders in the same
      // order.
      auto key = std::minmax(ia, ib);
      if (current.count(key)) continue;
      current.emplace(key, ia < ib ? Pair{Ref<Collider>(c), Ref<Collider>(other)}
                                   : Pair{Ref<Collider>(other), Ref<Collider>(c)});
    }
  }
  struct Event {
    TriggerKind kind;
    Ref<Collider> a, b;
  };
  std::vector<Event> events;
  for (const auto& [key, pair] : current)
    events.push_back({pairs_.count(key) ? TriggerKind::Stay : TriggerKind::Enter, pair.a, pair.b});
  for (const auto& [key, pair] : pairs_) {
    if (current.count(key)) continue;
    // A pair that ends by a disable or a destroy ends without an exit.
    Collider* a = pair.a.Get();
    Collider* b = pair.b.Get();
    if (a && b && a->Entry().registered && b->Entry().registered) events.push_back({TriggerKind::Exit, pair.a, pair.b});
  }
  // Replaced before any callback runs, so the next pass compares with what touched in this one,
  // whatever the callbacks do.
  pairs_ = std::move(current);
  delivering_ = true;
  for (const Event& ev : events) {
    auto a = ev.a.Lock();
    auto b = ev.b.Lock();
    if (!a || !b || !a->Entry().registered || !b->Entry().registered) continue;
    Deliver(a.get(), b.get(), ev.kind);
    // Checked again because the first side's callbacks may have disabled or destroyed either
    // collider.
    if (!a->Entry().registered || !b->Entry().registered) continue;
    Deliver(b.get(), a.get(), ev.kind);
  }
  delivering_ = false;
  ProcessDeferred();
}

void World::ProcessDeferred() {
  auto deferred = std::move(deferred_);
  deferred_.clear();
  for (const auto& c : deferred)
    if (!c->Entry().registered) {
      Detach(c.get());
      c->Entry().attached = nullptr;
    }
}

// ---- queries ----

float World::RayLength(const Vector3& origin, float maxDistance) const {
  if (std::isfinite(maxDistance)) return maxDistance;
  btVector3 lo, hi;
  broadphase_->getBroadphaseAabb(lo, hi);
  // The negated comparison also catches NaN bounds, for which any length would do.
  if (!(lo.x() <= hi.x())) return 1.0f;
  const btVector3 centre = (lo + hi) * 0.5f;
  // Long enough to pass everything from anywhere: the distance to the middle of the bounds, plus
  // half their diagonal, plus 1. For bounds from -10 to 10 on each axis and an origin at (20, 0,
  // 0) that is about 20 + 17.3 + 1 = 38.3. Bullet needs a finite end point.
  return (Bt(origin) - centre).length() + ((hi - lo) * 0.5f).length() + 1.0f;
}

namespace {

struct QueryRay : btCollisionWorld::RayResultCallback {
  QueryRay() { m_flags = kRayFlags; }
  int mask = -1;
  bool hitTriggers = true;
  bool all = false;
  struct Found {
    Collider* c;
    float fraction;
    btVector3 normal;
  };
  std::vector<Found> found;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    BuildTreeOf(proxy);
    return true;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = World::ColliderOf(r.m_collisionObject, child);
    if (!Accept(c, mask, hitTriggers)) return m_closestHitFraction;
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // The closest fraction stays at its start, so Bullet does not cut the ray short and goes on to
    // report hits further away.
    if (all) {
      found.push_back({c, r.m_hitFraction, n});
      return m_closestHitFraction;
    }
    if (!found.empty()) {
      const Found& best = found.front();
      // At equal distance the lower instance ID wins, so the answer does not depend on the order
      // in which Bullet visits objects.
      if (r.m_hitFraction > best.fraction ||
          (r.m_hitFraction == best.fraction && c->GetInstanceID() >= best.c->GetInstanceID()))
        return m_closestHitFraction;
    }
    found.assign(1, {c, r.m_hitFraction, n});
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;
  }
};

// Non-finite input is logged as an error, while a negative distance or a zero direction just finds
// nothing. An infinite distance is allowed, and RayLength makes it finite.
bool ValidRay(const Vector3& origin, const Vector3& direction, float maxDistance, const char* what) {
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z) ||
      !std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z) ||
      std::isnan(maxDistance)) {
    Log::Error(std::string(what) + ": the ray must be finite");
    return false;
  }
  return maxDistance >= 0.0f && direction.SqrMagnitude() > 0.0f;
}

}  // namespace

std::vector<RaycastHit> World::Cast(const Vector3& origin, const Vector3& direction, float maxDistance, int mask,
                                    bool hitTriggers, bool all) {
  Sync();
  const Vector3 dir = direction.Normalized();
  const float length = RayLength(origin, maxDistance);
  QueryRay ray;
  ray.mask = mask;
  ray.hitTriggers = hitTriggers;
  ray.all = all;
  dynamics_->rayTest(Bt(origin), Bt(origin + dir * length), ray);
  // One hit per collider (a mesh reports each face it crosses): its nearest.
  std::sort(ray.found.begin(), ray.found.end(), [](const QueryRay::Found& a, const QueryRay::Found& b) {
    if (a.fraction != b.fraction) return a.fraction < b.fraction;
    return a.c->GetInstanceID() < b.c->GetInstanceID();
  });
  std::vector<RaycastHit> out;
  std::set<int> seen;
  for (const auto& f : ray.found) {
    // The list is sorted by distance, so the first entry seen for a collider is its nearest and
    // later ones are dropped.
    if (!seen.insert(f.c->GetInstanceID()).second) continue;
    RaycastHit h;
    // Bullet reports hits as a fraction of the ray: 0.25 of a length of 40 is a distance of 10.
    h.distance = f.fraction * length;
    h.point = origin + dir * h.distance;
    h.normal = Ours(f.normal).Normalized();
    h.collider = f.c;
    out.push_back(h);
  }
  return out;
}

bool World::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int mask, bool hitTriggers,
                    RaycastHit& hit) {
  // On false, hit keeps whatever the caller had in it.
  if (!ValidRay(origin, direction, maxDistance, "Raycast")) return false;
  auto hits = Cast(origin, direction, maxDistance, mask, hitTriggers, false);
  if (hits.empty()) return false;
  hit = hits.front();
  return true;
}

std::vector<RaycastHit> World::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                          int mask, bool hitTriggers) {
  if (!ValidRay(origin, direction, maxDistance, "RaycastAll")) return {};
  return Cast(origin, direction, maxDistance, mask, hitTriggers, true);
}

std::vector<Collider*> World::Overlap(btCollisionShape& shape, const btTransform& pose, const Vector3& center,
                                      int mask, bool hitTriggers) {
  Sync();
  // A temporary object that is not added to the world; contactTest only needs its shape and pose.
  btCollisionObject query;
  query.setCollisionShape(&shape);
  query.setWorldTransform(pose);
  Touching touching;
  touching.self = &query;
  dynamics_->contactTest(&query, touching);
  std::vector<std::pair<float, Collider*>> found;
  std::set<int> seen;
  for (Collider* c : touching.found) {
    if (!Accept(c, mask, hitTriggers) || !seen.insert(c->GetInstanceID()).second) continue;
    // The order goes by the middle of each collider's bounds, not by its nearest surface, so a
    // large floor being touched can come after a small box further off. Equal distances fall back
    // to the instance ID.
    found.emplace_back((c->GetBounds().center - center).SqrMagnitude(), c);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second->GetInstanceID() < b.second->GetInstanceID();
  });
  std::vector<Collider*> out;
  out.reserve(found.size());
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

}  // namespace engine::physics
