/*
 * Ties each component to a Bullet body it owns, and passes velocities, pushes and target poses on
 * to it. A setter writes to the body at once, stores a value, or also marks the compound dirty
 * through Changed so that the world can catch up. Methods that depend on such pending changes ask
 * the world to sync first. Bullet's body sits at the centre of mass, so Position, MovePosition and
 * MoveRotation convert between that point and the object's origin. Joints store their settings and
 * raise dirty_ in the same spirit.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>
#include <string>

#include "engine/physics/World.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

// The entry owns both the shape and the body, because Bullet keeps a bare pointer to the shape.
// The starting inertia is that of a solid cube with sides of 1: a mass of 3 gives 0.5 on each
// axis.
std::unique_ptr<physics::BodyEntry> NewBody(Rigidbody* rb, float mass) {
  auto b = std::make_unique<physics::BodyEntry>();
  b->rb = rb;
  b->compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b->compound.get(), btVector3(1, 1, 1) * (mass / 6.0f));
  info.m_friction = 0.6f;
  // Drag stays out of Bullet: SetDrag and SetAngularDrag store their values in the component, and
  // damping here would come on top of them.
  info.m_linearDamping = 0.0f;
  info.m_angularDamping = 0.0f;
  b->body = std::make_unique<btRigidBody>(info);
  return b;
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The world's structure is current before anything reads Bullet's state.
void SyncIfIn(const Rigidbody& rb) {
  if (rb.Entry().registered)
    if (auto* w = physics::World::Existing()) w->Sync();
}

// Mass and flags only: pushes need no transform scan.
void SyncStructureIfIn(const Rigidbody& rb) {
  if (rb.Entry().registered)
    if (auto* w = physics::World::Existing()) w->SyncStructure();
}

// The flag is set even while the body is unregistered, so a change made then is still on record.
void Changed(Rigidbody* rb) {
  rb->Entry().compoundDirty = true;
  if (rb->Entry().registered)
    if (auto* w = physics::World::Existing()) w->BodyChanged(rb);
}

}  // namespace

// mass_ is declared before entry_, so it already holds its default when NewBody reads it.
Rigidbody::Rigidbody() : entry_(NewBody(this, mass_)) {}

// The copy takes the settings but gets a body of its own: velocity, gathered forces and a pending
// target pose stay with the original.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      interpolation(other.interpolation),
      mass_(other.mass_),
      drag_(other.drag_),
      angularDrag_(other.angularDrag_),
      useGravity_(other.useGravity_),
      isKinematic_(other.isKinematic_),
      centerOfMass_(other.centerOfMass_),
      inertiaTensor_(other.inertiaTensor_),
      inertiaWritten_(other.inertiaWritten_),
      entry_(NewBody(this, mass_)) {}

// Runs while entry_ is still alive, so the world can let go of the body before it is freed.
Rigidbody::~Rigidbody() {
  if (entry_->registered)
    if (auto* w = physics::World::Existing()) w->Unregister(this);
}

void Rigidbody::OnEnable() { physics::World::Get().Register(this); }

void Rigidbody::OnDisable() {
  if (auto* w = physics::World::Existing()) w->Unregister(this);
}

void Rigidbody::OnDestroy() {
  if (auto* w = physics::World::Existing()) w->Unregister(this);
}

bool Rigidbody::CheckFinite(const Vector3& v, const char* what) const {
  if (Finite(v)) return true;
  Log::Error("Rigidbody on " + Name() + ": " + what + " must be finite; it is ignored");
  return false;
}

void Rigidbody::SetMass(float mass) {
  // NaN fails the comparison, as would zero and negatives; infinity passes it and is caught by
  // isfinite.
  if (!(mass > 0.0f) || !std::isfinite(mass)) {
    Log::Error("Rigidbody on " + Name() + ": the mass must be above 0 and finite; it stays " + std::to_string(mass_));
    return;
  }
  mass_ = mass;
  // At once, so pushes before the next step see it; the inertia follows at the next sync.
  if (!isKinematic_) entry_->body->setMassProps(mass, entry_->body->getLocalInertia());
  Changed(this);
}

void Rigidbody::SetDrag(float drag) {
  if (!(drag >= 0.0f) || !std::isfinite(drag)) {
    Log::Error("Rigidbody on " + Name() + ": drag must be 0 or more and finite; it is ignored");
    return;
  }
  drag_ = drag;
}

void Rigidbody::SetAngularDrag(float drag) {
  if (!(drag >= 0.0f) || !std::isfinite(drag)) {
    Log::Error("Rigidbody on " + Name() + ": angular drag must be 0 or more and finite; it is ignored");
    return;
  }
  angularDrag_ = drag;
}

void Rigidbody::SetUseGravity(bool use) {
  // Writing the same value again returns here, so it does not dirty the compound.
  if (useGravity_ == use) return;
  useGravity_ = use;
  Changed(this);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (isKinematic_ == kinematic) return;
  isKinematic_ = kinematic;
  Changed(this);
}

// This is the velocity of the centre of mass; on a spinning body with an offset centre, the
// object's origin moves differently.
Vector3 Rigidbody::Velocity() const { return physics::Ours(entry_->body->getLinearVelocity()); }

void Rigidbody::SetVelocity(const Vector3& v) {
  if (!CheckFinite(v, "the velocity")) return;
  entry_->body->setLinearVelocity(physics::Bt(v));
  // Bullet does not wake a sleeping body when its velocity is set, so without this the body would
  // stay put.
  entry_->body->activate(true);
}

Vector3 Rigidbody::AngularVelocity() const { return physics::Ours(entry_->body->getAngularVelocity()); }

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  if (!CheckFinite(w, "the angular velocity")) return;
  entry_->body->setAngularVelocity(physics::Bt(w));
  entry_->body->activate(true);
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
  if (!CheckFinite(local, "the centre of mass")) return;
  if (local.ExactlyEquals(centerOfMass_)) return;
  centerOfMass_ = local;
  Changed(this);
}

Vector3 Rigidbody::WorldCenterOfMass() const {
  const Transform* t = GetTransform();
  if (!t) return centerOfMass_;
  return Position() + Rotation() * centerOfMass_;
}

Vector3 Rigidbody::InertiaTensor() const {
  if (inertiaWritten_) return inertiaTensor_;
  SyncIfIn(*this);
  // Bullet stores the inverse: 4 here reads back as 0.25. An inverse of 0 means the axis cannot be
  // turned, and is reported as 0 instead of dividing by it.
  const btVector3 inv = entry_->body->getInvInertiaDiagLocal();
  return {inv.x() > 0 ? 1.0f / inv.x() : 0.0f, inv.y() > 0 ? 1.0f / inv.y() : 0.0f,
          inv.z() > 0 ? 1.0f / inv.z() : 0.0f};
}

void Rigidbody::SetInertiaTensor(const Vector3& tensor) {
  if (!CheckFinite(tensor, "the inertia tensor")) return;
  // Zero is let through: Bullet takes it as an axis that torque cannot turn.
  if (tensor.x < 0 || tensor.y < 0 || tensor.z < 0) {
    Log::Error("Rigidbody on " + Name() + ": the inertia tensor cannot be negative; it is ignored");
    return;
  }
  inertiaTensor_ = tensor;
  inertiaWritten_ = true;
  if (!isKinematic_) {
    entry_->body->setMassProps(mass_, physics::Bt(tensor));
    // setMassProps changes the local inverse inertia; this carries it into world space, which
    // torques and off-centre impulses use.
    entry_->body->updateInertiaTensor();
  }
}

Vector3 Rigidbody::Position() const {
  if (!entry_->inWorld) return GetTransform() ? GetTransform()->Position() : Vector3();
  const btTransform& pose = entry_->body->getWorldTransform();
  // Steps back from the centre of mass to the object's origin. With no rotation, a body at (0, 2,
  // 0) and a centre of (0, 0.5, 0) give (0, 1.5, 0).
  return physics::Ours(pose.getOrigin()) - physics::Ours(pose.getRotation()) * centerOfMass_;
}

Quaternion Rigidbody::Rotation() const {
  if (!entry_->inWorld) return GetTransform() ? GetTransform()->Rotation() : Quaternion::Identity();
  return physics::Ours(entry_->body->getWorldTransform().getRotation());
}

void Rigidbody::MovePosition(const Vector3& position) {
  if (!CheckFinite(position, "the position")) return;
  SyncIfIn(*this);
  physics::BodyEntry& b = *entry_;
  // A target already waiting supplies the rotation, so MoveRotation followed by MovePosition keeps
  // both.
  const Quaternion rot = b.hasTarget ? physics::Ours(b.target.getRotation()) : Rotation();
  b.target = btTransform(physics::Bt(rot), physics::Bt(position + rot * centerOfMass_));
  b.hasTarget = true;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
  if (!std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
      !std::isfinite(rotation.w)) {
    Log::Error("Rigidbody on " + Name() + ": the rotation must be finite; it is ignored");
    return;
  }
  SyncIfIn(*this);
  physics::BodyEntry& b = *entry_;
  const Quaternion old = b.hasTarget ? physics::Ours(b.target.getRotation()) : Rotation();
  // Takes the offset off with the old rotation so that it can be put back with the new one; the
  // object then turns about its origin, not its centre of mass. With the origin at (5, 0, 0) and a
  // centre of (1, 0, 0), a half turn about y moves the target from (6, 0, 0) to (4, 0, 0).
  const Vector3 origin = b.hasTarget ? physics::Ours(b.target.getOrigin()) - old * centerOfMass_ : Position();
  const Quaternion rot = rotation.Normalized();
  b.target = btTransform(physics::Bt(rot), physics::Bt(origin + rot * centerOfMass_));
  b.hasTarget = true;
}

// Acts through the centre of mass, so it adds no spin. On a mass of 2, an impulse of 10 changes
// the velocity by 5 at once, while a force of 10 waits for the step and adds 0.1 over 0.02 s.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (!CheckFinite(force, "the force")) return;
  SyncStructureIfIn(*this);  // the mass and kinematic flag just written count
  btRigidBody& body = *entry_->body;
  if (mode == ForceMode::Impulse) body.applyCentralImpulse(physics::Bt(force));
  else body.applyCentralForce(physics::Bt(force));
  body.activate(true);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
  if (!CheckFinite(force, "the force") || !CheckFinite(worldPoint, "the point")) return;
  SyncStructureIfIn(*this);
  btRigidBody& body = *entry_->body;
  // The arm from the centre of mass where the object stands now (game code may
  // have moved it since the last step).
  const engine::Transform* t = GetTransform();
  const Vector3 com = t ? t->Position() + t->Rotation() * centerOfMass_ : physics::Ours(body.getCenterOfMassPosition());
  // The arm is in world space, as Bullet expects; a force of 10 at right angles to an arm of 1
  // gives a torque of 10.
  const btVector3 rel = physics::Bt(worldPoint - com);
  if (mode == ForceMode::Impulse) body.applyImpulse(physics::Bt(force), rel);
  else body.applyForce(physics::Bt(force), rel);
  body.activate(true);
}

// Impulses do not show up here, since they change the velocity directly.
Vector3 Rigidbody::AccumulatedForce() const { return physics::Ours(entry_->body->getTotalForce()); }
Vector3 Rigidbody::AccumulatedTorque() const { return physics::Ours(entry_->body->getTotalTorque()); }

// A body that has slowed down but is still waiting to fall asleep counts as active.
bool Rigidbody::IsSleeping() const { return !entry_->body->isActive(); }
// Passing true also restarts Bullet's sleep timer and applies to kinematic bodies.
void Rigidbody::WakeUp() { entry_->body->activate(true); }

// ---- joint ----

CharacterJoint::CharacterJoint() = default;
CharacterJoint::~CharacterJoint() {
  if (auto* w = physics::World::Existing()) w->Unregister(this);
}
// The copy refers to the same connected body, but starts unregistered, dirty and without a
// constraint.
CharacterJoint::CharacterJoint(const CharacterJoint& other)
    : Component(other), connected_(other.connected_), anchor_(other.anchor_) {}

Rigidbody* CharacterJoint::ConnectedBody() const { return connected_.Get(); }

void CharacterJoint::SetConnectedBody(Rigidbody* body) {
  connected_ = Ref<Rigidbody>(body);
  dirty_ = true;
}

void CharacterJoint::SetAnchor(const Vector3& anchor) {
  if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y) || !std::isfinite(anchor.z)) {
    Log::Error("CharacterJoint on " + Name() + ": the anchor must be finite; it is ignored");
    return;
  }
  anchor_ = anchor;
  dirty_ = true;
}

void CharacterJoint::OnEnable() { physics::World::Get().Register(this); }

void CharacterJoint::OnDisable() {
  if (auto* w = physics::World::Existing()) w->Unregister(this);
}

}  // namespace engine
