/*
 * Checks the scene, camera and rich-text helpers of Common on small object trees built in a loaded
 * scene. The fixture fixes the screen at 800 by 600, which the camera numbers depend on, and
 * captures log output so that warnings and assertions can be compared word for word. Results are
 * mostly read back from the engine objects themselves, such as layers, materials and animator
 * calls. Where destruction matters, a test either steps the player to end the frame or destroys
 * the object at once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/common/Common.h"
#include "core/common/DCapture.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace KXW {
namespace {

using engine::SceneObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

// The scene has to be loaded before Make creates objects. Resetting the screen on both sides keeps
// a size chosen by one test away from the others.
class CommonSceneTest : public engine::testing::EngineTest {
 protected:
  CommonSceneTest() {
    engine::Screen::ResetForTests();
    engine::Screen::SetResolution(800, 600);
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
  }
  ~CommonSceneTest() override { engine::Screen::ResetForTests(); }

  // A child named `name` under parent (a root when null).
  static SceneObject* Make(const std::string& name, SceneObject* parent = nullptr, bool active = true) {
    SceneObject* o = SceneObject::Create(name);
    if (parent) o->GetTransform()->SetParent(parent->GetTransform(), false);
    o->SetActive(active);
    return o;
  }

  // Collects what Common logs; Take hands over the records for comparison.
  testing::DCapture log;
};

TEST_F(CommonSceneTest, SearchesLookAtDirectChildrenBeforeGrandchildren) {
  SceneObject* root = Make("root");
  SceneObject* a = Make("A", root);
  SceneObject* deepX = Make("X", a);
  SceneObject* x = Make("X", root);
  SceneObject* c = Make("C", root, false);
  SceneObject* panel = Make("Panel", c);
  SceneObject* button = Make("Button", panel, false);
  (void)deepX;

  // A/X comes earlier in child order, yet the direct child wins because the root's own children
  // are asked before the recursion starts.
  EXPECT_EQ(Common::FindObjInChild(root, "X"), x);
  EXPECT_EQ(Common::FindObjInChild(a, "X"), deepX);
  EXPECT_EQ(Common::FindObjInChild(root, "Panel/Button"), button);  // a path, below each visited object, inactive too
  // Found through an inactive parent and inactive itself: activity plays no part in the search.
  EXPECT_EQ(Common::FindObjInChild(root, "Button"), button);
  EXPECT_EQ(Common::FindObjInChild(root, "Missing"), nullptr);
  // A leaf has nothing below it to search, so the answer is null, the same as for a null root
  // below.
  EXPECT_EQ(Common::FindObjInChild(button, "X"), nullptr);
  EXPECT_EQ(Common::FindObjInChild(nullptr, "X"), nullptr);
  EXPECT_EQ(Common::FindTransformInChild(root->GetTransform(), "A/X"), deepX->GetTransform());
}

TEST_F(CommonSceneTest, ComponentSearchPrefersTheRootAndWarnsOnlyWhenAsked) {
  SceneObject* root = Make("root");
  SceneObject* label = Make("Label", root);
  auto* text = label->AddComponent<engine::Text>();
  Make("Plain", root);
  EXPECT_EQ(Common::FindComponentInObjChild<engine::Text>(root, "Label", true), text);
  EXPECT_EQ(Common::FindComponentInObjChild<engine::Image>(root, "Plain", true), nullptr);  // found, no component
  EXPECT_EQ(Common::FindComponentInObjChild<engine::Image>(root, "Nope", false), nullptr);
  // Neither the found child without an Image nor the missing child with the flag off may log
  // anything.
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(Common::FindComponentInObjChild<engine::Image>(root, "Nope", true), nullptr);
  auto records = log.Take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type, Debugger::KDBLogType::Warning);
  // The type appears without its namespace, as shortened in WarnMissingChild.
  EXPECT_EQ(records[0].message, "对象 root 的子对象中，没有找到名为 Nope 的 Image 控件.");

  auto* own = root->AddComponent<engine::Text>();
  // No child is called whatever, but the root now has a Text of its own, which is returned before
  // the name matters.
  EXPECT_EQ(Common::FindComponentInObjChild<engine::Text>(root, "whatever", true), own);
}

TEST_F(CommonSceneTest, ParentsAndPaths) {
  SceneObject* root = Make("root");
  SceneObject* top = Make("top", root);
  SceneObject* a = Make("a", top);
  SceneObject* b = Make("b", a);
  SceneObject* c = Make("c", b);
  SceneObject* other = Make("other");

  EXPECT_EQ(Common::GetParent(c), b);
  EXPECT_EQ(Common::GetParent(root), nullptr);
  // Having no parent is a normal answer; only the null child below is reported as an assertion.
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(Common::GetParent(nullptr), nullptr);
  auto records = log.Take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type, Debugger::KDBLogType::Assert);
  EXPECT_EQ(records[0].message, "Assert Failed: 参数错误，空子节点");

  struct Case {
    Transform* obj;
    Transform* top;
    const char* path;
  };
  // The third row passes an object from another tree: it is no ancestor, so the path is the full
  // one, the same as with null. The fourth passes the same object twice and expects an empty path.
  const Case cases[] = {
      {c->GetTransform(), top->GetTransform(), "a/b/c"},
      {c->GetTransform(), nullptr, "root/top/a/b/c"},
      {c->GetTransform(), other->GetTransform(), "root/top/a/b/c"},
      {top->GetTransform(), top->GetTransform(), ""},
      {a->GetTransform(), root->GetTransform(), "top/a"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(Common::GetHierarchyPath(k.obj, k.top), k.path);
  }
  EXPECT_EQ(Common::GetSceneObjectHierarchyPath(root), "root");
  EXPECT_EQ(Common::GetSceneObjectHierarchyPath(c), "root/top/a/b/c");
}

TEST_F(CommonSceneTest, LayersReachInactiveObjectsOnlyByTraversal) {
  SceneObject* root = Make("root");
  SceneObject* on = Make("on", root);
  SceneObject* onChild = Make("onChild", on);
  SceneObject* off = Make("off", root, false);
  SceneObject* offChild = Make("offChild", off);

  Common::SetLayer(root, "UI", false);
  EXPECT_EQ(root->Layer(), 5);
  // Without recursion the child keeps layer 0.
  EXPECT_EQ(on->Layer(), 0);
  Common::SetLayer(root, "terrain", true);
  const int terrain = engine::Layers::NameToLayer("terrain");
  EXPECT_EQ(root->Layer(), terrain);
  EXPECT_EQ(onChild->Layer(), terrain);
  EXPECT_EQ(off->Layer(), 0);
  // offChild is active in itself but sits below an inactive object. The walk stops at off and
  // never gets to it.
  EXPECT_EQ(offChild->Layer(), 0);
  // The traversal has no such stop, so all five objects take layer 30.
  Common::TraverseSetLayer(root, 30);
  for (SceneObject* o : {root, on, onChild, off, offChild}) EXPECT_EQ(o->Layer(), 30) << o->Name();

  Common::SetLayer(root, "no such layer", true);  // the engine refuses -1
  EXPECT_EQ(root->Layer(), 30);
  // Null objects are accepted silently; these two calls pass by returning.
  Common::SetLayer(nullptr, "UI", true);
  Common::TraverseSetLayer(nullptr, 1);
}

TEST_F(CommonSceneTest, MaterialsAreReplacedBelowTheStartOnly) {
  auto stone = std::make_shared<engine::Material>("stone", "Standard");
  auto wood = std::make_shared<engine::Material>("wood", "Standard");
  auto glow = std::make_shared<engine::Material>("glow", "Unlit/Color");
  SceneObject* root = Make("root");
  SceneObject* s = Make("s", root);
  SceneObject* w = Make("w", s);
  SceneObject* bare = Make("bare", root);
  auto* rootR = root->AddComponent<engine::Renderer>();
  // The start carries the very material being replaced, so its staying stone shows that only
  // descendants are touched.
  rootR->SetSharedMaterial(stone);
  s->AddComponent<engine::Renderer>()->SetSharedMaterial(stone);
  w->AddComponent<engine::Renderer>()->SetSharedMaterial(wood);
  auto* empty = bare->AddComponent<engine::Renderer>();

  Common::ReplaceMaterial(root->GetTransform(), stone.get(), glow);
  EXPECT_EQ(rootR->SharedMaterial(), stone);
  EXPECT_EQ(s->GetComponent<engine::Renderer>()->SharedMaterial(), glow);
  EXPECT_EQ(w->GetComponent<engine::Renderer>()->SharedMaterial(), wood);

  // The overload without an original replaces whatever is there: glow on s and wood on w both
  // become stone.
  Common::ReplaceMaterial(root->GetTransform(), stone);
  EXPECT_EQ(rootR->SharedMaterial(), stone);
  EXPECT_EQ(s->GetComponent<engine::Renderer>()->SharedMaterial(), stone);
  EXPECT_EQ(w->GetComponent<engine::Renderer>()->SharedMaterial(), stone);
  EXPECT_EQ(empty->SharedMaterial(), nullptr);  // no shared material, nothing to replace
}

TEST_F(CommonSceneTest, ChildrenGoAtTheEndOfTheFrameAndAnimationsPlayOnTheFirstActiveController) {
  SceneObject* root = Make("root");
  // A Ref turns false once its object is destroyed, which lets the test watch the moment of
  // destruction without touching a dead pointer.
  engine::Ref<SceneObject> a = Make("a", root);
  engine::Ref<SceneObject> b = Make("b", root);
  Common::DestroyChildren(root);
  // Destruction is only queued at this point; the step below ends the frame and carries it out.
  EXPECT_TRUE(a);
  player.Step(0.02);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_TRUE(engine::Object::IsAlive(root));
  EXPECT_EQ(root->GetTransform()->ChildCount(), 0u);

  SceneObject* unit = Make("unit");
  SceneObject* hidden = Make("hidden", unit, false);
  auto* hiddenAnimator = hidden->AddComponent<engine::Animator>();
  // The only animator sits on an inactive child, which the component search passes over, so there
  // is nothing to play on.
  EXPECT_FALSE(Common::TryPlaySceneObjectAni(unit, "run"));
  SceneObject* body = Make("body", unit);
  auto* animator = body->AddComponent<engine::Animator>();
  animator->states = {"idle"};
  EXPECT_TRUE(Common::TryPlaySceneObjectAni(unit, "run"));  // true even without such a state
  ASSERT_EQ(animator->Calls().size(), 1u);
  EXPECT_EQ(animator->Calls()[0].state, "run");
  // The hidden animator comes first in child order but must still receive no call.
  EXPECT_TRUE(hiddenAnimator->Calls().empty());
  EXPECT_FALSE(Common::TryPlaySceneObjectAni(nullptr, "run"));
}

TEST_F(CommonSceneTest, ScreenPointsMeetTheGroundPlaneUnlessTheRayRunsAlongIt) {
  SceneObject* o = Make("cam");
  o->GetTransform()->SetPosition({0, 10, -10});
  o->GetTransform()->SetEulerAngles({45, 0, 0});
  auto* cam = o->AddComponent<engine::Camera>();
  // The centre ray falls at 45 degrees from height 10 at z = -10, so it reaches the ground 10
  // units further on, at z = 0.
  auto hit = Common::ScreenPointToWorldXZPlane(cam, {400, 300, 0}, 0);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->x, 0, 1e-3);
  EXPECT_EQ(hit->y, 0);
  EXPECT_NEAR(hit->z, 0, 1e-3);
  auto raised = Common::ScreenPointToWorldXZPlane(cam, {400, 300, 0}, 4);
  ASSERT_TRUE(raised);
  // The plane at 4 is met after falling 6, and so after moving forward 6: -10 + 6 = -4.
  EXPECT_NEAR(raised->z, -4, 1e-3);

  o->GetTransform()->SetEulerAngles({0, 0, 0});  // looking along the horizon
  EXPECT_FALSE(Common::ScreenPointToWorldXZPlane(cam, {400, 300, 0}, 0));
  // The level camera has no ground point at the screen centre, but the bottom edge looks below the
  // horizon and does meet the plane.
  EXPECT_TRUE(Common::ScreenPointToWorldXZPlane(cam, {400, 0, 0}, 0));
  // A missing camera is an error here, unlike a ray that meets nothing, which gives an empty
  // result.
  EXPECT_THROW(Common::ScreenPointToWorldXZPlane(nullptr, {0, 0, 0}, 0), engine::NullReferenceError);
}

TEST_F(CommonSceneTest, InViewNeedsTheViewportAndTheFrontOfTheCamera) {
  SceneObject* o = Make("cam");
  auto* cam = o->AddComponent<engine::Camera>();
  cam->orthographic = true;
  cam->orthographicSize = 3;
  // A square screen makes the view as wide as it is high: size 3 gives 3 units to each side of the
  // axis.
  engine::Screen::SetResolution(600, 600);
  const float halfWidth = 3;
  EXPECT_TRUE(Common::IsInView({0, 0, 5}, cam));
  EXPECT_TRUE(Common::IsInView({halfWidth, 3, 5}, cam));  // on the edge
  // One hundredth of a unit beyond the inclusive edge is already outside.
  EXPECT_FALSE(Common::IsInView({halfWidth + 0.01f, 0, 5}, cam));
  EXPECT_FALSE(Common::IsInView({0, 0, -5}, cam));  // behind, though inside the viewport
  EXPECT_FALSE(Common::IsInView({0, 0, 5}, nullptr));
  // The strong reference must be taken before the destruction. It keeps the memory valid, so the
  // call below tests the alive check and not a dangling pointer.
  auto keep = engine::Ref<engine::Camera>(cam).Lock();  // destroyed, its memory still held
  engine::Object::DestroyImmediate(cam);
  EXPECT_FALSE(Common::IsInView({0, 0, 5}, keep.get()));
}

TEST_F(CommonSceneTest, PixelOffsetsAndUiPlacementGoThroughTheCamera) {
  SceneObject* o = Make("cam");
  auto* cam = o->AddComponent<engine::Camera>();
  cam->orthographic = true;
  cam->orthographicSize = 6;
  const Vector2 w = Common::ConvertPixelOffsetToWorldOffset({30, -60}, cam);
  // The view is 12 units high over 600 pixels, 0.02 per pixel: 30 becomes -0.6 and -60 becomes
  // 1.2.
  EXPECT_FLOAT_EQ(w.x, -30 * 12.0f / 600);
  EXPECT_FLOAT_EQ(w.y, 60 * 12.0f / 600);

  SceneObject* ui = Make("hud");
  auto* rt = ui->AddComponent<engine::RectTransform>();
  Common::RectTransformSetWorldPositionWithScale(rt, cam, {0.5f, 2}, {0, 0, 5}, 1.5f);
  // A point on the camera axis lands at the screen centre (400, 300); times (0.5, 2) that is (200,
  // 600).
  EXPECT_NEAR(rt->anchoredPosition.x, 200, 1e-3);
  EXPECT_NEAR(rt->anchoredPosition.y, 600, 1e-3);
  EXPECT_EQ(rt->LocalScale(), Vector3(1.5f, 1.5f, 1.5f));
}

TEST_F(CommonSceneTest, BattleLogsBreakToTheBoxCarryingTheOpenTag) {
  // In a fixed-width font the letters share one advance, so the box width can be given as a number
  // of letters.
  auto font = engine::Font::FromFile(std::string(engine::Font::kSystemFontFolder) + "DejaVuSansMono.ttf");
  SceneObject* o = Make("log");
  auto* rt = o->AddComponent<engine::RectTransform>();
  auto* text = o->AddComponent<engine::Text>();
  text->font = font;
  text->fontSize = 20;
  font->RequestCharactersInTexture("a", 20);
  const int letter = font->GetCharacterInfo(U'a', 20)->advance;
  // With a zero advance the box would have no usable width and the expected breaks would mean
  // nothing.
  ASSERT_GT(letter, 0);
  rt->sizeDelta = {3.0f * letter + 0.9f, 30};  // the width is cut to whole pixels

  using L = std::vector<std::string>;
  struct Case {
    const char* value;
    L lines;
  };
  // The box holds three letters. In xy<b>cdef</b> the break falls before d, inside the tag, so the
  // first line borrows </b> and the next one starts with <b>. In ab<b>c</b>defg the tag is already
  // closed at the break, so nothing is carried over.
  const Case cases[] = {
      {"", {}},
      {"abc", {"abc"}},
      {"abcdefg", {"abc", "def", "g"}},
      {"<color=red>abcdef</color>", {"<color=red>abc</color>", "<color=red>def</color>"}},
      {"xy<b>cdef</b>", {"xy<b>c</b>", "<b>def</b>"}},
      {"ab<b>c</b>defg", {"ab<b>c</b>", "def", "g"}},
      {"abcd<b", {"abc", "d<b"}},  // an unclosed tag is the rest, still measured
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Common::SplitBattleLogText(text, c.value), c.lines);
  }
  text->font = nullptr;
  // Without a font no width can be measured, so the call throws instead of returning the text
  // unbroken.
  EXPECT_THROW(Common::SplitBattleLogText(text, "abc"), engine::NullReferenceError);
}

}  // namespace
}  // namespace KXW
