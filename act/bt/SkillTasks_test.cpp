/*
 * Checks the skill tasks by parsing JSON trees, running them in a live scene and comparing the
 * status and the variables they stored. A search or re-parenting test places its objects, builds a
 * tree with the fixture's helper, fills the variables and then steps the engine, because the tasks
 * read the variables when they tick. Tests of field values and resets work directly on the parsed
 * asset, without a running tree. The hot-patch registry is shared by the whole process, so the
 * fixture clears it around each test. The script tests drive the same trees from Lua, either by
 * replacing hooks or by setting variables.
 */
#include "act/bt/SkillTasks.h"

#include <gtest/gtest.h>

#include "act/SkillExports.h"
#include "engine/lua/Class.h"
#include "engine/lua/LuaEnv.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace {

using engine::SceneObject;
using engine::Vector3;
using engine::bt::BehaviorTree;
using engine::bt::BehaviorTreeAsset;
using engine::bt::TaskStatus;
using skill::ObjectList;
using skill::ObjectRef;

class SkillTasksTest : public engine::testing::EngineTest {
 protected:
  // The registry is emptied here as well as in the destructor, so a test starts without
  // replacements whatever ran before it. Loading of "Main" is begun and finished in one statement,
  // so the test body has its scene without stepping the engine.
  SkillTasksTest() {
    RegisterSkillTypes();
    engine::patch::PatchRegistry::ResetForTests();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
  }
  // Replacements sit behind static functions, so those a test registers would otherwise still
  // answer the ticks of the next test in the process.
  ~SkillTasksTest() override { engine::patch::PatchRegistry::ResetForTests(); }

  BehaviorTree* Tree(const std::string& json) {
    SceneObject* o = SceneObject::Create("skill");
    // The object stays inactive until the asset is assigned, so the tree is first enabled with
    // something to run. Activation does not tick it, which lets a test set variables before the
    // first Tick.
    o->SetActive(false);
    auto* t = o->AddComponent<BehaviorTree>();
    t->asset = BehaviorTreeAsset::Parse(json);
    o->SetActive(true);
    return t;
  }
  // One tick.
  TaskStatus Tick(BehaviorTree* t) {
    // The step moves the whole engine, so other active trees advance too; t only selects whose
    // status is returned. The layer test relies on this and reads a second tree's status after a
    // single step.
    player.Step(0.1);
    return t->LastStatus();
  }
  // The collider is a unit cube around the given point, so it reaches half a unit each way: a box
  // at (2, 0, 0) covers x from 1.5 to 2.5. The distances in the searches below depend on that
  // size.
  static SceneObject* Box(const std::string& name, Vector3 at, int layer = 0) {
    SceneObject* o = SceneObject::Create(name);
    o->SetLayer(layer);
    o->GetTransform()->SetPosition(at);
    o->AddComponent<engine::BoxCollider>()->SetSize({1, 1, 1});
    return o;
  }
  // The result of As is dereferenced unchecked here and in List, so the tree must declare a
  // variable of that name and of exactly that kind.
  static ObjectRef Object(BehaviorTree* t, const char* name) { return *t->GetVariable(name)->As<ObjectRef>(); }
  static ObjectList List(BehaviorTree* t, const char* name) { return *t->GetVariable(name)->As<ObjectList>(); }
  static std::vector<std::string> Names(const ObjectList& list) {
    std::vector<std::string> out;
    // An empty reference becomes the text "null", so a lost object shows up in a failed comparison
    // instead of being dereferenced.
    for (const ObjectRef& r : list) out.push_back(r ? r->Name() : "null");
    return out;
  }
};

// A fragment to paste into a "variables" array: it has no brackets of its own, and a test adds
// further variables after a comma.
constexpr const char* kStores = R"({"name": "hit", "type": "object"}, {"name": "hits", "type": "objectList"})";

// With a yaw of 90 degrees the offset (0, 0, 2) becomes (2, 0, 0), so the small box lands on
// "east". If the offset were applied unturned, it would land on "north" instead, which is why both
// colliders exist.
TEST_F(SkillTasksTest, TheBoxTurnsItsOffsetWithTheOrigin) {
  Box("east", {2, 0, 0});
  Box("north", {0, 0, 2});
  // No origin object: the position and the Euler angles.
  BehaviorTree* t = Tree(std::string(R"({"variables": [)") + kStores + R"(],
    "root": {"type": "SearchTargetRect", "fields": {"originRotation": [0, 90, 0], "offsetPosition": [0, 0, 2],
             "halfExtents": [0.25, 0.25, 0.25], "layerMask": -1,
             "storeHitObject": {"shared": "hit"}, "storeHitObjectList": {"shared": "hits"}}}})");
  EXPECT_EQ(Tick(t), TaskStatus::Success);
  ASSERT_TRUE(Object(t, "hit"));
  EXPECT_EQ(Object(t, "hit")->Name(), "east");
  EXPECT_EQ(Names(List(t, "hits")), std::vector<std::string>{"east"});

  // An origin object gives its world position and rotation; a wide box lists every hit, nearest first.
  SceneObject* caster = SceneObject::Create("caster");
  // The centre becomes (0, 0, -1) + (0, 0, 3) = (0, 0, 2), right on "north". The half extent 1.6
  // covers z from 0.4 to 3.6 and so just reaches "east", whose near side ends at 0.5. The tree
  // still gives a yaw of 90 degrees; were it used, the centre would be (3, 0, -1) and "north"
  // would be missed.
  caster->GetTransform()->SetPosition({0, 0, -1});
  caster->GetTransform()->SetRotation(engine::Quaternion::Euler(0, 0, 0));
  BehaviorTree* wide = Tree(std::string(R"({"variables": [)") + kStores + R"(, {"name": "origin", "type": "object"}],
    "root": {"type": "SearchTargetRect", "fields": {"originSceneObject": {"shared": "origin"},
             "originRotation": [0, 90, 0], "offsetPosition": [0, 0, 3], "halfExtents": [3, 1, 1.6],
             "storeHitObject": {"shared": "hit"}, "storeHitObjectList": {"shared": "hits"},
             "layerMask": -1}}})");
  wide->SetVariable("origin", ObjectRef(caster));
  EXPECT_EQ(Tick(wide), TaskStatus::Success);
  EXPECT_EQ(Names(List(wide, "hits")), (std::vector<std::string>{"north", "east"}));
  EXPECT_EQ(Object(wide, "hit")->Name(), "north");
}

// The caster stands at the world origin, so with radius 3 "near" begins 0.5 away and "far" 2 away,
// while "outside" begins at 9.5. The originPosition of (100, 0, 0) has nothing around it, so a hit
// also proves that the origin object takes precedence.
TEST_F(SkillTasksTest, TheSphereStoresTheFirstHitAndAllInOrder) {
  Box("near", {1, 0, 0});
  Box("far", {0, 0, 2.5f});
  Box("outside", {10, 0, 0});
  const std::string tree = std::string(R"({"variables": [)") + kStores + R"(, {"name": "origin", "type": "object"}],
    "root": {"type": "SearchTargetSphere", "fields": {"originSceneObject": {"shared": "origin"},
             "originPosition": [100, 0, 0], "radius": 3,
             "storeHitObject": {"shared": "hit"}, "storeHitObjectList": {"shared": "hits"}}}})";
  BehaviorTree* t = Tree(tree);
  SceneObject* caster = SceneObject::Create("caster");
  // The variable is filled after the tree was activated and still counts, because the task reads
  // its origin during the tick.
  t->SetVariable("origin", ObjectRef(caster));
  EXPECT_EQ(Tick(t), TaskStatus::Success);
  EXPECT_EQ(Object(t, "hit")->Name(), "near");
  EXPECT_EQ(Names(List(t, "hits")), (std::vector<std::string>{"near", "far"}));

  // Nothing there: failure, and the variables keep what they held.
  BehaviorTree* empty = Tree(tree);
  // Both variables are filled beforehand, so a search that cleared them on failure could be told
  // from one that leaves them alone.
  empty->SetVariable("hit", ObjectRef(caster));
  empty->SetVariable("hits", ObjectList{ObjectRef(caster)});
  EXPECT_EQ(Tick(empty), TaskStatus::Failure) << "no origin object: the position (100, 0, 0)";
  EXPECT_EQ(Object(empty, "hit").Get(), caster);
  EXPECT_EQ(Names(List(empty, "hits")), std::vector<std::string>{"caster"});
}

TEST_F(SkillTasksTest, LayerMasksChooseTheColliders) {
  // This local hides the fixture's player inside the test body; Tick is a member function and
  // still steps the engine's one.
  const int player = 1 << engine::Layers::NameToLayer("player");
  Box("ground", {0, 0, 0});
  Box("hero", {0, 0, 1}, engine::Layers::NameToLayer("player"));
  struct Case {
    int mask;
    std::vector<std::string> hits;
  } cases[] = {{-1, {"ground", "hero"}}, {player, {"hero"}}, {1, {"ground"}}, {0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    // The text closes three braces: the fields, the root and the tree. It therefore fits behind
    // both beginnings below, which stop inside "fields", and gives both searches the same mask.
    const std::string fields = R"(, "storeHitObjectList": {"shared": "hits"}, "layerMask": )" +
                               std::to_string(c.mask) + "}}}";
    BehaviorTree* sphere = Tree(std::string(R"({"variables": [)") + kStores +
                                R"(], "root": {"type": "SearchTargetSphere", "fields": {"radius": 2)" + fields);
    BehaviorTree* box = Tree(std::string(R"({"variables": [)") + kStores +
                             R"(], "root": {"type": "SearchTargetRect", "fields": {"halfExtents": [2, 2, 2])" + fields);
    const TaskStatus expected = c.hits.empty() ? TaskStatus::Failure : TaskStatus::Success;
    EXPECT_EQ(Tick(sphere), expected);
    // The box tree already ran in the step made for the sphere, so its status is read without
    // another Tick.
    EXPECT_EQ(box->LastStatus(), expected);
    EXPECT_EQ(Names(List(sphere, "hits")), c.hits);
    EXPECT_EQ(Names(List(box, "hits")), c.hits);
  }
}

TEST_F(SkillTasksTest, TheSphereResetsToItsDefaults) {
  auto asset = BehaviorTreeAsset::Parse(R"({"variables": [{"name": "r", "type": "float", "value": 4}],
    "root": {"type": "SearchTargetSphere", "fields": {"originPosition": [1, 2, 3], "radius": {"shared": "r"},
             "layerMask": 1024}}})");
  // The cast is unchecked and relies on the root type named in the JSON above.
  auto* task = static_cast<SearchTargetSphere*>(asset->root.get());
  // The fields were read as a position, a binding to "r" and the mask 1024, so the checks below
  // can tell a reset from untouched values. The radius must lose its binding as well: it ends as a
  // plain 0, not as the 4 held by "r".
  task->ResetTree();
  EXPECT_EQ(task->originPosition.Value(), Vector3(0, 0, 0));
  EXPECT_FALSE(task->originSceneObject.Value());
  EXPECT_EQ(task->radius.Value(), 0.0f);
  EXPECT_FALSE(task->radius.IsShared());
  EXPECT_EQ(task->layerMask.value, -1);
  EXPECT_TRUE(task->isEnemy);
}

TEST_F(SkillTasksTest, SetParentFindsThePathAndKeepsTheWorldPlacement) {
  SceneObject* enemy = SceneObject::Create("enemy");
  enemy->GetTransform()->SetPosition({5, 0, 5});
  SceneObject* point = SceneObject::Create("point");
  // Passing false keeps the local placement, so "point" sits on the enemy at (5, 0, 5) and
  // "aiming_point", with its local (0, 2, 0), at (5, 2, 5). The arrow starts elsewhere, so a task
  // that did not keep the world position would visibly move it.
  point->GetTransform()->SetParent(enemy->GetTransform(), false);
  SceneObject* aim = SceneObject::Create("aiming_point");
  aim->GetTransform()->SetParent(point->GetTransform(), false);
  aim->GetTransform()->SetLocalPosition({0, 2, 0});
  SceneObject* arrow = SceneObject::Create("arrow");
  arrow->GetTransform()->SetPosition({1, 1, 1});

  // Every call builds a new tree for the same arrow and enemy, so the steps below build on the
  // parent that the previous one left. Callers may still overwrite a variable before ticking.
  const auto tree = [&](const char* child) {
    BehaviorTree* t = Tree(std::string(R"({"variables": [{"name": "target", "type": "object"},
      {"name": "parent", "type": "object"}], "root": {"type": "SetParent", "fields": {
      "targetSceneObject": {"shared": "target"}, "parentSceneObject": {"shared": "parent"},
      "parentChildName": ")") + child + R"("}}})");
    t->SetVariable("target", ObjectRef(arrow));
    t->SetVariable("parent", ObjectRef(enemy));
    return t;
  };
  EXPECT_EQ(Tick(tree("point/aiming_point")), TaskStatus::Success);
  EXPECT_EQ(arrow->GetTransform()->Parent(), aim->GetTransform());
  EXPECT_EQ(arrow->GetTransform()->Position(), Vector3(1, 1, 1));

  // A missing child fails and moves nothing.
  EXPECT_EQ(Tick(tree("point/muzzle")), TaskStatus::Failure);
  EXPECT_EQ(arrow->GetTransform()->Parent(), aim->GetTransform());

  // No parent: detached, where it stands.
  enemy->GetTransform()->SetPosition({6, 0, 5});
  BehaviorTree* detach = tree("point");
  detach->SetVariable("parent", ObjectRef());
  EXPECT_EQ(Tick(detach), TaskStatus::Success);
  EXPECT_EQ(arrow->GetTransform()->Parent(), nullptr);
  EXPECT_EQ(arrow->GetTransform()->Position(), Vector3(2, 1, 1));

  // No target: failure.
  BehaviorTree* none = tree("point");
  none->SetVariable("target", ObjectRef());
  EXPECT_EQ(Tick(none), TaskStatus::Failure);
}

// The order matters, because the test below picks children by index and casts them without a
// check: 0, 1, 6, 7 and 13. A task inserted in the middle shifts those indices and the expected
// count of 18. RepeaterTime appears both with and without a child.
constexpr const char* kEveryEmptyTask = R"({"root": {"type": "bt.Sequence", "children": [
  {"type": "AddShieldValue", "fields": {"operation": 3, "value": 12.5, "isRollback": true}},
  {"type": "AttachBuff", "fields": {"behaviorTree": "buff.btree",
     "valueList": [{"name": "stack", "type": "int", "value": 2}, {"name": "kind", "type": "SharedOverlapType", "value": 2}]}},
  {"type": "ChangeMakeDamage", "fields": {"operation": 1, "value": 0.5}},
  {"type": "ChangeSkillCD", "fields": {"skillID": 7, "newCD": 3}},
  {"type": "CreateEffect", "fields": {"effectId": 4, "effectPos": [0, 1, 0], "effectRot": [0, 0, 0, 1], "storeEffect": {}}},
  {"type": "FindChildPosAndRot", "fields": {"childName": "muzzle"}},
  {"type": "LookAtTarget", "fields": {"childPath": "turret"}},
  {"type": "MakeDamage", "fields": {"damageType": 1, "value": 30, "showDamge": false}},
  {"type": "PlayAudio", "fields": {"audioID": 5}},
  {"type": "QuaternionRotation", "fields": {"angle": [0, 45, 0]}},
  {"type": "RunAnimation", "fields": {"animName": "attack"}},
  {"type": "RunEffect", "fields": {"effectId": 9, "isRollBack": true}},
  {"type": "SetEffectNodeActive", "fields": {"childPath": "glow", "isActive": true}},
  {"type": "TranslateTime", "fields": {"translation": [0, 0, 1], "relativeTo": 0}},
  {"type": "HasBuff", "fields": {"buffName": "stun"}},
  {"type": "IsCollisionCar", "fields": {"isEnemy": false}},
  {"type": "RepeaterTime", "fields": {"time": 2, "endOnFailure": true}, "children": [{"type": "RunAnimation"}]},
  {"type": "RepeaterTime"}]}})";

TEST_F(SkillTasksTest, EveryEmptyTaskSucceedsWithItsFieldsRead) {
  auto asset = BehaviorTreeAsset::Parse(kEveryEmptyTask);
  const auto& kids = asset->root->Children();
  ASSERT_EQ(kids.size(), 18u);
  const auto* shield = static_cast<const AddShieldValue*>(kids[0].get());
  EXPECT_EQ(shield->operation, AddShieldValue::AddType::Absolute);
  EXPECT_EQ(shield->value, 12.5f);
  const auto* buff = static_cast<const AttachBuff*>(kids[1].get());
  ASSERT_EQ(buff->valueList.size(), 2u);
  // The "kind" entry was given as the number 2, which is Mutex in the enumeration.
  EXPECT_EQ(buff->valueList[1].ToString(), "Mutex");
  const auto* look = static_cast<const LookAtTarget*>(kids[6].get());
  EXPECT_EQ(look->targetChildPath, "point/aiming_point");
  EXPECT_EQ(look->passTime, 0.5f);
  EXPECT_TRUE(look->waitEnd);
  const auto* damage = static_cast<const MakeDamage*>(kids[7].get());
  EXPECT_EQ(damage->value.Value(), 30);
  EXPECT_FALSE(damage->showDamge);
  // A default-built task is checked beside the parsed one, because the JSON sets these fields to
  // other values and would hide a wrong default.
  EXPECT_EQ(MakeDamage().value.Value(), 1);
  EXPECT_TRUE(MakeDamage().showDamge);
  EXPECT_TRUE(PlayAudio().isFollow && PlayAudio().autoStop);
  EXPECT_EQ(static_cast<const TranslateTime*>(kids[13].get())->relativeTo, TranslateTime::Space::World);
  EXPECT_EQ(TranslateTime().relativeTo, TranslateTime::Space::Self);
  EXPECT_EQ(RepeaterTime().time.Value(), 1.0f);
  EXPECT_TRUE(IsCollisionCar().isEnemy);

  BehaviorTree* t = Tree(kEveryEmptyTask);
  // A sequence goes on to the next child only after a success, so this one status covers all 18
  // tasks.
  EXPECT_EQ(Tick(t), TaskStatus::Success);
  asset->root->ResetTree();  // the empty resets do nothing either
}

TEST_F(SkillTasksTest, ScriptsReplaceTheEmptyTasks) {
  engine::lua::LuaEnv env;
  engine::patch::PatchRegistry::ApplyTo(env);
  // The hooks write what they see into the global "seen", and the tick hook returns the global
  // "answer", so each case can change the result without registering again.
  env.DoString(R"(
    seen = {}
    hotfix.Register("MakeDamage.Start", function(task)
      seen[#seen + 1] = "start " .. task.value .. " " .. tostring(task.showDamge) .. " " .. task.damageType
    end)
    hotfix.Register("MakeDamage.Tick", function(task)
      seen[#seen + 1] = "tick"
      return answer
    end)
    hotfix.Register("TranslateTime.Reset", function(task)
      local x, y, z = task:translation()
      seen[#seen + 1] = "reset " .. x .. " " .. y .. " " .. z .. " " .. task.relativeTo
    end)
  )");
  const std::string tree = R"({"root": {"type": "bt.Sequence", "children": [
    {"type": "MakeDamage", "fields": {"value": 25, "damageType": 1}},
    {"type": "RunAnimation", "fields": {"animName": "after"}}]}})";
  struct Case {
    const char* answer;
    // The result is compared as exact text, so 'failure' in lower case counts like nil or 42: the
    // tick was replaced, but its result names no status, which means success.
    TaskStatus status;
  } cases[] = {{"'Failure'", TaskStatus::Failure}, {"'Running'", TaskStatus::Running},
               {"'Success'", TaskStatus::Success}, {"nil", TaskStatus::Success}, {"42", TaskStatus::Success},
               {"'failure'", TaskStatus::Success}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    env.DoString(std::string("answer = ") + c.answer + "; seen = {}");
    BehaviorTree* t = Tree(tree);
    EXPECT_EQ(Tick(t), c.status);
    const auto seen = env.DoString("return table.concat(seen, ', ')");
    // One step gives one start and one tick. The start text shows the parsed 25 and 1 (Absolute)
    // together with the default true of showDamge.
    EXPECT_EQ(seen.at(0).AsString(), "start 25 true 1, tick");
    // The tree that answered 'Running' would otherwise tick again during the next case's step and
    // add its own entry to "seen".
    t->GetSceneObject()->SetActive(false);
  }

  auto asset = BehaviorTreeAsset::Parse(R"({"root": {"type": "TranslateTime", "fields": {"translation": [1, 2, 3]}}})");
  env.DoString("seen = {}");
  asset->root->ResetTree();
  // The hook sees the fields as parsed. The vector arrives as three floating-point numbers, hence
  // "1.0", while the enumeration arrives as the integer 1, which is Self.
  EXPECT_EQ(env.DoString("return seen[1]").at(0).AsString(), "reset 1.0 2.0 3.0 1");

  // A failing replacement is logged and the tick goes on as the empty body.
  env.DoString(R"(hotfix.Register("RunAnimation.Tick", function(task) error("broken " .. task.animName) end))");
  EXPECT_EQ(Tick(Tree(R"({"root": {"type": "RunAnimation", "fields": {"animName": "jump"}}})")), TaskStatus::Success);
  EXPECT_TRUE(WasLogged(engine::LogType::Exception, "broken jump"));
}

TEST_F(SkillTasksTest, TextForms) {
  EXPECT_EQ(SharedEffectObject().ToString(), "null");
  EXPECT_EQ(SharedEffectObject(std::make_shared<EffectObject>()).ToString(), "EffectObject");
  EXPECT_EQ(SharedSceneEntity().ToString(), "null");
  EXPECT_EQ(SharedSceneEntity(std::make_shared<SceneEntity>()).ToString(), "SceneEntity");
  EXPECT_EQ(SharedLayerMask(engine::bt::LayerMask{-1}).ToString(), "-1");
  EXPECT_EQ(SharedLayerMask(engine::bt::LayerMask{1024}).ToString(), "1024");
  EXPECT_EQ(SharedOverlapType(EBuffOverlapType::SameCreatorOverlap).ToString(), "SameCreatorOverlap");
  EXPECT_EQ(SharedOverlapType().ToString(), "none");
  EXPECT_EQ(ToString(static_cast<EBuffOverlapType>(9)), "9");

  // The same texts for tree variables of those kinds.
  auto asset = BehaviorTreeAsset::Parse(R"({"variables": [
    {"name": "fx", "type": "SharedEffectObject", "value": {}}, {"name": "none", "type": "SharedSceneEntity"},
    {"name": "mask", "type": "SharedLayerMask", "value": -1}, {"name": "kind", "type": "SharedOverlapType", "value": 5}],
    "root": {"type": "RunEffect", "fields": {"storeEffect": {"shared": "fx"}}}})");
  std::vector<std::string> texts;
  for (const auto& v : asset->variables) texts.push_back(v.ToString());
  EXPECT_EQ(texts, (std::vector<std::string>{"EffectObject", "null", "-1", "ResetTime"}));
  // Both mistakes are caught while parsing, before any tree runs: a number where an object is
  // expected, and a field bound to a variable of another kind.
  EXPECT_THROW(BehaviorTreeAsset::Parse(R"({"variables": [{"name": "fx", "type": "SharedEffectObject", "value": 3}],
    "root": {"type": "RunAnimation"}})"),
               engine::prefab::DescriptionError);
  EXPECT_THROW(BehaviorTreeAsset::Parse(R"({"variables": [{"name": "m", "type": "int"}],
    "root": {"type": "RunEffect", "fields": {"storeEffect": {"shared": "m"}}}})"),
               engine::prefab::DescriptionError)
      << "a variable of another kind";
}

}  // namespace

namespace {

// The radius starts at 1, which reaches "near" but not "far", whose surface begins 1.5 away. Two
// hits therefore prove that the 3 set by the script was used in the tick.
TEST_F(SkillTasksTest, ScriptsSetTheTreesVariablesAndReadTheHits) {
  engine::lua::LuaEnv env;
  Box("near", {1, 0, 0});
  Box("far", {0, 0, 2});
  BehaviorTree* t = Tree(std::string(R"({"variables": [)") + kStores + R"(, {"name": "origin", "type": "object"},
    {"name": "radius", "type": "float", "value": 1}],
    "root": {"type": "SearchTargetSphere", "fields": {"originSceneObject": {"shared": "origin"},
             "radius": {"shared": "radius"}, "storeHitObject": {"shared": "hit"}, "storeHitObjectList": {"shared": "hits"}}}})");
  t->restartWhenComplete = true;
  env.Globals().Set("tree", t);
  env.Globals().Set("caster", SceneObject::Create("caster"));
  env.DoString(R"(tree:SetVariable("origin", caster); tree:SetVariable("radius", 3))");
  player.Step(0.1);
  const auto got = env.DoString(R"(
    local hit, hits = tree:GetVariable("hit"), tree:GetVariable("hits")
    return hit.Value.Name, #hits.Value, hits:ToString(), tree.LastStatus == engine.TaskStatus.Success,
           tree:GetVariable("radius").Value, tree:GetVariable("nothing") == nil)");
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].AsString(), "near");
  EXPECT_EQ(got[1].AsInteger(), 2);
  EXPECT_EQ(got[2].AsString(), "[near, far]");
  EXPECT_TRUE(got[3].ToBool());
  EXPECT_EQ(got[4].AsNumber(), 3.0);
  EXPECT_TRUE(got[5].ToBool());
  // A value of another kind is a script error, and the variable keeps its value.
  EXPECT_THROW(env.DoString(R"(tree:SetVariable("origin", 5))"), engine::lua::LuaError);
  EXPECT_EQ(Object(t, "origin")->Name(), "caster");
}

}  // namespace
