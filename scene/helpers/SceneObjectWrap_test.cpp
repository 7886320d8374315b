/*
 * Exercises the scene object wrapper from Lua and inspects the resulting transforms, components
 * and callbacks in C++. Objects are published to the script both as scene objects and as
 * transforms, since either form must behave alike. The tests lean on the order of steps: handles
 * are published before their object is destroyed, callbacks are set before triggers are sized, and
 * a frame is stepped before a replaced collider is expected to be gone.
 */
#include "scene/helpers/SceneObjectWrap.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "scene/helpers/PhysicsUtil.h"
#include "scene/helpers/SceneScriptTesting.h"
#include "ui/framework/EventTriggerListener.h"
#include "ui/framework/ScrollRectFilter.h"

namespace KXW {
namespace {

using engine::SceneObject;
using engine::Vector3;

class SceneObjectWrapTest : public testing::SceneScriptTest {
 protected:
  // New objects have no parent, so the world position set here is their local position as well.
  SceneObject* Make(const std::string& name, Vector3 pos = {}) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition(pos);
    return o;
  }
};

TEST_F(SceneObjectWrapTest, MissingAndDestroyedTargetsAnswerTheFixedDefaultsInBothForms) {
  SceneObject* dead = Make("dead", {1, 2, 3});
  Global("deadGo", dead);
  Global("deadTr", dead->GetTransform());
  // Destroyed only after both globals were made, so the script is left holding handles to a dead
  // object and a dead transform, which is a different case from nil.
  engine::Object::DestroyImmediate(dead);
  // The helper all gathers every result of a call into one comma-separated text, so a single
  // comparison checks both the values and how many there are.
  Run(R"(
    W = SceneObjectWrap
    function all(...) return table.concat({...}, ",") end
  )");
  for (const char* target : {"nil", "deadGo", "deadTr"}) {
    SCOPED_TRACE(target);
    const std::string t = target;
    // Lua prints a float zero as 0.0 and an integer zero as 0, so these texts also pin the results
    // as floats.
    EXPECT_EQ(Text("all(W.GetPosition(" + t + "))"), "0.0,0.0,0.0");
    EXPECT_EQ(Text("all(W.GetLocalPosition(" + t + "))"), "0.0,0.0,0.0");
    EXPECT_EQ(Text("all(W.GetLocalScale(" + t + "))"), "0.0,0.0,0.0");
    EXPECT_EQ(Text("all(W.GetEulerAngles(" + t + "))"), "0.0,0.0,0.0");
    EXPECT_EQ(Text("all(W.GetLocalEulerAngles(" + t + "))"), "0.0,0.0,0.0");
    EXPECT_EQ(Text("all(W.GetForward(" + t + "))"), "0.0,0.0,1.0");
    EXPECT_EQ(Text("all(W.GetRotation(" + t + "))"), "0.0,0.0,0.0,1.0");
    EXPECT_EQ(Text("all(W.GetLocalRotation(" + t + "))"), "0.0,0.0,0.0,1.0");
    EXPECT_TRUE(Bool("W.GetParent(" + t + ") == nil"));
    // Setters do nothing and raise nothing.
    EXPECT_EQ(ErrorOf("W.SetPosition(" + t + ", 1, 2, 3); W.SetLocalRotation(" + t + ", 0, 0, 0, 1); W.SetParent(" + t +
                      ", nil, true); W.GetRotation(" + t + ", 0, 0, 0, 1); W.SetForward(" + t + ", 1, 0, 0)"),
              "");
  }
  // The three output parameters of the C++ method reach the script as three results.
  EXPECT_EQ(Text("all(W.GetPositionXYZ(deadTr))"), "0.0,0.0,0.0");
  EXPECT_TRUE(Bool("W.CloneObject(deadGo, true) == nil and W.CloneObjectSetTransform(nil) == nil"));
  EXPECT_EQ(ErrorOf("W.SetOnTriggerEnter(deadGo, function() end); W.SetTriggerEnable(nil, true); "
                    "W.SetRenderEnable(deadGo, false); W.PauseAudio(nil, true); W.SetEventTriggerInScrollRectFilter(nil, nil)"),
            "");
  // The first half counts the results. In the second the comparison cuts the call down to its
  // first value, so only x is compared with 0.
  EXPECT_TRUE(Bool("select('#', W.GetClosestPoint(nil, 1, 2, 3)) == 3 and W.GetClosestPoint(nil, 1, 2, 3) == 0"));
}

TEST_F(SceneObjectWrapTest, PlacementInBothFormsAndAsNumbers) {
  SceneObject* parent = Make("parent", {10, 0, 0});
  SceneObject* child = Make("child");
  // Passing false keeps the child's local position at (0, 0, 0), which moves it to the parent's
  // place at x = 10.
  child->GetTransform()->SetParent(parent->GetTransform(), false);
  Global("child", child);
  Global("childTr", child->GetTransform());
  Run("W = SceneObjectWrap; W.SetLocalPosition(child, 1, 2, 3); W.SetLocalScale(childTr, 2, 2, 2)");
  // The local (1, 2, 3) is added to the parent's (10, 0, 0).
  EXPECT_EQ(child->GetTransform()->Position(), Vector3(11, 2, 3));
  EXPECT_EQ(child->GetTransform()->LocalScale(), Vector3(2, 2, 2));
  EXPECT_EQ(Text("table.concat({W.GetPositionXYZ(childTr)}, ',')"), "11.0,2.0,3.0");
  Run("W.SetForward(childTr, 1, 0, 0)");
  // select(1, ...) passes on all the results, and Number reads the first of them, x.
  EXPECT_NEAR(Number("select(1, W.GetForward(child))"), 1.0, 1e-5);
  // Turning +z to face +x is a yaw of 90 degrees, found in the second Euler angle.
  EXPECT_NEAR(Number("select(2, W.GetEulerAngles(child))"), 90.0, 1e-3);
  // Four numbers after the target write the world rotation and return nothing.
  EXPECT_EQ(Number("select('#', W.GetRotation(child, 0, 0.7071068, 0, 0.7071068))"), 0);
  Run("W.GetRotation(childTr, 0, 0, 0, 1)");
  // The previous call left w at about 0.707, so 1 shows that the write through the transform took
  // effect.
  EXPECT_NEAR(child->GetTransform()->Rotation().w, 1.0f, 1e-6f);
  // Without the extra numbers the same name is a getter and answers the four components.
  EXPECT_EQ(Number("select('#', W.GetRotation(child))"), 4);
  EXPECT_TRUE(Bool("W.GetParent(child) ~= nil and W.GetParent(childTr).Name == 'parent'"));
  Global("parent", parent);
  EXPECT_TRUE(Bool("W.GetParent(parent) == nil"));
}

TEST_F(SceneObjectWrapTest, SetParentInEveryPairingAndANullParentKeepsTheWorldPlacement) {
  SceneObject* a = Make("a", {5, 0, 0});
  SceneObject* b = Make("b", {0, 7, 0});
  Global("a", a);
  Global("b", b);
  Global("aTr", a->GetTransform());
  Global("bTr", b->GetTransform());
  // Keeping the local values moves it; keeping the world placement does not.
  Run("SceneObjectWrap.SetParent(a, bTr, false)");
  // The kept local (5, 0, 0) is now measured from b at (0, 7, 0), giving (5, 7, 0).
  EXPECT_EQ(a->GetTransform()->Position(), Vector3(5, 7, 0));
  // The call asks for false, which with a real parent would keep the local values and put a back
  // at (5, 0, 0). With nil the world position must stay.
  Run("SceneObjectWrap.SetParent(aTr, nil, false)");
  EXPECT_EQ(a->GetTransform()->Parent(), nullptr);
  EXPECT_EQ(a->GetTransform()->Position(), Vector3(5, 7, 0));
  for (const char* call : {"a, b", "aTr, b", "a, bTr", "aTr, bTr"}) {
    Run(std::string("SceneObjectWrap.SetParent(") + call + ", true)");
    EXPECT_EQ(a->GetTransform()->Parent(), b->GetTransform()) << call;
    EXPECT_EQ(a->GetTransform()->Position(), Vector3(5, 7, 0)) << call;
    // Detaches a again so that each pairing has to do the parenting itself and cannot pass on the
    // result of the one before.
    a->GetTransform()->SetParent(nullptr);
  }
}

TEST_F(SceneObjectWrapTest, ClonesTakeTheWorldPlacementUnderTheParentOrAtTheRoot) {
  SceneObject* parent = Make("parent", {1, 0, 0});
  SceneObject* go = Make("go");
  go->GetTransform()->SetParent(parent->GetTransform(), false);
  // Together with the parent at (1, 0, 0) this makes the world position (1, 2, 0), which differs
  // from the local one, so a clone that mixed them up would show.
  go->GetTransform()->SetLocalPosition({0, 2, 0});
  go->GetTransform()->SetRotation(engine::Quaternion::Euler(0, 30, 0));
  Global("go", go);
  Run("c1 = SceneObjectWrap.CloneObject(go, false); c2 = SceneObjectWrap.CloneObjectSetTransform(go)");
  auto* c1 = Env().GetPath("c1").As<SceneObject*>();
  auto* c2 = Env().GetPath("c2").As<SceneObject*>();
  // Stops the test here when a clone is missing, since the pointers are dereferenced below.
  ASSERT_TRUE(c1 && c2);
  // The source is active, so the inactive state can only come from the false given to CloneObject;
  // c2 took no such flag and stays active.
  EXPECT_FALSE(c1->ActiveSelf());
  EXPECT_EQ(c1->GetTransform()->Parent(), parent->GetTransform());
  EXPECT_EQ(c1->GetTransform()->Position(), Vector3(1, 2, 0));
  EXPECT_TRUE(c2->ActiveSelf());
  EXPECT_EQ(c2->GetTransform()->Parent(), nullptr);
  EXPECT_EQ(c2->GetTransform()->Position(), Vector3(1, 2, 0));
  // A clone that lost its rotation would be 30 degrees off.
  EXPECT_NEAR(engine::Quaternion::Angle(c2->GetTransform()->Rotation(), go->GetTransform()->Rotation()), 0.0f, 1e-3f);
}

TEST_F(SceneObjectWrapTest, TriggerHelpersSizeEnableAndClearThroughTheHandler) {
  SceneObject* go = Make("zone");
  Global("go", go);
  // Sizing comes first on purpose: with no handler on the object it must do nothing, adding
  // neither handler nor collider.
  Run("W = SceneObjectWrap; W.SetTriggerBoxColliderSize(go, 4, 5, 6)");
  EXPECT_EQ(go->GetComponent<TriggerHandler>(), nullptr) << "no handler is added";
  EXPECT_EQ(go->GetComponent<engine::BoxCollider>(), nullptr);

  Run("entered = 0; W.SetOnTriggerEnter(go, function(other) entered = entered + 1 end)");
  auto* handler = go->GetComponent<TriggerHandler>();
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(go->GetComponent<engine::CapsuleCollider>(), nullptr);
  // The new handler brings a capsule collider that starts disabled, so setting a callback does not
  // by itself switch the trigger on.
  EXPECT_FALSE(go->GetComponent<engine::CapsuleCollider>()->Enabled());
  Run("W.SetTriggerBoxColliderSize(go, 4, 5, 6)");
  StepFixed();  // the capsule's destruction is done at the frame's end
  auto* box = go->GetComponent<engine::BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Size(), Vector3(4, 5, 6));
  // Choosing the box leaves it enabled without a call to SetTriggerEnable.
  EXPECT_TRUE(box->Enabled());
  EXPECT_TRUE(box->IsTrigger());
  EXPECT_EQ(go->GetComponent<engine::CapsuleCollider>(), nullptr);
  EXPECT_EQ(handler->useTriggerType, TriggerHandler::kBox);

  // All three callbacks are filled before disabling, so the check below covers the clearing of
  // each.
  Run("W.SetOnTriggerStay(go, function() end); W.SetOnTriggerExit(go, function() end); W.SetTriggerEnable(go, false)");
  EXPECT_FALSE(box->Enabled());
  EXPECT_FALSE(handler->onTriggerEnter || handler->onTriggerStay || handler->onTriggerExit);
  Run("W.SetTriggerEnable(go, true)");
  EXPECT_TRUE(box->Enabled());
  EXPECT_FALSE(handler->onTriggerEnter) << "the callbacks stay cleared";
  // Three callback setters ran on this object and must have shared one handler.
  EXPECT_EQ(go->GetComponents<TriggerHandler>().size(), 1u);
}

TEST_F(SceneObjectWrapTest, RenderersAudioAndTheScrollFilterOfActiveDescendants) {
  SceneObject* root = Make("root");
  SceneObject* shown = Make("shown");
  SceneObject* hidden = Make("hidden");
  shown->GetTransform()->SetParent(root->GetTransform());
  hidden->GetTransform()->SetParent(root->GetTransform());
  // The hidden branch is switched off before the wrapper runs, so its renderer and audio source
  // serve as the ones that must not change.
  hidden->SetActive(false);
  auto* r1 = root->AddComponent<engine::MeshRenderer>();
  auto* r2 = shown->AddComponent<engine::MeshRenderer>();
  auto* r3 = hidden->AddComponent<engine::MeshRenderer>();
  auto* a2 = shown->AddComponent<engine::AudioSource>();
  auto* a3 = hidden->AddComponent<engine::AudioSource>();
  auto clip = std::make_shared<engine::AudioClip>("loop", 10.0f);
  for (engine::AudioSource* a : {a2, a3}) {
    a->SetClip(clip);
    a->Play();
  }
  Global("root", root);
  Run("SceneObjectWrap.SetRenderEnable(root, false); SceneObjectWrap.PauseAudio(root, true)");
  EXPECT_FALSE(r1->Enabled());
  EXPECT_FALSE(r2->Enabled());
  // Still enabled, although its parent was the target of the call.
  EXPECT_TRUE(r3->Enabled());
  EXPECT_TRUE(a2->IsPaused());
  EXPECT_FALSE(a3->IsPaused());
  Run("SceneObjectWrap.PauseAudio(root, false)");
  EXPECT_FALSE(a2->IsPaused());

  SceneObject* button = Make("button");
  SceneObject* withFilter = Make("scroll");
  SceneObject* without = Make("plain");
  auto* listener = button->AddComponent<EventTriggerListener>();
  auto* filter = withFilter->AddComponent<ScrollRectFilter>();
  Global("button", button);
  Global("scroll", withFilter);
  Global("plain", without);
  Run("SceneObjectWrap.SetEventTriggerInScrollRectFilter(button, scroll)");
  EXPECT_EQ(listener->SRFilter.Get(), filter);
  // The object plain has no scroll filter, so the filter taken from scroll must be removed.
  Run("SceneObjectWrap.SetEventTriggerInScrollRectFilter(button, plain)");
  EXPECT_EQ(listener->SRFilter.Get(), nullptr);
  // The roles are swapped: plain has no listener, and the call must not add one.
  Run("SceneObjectWrap.SetEventTriggerInScrollRectFilter(plain, scroll)");
  EXPECT_EQ(without->GetComponent<EventTriggerListener>(), nullptr);
}

}  // namespace
}  // namespace KXW
