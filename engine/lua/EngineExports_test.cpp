/*
 * Runs Lua chunks in a live environment and checks both the values they return and the state they
 * leave on the C++ side. The fixture registers a test component with the component factory and the
 * export list, creates the environment and finishes loading a scene before a test body starts. Run
 * hands back a chunk's results by position, and tests look up the same objects through
 * SceneObject::Find or cast them back to C++ pointers. Globals set by one Run call serve later
 * calls in the same test, while player advances frames where updates or deferred destruction
 * matter.
 */
#include "engine/lua/EngineExports.h"

#include <gtest/gtest.h>

#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/ComponentFactory.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace bindtest {

// A component with a writable field, a read-only field and an event, so each kind of member
// binding has something to act on.
class Mover : public engine::Behaviour {
 public:
  Mover() = default;
  Mover(const Mover& o) : Behaviour(o), speed(o.speed), updates(o.updates) {}  // handlers are not copied
  float speed = 1;
  int updates = 0;
  engine::Event<int> moved;
  // Counting calls lets a script see how many frames reached the component.
  void Update() override { ++updates; }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Mover>(); }
};

// Naming Behaviour as the base is what lets scripts find a Mover as "engine.Behaviour" and use
// Enabled on it.
void ExportMover() {
  engine::lua::Class<Mover>("Test.Mover")
      .Base<engine::Behaviour>()
      .Field("speed", &Mover::speed)
      .ReadOnlyField("updates", &Mover::updates)
      .Event("moved", &Mover::moved);
}

}  // namespace bindtest

namespace engine::lua {
namespace {

class EngineExportsTest : public engine::testing::EngineTest {
 protected:
  EngineExportsTest() {
    // Scripts pass this same name to AddComponent and GetComponent, so it has to match the one in
    // ExportMover.
    ComponentFactory::Register<bindtest::Mover>("Test.Mover");
    AddExports(&bindtest::ExportMover);
    env = std::make_unique<LuaEnv>();
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
  }
  // The body runs before env is destroyed, so the factory entry is already gone when the
  // environment closes.
  ~EngineExportsTest() override { ComponentFactory::Unregister("Test.Mover"); }
  std::vector<LuaValue> Run(const std::string& code) { return env->DoString(code); }
  std::unique_ptr<LuaEnv> env;
};

TEST_F(EngineExportsTest, ScriptsDriveSceneObjectsAndTransforms) {
  auto r = Run(R"(
    local o = engine.SceneObject.New("probe")
    local t = o.Transform
    t:SetPosition(1, 2, 3)
    local child = engine.SceneObject.New("child")
    child.Transform:SetParent(t, false)
    o.Layer = 5
    o.Tag = "Player"
    return o.Name, t:GetPosition()
  )");
  // One name plus three coordinates: GetPosition returns x, y and z as separate values, which puts
  // z at r[3].
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], LuaValue("probe"));
  EXPECT_EQ(r[3], LuaValue(3.0));
  SceneObject* probe = SceneObject::Find("probe");
  // An assertion, not an expectation, because the lines below dereference the pointer.
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->Layer(), 5);
  EXPECT_EQ(probe->Tag(), "Player");
  EXPECT_EQ(probe->GetTransform()->Position(), Vector3(1, 2, 3));
  ASSERT_EQ(probe->GetTransform()->ChildCount(), 1u);
  EXPECT_EQ(Run("return engine.SceneObject.Find('probe').Transform:Find('child').SceneObject.Name")[0],
            LuaValue("child"));
  // One object, one Lua value, whichever way it was reached.
  EXPECT_EQ(Run("local o = engine.SceneObject.Find('probe'); return rawequal(o, o.Transform.SceneObject)")[0],
            LuaValue(true));
  EXPECT_EQ(Run("return engine.SceneObject.Find('nobody')")[0], LuaValue());
}

TEST_F(EngineExportsTest, ComponentsCrossWithTheirOwnType) {
  auto r = Run(R"(
    local o = engine.SceneObject.New("mover")
    local m = o:AddComponent("Test.Mover")
    m.speed = 4
    return engine.luautil ~= nil, require('luautil').typename(m), m.speed,
           o:GetComponent("engine.Behaviour") == m, o:GetComponent("engine.Transform") == o.Transform,
           o:GetComponent("Test.Nothing")
  )");
  // The component comes back as its own type, not as the Component base, so m.speed resolves.
  EXPECT_EQ(r[1], LuaValue("Test.Mover"));
  EXPECT_EQ(r[2], LuaValue(4.0));
  EXPECT_TRUE(r[3].ToBool());
  EXPECT_TRUE(r[4].ToBool());
  // An unknown component type gives nil, not an error.
  EXPECT_TRUE(r[5].IsNil());
  // Two frames mean two Update calls, hence updates == 2 below.
  player.StepFrames(2, 0.02);
  EXPECT_EQ(Run("return engine.SceneObject.Find('mover'):GetComponent('Test.Mover').updates")[0], LuaValue(2));
  EXPECT_EQ(Run("local m = engine.SceneObject.Find('mover'):GetComponent('Test.Mover'); m.Enabled = false; return m.IsActiveAndEnabled")[0],
            LuaValue(false));
}

TEST_F(EngineExportsTest, HandlersOfDestroyedObjectsDoNotPileUp) {
  for (int round = 0; round < 5; ++round) {
    Run(R"(
      for i = 1, 500 do
        local o = engine.SceneObject.New("mover")
        o:AddComponent("Test.Mover").moved:Add(function() end)
        engine.Object.DestroyImmediate(o)
      end
    )");
  }
  // Five rounds of 500 add 2500 handlers whose owners are destroyed at once, so this bound holds
  // only if dead registrations are swept along the way.
  EXPECT_LE(detail::EnvCore::Of(env->State())->events.size(), 1000u);
  auto r = Run(R"(
    local o = engine.SceneObject.New("kept")
    local m = o:AddComponent("Test.Mover")
    local got = 0
    m.moved:Add(function(n) got = n end)
    return m, function() return got end
  )");
  auto* mover = r[0].As<bindtest::Mover*>();
  ASSERT_NE(mover, nullptr);
  // Raised from C++, the event runs the Lua handler, which stores 7 in the upvalue that the second
  // returned function reads.
  mover->moved.Invoke(7);
  EXPECT_EQ(r[1].AsFunction().Call<int>(), 7);
}

TEST_F(EngineExportsTest, ADestroyedObjectIsAbsentInLua) {
  Run(R"(
    util = require 'luautil'
    keep = engine.SceneObject.New("doomed")
    comp = keep:AddComponent("Test.Mover")
    keepTransform = keep.Transform
    engine.Object.Destroy(keep)
  )");
  // Deferred to the end of the frame: still there until then.
  EXPECT_EQ(Run("return util.isnull(keep), util.isnull(comp)")[0], LuaValue(false));
  // Completes the frame, and with it the deferred Destroy.
  player.Frame();
  auto r = Run("return util.isnull(keep), util.isnull(comp), keep == keep, tostring(keep)");
  EXPECT_TRUE(r[0].ToBool());
  EXPECT_TRUE(r[1].ToBool());
  EXPECT_TRUE(r[2].ToBool());  // still itself
  EXPECT_EQ(r[3], LuaValue("null"));
  EXPECT_TRUE(Run("return keep")[0].IsNull());
  // A destroyed object passed where an object may be absent reads as nil...
  EXPECT_EQ(Run("local o = engine.SceneObject.New('p'); o.Transform:SetParent(keepTransform); return o.Transform.Parent")
                .size(),
            1u);
  // Passing the destroyed transform left p without a parent.
  EXPECT_EQ(SceneObject::Find("p")->GetTransform()->Parent(), nullptr);
  // ...and using it is a Lua error that names what is gone.
  try {
    Run("return keep.Name");
    // Reached only if the script raised no error.
    FAIL();
  } catch (const LuaError& e) {
    EXPECT_NE(std::string(e.what()).find("destroyed"), std::string::npos) << e.what();
  }
  try {
    // Method calls must fail the same way as the property read above.
    Run("keep:SetActive(false)");
    FAIL();
  } catch (const LuaError& e) {
    EXPECT_NE(std::string(e.what()).find("destroyed"), std::string::npos) << e.what();
  }
}

TEST_F(EngineExportsTest, TimeApplicationAndMath) {
  // Gives FrameCount its expected value of 3.
  player.StepFrames(3, 0.02);
  auto r = Run(R"(
    engine.Time.TimeScale = 0.5
    engine.Application.TargetFrameRate = 30
    local x, y, z = engine.Vector3.Cross(1, 0, 0, 0, 1, 0)
    local qx, qy, qz, qw = engine.Quaternion.Euler(0, 90, 0)
    local ex, ey, ez = engine.Quaternion.EulerAngles(qx, qy, qz, qw)
    return engine.Time.FrameCount, engine.Application.Platform == engine.RuntimePlatform.Android, z, ey,
           engine.Vector3.Distance(0, 0, 0, 3, 4, 0), engine.Color.Lerp(0, 0, 0, 0, 1, 1, 1, 1, 0.25)
  )");
  EXPECT_EQ(r[0], LuaValue(3));
  EXPECT_EQ(Time::TimeScale(), 0.5f);
  EXPECT_EQ(Application::TargetFrameRate(), 30);
  // Crossing the x axis with the y axis gives the z axis, so z is 1.
  EXPECT_EQ(r[2], LuaValue(1.0));
  // The angle goes to a quaternion and back in floating point, hence the tolerance.
  EXPECT_NEAR(r[3].AsNumber(), 90.0, 1e-3);
  EXPECT_EQ(r[4], LuaValue(5.0));
  EXPECT_EQ(r[5], LuaValue(0.25));
  // Five single values, then the four channels of the Lerp, each 0 + (1 - 0) * 0.25.
  EXPECT_EQ(r.size(), 9u);
}

}  // namespace
}  // namespace engine::lua
