#pragma once
// Formations: named lists of slots (a position and the positions of the
// slot's units), editor-made ".asset" settings assets
// {"type": "KXW.Formation", "fields": {"name": …, "slotFormations": [{"name": …,
// "position": [x, y, z], "unitsPosition": [[x, y, z], …]}, …]}}; the registry
// that loads them by asset path and finds them by name; the component that
// holds the current formation; and the builder that makes one from a tree of
// scene objects. Main thread only.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace KXW {

class SlotFormation {
 public:
  SlotFormation() = default;
  SlotFormation(std::string name, engine::Vector3 position, std::vector<engine::Vector3> unitsPosition)
      : name(std::move(name)), position(position), unitsPosition(std::move(unitsPosition)) {}

  std::string name;
  engine::Vector3 position;
  std::vector<engine::Vector3> unitsPosition;

  // "[Formation] name (x, y, z)", then a line per unit position; one decimal each.
  std::string ToString() const;
};

class Formation : public engine::Object {
 public:
  static constexpr const char* kTypeName = "KXW.Formation";
  static constexpr size_t kMaxSlots = 10'000;
  static constexpr size_t kMaxUnitsPerSlot = 10'000;

  std::string name;
  std::vector<SlotFormation> slotFormations;
};

class FormationMgr {
 public:
  // A path that loads nothing, or a name already registered, is logged and
  // skipped (the first formation of a name stays).
  static void Init(const std::vector<std::string>& formationAssetPaths);
  // Null (logged) for a name that is not registered.
  static std::shared_ptr<Formation> GetFormation(const std::string& name);
  static void ResetForTests();

 private:
  static inline std::unordered_map<std::string, std::shared_ptr<Formation>> m_Formations;
};

class FormationController : public engine::Component {
 public:
  static constexpr const char* kTypeName = "KXW.FormationController";

  std::shared_ptr<Formation> m_Formation;

  void SetFormation(const std::string& formationId);
  void BuildFormation() {}

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<FormationController>(); }
};

namespace Utils {

class FormationBuilder : public engine::Component {
 public:
  static constexpr const char* kTypeName = "KXW.Utils.FormationBuilder";

  // A new formation named after this object: a slot per child (its name and
  // local position) with the local positions of the child's own children.
  std::shared_ptr<Formation> GenerateFormation() const;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<FormationBuilder>(); }
};

}  // namespace Utils

// The ".asset" type "KXW.Formation" and the two components for descriptions.
void RegisterFormationTypes();

}  // namespace KXW
