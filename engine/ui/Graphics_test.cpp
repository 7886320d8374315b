// Image meshes by type, depth and materials, masks, raycast filters and the
// raycaster's blocking modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/UiTesting.h"
#include "engine/ui/VertexHelper.h"

namespace engine {
namespace {

class GraphicsTest : public testing::CanvasTest<> {
 protected:
  static std::vector<Vector2> Positions(Graphic& g) {
    std::vector<Vector2> out;
    for (const Vector3& p : Mesh(g)) out.push_back({p.x, p.y});
    return out;
  }
};

// A 40 x 40 texture: a 10-pixel border, alpha 0.1 on the left half and 0.2 on the right.
std::shared_ptr<Sprite> BorderedSprite() {
  auto tex = std::make_shared<Texture2D>("t", 40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      tex->SetPixel32(x, y, {255, 255, 255, static_cast<uint8_t>(x < 20 ? 26 : 51)});
  auto s = std::make_shared<Sprite>("s", tex, Rect(0, 0, 40, 40), Vector2(0.5f, 0.5f));
  s->SetBorder({10, 10, 10, 10});
  return s;
}

TEST_F(GraphicsTest, SlicedImagesKeepTheirBordersAndStretchTheMiddle) {
  Image* img = Make("Sliced", 640, 360, 200);
  img->sprite = BorderedSprite();
  img->type = Image::Type::Sliced;
  const auto p = Positions(*img);
  ASSERT_EQ(p.size(), 36u);  // nine quads
  // Column by column, bottom to top: the first quad is the lower-left corner.
  EXPECT_EQ(p[0], Vector2(-100, -100));
  EXPECT_EQ(p[2], Vector2(-90, -90));
  EXPECT_EQ(p[4 * 4 + 2], Vector2(90, 90));  // the centre ends where the upper-right border begins
  EXPECT_EQ(p[34], Vector2(100, 100));
  const auto& v = img->MeshVertices();
  EXPECT_FLOAT_EQ(v[2].uv0.x, 0.25f);  // 10 of 40 pixels
  EXPECT_FLOAT_EQ(v[4 * 4 + 2].uv0.x, 0.75f);

  img->fillCenter = false;
  EXPECT_EQ(Positions(*img).size(), 32u);
  // A rect smaller than the borders shrinks them in proportion.
  img->GetRectTransform()->sizeDelta = {10, 200};
  EXPECT_EQ(Positions(*img)[2].x, 0);
  // Without a border, sliced draws as simple.
  img->sprite->SetBorder({});
  EXPECT_EQ(Positions(*img).size(), 4u);
}

TEST_F(GraphicsTest, FilledImagesCutByMethodOriginAndAmount) {
  struct Case {
    const char* name;
    Image::FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    std::vector<Vector2> expected;
  };
  using M = Image::FillMethod;
  const Case cases[] = {
      {"left half", M::Horizontal, 0, true, 0.5f, {{-50, -50}, {-50, 50}, {0, 50}, {0, -50}}},
      {"right quarter", M::Horizontal, 1, true, 0.25f, {{25, -50}, {25, 50}, {50, 50}, {50, -50}}},
      {"top 40%", M::Vertical, 1, true, 0.4f, {{-50, 10}, {-50, 50}, {50, 50}, {50, 10}}},
      // A quarter turn clockwise from the left edge around the lower-left corner, half done: the upper-left half.
      {"radial 90", M::Radial90, 0, true, 0.5f, {{-50, -50}, {-50, 50}, {50, 50}, {50, 50}}},
      {"nothing", M::Horizontal, 0, true, 0, {}},
      {"whole", M::Radial360, 0, true, 1, {{-50, -50}, {-50, 50}, {50, 50}, {50, -50}}},
  };
  Image* img = Make("Filled", 640, 360);
  img->type = Image::Type::Filled;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->SetFillAmount(c.amount);
    const auto p = Positions(*img);
    ASSERT_EQ(p.size(), c.expected.size());
    for (size_t i = 0; i < p.size(); ++i) {
      EXPECT_NEAR(p[i].x, c.expected[i].x, 1e-4) << i;
      EXPECT_NEAR(p[i].y, c.expected[i].y, 1e-4) << i;
    }
  }
  // Radial 360 from the bottom, a quarter: one quadrant drawn, the others empty.
  img->fillMethod = M::Radial360;
  img->SetFillAmount(0.25f);
  EXPECT_EQ(Positions(*img).size(), 4u);
  img->SetFillAmount(0.6f);
  EXPECT_EQ(Positions(*img).size(), 12u);
  img->SetFillAmount(7);
  EXPECT_EQ(img->fillAmount(), 1);
}

TEST_F(GraphicsTest, TiledImagesRepeatTheSpriteAndCutTheLastTile) {
  Image* img = Make("Tiled", 640, 360, 100);
  auto tex = std::make_shared<Texture2D>("t", 40, 40);
  img->sprite = std::make_shared<Sprite>("s", tex, Rect(0, 0, 40, 40), Vector2(0.5f, 0.5f));
  img->type = Image::Type::Tiled;
  const auto p = Positions(*img);
  ASSERT_EQ(p.size(), 9u * 4);  // 40, 40 and a cut 20 on each axis
  EXPECT_EQ(p[2], Vector2(-10, -10));
  EXPECT_FLOAT_EQ(img->MeshVertices()[8 + 2].uv0.x, 0.5f);  // the third tile of the row is half a tile
  // Far too many tiles grow instead of flooding the mesh.
  img->GetRectTransform()->sizeDelta = {40000, 40000};
  EXPECT_LE(Positions(*img).size(), 16000u * 4 + 4);
}

TEST_F(GraphicsTest, DepthFollowsDrawingOrderAndMaterialsFallBackToTheDefault) {
  Image* a = Make("A", 300, 300);
  Image* b = Make("B", 300, 300);
  Image* child = Make("C", 300, 300, 50, a->GetSceneObject());
  child->GetRectTransform()->anchoredPosition = {};
  EXPECT_EQ(a->depth(), 0);
  EXPECT_EQ(child->depth(), 1);
  EXPECT_EQ(b->depth(), 2);
  a->SetEnabled(false);
  EXPECT_EQ(a->depth(), -1);
  EXPECT_EQ(child->depth(), 0);
  b->GetCanvasRenderer()->cull = true;
  EXPECT_EQ(b->depth(), -1);
  EXPECT_EQ(Hits(300, 300), std::vector<std::string>{"C"});

  EXPECT_EQ(b->material(), Graphic::defaultGraphicMaterial());
  auto m = std::make_shared<Material>("Grey", "KXW/ImageGray");
  b->Rebuild();
  b->SetMaterial(m);
  EXPECT_EQ(b->material(), m);
  EXPECT_TRUE(b->IsMaterialDirty());
  b->SetMaterial(nullptr);
  EXPECT_EQ(b->material(), Graphic::defaultGraphicMaterial());
  EXPECT_EQ(a->mainTexture(), Texture2D::WhiteTexture());
}

TEST_F(GraphicsTest, AlphaHitTestReadsTheSpritePixels) {
  Image* img = Make("Shape", 640, 360, 40);
  img->sprite = BorderedSprite();
  EXPECT_EQ(Hits(630, 360), std::vector<std::string>{"Shape"});  // threshold 0: every point
  img->alphaHitTestMinimumThreshold = 0.2f;
  EXPECT_TRUE(Hits(630, 360).empty());                            // alpha 0.1
  EXPECT_EQ(Hits(650, 360), std::vector<std::string>{"Shape"});  // alpha 0.2
  // Sliced, the border maps to the sprite's border and the middle stretches.
  img->type = Image::Type::Sliced;
  img->GetRectTransform()->sizeDelta = {400, 40};
  EXPECT_TRUE(Hits(640 - 150, 360).empty());
  EXPECT_EQ(Hits(640 + 150, 360), std::vector<std::string>{"Shape"});
  // An unreadable texture cannot answer: logged, and the point counts.
  img->sprite->Texture()->Apply(false, true);
  EXPECT_EQ(Hits(640 - 150, 360), std::vector<std::string>{"Shape"});
  EXPECT_TRUE(WasLogged(LogType::Error, "readable"));
}

// Makes its object and everything below it transparent to raycasts while on.
struct IgnoreFilter : Behaviour, ICanvasRaycastFilter {
  bool on = true;
  bool IsRaycastLocationValid(const Vector2&, const Camera*) const override { return !on; }
};

TEST_F(GraphicsTest, LocationFiltersAndMasksDecideWhatIsHit) {
  Image* back = Make("Back", 640, 360, 300);
  Image* front = Make("Front", 640, 360);
  Image* child = Make("Child", 640, 360, 50, front->GetSceneObject());
  auto* filter = front->GetSceneObject()->AddComponent<IgnoreFilter>();
  EXPECT_EQ(Hits(640, 360), std::vector<std::string>{"Back"});
  filter->on = false;
  EXPECT_EQ(Hits(640, 360), (std::vector<std::string>{"Child", "Front", "Back"}));
  filter->on = true;
  filter->SetEnabled(false);  // a disabled filter lets everything through
  EXPECT_EQ(Hits(640, 360).size(), 3u);

  // A mask clips its children to its rect.
  Image* wide = Make("Wide", 640, 360, 400, back->GetSceneObject());
  auto* mask = back->GetSceneObject()->AddComponent<Mask>();
  EXPECT_TRUE(wide->IsMasked());
  EXPECT_FALSE(back->IsMasked());
  EXPECT_TRUE(Hits(820, 360).empty());  // inside the child, outside the 300-wide mask
  EXPECT_EQ(Hits(780, 360), (std::vector<std::string>{"Wide", "Back"}));
  mask->SetEnabled(false);
  EXPECT_FALSE(wide->IsMasked());
  EXPECT_EQ(Hits(820, 360), std::vector<std::string>{"Wide"});
  (void)child;
}

TEST_F(GraphicsTest, BlockingModesLetCollidersInFrontSwallowTheRay) {
  Camera* cam = UseCameraCanvas();
  Make("Button", 640, 360);
  ASSERT_EQ(Hits(640, 360), std::vector<std::string>{"Button"});
  SceneObject* box = SceneObject::Create("Box");
  box->GetTransform()->SetPosition({0, 0, -15});
  box->AddComponent<BoxCollider>();
  SceneObject* flat = SceneObject::Create("Flat");
  flat->GetTransform()->SetPosition({3, 0, -15});
  flat->AddComponent<BoxCollider2D>();
  const float flatX = cam->WorldToScreenPoint({3, 0, -15}).x;

  using B = GraphicRaycaster::BlockingObjects;
  struct Case {
    B mode;
    bool centreHit, flatHit;  // the 3D box at the centre, the 2D box to the right
  };
  const Case cases[] = {{B::None, true, true}, {B::ThreeD, false, true}, {B::TwoD, true, false}, {B::All, false, false}};
  Make("Wide", 640, 360, 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    raycaster->blockingObjects = c.mode;
    EXPECT_EQ(!Hits(640, 360).empty(), c.centreHit);
    EXPECT_EQ(!Hits(flatX, 360).empty(), c.flatHit);
  }
  // The mask limits what blocks.
  raycaster->blockingObjects = B::All;
  raycaster->blockingMask = 1 << 5;
  EXPECT_FALSE(Hits(640, 360).empty());
  // Results carry the module, the distance to the graphic's plane, the screen point and the sorting.
  canvas->GetComponent<Canvas>()->sortingOrder = 7;
  PointerEventData d(system);
  d.position = {640, 360};
  std::vector<RaycastResult> hits;
  system->RaycastAll(d, hits);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].gameObject->Name(), "Wide");
  EXPECT_EQ(hits[0].module.Get(), raycaster);
  EXPECT_NEAR(hits[0].distance, 10 - cam->nearClipPlane, 1e-3);  // from the ray's start on the near plane
  EXPECT_EQ(hits[0].screenPosition, Vector2(640, 360));
  EXPECT_EQ(hits[0].sortingOrder, 7);
  EXPECT_EQ(hits[0].depth, 1);
  EXPECT_EQ(hits[1].index, 1);
}

TEST_F(GraphicsTest, OverlaysNeverBlockAndPointsOffTheDisplayMiss) {
  Make("Button", 640, 360);
  raycaster->blockingObjects = GraphicRaycaster::BlockingObjects::All;
  SceneObject* box = SceneObject::Create("Box");
  box->GetTransform()->SetPosition({640, 360, -15});
  box->AddComponent<BoxCollider>()->SetSize({500, 500, 500});
  PointerEventData d(system);
  d.position = {640, 360};
  std::vector<RaycastResult> hits;
  raycaster->Raycast(d, hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].distance, 0);
  // Off the screen: nothing, even where a rect reaches.
  Make("Edge", 0, 360, 400);
  EXPECT_EQ(Hits(10, 360), std::vector<std::string>{"Edge"});
  EXPECT_TRUE(Hits(-10, 360).empty());
  EXPECT_EQ(Display::RelativeMouseAt({5, 6}), Vector3(5, 6, 0));
  EXPECT_EQ(Display::DisplayCount(), 1);
  // A canvas for another display sees no pointer here.
  canvas->GetComponent<Canvas>()->targetDisplay = 1;
  EXPECT_TRUE(Hits(640, 360).empty());
}

TEST_F(GraphicsTest, ReversedGraphicsAreIgnoredUnlessAsked) {
  Image* img = Make("Back", 640, 360);
  img->GetTransform()->SetLocalRotation(Quaternion::Euler(0, 180, 0));
  EXPECT_TRUE(Hits(640, 360).empty());
  raycaster->ignoreReversedGraphics = false;
  EXPECT_EQ(Hits(640, 360), std::vector<std::string>{"Back"});
}

}  // namespace
}  // namespace engine
