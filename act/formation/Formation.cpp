/*
 * Loads formations, finds them by name, hands one to a controller and builds new ones from scene
 * objects. RegisterFormationTypes has to run before assets are loaded, since it ties the JSON
 * fields to the members and the size check to the type. FormationMgr::Init then fills a static map
 * keyed by each formation's own name, from which SetFormation takes its shared pointer.
 * GenerateFormation stands apart: its result is returned and not registered.
 */
#include "act/formation/Formation.h"

#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "engine/assets/JsonDataAsset.h"
#include "engine/prefab/ComponentType.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/text/NumberFormat.h"

// Teaches the field reader to read one slot, which the "slotFormations" list needs. The
// specialization has to stay above RegisterFormationTypes, as C++ requires it to be declared
// before its first use.
template <>
struct engine::prefab::FieldCodec<KXW::SlotFormation> {
  static void Read(const Json& j, KXW::SlotFormation& out, const ReferenceMap&) {
    // Built on the first read and shared by later ones.
    static const auto table = [] {
      engine::JsonFieldTable<KXW::SlotFormation> t;
      t.Add("name", &KXW::SlotFormation::name);
      t.Add("position", &KXW::SlotFormation::position);
      t.Add("unitsPosition", &KXW::SlotFormation::unitsPosition);
      return t;
    }();
    if (!j.is_object()) detail::BadValue("an object", j);
    table.Read("KXW.SlotFormation", j, out);
  }
};

namespace KXW {
namespace {

void AppendVector(std::string& out, const engine::Vector3& v) {
  out += "(";
  out += engine::text::FormatFloat(v.x, "F1");
  out += ", ";
  out += engine::text::FormatFloat(v.y, "F1");
  out += ", ";
  out += engine::text::FormatFloat(v.z, "F1");
  out += ")";
}

// Handed to the asset type as its check. Exactly 10000 slots or units still pass; one more throws.
void CheckSizes(const Formation& f) {
  if (f.slotFormations.size() > Formation::kMaxSlots)
    throw engine::prefab::DescriptionError("a formation holds at most 10000 slots");
  for (const SlotFormation& s : f.slotFormations)
    if (s.unitsPosition.size() > Formation::kMaxUnitsPerSlot)
      throw engine::prefab::DescriptionError("a formation slot holds at most 10000 unit positions");
}

}  // namespace

std::string SlotFormation::ToString() const {
  std::string out = "[Formation] ";
  out += name;
  out += " ";
  AppendVector(out, position);
  for (const engine::Vector3& p : unitsPosition) {
    out += "\n";
    AppendVector(out, p);
  }
  return out;
}

void FormationMgr::Init(const std::vector<std::string>& formationAssetPaths) {
  // Starts over, but a formation that someone still holds lives on through its shared pointer.
  m_Formations.clear();
  for (const std::string& path : formationAssetPaths) {
    std::shared_ptr<Formation> f = ResourceMgr::LoadResource<Formation>(path);
    if (!f) {
      D::Error("[FormationMgr] No formation loaded from '{0}'; it is skipped.", path);
      continue;
    }
    // emplace leaves an existing entry untouched, so the order of the paths decides which
    // formation of a name wins.
    if (!m_Formations.emplace(f->name, f).second)
      D::Error("[FormationMgr] Formation '{0}' of '{1}' is registered already; the first stays.", f->name, path);
  }
}

std::shared_ptr<Formation> FormationMgr::GetFormation(const std::string& name) {
  auto it = m_Formations.find(name);
  if (it != m_Formations.end()) return it->second;
  std::string msg = "[FormationMgr] Formation not '";
  msg += name;
  msg += "' found.";
  D::Error(msg);
  return nullptr;
}

void FormationMgr::ResetForTests() { m_Formations.clear(); }

void FormationController::SetFormation(const std::string& formationId) {
  std::shared_ptr<Formation> f = FormationMgr::GetFormation(formationId);
  // Compares objects, not names. When both are null the test fails on purpose of its first half,
  // so a repeated unknown name goes on to BuildFormation again.
  if (m_Formation && m_Formation == f) return;
  // An unknown name gives null here and so clears the current formation.
  m_Formation = std::move(f);
  BuildFormation();
}

namespace Utils {

// Reads two levels below this object, children as slots and their children as units; anything
// deeper is ignored.
std::shared_ptr<Formation> FormationBuilder::GenerateFormation() const {
  auto f = std::make_shared<Formation>();
  f->name = Name();
  const engine::Transform* t = GetTransform();
  for (size_t i = 0; i < t->ChildCount(); ++i) {
    const engine::Transform* slot = t->GetChild(i);
    std::vector<engine::Vector3> units;
    units.reserve(slot->ChildCount());
    // Relative to the slot, as the slot is to this object, so moving the whole tree does not
    // change the result.
    for (size_t k = 0; k < slot->ChildCount(); ++k) units.push_back(slot->GetChild(k)->LocalPosition());
    f->slotFormations.emplace_back(slot->GetSceneObject()->Name(), slot->LocalPosition(), std::move(units));
  }
  return f;
}

}  // namespace Utils

void RegisterFormationTypes() {
  engine::SettingsAssetType<Formation>(Formation::kTypeName, CheckSizes)
      .Field("name", &Formation::name)
      .Field("slotFormations", &Formation::slotFormations);
  // No fields are declared for either component, so m_Formation is not read from a description.
  engine::prefab::ComponentType<FormationController> controller{FormationController::kTypeName};
  engine::prefab::ComponentType<Utils::FormationBuilder> builder{Utils::FormationBuilder::kTypeName};
}

}  // namespace KXW
