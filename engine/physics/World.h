#pragma once
// The physics world over Bullet (internal to the physics module, its tests and
// benchmarks). Bodies are btRigidBody objects with a compound shape of their
// solid colliders; static and trigger colliders are collision objects of their
// own. Structure changes wait in queues and transform changes are found by the
// transforms' change stamps, so both reach Bullet just before a step or query.
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine::physics {

inline btVector3 Bt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion Bt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Vector3 Ours(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quaternion Ours(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

struct ColliderEntry {
  Collider* collider = nullptr;
  bool registered = false;
  int index = -1;  // in the world's list
  bool isWheel = false;
  bool homeQueued = false;
  bool shapeDirty = true;
  // Where it lives: a compound child of `compoundOf`, or its own `object` in the world.
  Rigidbody* compoundOf = nullptr;
  Rigidbody* attached = nullptr;  // the body it moves with, compound child or trigger
  bool objectInWorld = false;
  std::unique_ptr<btTriangleMesh> triangles;
  std::unique_ptr<btCollisionShape> shape;
  bool hull = false;  // a mesh's shape made as a convex hull (on a body)
  std::unique_ptr<btCollisionObject> object;
  uint64_t stamp = 0;
  Vector3 scale = Vector3::One();
};

struct BodyEntry {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<Collider*> children;  // in compound order
  bool registered = false;
  int index = -1;
  bool inWorld = false;
  bool compoundDirty = true;
  uint64_t stamp = 0;
  // Set by MovePosition / MoveRotation, taken at the next step.
  bool hasTarget = false;
  btTransform target;
  bool moved = false;  // Bullet moved it this step: its pose is written back
};

}  // namespace engine::physics

struct engine::CharacterJoint::Constraint {
  std::unique_ptr<btTypedConstraint> constraint;
  Rigidbody* a = nullptr;
  Rigidbody* b = nullptr;
  bool added = false;
};

namespace engine::physics {

class World {
 public:
  static World& Get();
  static World* Existing();
  static void Reset();

  World();
  ~World();

  void Register(Collider* c);
  void Unregister(Collider* c);
  void ShapeChanged(Collider* c);
  void Register(Rigidbody* rb);
  void Unregister(Rigidbody* rb);
  // Mass, kinematic, gravity or centre of mass changed.
  void BodyChanged(Rigidbody* rb);
  void Register(CharacterJoint* j);
  void Unregister(CharacterJoint* j);

  // Structure, then transform changes; cheap when nothing changed.
  void Sync();
  void SyncTransforms();
  // Registrations, shapes and mass only (no transform scan).
  void SyncStructure();
  // One step: sync, wheels, exactly one Bullet sub-step of dt, drag, write-back.
  void Step(float dt);
  // Enter, stay and exit to the behaviours, by diffing this step's pairs.
  void DeliverTriggers();

  bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int mask, bool hitTriggers,
               RaycastHit& hit);
  std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int mask,
                                     bool hitTriggers);
  std::vector<Collider*> Overlap(btCollisionShape& shape, const btTransform& pose, const Vector3& center, int mask,
                                 bool hitTriggers);

  btDiscreteDynamicsWorld& Dynamics() { return *dynamics_; }
  btVector3 Gravity() const { return gravity_; }
  void SetGravity(const btVector3& g);

  // The collider a Bullet result names: a collision object and, for a body's
  // compound, the child index.
  static Collider* ColliderOf(const btCollisionObject* o, int childIndex);
  static Collider* ColliderOfShape(const btCollisionShape* s);
  // The nearest body in the world on the collider's object or an ancestor.
  static Rigidbody* FindBody(const Collider* c);

 private:
  struct Pair {
    Ref<Collider> a, b;
  };

  void QueueHome(Collider* c);
  void Home(Collider* c);
  void Detach(Collider* c);
  void BuildShape(Collider* c);
  void RebuildCompound(Rigidbody* rb);
  void ApplyMassProps(Rigidbody* rb);
  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb);
  void PlaceObject(Collider* c);
  btTransform ColliderPose(const Collider* c) const;
  btTransform BodyPose(const Rigidbody* rb) const;
  void StepWheels(float dt);
  void StepWheel(WheelCollider* w, float dt, int wheelsOnBody);
  void SyncJoints();
  void DropJointsOf(Rigidbody* rb);
  std::vector<RaycastHit> Cast(const Vector3& origin, const Vector3& direction, float maxDistance, int mask,
                               bool hitTriggers, bool all);
  // Limits an infinite ray to the world's extent, so the cast stays precise.
  float RayLength(const Vector3& origin, float maxDistance) const;
  void ProcessDeferred();

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
  btVector3 gravity_{0, -9.81f, 0};

  std::vector<Collider*> colliders_;
  std::vector<Rigidbody*> bodies_;
  std::vector<WheelCollider*> wheels_;
  std::vector<CharacterJoint*> joints_;
  std::vector<Collider*> homeQueue_;
  std::vector<Ref<Rigidbody>> bodyQueue_;  // bodies whose subtree must be re-homed
  uint64_t syncedStamp_ = 0;
  bool structureDirty_ = false;

  std::map<std::pair<int, int>, Pair> pairs_;
  bool delivering_ = false;
  std::vector<std::shared_ptr<Collider>> deferred_;

  int simulationHook_ = 0;
  int triggerHook_ = 0;
};

}  // namespace engine::physics
