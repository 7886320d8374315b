/*
 * Exercises the control widgets in a running test engine: mask layers, grey images, container
 * items, the size fitter, the outline effect and polygon hit areas. Most tests build a small
 * object tree under a canvas, trigger a frame, a layout or a mesh rebuild, and then compare the
 * resulting state with worked values. The touch test instead feeds raw touches through the touch
 * manager and looks at what reaches the map. Screen size, the shared grey material and the touch
 * manager are static state, so the fixtures reset them when a test ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/DCapture.h"
#include "engine/assets/DataAsset.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/VertexHelper.h"
#include "map/camera/input/TouchManager.h"
#include "map/camera/input/TouchTesting.h"
#include "ui/framework/EventTriggerListener.h"
#include "ui/framework/FrameworkTesting.h"
#include "ui/widgets/controls/KXWControls.h"
#include "ui/widgets/controls/KXWImage.h"
#include "ui/widgets/controls/PolygonResponse.h"

namespace {

using namespace engine;
using namespace KXW::UI;

// Gives each test a finished scene load and a canvas, under which Ui places its objects.
class ControlWidgetsTest : public engine::testing::EngineTest {
 protected:
  ControlWidgetsTest() {
    RegisterUiTypes();
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
    canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
  }
  // Both are static and would outlive the test. The grey image test, for one, expects to start
  // with no material.
  ~ControlWidgetsTest() override {
    Screen::ResetForTests();
    KXWImage::GreyMaterial.reset();
  }
  // The RectTransform is added before parenting, since the tests cast GetTransform to that type.
  // Without a parent argument the object goes under the canvas.
  SceneObject* Ui(const std::string& name, SceneObject* parent = nullptr) {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<RectTransform>();
    o->GetTransform()->SetParent((parent ? parent : canvas)->GetTransform(), false);
    return o;
  }
  SceneObject* canvas = nullptr;
};

// The expected sizes follow from a 1920 by 1080 design: divide the screen by the smaller of
// width/1920 and height/1080. For 2436x1125 the ratios are about 1.269 and 1.042, so the height
// becomes 1080 and the width 2338.56, expected as 2338 with the fraction dropped. For 2048x1536
// the width ratio is the smaller, which gives 1920 by 1440.
TEST_F(ControlWidgetsTest, TheMaskLayerCoversTheScreenAtTheDesignScale) {
  struct Case {
    int w, h;
    Vector2 size;
  };
  const Case cases[] = {{2340, 1080, {2340, 1080}},
                        {2436, 1125, {2338, 1080}},
                        {2048, 1536, {1920, 1440}},
                        {2560, 1600, {1920, 1200}},
                        {1280, 720, {1920, 1080}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Screen::SetResolution(c.w, c.h);
    // Created before the mask, so index 0 below shows that the mask moved itself ahead of its
    // siblings.
    Ui("Sibling");
    SceneObject* o = Ui("Mask");
    auto* image = o->AddComponent<KXWImage>();
    auto* layer = o->AddComponent<KXWUIMaskLayer>();
    // Size, colour and sibling order are set when the layer starts, so a frame has to pass before
    // they are checked.
    player.Step(1.0 / 30);  // it starts
    EXPECT_EQ(dynamic_cast<RectTransform*>(o->GetTransform())->sizeDelta, c.size);
    // The alpha is zero, so the mask is invisible, yet it can still catch clicks through
    // raycastTarget.
    EXPECT_EQ(image->color, Color(1, 1, 1, 0));
    EXPECT_EQ(o->GetTransform()->GetSiblingIndex(), 0);
    layer->SetBlockClick(true);
    EXPECT_TRUE(image->raycastTarget);
    layer->SetBlockClick(false);
    EXPECT_FALSE(image->raycastTarget);
    Object::Destroy(o);
  }
  // Without an image the flag is only stored.
  auto* bare = Ui("Bare")->AddComponent<KXWUIMaskLayer>();
  bare->SetBlockClick(true);
  bare->SetBlockDrag(true);
  EXPECT_TRUE(bare->BlockClick() && bare->BlockDrag());
}

// The map's touch entry asks the UI under each touch whether it may tap or drag.
class MaskLayerTouchTest : public KXW::testing::FrameworkTest {
 protected:
  // The test keeps its own pointer to the device, so that it can feed touches into the same object
  // the manager reads.
  MaskLayerTouchTest() {
    device = std::make_shared<DeviceTouchInput>();
    TouchManager::Init(device);
  }
  ~MaskLayerTouchTest() override {
    TouchManager::ResetForTests();
    Screen::ResetForTests();
  }
  std::shared_ptr<DeviceTouchInput> device;
};

// Each case presses a new finger on the mask and checks both the flags on the touch and the list
// handed to the map. A touch is withheld from the map only when tap and drag are both blocked;
// with the tap alone blocked it is still passed on, as it may become a drag.
TEST_F(MaskLayerTouchTest, TheMaskBlocksWhatItsFlagsSayAndNothingWhenItPassesClicks) {
  SceneObject* mask = SceneObject::Create("Mask");
  // Deliberately tiny: the touch at (40, 680) can hit the mask only if starting it has stretched
  // it over the screen.
  mask->AddComponent<RectTransform>()->sizeDelta = {10, 10};
  mask->GetTransform()->SetParent(canvas->GetTransform(), false);
  mask->AddComponent<KXWImage>();
  auto* layer = mask->AddComponent<KXWUIMaskLayer>();
  Frame();  // it starts: the screen is covered
  struct Case {
    bool blockClick, blockDrag;
    bool tapBlocked, dragBlocked;
  };
  // In the last case blockDrag is set but blockClick is not. The mask then takes no raycast, so
  // its drag flag has no effect.
  const Case cases[] = {{true, false, true, false}, {true, true, true, true}, {false, false, false, false},
                        {false, true, false, false}};
  int finger = 0;
  // Each case uses a fresh finger id, so no case continues the touch of the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.blockClick) + std::to_string(c.blockDrag));
    layer->SetBlockClick(c.blockClick);
    layer->SetBlockDrag(c.blockDrag);
    // Far from the layer's own centre: the started layer covers the whole screen.
    device->ActionTouchState({map_testing::T(++finger, TouchPhase::Began, 40, 680)});
    std::vector<ITouch*> forMap;
    TouchManager::debugGetTouches4Map(forMap);
    ITouch* t = device->GetTouch(0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->debugUIObj, c.blockClick) << "a layer that passes clicks takes no raycast at all";
    EXPECT_EQ(t->debugUIBlockClick, c.tapBlocked);
    EXPECT_EQ(t->debugUIBlockDrag, c.dragBlocked);
    EXPECT_EQ(forMap.size(), c.tapBlocked && c.dragBlocked ? 0u : 1u);
    // The finger is lifted and then an empty state is sent, so that touch 0 in the next case is
    // the new finger.
    device->ActionTouchState({map_testing::T(finger, TouchPhase::Ended, 40, 680)});
    device->ActionTouchState({});
  }
}

TEST_F(ControlWidgetsTest, GreyImagesShareOneMaterialMadeFromTheShader) {
  auto* image = Ui("Img")->AddComponent<KXWImage>();
  image->SetGrey(true);  // no shader yet: the flag records the wish, the material stays
  EXPECT_TRUE(image->Grey());
  EXPECT_EQ(image->material(), Graphic::defaultGraphicMaterial());
  EXPECT_EQ(KXWImage::GreyMaterial, nullptr);
  // Clears the recorded wish. Setting an unchanged flag does nothing, so without this the next
  // SetGrey(true) would not look for the shader again.
  image->SetGrey(false);

  auto shader = std::make_shared<Shader>(KXWImage::kGreyShader);
  static_cast<DataAsset&>(*shader).Awake();  // as a loaded bundle does
  image->SetGrey(true);
  ASSERT_NE(KXWImage::GreyMaterial, nullptr);
  const auto grey = KXWImage::GreyMaterial;
  EXPECT_EQ(image->material(), grey);
  EXPECT_EQ(grey->ShaderName(), "KXW/ImageGray");
  image->SetGrey(true);  // unchanged: nothing again
  auto* other = Ui("Other")->AddComponent<KXWImage>();
  other->SetGrey(true);
  EXPECT_EQ(other->material(), grey);  // one material for all
  image->SetGrey(false);
  EXPECT_EQ(image->material(), Graphic::defaultGraphicMaterial());
  // No expectation follows: the two calls only have to accept a null image.
  KXWImage::SetSpriteGrey(nullptr);
  KXWImage::SetSpriteNormal(nullptr);
}

TEST_F(ControlWidgetsTest, ContainerItemsShowTheirListsBySelection) {
  SceneObject* item = Ui("Item");
  SceneObject* child = Ui("Child", item);
  SceneObject* on = Ui("On", item);
  SceneObject* off = Ui("Off", item);
  auto rect = [](SceneObject* o) { return Ref<RectTransform>(dynamic_cast<RectTransform*>(o->GetTransform())); };
  // The item stays inactive while its lists are filled, because it reads them on waking. Added to
  // an active object, it would wake with empty lists.
  item->SetActive(false);
  auto* listener = item->AddComponent<KXW::EventTriggerListener>();
  auto* c = item->AddComponent<KXWContainerItem>();
  c->ControlChilds = {rect(child)};
  c->ControlChildsOn = {rect(on)};
  c->ControlChildsOff = {rect(off)};
  item->SetActive(true);  // wakes: the child is active itself, so it is selected
  EXPECT_TRUE(c->Selected());
  EXPECT_TRUE(on->ActiveSelf());
  EXPECT_FALSE(off->ActiveSelf());
  PointerEventData data;
  // The click goes through the listener on the same object, so this also covers the item's
  // subscription to it. One click turns the selection off and updates all three lists.
  listener->onClick().Invoke(item, data);
  EXPECT_FALSE(c->Selected());
  EXPECT_FALSE(child->ActiveSelf());
  EXPECT_FALSE(on->ActiveSelf());
  EXPECT_TRUE(off->ActiveSelf());
  // The off object stays visible, which shows that SetSelected does not refresh the lists.
  c->SetSelected(true);  // the state only
  EXPECT_TRUE(off->ActiveSelf());

  KXW::testing::DCapture capture;
  const std::string notRect = "[KXWContainerItem] RemoveControlChild : remove item is not has RectTransform";
  const std::string notListed = "[KXWContainerItem] RemoveControlChild : remove item is not exist in list";
  c->RemoveControlChild(off);  // not among the controlled children (warned), still taken off its own list
  EXPECT_TRUE(c->ControlChildsOff.empty());
  EXPECT_EQ(capture.TakeMessages(), std::vector<std::string>{notListed});
  c->RemoveControlChild(child);
  EXPECT_TRUE(c->ControlChilds.empty());
  EXPECT_TRUE(capture.TakeMessages().empty());
  // An empty entry is planted because an object without a rect transform also yields no rect. The
  // size of 2 below shows that the two are not taken for a match.
  c->ControlChildsOn.push_back(Ref<RectTransform>());
  c->RemoveControlChild(SceneObject::Create("Plain"));  // no rect transform: warned, and no list loses an entry
  EXPECT_EQ(c->ControlChildsOn.size(), 2u);
  // A missing rect transform gives two warnings in this order, since the search still runs and
  // finds nothing.
  EXPECT_EQ(capture.TakeMessages(), (std::vector<std::string>{notRect, notListed}));
}

TEST_F(ControlWidgetsTest, TheFitterRebuildsItsParentOncePerSizeChange) {
  SceneObject* parent = Ui("Row");
  auto* group = parent->AddComponent<HorizontalLayoutGroup>();
  // The group must neither control nor expand widths, so that A's own width decides where B
  // stands.
  group->childControlWidth = group->childForceExpandWidth = false;
  group->spacing = 5;
  SceneObject* a = Ui("A", parent);
  SceneObject* b = Ui("B", parent);
  auto* fitter = a->AddComponent<KXWContentSizeFitter>();
  auto* art = dynamic_cast<RectTransform*>(a->GetTransform());
  auto* brt = dynamic_cast<RectTransform*>(b->GetTransform());
  // Settles the row first, so that bx is a laid-out position and the later shift is due to the
  // resize alone.
  LayoutRebuilder::ForceRebuildLayoutImmediate(dynamic_cast<RectTransform*>(parent->GetTransform()));
  const float bx = brt->anchoredPosition.x;
  art->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);  // 200 wider: B moves at once
  EXPECT_FLOAT_EQ(brt->anchoredPosition.x, bx + 200);
  // With the fitter off, A shrinks back to 100 but B keeps the place it got at 300, as nothing
  // asks for a new layout.
  fitter->SetEnabled(false);
  art->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
  EXPECT_FLOAT_EQ(brt->anchoredPosition.x, bx + 200);  // inactive: nothing until the next layout
  EXPECT_EQ(fitter->rectTransform(), art);
}

TEST_F(ControlWidgetsTest, TheOutlineDrawsEightCopiesInOrderAndTheSourceLast) {
  SceneObject* o = Ui("Text");
  auto* g = o->AddComponent<Image>();
  auto* outline = o->AddComponent<KXWOutline>();
  // Unequal signs let the expected offsets show which sign each copy uses.
  outline->effectDistance = {1, -1};
  outline->effectColor = Color(1, 0, 0, 1);
  g->Rebuild();
  const auto& v = g->MeshVertices();
  const size_t n = 6;  // one quad as triangles
  // Eight copies and the source make 9 times 6, or 54 vertices. The source fills 48 to 53, and
  // being last it is drawn over the copies.
  ASSERT_EQ(v.size(), 9 * n);
  // With distance (x, y) the order is (x, y), (x, -y), (-x, y), (-x, -y), then left, right, up and
  // down. A change of order fails here even if the picture looks the same.
  const Vector2 expected[8] = {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}};
  const Vector3 source = v[8 * n].position;
  for (size_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(v[k * n].position, source + Vector3(expected[k].x, expected[k].y, 0));
    EXPECT_EQ(v[k * n].color, Color32(255, 0, 0, 255));
  }
  EXPECT_EQ(v[8 * n].color, Color32(255, 255, 255, 255));
  outline->SetEnabled(false);
  g->Rebuild();
  // Without the effect the quad goes back to its four shared corners instead of six triangle
  // vertices.
  EXPECT_EQ(g->MeshVertices().size(), 4u);
}

// PosInPolygon3 counts the left and bottom edges as inside and the right and top edges as outside.
// The other two tests are checked only with an interior point, so nothing here fixes their edge
// rules.
TEST_F(ControlWidgetsTest, PointInPolygonTestsFollowTheirEdgeRules) {
  const std::vector<Vector2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  struct Case {
    Vector2 p;
    bool inside;
  };
  const Case cases[] = {{{0.5f, 0.5f}, true}, {{1, 0.5f}, false}, {{0, 0.5f}, true},
                        {{0.5f, 0}, true},    {{0.5f, 1}, false}, {{2, 0.5f}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
    EXPECT_EQ(PolygonResponseMgr::PosInPolygon3(c.p, &square), c.inside);
  }
  EXPECT_TRUE(PolygonResponseMgr::PosInPolygon({0.5f, 0.5f}, &square));
  EXPECT_TRUE(PolygonResponseMgr::PosInPolygon2({0.5f, 0.5f}, &square));
  const std::vector<Vector2> none;
  // An empty outline and a null one must both answer false in all three tests.
  for (auto* test : {&PolygonResponseMgr::PosInPolygon3, &PolygonResponseMgr::PosInPolygon,
                     &PolygonResponseMgr::PosInPolygon2}) {
    EXPECT_FALSE(test({0, 0}, &none));
    EXPECT_FALSE(test({0, 0}, nullptr));
  }
}

TEST_F(ControlWidgetsTest, HitAreasProjectThroughTheMainCameraAndTheFirstEnabledWins) {
  SceneObject* camObject = SceneObject::Create("Main Camera");
  camObject->SetTag("MainCamera");
  auto* cam = camObject->AddComponent<Camera>();
  camObject->GetTransform()->SetPosition({0, 10, -10});
  camObject->GetTransform()->SetRotation(Quaternion::Euler(45, 0, 0));
  ASSERT_EQ(Camera::Main(), cam);

  // Builds a 2 by 2 square lying on the ground around the given point. Position and rotation are
  // set before ApplyWorldPoints, because the world outline is computed from them.
  auto area = [](const std::string& name, Vector3 at) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition(at);
    o->GetTransform()->SetRotation(Quaternion::Euler(90, 0, 0));  // lying on the ground
    auto* c = o->AddComponent<PolygonResponseCollider>();
    c->UVPoints = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    c->ApplyWorldPoints();
    return c;
  };
  auto* first = area("First", {0, 0, 0});
  auto* second = area("Second", {0.5f, 0, 0});
  ASSERT_TRUE(first->WorldPoints.has_value());
  EXPECT_NEAR(first->Center.x, 0, 1e-4);
  // The corners lie 1 away on both axes, so the squared radius is 1 + 1 = 2.
  EXPECT_NEAR(first->SqrRadius, 2, 1e-3);
  auto& mgr = PolygonResponseMgr::GetInstance();
  // First spans x from -1 to 1 and second from -0.5 to 1.5, so 0.8 lies in both while 1.3 lies
  // only in second.
  EXPECT_EQ(mgr.GetResponseCollider({0.8f, 0}), first);  // both hold it: the first enabled wins
  EXPECT_EQ(mgr.GetResponseCollider({1.3f, 0}), second);
  EXPECT_EQ(mgr.GetResponseCollider({5, 5}), nullptr);
  // A disabled area drops out of the search, and the one behind it answers for the same point.
  first->SetEnabled(false);
  EXPECT_EQ(mgr.GetResponseCollider({0.8f, 0}), second);

  // A point above the ground projects where the camera's ray through it meets the ground.
  const Vector3 raised{2, 3, 1};
  Vector3 hit;
  ASSERT_TRUE(PolygonResponseCollider::GetPlaneProjectionPoint(raised, hit));
  const Vector3 dir = (raised - cam->Position()).Normalized();
  // Solves for height zero along the ray. From the camera at (0, 10, -10) the point lies (2, -7,
  // 11) away, and the ground is reached at 10/7 of that: x is about 2.857 and z about 5.714.
  const float t = -cam->Position().y / dir.y;
  const Vector3 expected = cam->Position() + dir * t;
  EXPECT_NEAR(hit.x, expected.x, 1e-3);
  EXPECT_NEAR(hit.y, 0, 1e-4);
  EXPECT_NEAR(hit.z, expected.z, 1e-3);
  // On the bounding circle exactly: outside the quick test.
  second->Center = {0, 0};
  // The point (2, 0) has a squared distance of 4 from the centre, equal to the radius set here, so
  // the comparison has to be strict.
  second->SqrRadius = 4;
  EXPECT_FALSE(second->FastCheckCollision({2, 0}));
  // No outline: no polygon, no match.
  second->UVPoints.clear();
  // The outline has to be applied again for the emptied points to count.
  second->ApplyWorldPoints();
  EXPECT_FALSE(second->GetPolygon().has_value());
  // First is still disabled and second has lost its outline, so the point that both once held now
  // finds nothing.
  EXPECT_EQ(mgr.GetResponseCollider({0.8f, 0}), nullptr);
}

}  // namespace
