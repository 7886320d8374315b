/*
 * Tests of formations from asset file to script. The fixture writes four assets, packs them into a
 * bundle and initializes the bundle system, so that FormationMgr::Init loads them through the
 * normal resource path. The tests then cover the registry and its error messages, the slot text,
 * the controller, the builder and access from Lua. The registry is static, so it is cleared before
 * and after each test.
 */
#include "act/formation/Formation.h"

#include <gtest/gtest.h>

#include "act/SkillExports.h"
#include "boot/bundles/BundleTesting.h"
#include "boot/resources/ResourceMgr.h"
#include "core/common/DCapture.h"
#include "engine/lua/Class.h"
#include "engine/lua/LuaEnv.h"
#include "engine/scene/Transform.h"

namespace {

using KXW::Formation;
using KXW::FormationController;
using KXW::FormationMgr;
using KXW::SlotFormation;

class FormationTest : public AB::testing::BundleTest {
 protected:
  // The order matters: types are registered before any asset is read, and the files are written
  // before they are packed, announced and loaded. Files are written under "Res/" but loaded as
  // "Assets/Res/".
  FormationTest() {
    RegisterSkillTypes();
    ResourceMgr::ResetForTests();
    FormationMgr::ResetForTests();
    Write("Res/Combat/Formation/wedge.asset", R"({"type": "KXW.Formation", "fields": {"name": "wedge",
      "slotFormations": [{"name": "front", "position": [0, 0, 2], "unitsPosition": [[-1, 0, 2], [1, 0, 2.5]]},
                         {"name": "back", "position": [0, 0, -2], "unitsPosition": []}]}})");
    Write("Res/Combat/Formation/line.asset", R"({"type": "KXW.Formation", "fields": {"name": "line"}})");
    // Another file with the name "wedge" but no slots, so the slot count tells which of the two
    // was registered.
    Write("Res/Combat/Formation/wedge_copy.asset", R"({"type": "KXW.Formation", "fields": {"name": "wedge"}})");
    // "slots" is not a field of a formation, so this asset fails to load.
    Write("Res/Combat/Formation/bad.asset", R"({"type": "KXW.Formation", "fields": {"name": "bad", "slots": []}})");
    Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "combat.ab", "assets": ["Res/Combat"]}]})"));
    Run(AB::Bundles::Initialize(false, false));
  }
  ~FormationTest() override { FormationMgr::ResetForTests(); }

  // Taking the records empties the capture, so each call returns only the errors logged since the
  // one before. Other log types are dropped along the way.
  std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (auto& r : dcapture.Take())
      if (r.type == KXW::Debugger::KDBLogType::Error) out.push_back(r.message);
    return out;
  }
  KXW::testing::DCapture dcapture;
};

TEST_F(FormationTest, InitRegistersByNameAndSkipsWhatDoesNotLoadOrRepeats) {
  // Five paths give two formations: missing and bad do not load, and wedge_copy comes after wedge
  // and repeats its name. The three errors follow the order of the paths.
  FormationMgr::Init({"Assets/Res/Combat/Formation/wedge.asset", "Assets/Res/Combat/Formation/missing.asset",
                      "Assets/Res/Combat/Formation/bad.asset", "Assets/Res/Combat/Formation/wedge_copy.asset",
                      "Assets/Res/Combat/Formation/line.asset"});
  const auto errors = Errors();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "[FormationMgr] No formation loaded from 'Assets/Res/Combat/Formation/missing.asset'; it is skipped.");
  EXPECT_EQ(errors[1], "[FormationMgr] No formation loaded from 'Assets/Res/Combat/Formation/bad.asset'; it is skipped.");
  EXPECT_EQ(errors[2],
            "[FormationMgr] Formation 'wedge' of 'Assets/Res/Combat/Formation/wedge_copy.asset' is registered already; the "
            "first stays.");

  std::shared_ptr<Formation> wedge = FormationMgr::GetFormation("wedge");
  ASSERT_TRUE(wedge);
  // Two slots belong to wedge.asset; the copy has none.
  ASSERT_EQ(wedge->slotFormations.size(), 2u) << "the first of the name stays";
  EXPECT_EQ(wedge->slotFormations[0].unitsPosition.size(), 2u);
  EXPECT_TRUE(wedge->slotFormations[1].unitsPosition.empty());
  ASSERT_TRUE(FormationMgr::GetFormation("line"));
  // line.asset leaves "slotFormations" out, which is allowed and gives an empty list.
  EXPECT_TRUE(FormationMgr::GetFormation("line")->slotFormations.empty());

  EXPECT_FALSE(FormationMgr::GetFormation("circle"));
  EXPECT_EQ(Errors(), std::vector<std::string>{"[FormationMgr] Formation not 'circle' found."});

  // Init starts over.
  FormationMgr::Init({"Assets/Res/Combat/Formation/line.asset"});
  // The second Init lists only the line, so the wedge registered earlier is gone.
  EXPECT_FALSE(FormationMgr::GetFormation("wedge"));
}

TEST_F(FormationTest, SlotTextsHaveOneDecimalPerComponent) {
  EXPECT_EQ(SlotFormation("front", {1, 2, 3}, {}).ToString(), "[Formation] front (1.0, 2.0, 3.0)");
  // Covers rounding in both directions from zero: -0.26 becomes -0.3, 10.06 becomes 10.1 and 2.27
  // becomes 2.3. Each unit position starts a new line, with none after the last.
  EXPECT_EQ(SlotFormation("back", {0, -0.26f, 10.06f}, {{-1, 0, 2}, {1.5f, 0, 2.27f}}).ToString(),
            "[Formation] back (0.0, -0.3, 10.1)\n(-1.0, 0.0, 2.0)\n(1.5, 0.0, 2.3)");
}

TEST_F(FormationTest, TheControllerKeepsTheCurrentFormation) {
  FormationMgr::Init({"Assets/Res/Combat/Formation/wedge.asset", "Assets/Res/Combat/Formation/line.asset"});
  auto* controller = engine::SceneObject::Create("troop")->AddComponent<FormationController>();
  controller->SetFormation("wedge");
  const std::shared_ptr<Formation> wedge = controller->m_Formation;
  ASSERT_TRUE(wedge);
  EXPECT_EQ(wedge->name, "wedge");
  // Setting the same name again finds the same registered object, so the controller keeps its
  // pointer.
  controller->SetFormation("wedge");
  EXPECT_EQ(controller->m_Formation, wedge);
  controller->SetFormation("line");
  EXPECT_EQ(controller->m_Formation->name, "line");
  // Called only to empty the capture before the failing lookup.
  Errors();
  controller->SetFormation("circle");
  // A failed lookup does not keep the line formation; the controller ends up with none.
  EXPECT_FALSE(controller->m_Formation);
  EXPECT_EQ(Errors(), std::vector<std::string>{"[FormationMgr] Formation not 'circle' found."});
}

TEST_F(FormationTest, TheBuilderMakesASlotPerChild) {
  engine::SceneObject* root = engine::SceneObject::Create("arrow");
  auto* builder = root->AddComponent<KXW::Utils::FormationBuilder>();
  // Parents first and then sets the local position, so the given vector is relative to the parent.
  auto child = [](engine::SceneObject* parent, const char* name, engine::Vector3 local) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    o->GetTransform()->SetParent(parent->GetTransform(), false);
    o->GetTransform()->SetLocalPosition(local);
    return o;
  };
  // Moves the root away from the origin so that local and world positions differ: slot A is at (0,
  // 0, 1) locally but at (100, 0, 101) in the world. Results in world space would fail the checks
  // below.
  root->GetTransform()->SetPosition({100, 0, 100});
  engine::SceneObject* a = child(root, "A", {0, 0, 1});
  child(a, "a1", {-1, 0, 0});
  child(a, "a2", {1, 0, 0.5f});
  child(root, "B", {0, 0, -1});

  const std::shared_ptr<Formation> f = builder->GenerateFormation();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->name, "arrow");
  ASSERT_EQ(f->slotFormations.size(), 2u);
  // The units keep their offsets from A, so a2 reads (1.0, 0.0, 0.5) without A's own z of 1 added.
  EXPECT_EQ(f->slotFormations[0].ToString(), "[Formation] A (0.0, 0.0, 1.0)\n(-1.0, 0.0, 0.0)\n(1.0, 0.0, 0.5)");
  EXPECT_EQ(f->slotFormations[1].name, "B");
  EXPECT_EQ(f->slotFormations[1].position, engine::Vector3(0, 0, -1)) << "local positions";
  EXPECT_TRUE(f->slotFormations[1].unitsPosition.empty());
  EXPECT_NE(builder->GenerateFormation(), f) << "a new formation each call";
}

TEST_F(FormationTest, ScriptsReadTheFormationsSlots) {
  engine::lua::LuaEnv env;
  // Lua counts from 1, so slotFormations[1] is "front" and unitsPosition[2] is its second unit,
  // (1, 0, 2.5). A slot's position is called like a method and yields three numbers, while a list
  // element is read by field. The last value checks that a null formation arrives as nil.
  const auto got = env.DoString(R"(
    local F = KXW.FormationMgr
    F.Init({ "Assets/Res/Combat/Formation/wedge.asset" })
    local wedge = F.GetFormation("wedge")
    local front = wedge.slotFormations[1]
    local x, y, z = front:position()
    return wedge.name, #wedge.slotFormations, front:ToString(), z, front.unitsPosition[2].z, F.GetFormation("x") == nil)");
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].AsString(), "wedge");
  EXPECT_EQ(got[1].AsInteger(), 2);
  EXPECT_EQ(got[2].AsString(), "[Formation] front (0.0, 0.0, 2.0)\n(-1.0, 0.0, 2.0)\n(1.0, 0.0, 2.5)");
  EXPECT_EQ(got[3].AsNumber(), 2.0);
  EXPECT_EQ(got[4].AsNumber(), 2.5);
  EXPECT_TRUE(got[5].ToBool());
}

}  // namespace
