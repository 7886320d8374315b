/*
 * Runs the tutorial guide, strategy tree, label following, visibility checks, progress bar,
 * sorting and script bindings inside a simulated UI stepped frame by frame, and checks them
 * through counters, material values and object names. One fixture builds a mask over a tagged
 * button; a second derives from it and adds a tree with its templates. Tests set up objects,
 * advance frames or tap, then assert, so many expected values depend on exactly how many frames
 * have passed. Several classes exercised here keep static tables, which the fixture empties after
 * each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/ParticleSystem.h"
#include "engine/assets/Material.h"
#include "engine/lua/LuaEnv.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Layout.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/facade/MapMgr.h"
#include "scene/helpers/SceneObjectUtil.h"
#include "ui/framework/FrameworkTesting.h"
#include "ui/widgets/WidgetTesting.h"
#include "ui/framework/ScrollRectFilter.h"
#include "ui/framework/UIActionMgr.h"
#include "ui/widgets/game/GuideExports.h"
#include "ui/widgets/game/GuideMask.h"
#include "ui/widgets/game/UIProgressBar.h"
#include "ui/widgets/game/UIStrategyTree.h"
#include "ui/widgets/game/WorldFollow.h"

namespace {

using engine::LogType;
using engine::PointerEventData;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vector3;

using KXW::UI::testing::RectOf;

class GuideTest : public KXW::testing::FrameworkTest {
 protected:
  // Types are registered and the action manager is set up before a test body runs, since bodies
  // add these components at once and step the manager.
  GuideTest() {
    KXW::UI::RegisterGuideTypes();
    KXW::UIActionMgr::Init();
  }
  // The tag, binding and map registries are static and outlive a test. A leftover "btn" entry
  // would make the next MakeGuide a refused duplicate, and tests that expect the first binding id
  // to be 1 need the counter reset.
  ~GuideTest() override {
    GuideTagMgr::ResetForTests();
    UIBindToGO::ResetForTests();
    KXW::Map::MapMgr::ResetForTests();
    engine::Time::SetTimeScale(1);
  }
  // A frame, then the UI actions' step as the scripts run it.
  void Step(double seconds = 1.0 / 16) {
    // The default 1/16 s is exact in binary, so sums of whole steps gather no rounding error.
    player.Step(seconds);
    KXW::UIActionMgr::Update();
  }
  // A full-screen mask over a 100 x 100 button at (400, 360) tagged "btn".
  void MakeGuide() {
    // The button is created before the mask, so the mask lies on top and receives the taps first.
    // Whatever reaches the button's listener was handed on by PassPointEvent.
    button = MakeImage("Button", canvas, 400, 360);
    auto* listener = KXW::EventTriggerListener::Get(button);
    listener->AddListener("onClick", {[this](SceneObject*, PointerEventData&) { ++clicks; }, {}});
    listener->AddListener("onDown", {[this](SceneObject*, PointerEventData&) { ++downs; }, {}});
    tag = button->AddComponent<GuideTag>();
    tag->m_Tag = "btn";
    mask = MakeImage("Mask", canvas, 640, 360, 2000);
    mask->GetComponent<engine::Image>()->SetMaterial(std::make_shared<engine::Material>("mask", "Guide/Mask"));
    controller = mask->AddComponent<GuideMaskController>();
    pass = mask->AddComponent<PassPointEvent>();
    pass->action = [this] { ++passes; };
    pass->missAction = [this] { ++misses; };
    // This frame runs the start steps, and only then is "btn" in the registry. The target is
    // assigned afterwards, to a tag that has already started.
    Step();
    pass->target = tag;
  }
  static SceneObject* Child(SceneObject* parent, const char* name) {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<RectTransform>();
    o->GetTransform()->SetParent(parent->GetTransform(), false);
    return o;
  }
  // Reads the value from the material, which is what the mask draws with, and not the controller's
  // currRadius.
  float Radius() const { return controller->material->GetFloat(engine::Shader::PropertyToID("_Radius")); }
  // Press and current position differ only in x, so the drag length is exactly the argument: 40
  // gives (400, 360) to (440, 360).
  PointerEventData DragData(float distance) {
    PointerEventData d(system);
    d.pressPosition = {400, 360};
    d.position = {400 + distance, 360};
    d.dragging = true;
    return d;
  }

  SceneObject* button = nullptr;
  SceneObject* mask = nullptr;
  GuideTag* tag = nullptr;
  GuideMaskController* controller = nullptr;
  PassPointEvent* pass = nullptr;
  // The first two count events that reach the button's own listener; the last two count the mask's
  // success and miss callbacks. A forced success raises passes but not clicks.
  int clicks = 0, downs = 0, passes = 0, misses = 0;
};

// ---- guide masks ----

TEST_F(GuideTest, TheHoleShrinksByItsStepAndRestartsOnAMiss) {
  MakeGuide();
  EXPECT_EQ(Radius(), 1000);
  controller->PlayEffect(0.5f, 0.5f, 0.1f);
  std::vector<float> radii;
  // The radius starts at 1000 and loses 60 a frame: 940 after the first, 220 after the thirteenth.
  // The next step would give 160, so it is held at the minimum of 200, and the two extra frames
  // show that it stays there.
  for (int i = 0; i < 16; ++i) {
    Step();
    radii.push_back(Radius());
  }
  for (int i = 0; i < 13; ++i) EXPECT_EQ(radii[i], 940 - 60 * i) << i;
  EXPECT_EQ(radii[13], 200);  // the 14th frame
  EXPECT_EQ(radii[15], 200);
  EXPECT_EQ(controller->material->GetVector(engine::Shader::PropertyToID("_Center")), engine::Vector4(0.5f, 0.5f, 0, 0));
  // A tap beside the button misses: the hole starts again from 1000.
  Tap(900, 200);
  EXPECT_EQ(misses, 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(Radius(), 940);  // restarted by the miss, then shrunk in that frame's update
  // Stopping puts the radius back to 1000, and the following frame must not shrink it again.
  controller->StopEffect();
  Step();
  EXPECT_EQ(Radius(), 1000);
  pass->target.Reset();
  Tap(900, 200);  // no target and no position: nothing at all
  Step();
  EXPECT_EQ(Radius(), 1000);
  EXPECT_EQ(misses, 1);
}

TEST_F(GuideTest, ClicksOnTheTargetPassOnceEveryHalfSecond) {
  MakeGuide();
  Tap(400, 360);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(downs, 0);  // down and up are swallowed
  struct Case {
    double after;  // seconds after the first pass
    int clicks;
  } cases[] = {{0.3, 1}, {0.6, 2}};
  // The time is counted from the first pass. Steps of 0.05 from 0.125 bring the first repeat tap
  // to 0.325, inside the half second, and the second to 0.6, outside it. The refused tap does not
  // restart the wait: 0.6 is only 0.275 after it, yet that click passes.
  double t = 2.0 / 16;  // the tap's two frames
  for (const Case& c : cases) {
    // The small tolerance keeps rounding in the repeated 0.05 additions from causing an extra
    // step.
    while (t < c.after - 1e-9) {
      Step(0.05);
      t += 0.05;
    }
    Tap(400, 360);
    t += 2.0 / 16;
    EXPECT_EQ(clicks, c.clicks) << c.after;
  }
  // A click held back by the repeat guard is swallowed quietly; it counts neither as a pass nor as
  // a miss.
  EXPECT_EQ(misses, 0);

  // Drags: 40 pixels is beyond the 30-pixel tolerance, 20 within it.
  for (int i = 0; i < 12; ++i) Step();
  // A position must have been set, or the miss below would have no effect to restart.
  controller->PlayEffect(1, 1, 0);
  auto far = DragData(40), near = DragData(20);
  pass->Route(PassPointEvent::Kind::Click, far);
  EXPECT_EQ(misses, 1);
  // Route is called directly and no frame follows, so the full 1000 is still visible; after a Tap
  // the same restart would already read 940.
  EXPECT_EQ(controller->currRadius, 1000);
  pass->Route(PassPointEvent::Kind::Click, near);
  // The three passes are the first tap, the tap at 0.6 s and the 20-pixel drag.
  EXPECT_EQ(passes, 3);

  // Forced: a click beside the target succeeds without touching it.
  for (int i = 0; i < 12; ++i) Step();
  pass->forceClick = true;
  const int before = clicks;
  Tap(900, 200);
  EXPECT_EQ(passes, 4);
  EXPECT_EQ(clicks, before);
  EXPECT_EQ(misses, 1);
  // A tag type other than 1 and 3 never passes: a forced success, or a miss.
  tag->tagType = 2;
  // This tap follows the previous forced success without a wait and still counts, so forced
  // successes are not limited by the half-second guard.
  Tap(400, 360);
  EXPECT_EQ(passes, 5);
  pass->forceClick = false;
  Tap(400, 360);
  // The two misses are the 40-pixel drag and this tap; neither the forced taps nor the guarded one
  // added to them.
  EXPECT_EQ(misses, 2);
  EXPECT_EQ(clicks, before);
}

TEST_F(GuideTest, PassingAllClicksReachesTheOthersAndStillMisses) {
  SceneObject* beside = MakeImage("Beside", canvas, 600, 360);  // under the mask
  MakeGuide();
  int besideClicks = 0, besideDowns = 0;
  auto* l = KXW::EventTriggerListener::Get(beside);
  l->AddListener("onClick", {[&](SceneObject*, PointerEventData&) { ++besideClicks; }, {}});
  l->AddListener("onDown", {[&](SceneObject*, PointerEventData&) { ++besideDowns; }, {}});
  // With this flag a tap off the target still reaches the control under the mask, down event
  // included, but the step is reported as missed all the same.
  pass->passAllClick = true;
  Tap(600, 360);
  EXPECT_EQ(besideClicks, 1);
  EXPECT_EQ(besideDowns, 1);
  EXPECT_EQ(misses, 1);
  Tap(400, 360);
  EXPECT_EQ(clicks, 1);
  // The flag does not change how the target itself is treated: its down event is still swallowed
  // and only the click arrives.
  EXPECT_EQ(downs, 0);
  EXPECT_EQ(passes, 1);
}

TEST_F(GuideTest, SceneTargetsPassWithinThreeHundredUnits) {
  MakeGuide();
  SceneObject* cam = SceneObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>();
  // The camera keeps its default pose and the tap is at the screen centre, so the ray runs along
  // z. The box at 10 begins at 9 and is hit; the one at 400 begins at 399, beyond the ray length
  // of 300.
  for (float z : {10.0f, 400.0f}) {
    SCOPED_TRACE(z);
    SceneObject* target = SceneObject::Create("Building");
    target->GetTransform()->SetPosition({0, 0, z});
    target->AddComponent<engine::BoxCollider>()->SetSize({2, 2, 2});
    auto* t = target->AddComponent<GuideTag>();
    t->tagType = GuideTag::kSceneTarget;
    t->eventListener = KXW::EventTriggerListener::Get(target);
    t->targetObject = target;
    int hits = 0;
    t->eventListener->AddListener("onClick", {[&](SceneObject*, PointerEventData&) { ++hits; }, {}});
    pass->target = t;
    // Twelve frames let the new tag start and also carry the second round past the repeat guard
    // left by the first.
    for (int i = 0; i < 12; ++i) Step();
    // The box was placed through its transform, so physics has to take over that position before
    // the tap casts its ray.
    engine::Physics::SyncTransforms();
    // The counter runs on across both rounds, so each round compares against its own starting
    // value.
    const int missed = misses;
    Tap(640, 360);
    EXPECT_EQ(hits, z < 300 ? 1 : 0);
    EXPECT_EQ(misses - missed, z < 300 ? 0 : 1);
    // Without this the near box would still stand on the ray in the second round.
    engine::Object::Destroy(target);
  }
}

TEST_F(GuideTest, DuplicateTagsAreRefusedAndRemovedOnlyByTheirOwner) {
  MakeGuide();
  ASSERT_EQ(GuideTagMgr::GetTagComponent("btn"), tag);
  EXPECT_EQ(tag->targetObject.Get(), button);  // its own raycast image
  SceneObject* other = MakeImage("Other", canvas, 100, 100);
  auto* second = other->AddComponent<GuideTag>();
  second->m_Tag = "btn";
  // The second tag tries to register during this frame's start step and is refused, because "btn"
  // is already held by the first.
  Step();
  EXPECT_TRUE(WasLogged(LogType::Error, "GuideTag重复添加:btn"));
  EXPECT_EQ(GuideTagMgr::GetTagComponent("btn"), tag);
  // Destroying the refused component must not take the entry away, although both carry the same
  // tag string.
  engine::Object::Destroy(other);
  Step();
  EXPECT_EQ(GuideTagMgr::GetTagComponent("btn"), tag);  // the first one keeps its registration
  // On a started tag the change moves the registration: the old name is dropped and the new one
  // points to the same component.
  tag->SetTag("next");
  EXPECT_FALSE(GuideTagMgr::ContainsTag("btn"));
  EXPECT_EQ(GuideTagMgr::GetTagComponent("next"), tag);
  GuideTagMgr::RemoveTag("next");  // called directly: whoever registered it
  EXPECT_FALSE(GuideTagMgr::ContainsTag("next"));
  auto* early = SceneObject::Create("Early")->AddComponent<GuideTag>();
  early->SetTag("later");  // before its start: stored only
  EXPECT_FALSE(GuideTagMgr::ContainsTag("later"));
  Step();
  EXPECT_TRUE(GuideTagMgr::ContainsTag("later"));
}

// ---- strategy tree ----

class TreeTest : public GuideTest {
 protected:
  // Builds everything the tree copies from: a library of connector shapes, a line root, a row with
  // a layout group and a node with a listener. The tree sits under the scroll holder so that its
  // nodes can find the filter above them.
  TreeTest() {
    holder = MakeImage("Scroll", canvas, 640, 360, 600);
    filter = holder->AddComponent<KXW::ScrollRectFilter>();
    SceneObject* treeObject = SceneObject::Create("Tree");
    treeObject->AddComponent<RectTransform>();
    treeObject->GetTransform()->SetParent(holder->GetTransform(), false);
    tree = treeObject->AddComponent<UIStrategyTree>();
    SceneObject* library = SceneObject::Create("Library");
    library->SetActive(false);
    tree->line = library;
    // A shape's two numbers are the node counts of the rows it joins: rows of 1 and 2 nodes use
    // cont_1_2_shi. Pairs absent from this list serve the missing-shape test.
    for (const char* shape : {"cont_1_2_shi", "cont_2_3_shi", "cont_3_4_shi"}) {
      SceneObject* s = Child(library, shape);
      SceneObject* cont = Child(s, "cont");
      // The two pieces are the images that a line state skins, piece 0 by bit 1 and piece 1 by bit
      // 2.
      for (int piece = 0; piece < 2; ++piece) Child(cont, std::to_string(piece).c_str())->AddComponent<engine::Image>();
    }
    tree->lineRoot = Template("LineRoot");
    SceneObject* row = Template("NodeRoot");
    row->AddComponent<engine::HorizontalLayoutGroup>();
    tree->nodeRoot = row;
    SceneObject* n = Template("Node");
    n->AddComponent<KXW::EventTriggerListener>();
    tree->node = n;
    // The four sprites have the same content but are separate objects, so comparing the shared
    // pointers shows which one a piece received.
    for (auto* s : {&tree->darkReal, &tree->darkUnReal, &tree->lightReal, &tree->lightUnReal})
      *s = std::make_shared<engine::Sprite>("piece", nullptr, engine::Rect(0, 0, 1, 1), engine::Vector2(0.5f, 0.5f));
  }
  static SceneObject* Template(const char* name) {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<RectTransform>();
    o->SetActive(false);
    return o;
  }
  // Names come in sibling order, so comparing the list checks the interleaving of rows and
  // connectors as well as their number.
  std::vector<std::string> Children() const {
    std::vector<std::string> names;
    engine::Transform* t = tree->GetTransform();
    for (size_t i = 0; i < t->ChildCount(); ++i) names.push_back(t->GetChild(i)->GetSceneObject()->Name());
    return names;
  }
  // The row must already exist, because the result of Find is used directly.
  size_t NodesIn(const char* row) const { return tree->GetTransform()->Find(row)->ChildCount(); }
  // The row is the upper one of the pair, so row 0 means the connector between rows 0 and 1.
  engine::Image* Piece(int row, int piece) const {
    auto* cont = tree->mLines.at(row).Get();
    return cont->GetTransform()->GetChild(piece)->GetSceneObject()->GetComponent<engine::Image>();
  }
  void Build(std::vector<int> rows, std::vector<int32_t> states) {
    // Each callback leaves an entry such as "1,0:0" for row 1, column 0, node name "0", which
    // records the creation order too.
    tree->BuildTree(rows, [this](SceneObject* o, int r, int c) { made.push_back(std::to_string(r) + "," + std::to_string(c) + ":" + o->Name()); },
                    std::move(states));
  }

  SceneObject* holder = nullptr;
  KXW::ScrollRectFilter* filter = nullptr;
  UIStrategyTree* tree = nullptr;
  std::vector<std::string> made;
};

TEST_F(TreeTest, TheFirstThreeRowsAreBuiltAtOnce) {
  Build({1, 2, 3}, {5, 4, 1});
  EXPECT_EQ(Children(), (std::vector<std::string>{"node_0", "line_0", "node_1", "line_1", "node_2"}));
  // Columns and node names start again at 0 in each row, so a node is identified only together
  // with its row.
  EXPECT_EQ(made, (std::vector<std::string>{"0,0:0", "1,0:0", "1,1:1", "2,0:0", "2,1:1", "2,2:2"}));
  auto spacing = [&](const char* row) {
    return tree->GetTransform()->Find(row)->GetSceneObject()->GetComponent<engine::HorizontalLayoutGroup>()->spacing;
  };
  EXPECT_EQ(spacing("node_0"), 0);
  // Only the row of two nodes gets a gap of 50; the rows of one and three stay at 0.
  EXPECT_EQ(spacing("node_1"), 50);
  EXPECT_EQ(spacing("node_2"), 0);
  EXPECT_EQ(tree->GetTransform()->Find("line_0/line/cont")->ChildCount(), 2u);
  // State 5 (101): piece 0 dark, piece 1 lit, both solid; state 4: piece 1 lit, both tiled.
  EXPECT_EQ(Piece(0, 0)->sprite, tree->darkReal);
  EXPECT_EQ(Piece(0, 1)->sprite, tree->lightReal);
  EXPECT_EQ(Piece(0, 0)->type, engine::Image::Type::Sliced);
  EXPECT_EQ(Piece(1, 0)->sprite, tree->darkUnReal);
  EXPECT_EQ(Piece(1, 1)->sprite, tree->lightUnReal);
  EXPECT_EQ(Piece(1, 1)->type, engine::Image::Type::Tiled);
  // Nodes scroll with the nearest filter above the tree.
  auto* node = tree->GetTransform()->Find("node_1/1")->GetSceneObject();
  EXPECT_EQ(node->GetComponent<KXW::EventTriggerListener>()->SRFilter.Get(), filter);
  // State 3 is binary 011: bit 0 makes the line solid and bit 1 lights piece 0, hence the solid
  // lit sprite.
  tree->UpdateLineState(0, 3);  // piece 0 lit now
  EXPECT_EQ(Piece(0, 0)->sprite, tree->lightReal);
  tree->UpdateLineState(2, 3);  // the last row: stored, no connector to skin
  EXPECT_EQ(tree->mLineState[2], 3);
  // There are three rows, so index 3 is one past the last and throws; index 2 was still accepted
  // although it has no connector below it.
  EXPECT_THROW(tree->UpdateLineState(3, 1), engine::ArgumentError);
  // Piece i is lit by bit i + 1. In -1 all 32 bits are set, yet piece 30 would need bit 31 and is
  // reported dark, while piece 29 uses bit 30 and is lit.
  EXPECT_FALSE(UIStrategyTree::IsLit(-1, 30));  // bit 31 lights nothing
  EXPECT_TRUE(UIStrategyTree::IsLit(-1, 29));
}

TEST_F(TreeTest, LaterRowsComeOneNodePerFrame) {
  Build({1, 2, 3, 4}, {0, 0, 6, 0});
  EXPECT_EQ(Children(), (std::vector<std::string>{"node_0", "line_0", "node_1", "line_1", "node_2", "line_2"}));
  // The connector above the fourth row is there at once. The first frame adds only the empty row,
  // and the next four add one node each.
  Frame();
  EXPECT_EQ(Children().back(), "node_3");
  EXPECT_EQ(NodesIn("node_3"), 0u);
  for (size_t n = 1; n <= 4; ++n) {
    Frame();
    EXPECT_EQ(NodesIn("node_3"), n);
  }
  // One more frame adds nothing: four rows and three connectors make seven children.
  Frame();
  EXPECT_EQ(Children().size(), 7u);
  EXPECT_EQ(Piece(2, 0)->sprite, tree->lightUnReal);  // state 6: pieces 0 and 1 lit, not solid
}

TEST_F(TreeTest, AMissingShapeIsLoggedAndTheBuildGoesOn) {
  // Joins are needed for 1-3, 3-3 and 3-4, and only the last has a shape, so line_2 is the sole
  // connector. Five frames finish the fourth row; eight leave some to spare.
  Build({1, 3, 3, 4}, {1, 1, 1, 1});  // no shape for 1 above 3, nor 3 above 3
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_TRUE(WasLogged(LogType::Error, "cont_1_3_shi"));
  EXPECT_TRUE(WasLogged(LogType::Error, "cont_3_3_shi"));
  EXPECT_EQ(Children(), (std::vector<std::string>{"node_0", "node_1", "node_2", "line_2", "node_3"}));
  EXPECT_EQ(NodesIn("node_3"), 4u);
  tree->UpdateLineState(0, 2);  // its connector was never built: stored only
  EXPECT_EQ(tree->mLineState[0], 2);
}

// ---- world follow and visibility ----

TEST_F(GuideTest, LabelsFollowWorldObjectsThroughTheMapCamera) {
  SceneObject* label = MakeImage("Label", canvas, 640, 360, 50);
  SceneObject* shown = SceneObject::Create("Icon");
  shown->AddComponent<RectTransform>();
  shown->GetTransform()->SetParent(label->GetTransform(), false);
  auto* follow = label->AddComponent<UpdateUIPosByObject>();
  SceneObject* house = SceneObject::Create("House");
  house->GetTransform()->SetPosition({2, 0, 20});
  // The 2 is a height added to the object's position: the house at (2, 0, 20) is followed at the
  // point (2, 2, 20) used below.
  follow->SetInfo(house, 2);
  const engine::Vector2 start = RectOf(label)->anchoredPosition;
  Frame();
  EXPECT_EQ(RectOf(label)->anchoredPosition, start);  // no map camera: untouched

  SceneObject* root = SceneObject::Create("MapRoot");
  SceneObject* camObject = SceneObject::Create("MapCamera");
  camObject->GetTransform()->SetParent(root->GetTransform(), false);
  engine::Camera* camera = camObject->AddComponent<engine::Camera>();
  camObject->AddComponent<MapCamera>();
  KXW::Map::MapMgr::Init(root);
  ASSERT_EQ(KXW::Map::MapMgr::MapCamera()->MainCamera(), camera);
  Frame();
  // The expected point comes from the same conversion helper with the same camera, which allows an
  // exact comparison.
  const engine::Vector2 expected = KXW::SceneObjectUtil::WorldToUIPoint2(
      canvas->GetComponent<engine::Canvas>(), Vector3(2, 2, 20), camera);
  EXPECT_EQ(RectOf(label)->anchoredPosition, expected);
  EXPECT_GT(expected.x, 0);
  // The label's only child is hidden before the house moves to the left, so a label that still
  // followed would show a changed position.
  shown->SetActive(false);
  house->GetTransform()->SetPosition({-2, 0, 20});
  Frame();
  EXPECT_EQ(RectOf(label)->anchoredPosition, expected);  // every recorded child hidden: kept
  shown->SetActive(true);
  Frame();
  EXPECT_LT(RectOf(label)->anchoredPosition.x, 0);
}

TEST_F(GuideTest, BindingsHandOutFreshIdsAndReuseRecords) {
  SceneObject* a = SceneObject::Create("A");
  auto first = UIBindToGO::Bind(a->GetTransform(), a->GetTransform(), {1, 2, 3});
  EXPECT_EQ(UIBindToGO::index(), 1);
  UIBindToGO::Bind(a->GetTransform(), nullptr, {});
  EXPECT_EQ(UIBindToGO::index(), 2);
  // Unbinding clears the record and frees it for reuse. The next Bind returns the same record but
  // under the new id 3, so ids are not recycled with records.
  UIBindToGO::UnBind(1);
  EXPECT_FALSE(first->stran);
  auto third = UIBindToGO::Bind(nullptr, a->GetTransform(), {});
  EXPECT_EQ(UIBindToGO::index(), 3);
  EXPECT_EQ(third, first);  // the freed record
  // An id that was never handed out is ignored, and the bindings with ids 2 and 3 remain.
  UIBindToGO::UnBind(7);
  EXPECT_EQ(UIBindToGO::BoundCount(), 2u);
}

TEST_F(GuideTest, TheViewAreaReportsEntryOnceAndSkipsTheFirstLateUpdate) {
  SceneObject* view = MakeImage("View", canvas, 1050, 360, 400);
  RectOf(view)->sizeDelta = {400, 300};
  SceneObject* element = MakeImage("Element", canvas, 0, 360, 50);
  auto* check = element->AddComponent<CheckUIInViewArea>();
  check->ViewRectControlObj = view;
  std::vector<bool> reports;
  check->SetOnVisibleCallback([&](bool v, SceneObject* o) {
    EXPECT_EQ(o, element);
    reports.push_back(v);
  });
  Frames(3);
  EXPECT_TRUE(reports.empty());  // the box reaches x = 350
  // At x = 600 the element is inside. Three frames bring a single report, because the callback
  // fires on a change and not on each frame.
  element->GetTransform()->SetPosition({600, 360, 0});
  Frames(3);
  EXPECT_EQ(reports, (std::vector<bool>{true}));
  element->GetTransform()->SetPosition({0, 360, 0});
  Frame();
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));

  // This element is inside from the beginning, so its first report is delayed by one frame rather
  // than lost.
  SceneObject* inside = MakeImage("Inside", canvas, 1050, 360, 50);
  auto* early = inside->AddComponent<CheckUIInViewArea>();
  early->ViewRectControlObj = view;
  int calls = 0;
  early->SetOnVisibleCallback([&](bool, SceneObject*) { ++calls; });
  Frame();
  EXPECT_EQ(calls, 0);  // the first late update never reports
  Frame();
  EXPECT_EQ(calls, 1);
}

// ---- progress bar, material, sorting, toggle ----

TEST_F(GuideTest, TheProgressBarsParticleJumpsToTheFillEdge) {
  SceneObject* o = Child(canvas, "Bar");
  SceneObject* fx = SceneObject::Create("Fx");
  fx->GetTransform()->SetParent(o->GetTransform(), false);
  fx->GetTransform()->SetLocalPosition({0, 5, 1});
  auto* ps = fx->AddComponent<engine::ParticleSystem>();
  fx->SetActive(false);
  // The bar stays inactive while its particle and width are filled in, so both are in place when
  // it is activated.
  o->SetActive(false);
  auto* bar = o->AddComponent<UIProgressBar>();
  RectOf(o)->sizeDelta = {400, 20};
  bar->Particle = fx;
  o->SetActive(true);
  bar->SetTo(0.25f);
  EXPECT_TRUE(fx->ActiveSelf());
  // The fill edge is measured from the bar's centre: (0.25 - 0.5) * 400 = -100. Only x is moved; y
  // and z keep the 5 and 1 given above.
  EXPECT_EQ(fx->GetTransform()->LocalPosition(), Vector3(-100, 5, 1));
  EXPECT_TRUE(ps->IsPlaying());
  bar->SetTo(0);
  EXPECT_EQ(fx->GetTransform()->LocalPosition().x, -200);
  EXPECT_EQ(bar->To(), 0);
  // A bar without a particle must still take its fill amount.
  auto* plain = Child(canvas, "Plain")->AddComponent<UIProgressBar>();
  plain->SetTo(0.5f);
  EXPECT_EQ(plain->fillAmount(), 0.5f);
}

TEST_F(GuideTest, MaterialValuesSortingOrdersAndToggles) {
  SceneObject* o = MakeImage("Fx", canvas, 0, 0);
  auto material = std::make_shared<engine::Material>("fx", "UI/Effect");
  o->GetComponent<engine::Image>()->SetMaterial(material);
  auto* helper = o->AddComponent<UIImagePropertyHelper>();
  // The channel is cut to a byte: 300 - 256 = 44, and the material then receives 44 / 255.
  helper->tintColorR = 300;
  helper->tilingX = 2;
  Frame();
  EXPECT_EQ(helper->tintColor.r, 44);
  EXPECT_NEAR(material->GetColor(engine::Shader::PropertyToID("_TintColor")).r, 44.0f / 255, 1e-6);
  EXPECT_EQ(material->MainTextureScale(), engine::Vector2(2, 1));
  EXPECT_EQ(material->GetFloat(engine::Shader::PropertyToID("_ColorScale")), 2);

  canvas->GetComponent<engine::Canvas>()->sortingOrder = 10;
  SceneObject* panel = MakeImage("Panel", canvas, 0, 0);
  // Inactive until isUI is set, so that the component already sees the UI mode when it is
  // activated.
  panel->SetActive(false);
  auto* sync = panel->AddComponent<SyncCanvasSortLayer>();
  sync->isUI = true;
  panel->SetActive(true);
  Frame();
  // The test never added a canvas or raycaster to the panel; both were created by the component.
  // Its order is the parent's 10 plus an offset that starts at 1, and an offset of -1 later gives
  // 9.
  auto* own = panel->GetComponent<engine::Canvas>();
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->overrideSorting);
  EXPECT_TRUE(own->notEditable);
  EXPECT_NE(panel->GetComponent<engine::GraphicRaycaster>(), nullptr);
  EXPECT_EQ(own->sortingOrder, 11);
  sync->SetOffsetOrder(-1);
  Frame();
  EXPECT_EQ(own->sortingOrder, 9);

  SceneObject* effects = MakeImage("Effects", canvas, 0, 0);
  SceneObject* on = SceneObject::Create("On");
  on->GetTransform()->SetParent(effects->GetTransform(), false);
  auto* r1 = on->AddComponent<engine::ParticleSystemRenderer>();
  SceneObject* off = SceneObject::Create("Off");
  off->GetTransform()->SetParent(effects->GetTransform(), false);
  auto* r2 = off->AddComponent<engine::ParticleSystemRenderer>();
  // Switched off before the component is added, so this renderer is left out and keeps order 0.
  off->SetActive(false);
  effects->AddComponent<SyncCanvasSortLayer>();
  Frames(2);
  EXPECT_EQ(r1->sortingOrder, 11);
  EXPECT_EQ(r2->sortingOrder, 0);  // renderers of active children only

  auto* toggle = o->AddComponent<ToggleActive>();
  // The object's active state is the opposite of the argument: true hides it and false shows it.
  toggle->SetToggleActive(true);
  EXPECT_FALSE(o->ActiveSelf());
  toggle->SetToggleActive(false);
  EXPECT_TRUE(o->ActiveSelf());
}

// ---- scripts ----

TEST_F(TreeTest, ScriptsBuildTreesAndDriveTheGuide) {
  MakeGuide();
  engine::lua::LuaEnv env;
  // hits is a Lua global, so the later DoString in the same environment can read it; a local would
  // end with this chunk. The row index 9 raises an error that pcall turns into false. Rows and
  // columns reach the callback counted from 0, unlike Lua's own tables.
  auto r = env.DoString(R"(
    local tree = engine.SceneObject.Find("Canvas/Scroll/Tree"):GetComponent("UIStrategyTree")
    local rows = {}
    tree:BuildTree({ 1, 2 }, function(node, row, col) rows[#rows + 1] = row .. ":" .. col end, { 5, 0 })
    local ok = pcall(function() tree:UpdateLineState(9, 1) end)
    local pass = engine.SceneObject.Find("Mask"):GetComponent("PassPointEvent")
    hits = 0
    pass.action = function() hits = hits + 1 end
    pass.target = GuideTagMgr.GetTagComponent("btn")
    local mask = engine.SceneObject.Find("Mask"):GetComponent("GuideMaskController")
    mask:PlayEffect(1, 2, 3)
    return table.concat(rows, " "), ok, GuideTagMgr.ContainsTag("btn"), UIBindToGO.Bind(nil, nil, 0, 0, 0)
  )");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].AsString(), "0:0 1:0 1:1");
  EXPECT_EQ(r[1], engine::lua::LuaValue(false));
  EXPECT_EQ(r[2], engine::lua::LuaValue(true));
  EXPECT_EQ(r[3].AsNumber(), 1);
  // The script replaced the success callback and set the target, so this tap checks that a Lua
  // function runs on a pass while the native listener still gets its click.
  Tap(400, 360);
  EXPECT_EQ(env.DoString("return hits")[0].AsNumber(), 1);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
