/*
 * Stores a transform's local position, rotation and scale and computes world values from the
 * parent chain on request, so moving a parent needs no pass over its children. Each change takes
 * the next number of one global counter, and readers find the latest change by looking up the
 * chain. SetParent changes the hierarchy: it checks the request, lets Reparent shift the shared
 * ownership between sibling lists, restores the world pose if asked, and only then wakes the
 * object or puts it to sleep.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "engine/runtime/Errors.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// Objects are made on loader threads too. Relaxed is enough: a stamp only has to be new, and what
// a thread reads of another's transform is ordered by whatever handed the object over.
std::atomic<uint64_t> gChangeStamp{0};

// The diagonal of R^-1 * M: the scale that M applies along the axes of rotation r.
Vector3 ScaleAlong(const Quaternion& r, const Matrix4x4& m) {
  // For M = T * R * S, the product R^-1 * M has the scale on its diagonal, so a scale of (2, 3, 4)
  // reads back as such. What skew puts off the diagonal is dropped.
  Matrix4x4 s = Matrix4x4::Rotate(Quaternion::Inverse(r)) * m;
  return {s.m00, s.m11, s.m22};
}

}  // namespace

Transform::Transform() { Touch(); }

Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {
  // The copy's clearedAt_ starts at 0, so it reports a change even if the source had been cleared.
  Touch();
}

// fetch_add returns the old count, so adding 1 makes stamps start at 1, above the initial
// clearedAt_ of 0: a new transform counts as changed.
void Transform::Touch() { changedStamp_ = gChangeStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

// Compares the ancestors' stamps with this transform's own clearedAt_, so clearing here leaves the
// answer of children and parents alone. Cleared at 7, it turns true again when a parent takes
// stamp 8.
bool Transform::HasChanged() const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t->changedStamp_ > clearedAt_) return true;
  return false;
}

uint64_t Transform::ChangeStamp() const {
  uint64_t stamp = 0;
  for (const Transform* t = this; t; t = t->parent_) stamp = std::max(stamp, t->changedStamp_);
  return stamp;
}

uint64_t Transform::GlobalChangeStamp() { return gChangeStamp.load(std::memory_order_relaxed); }

void Transform::SetHasChanged(bool changed) {
  if (changed) Touch();
  else clearedAt_ = gChangeStamp.load(std::memory_order_relaxed);
}

// ---- local and world values ----

void Transform::SetLocalPosition(const Vector3& p) {
  localPosition_ = p;
  Touch();
}

void Transform::SetLocalRotation(const Quaternion& q) {
  localRotation_ = q.Normalized();
  Touch();
}

void Transform::SetLocalScale(const Vector3& s) {
  localScale_ = s;
  Touch();
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
  // LocalPosition() and not the field, so that an override's placement reaches the world values.
  Matrix4x4 local = Matrix4x4::TRS(LocalPosition(), localRotation_, localScale_);
  return parent_ ? parent_->LocalToWorldMatrix() * local : local;
}

Matrix4x4 Transform::WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }

Vector3 Transform::Position() const {
  return parent_ ? parent_->LocalToWorldMatrix().MultiplyPoint3x4(LocalPosition()) : LocalPosition();
}

void Transform::SetPosition(const Vector3& p) {
  // Solves parent * local = p: with an unturned, unscaled parent at (100, 0, 0), world (101, 2, 3)
  // becomes local (1, 2, 3).
  SetLocalPosition(parent_ ? parent_->WorldToLocalMatrix().MultiplyPoint3x4(p) : p);
}

Quaternion Transform::Rotation() const { return parent_ ? parent_->Rotation() * localRotation_ : localRotation_; }

void Transform::SetRotation(const Quaternion& q) {
  localRotation_ = (parent_ ? Quaternion::Inverse(parent_->Rotation()) * q : q).Normalized();
  Touch();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  SetPosition(p);
  SetRotation(q);
}

Vector3 Transform::LossyScale() const {
  if (!parent_) return localScale_;
  return ScaleAlong(Rotation(), LocalToWorldMatrix());
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
  Vector3 direction = target - Position();
  // Closer than 1e-5 units there is no usable direction.
  if (direction.SqrMagnitude() < 1e-10f) return;
  SetRotation(Quaternion::LookRotation(direction, worldUp));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space space) {
  Quaternion turn = Quaternion::Euler(eulerDegrees);
  // A turn multiplied on the right is about the object's own axes, one on the left about the
  // world's.
  if (space == Space::Self) SetLocalRotation(localRotation_ * turn);
  else SetRotation(turn * Rotation());
}

void Transform::Rotate(const Vector3& axis, float angleDegrees, Space space) {
  Quaternion turn = Quaternion::AngleAxis(angleDegrees, axis);
  if (space == Space::Self) SetLocalRotation(localRotation_ * turn);
  else SetRotation(turn * Rotation());
}

void Transform::Translate(const Vector3& offset, Space space) {
  SetPosition(Position() + (space == Space::Self ? TransformDirection(offset) : offset));
}

// ---- hierarchy ----

ObjectList<SceneObject>* Transform::SiblingList() const {
  if (parent_) return &parent_->children_;
  Scene* scene = GetSceneObject() ? GetSceneObject()->GetScene() : nullptr;
  return scene ? &scene->roots_ : nullptr;
}

void Transform::Reparent(Transform* parent, Scene* scene, int index) {
  SceneObject* o = GetSceneObject();
  // The list may hold the last owner, so this pointer keeps the object alive between erase and
  // insert.
  auto self = std::static_pointer_cast<SceneObject>(o->shared_from_this());
  // SiblingList reads parent_, so the object has to leave its old list before parent_ changes.
  if (auto* list = SiblingList())
    std::erase_if(*list, [o](const std::shared_ptr<SceneObject>& c) { return c.get() == o; });
  parent_ = parent;
  Object::NoteWakeChange();
  Scene* target = scene;
  ObjectList<SceneObject>* list = nullptr;
  if (parent) {
    target = parent->GetSceneObject()->GetScene();
    list = &parent->children_;
  } else if (scene) {
    list = &scene->roots_;
  }
  if (list) {
    // A negative or too large index appends. It counts the list without the object, which has
    // already left it.
    auto at = index < 0 || static_cast<size_t>(index) > list->size() ? list->end() : list->begin() + index;
    list->insert(at, self);
  }
  o->SetSceneRecursive(target);
  Touch();
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  SceneObject* o = GetSceneObject();
  if (!o || o->IsBeingDestroyed() || IsDestroyed()) return;
  if (parent == parent_) return;
  if (parent && (!Object::IsAlive(parent) || parent->GetSceneObject()->IsBeingDestroyed())) {
    Log::Error("SetParent: the new parent of " + o->Name() + " is destroyed");
    return;
  }
  if (parent && parent->IsChildOf(this)) {
    Log::Error("SetParent: " + o->Name() + " cannot go under itself or its own descendant");
    return;
  }
  // Whether it can wake and its world pose both depend on the parent, so they are read before
  // Reparent changes it.
  bool was = o->CanWake();
  Quaternion worldRotation = Rotation();
  Matrix4x4 world = LocalToWorldMatrix();
  // Unparented, an object stays in its scene.
  Reparent(parent, parent ? nullptr : o->GetScene());
  if (keepWorld) {
    Matrix4x4 local = parent ? parent->WorldToLocalMatrix() * world : world;
    SetLocalPosition(local.GetPosition());
    localRotation_ = (parent ? Quaternion::Inverse(parent->Rotation()) * worldRotation : worldRotation).Normalized();
    // Measured along the rotation just set, so it must come after it.
    localScale_ = ScaleAlong(localRotation_, local);
  }
  // Compared last, so that waking or sleeping happens with the final parent and pose.
  bool now = o->CanWake();
  if (was && !now) Lifecycle::Deactivate(o);
  else if (!was && now) Lifecycle::Activate(o);
}

Transform* Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::GetChild(size_t index) const {
  if (index >= children_.size())
    throw ArgumentError("child index " + std::to_string(index) + " out of range (" + std::to_string(children_.size()) +
                        " children)");
  return children_[index]->GetTransform();
}

int Transform::GetSiblingIndex() const {
  auto* list = SiblingList();
  if (!list) return 0;
  const SceneObject* o = GetSceneObject();
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].get() == o) return static_cast<int>(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  auto* list = SiblingList();
  if (!list || list->empty()) return;
  int from = GetSiblingIndex();
  int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
  if (from == to) return;
  // The index is the place in the finished order: in a, b, c, d, moving a to 2 first leaves b, c,
  // d and then gives b, c, a, d.
  auto self = (*list)[static_cast<size_t>(from)];
  list->erase(list->begin() + from);
  list->insert(list->begin() + to, std::move(self));
}

void Transform::SetAsLastSibling() {
  if (auto* list = SiblingList()) SetSiblingIndex(static_cast<int>(list->size()) - 1);
}

// Counts the transform itself as well; SetParent relies on this to refuse an object as its own
// parent.
bool Transform::IsChildOf(const Transform* ancestor) const {
  if (!ancestor) return false;
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

Transform* Transform::Find(std::string_view path) const {
  // Also ends a path with a trailing slash: "a/" finds a.
  if (path.empty()) return const_cast<Transform*>(this);
  auto slash = path.find('/');
  std::string_view name = path.substr(0, slash);
  bool last = slash == std::string_view::npos;
  std::string_view rest = last ? std::string_view{} : path.substr(slash + 1);
  // Among children of the same name, the first one on which the rest of the path goes on.
  for (const auto& child : children_) {
    if (child->Name() != name) continue;
    if (last) return child->GetTransform();
    if (Transform* found = child->GetTransform()->Find(rest)) return found;
  }
  return nullptr;
}

void Transform::VisitDepthFirst(const std::function<bool(const Transform*)>& visit) const {
  if (!visit(this)) return;
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->GetTransform()->VisitDepthFirst(visit);
}

void Transform::DetachChildren() {
  // A copy, because each SetParent erases the child from children_.
  auto children = children_;
  for (auto& child : children) child->GetTransform()->SetParent(nullptr, true);
}

bool Transform::RefusesDestroy() const {
  // Children are reached through their object's GetTransform(), so an object keeps its transform
  // until it is being destroyed itself.
  SceneObject* o = GetSceneObject();
  if (o && !o->IsBeingDestroyed()) {
    Log::Error("the transform of " + o->Name() + " cannot be destroyed on its own; destroy the object");
    return true;
  }
  return false;
}

}  // namespace engine
