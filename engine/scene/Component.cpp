/*
 * Looks up copies by id for cloning and gives components their shared behaviour. Name, tag and
 * transform are answered by the owning object while there is one, with fallbacks once owner_ is
 * null.
 */
#include "engine/scene/Component.h"

#include <algorithm>

#include "engine/runtime/TypeName.h"
#include "engine/scene/SceneObject.h"

namespace engine {

Object* CloneMap::Find(int id) const {
  if (spilled_.empty()) {
    // The last entry for an id wins, as a later Add replaces an earlier one.
    for (size_t i = count_; i-- > 0;)
      if (inline_[i].id == id) return inline_[i].copy;
    return nullptr;
  }
  if (!sorted_) {
    // Sorted on the first lookup after entries spill. Stability keeps equal ids in the order
    // added, so for 4, 7, 7, 9 a search for 7 stops at 9 and steps back to the later 7.
    std::stable_sort(spilled_.begin(), spilled_.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    sorted_ = true;
  }
  auto it = std::upper_bound(spilled_.begin(), spilled_.end(), id, [](int v, const Entry& e) { return v < e.id; });
  return it != spilled_.begin() && (--it)->id == id ? it->copy : nullptr;
}

Component::Component() = default;
Component::Component(const Component& other) : Object(other) {}
Component::~Component() = default;

Transform* Component::GetTransform() const { return owner_ ? owner_->GetTransform() : nullptr; }

const std::string& Component::Name() const { return owner_ ? owner_->Name() : Object::Name(); }

void Component::SetName(std::string name) {
  if (owner_) owner_->SetName(std::move(name));
  else Object::SetName(std::move(name));
}

const std::string& Component::Tag() const {
  static const std::string untagged = SceneObject::kUntagged;
  return owner_ ? owner_->Tag() : untagged;
}

bool Component::CompareTag(std::string_view tag) const { return Tag() == tag; }

std::string Component::TypeName() const {
  return ReadableTypeName(typeid(*this));
}

std::shared_ptr<Component> Component::Clone() const {
  Log::Error(TypeName() + " cannot be copied; the clone goes without it");
  return nullptr;
}

void Component::OnDestroying() {
  // OnDisable and OnDestroy run while owner_ is still set, so they can use the object.
  SceneObject* owner = owner_;
  if (enableCalled_) Lifecycle::Disable(this);
  if (awoken_) Lifecycle::Call(this, "OnDestroy", [this] { OnDestroy(); });
  // Destroyed with its object, the object drops its whole list afterwards.
  if (owner && !owner->IsBeingDestroyed()) {
    auto& list = owner->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->get() == this) {
        // This drops the list's reference while owner_ is still to be cleared, so the caller must
        // hold its own.
        list.erase(it);
        break;
      }
    }
  }
  owner_ = nullptr;
}

}  // namespace engine
