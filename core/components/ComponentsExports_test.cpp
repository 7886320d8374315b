
#include <gtest/gtest.h>

#include "core/components/DelayActivate.h"
#include "core/components/FrameworkComponents.h"
#include "core/components/Move.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"

namespace KXW {
namespace {

using engine::lua::LuaValue;

class ComponentsExportsTest : public engine::testing::EngineTest {
 protected:
  ComponentsExportsTest() {
    RegisterFrameworkComponents();
    env = std::make_unique<engine::lua::LuaEnv>();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
  }
  std::vector<LuaValue> Run(const std::string& code) { return env->DoString(code); }
  std::unique_ptr<engine::lua::LuaEnv> env;
};

TEST_F(ComponentsExportsTest, ScriptsAddAndDriveTheComponents) {
  auto r = Run(R"(
    local o = engine.SceneObject.New("mover")
    local a = engine.SceneObject.New("a")
    local b = engine.SceneObject.New("b")
    b.Transform:SetPosition(4, 0, 0)
    local m = o:AddComponent("Move")
    m:SetInfo(a.Transform, b.Transform, 2, nil, nil)
    m.isLoop = false
    local d = o:AddComponent("DelayDestory")
    d.time = 5
    return m.time, m["end"] == b.Transform, d.time, d.Enabled
  )");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].AsNumber(), 2.0);
  EXPECT_EQ(r[1], LuaValue(true));
  EXPECT_EQ(r[2].AsNumber(), 5.0);
  EXPECT_EQ(r[3], LuaValue(true));
  player.Step(1);
  auto* mover = engine::SceneObject::Find("mover");
  ASSERT_NE(mover, nullptr);
  EXPECT_NEAR(mover->GetTransform()->Position().x, 2, 1e-4);
  EXPECT_FALSE(mover->GetComponent<Move>()->isLoop);
}

TEST_F(ComponentsExportsTest, ScriptsUseTheValueTypesAndConstants) {
  auto r = Run(R"(
    local p = LogicPos.Add(LogicPos.left, LogicPos.up)
    local q = LogicPos.New(3, -2)
    local x, y, z = Bezier.BezierCurve(0, 0, 0, 2, 4, 6, 0.5)
    P.B("frame")
    P.E()
    return p:Equals(LogicPos.left_up), q:ToString(), q.x, LogicPos.Sub(q, q):Equals(LogicPos.zero),
           x, y, z, GlobalDef.UI_ROOT_NAME, q:GetHashCode()
  )");
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[0], LuaValue(true));
  EXPECT_EQ(r[1], LuaValue("(3,-2)"));
  EXPECT_EQ(r[2], LuaValue(3));
  EXPECT_EQ(r[3], LuaValue(true));
  EXPECT_EQ(r[4].AsNumber(), 1.0);
  EXPECT_EQ(r[5].AsNumber(), 2.0);
  EXPECT_EQ(r[6].AsNumber(), 3.0);
  EXPECT_EQ(r[7], LuaValue("UIRoot"));
  EXPECT_EQ(r[8], LuaValue(3 ^ -8));
}

TEST_F(ComponentsExportsTest, ScriptsTriggerDelayedItems) {
  auto* root = engine::SceneObject::Create("screen");
  auto* hidden = engine::SceneObject::Create("hidden");
  hidden->SetActive(false);
  auto* da = root->AddComponent<DelayActivate>();
  DelayItem item;
  item.Delay = -1;
  item.SceneObjects = {engine::Ref<engine::SceneObject>(hidden)};
  da->DelayItems = {item};
  auto r = Run(R"(
    local da = engine.SceneObject.Find("screen"):GetComponent("DelayActivate")
    da:TriggerByIdx(3)
    local before = engine.SceneObject.Find("hidden")
    da:TriggerByIdx(0)
    return before == nil, da.ItemCount
  )");
  EXPECT_EQ(r[0], LuaValue(true));  // inactive objects are not found
  EXPECT_EQ(r[1], LuaValue(1));
  EXPECT_TRUE(hidden->ActiveSelf());
}

}  // namespace
}  // namespace KXW
