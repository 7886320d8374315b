/*
 * Checks canvas scaling, sorting, child placement and tint against worked numbers. Objects are
 * built in code under a loaded scene and no frame is stepped, so the results come straight from
 * component calls. Where the screen or the scaler changes after the canvas exists, UpdateRootRect
 * runs before the scale is read again.
 */
#include "engine/ui/Canvas.h"

#include <gtest/gtest.h>

#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

class CanvasTest : public testing::EngineTest {
 protected:
  // gtest builds a new fixture for each test, so each body starts with this load finished.
  CanvasTest() { SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true); }
};

TEST_F(CanvasTest, AnOverlaySizesItselfToTheScreenInPixels) {
  Screen::SetResolution(1920, 1080);
  SceneObject* o = SceneObject::Create("Canvas");
  auto* rt = o->AddComponent<RectTransform>();
  auto* scaler = o->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1280, 720};
  auto* canvas = o->AddComponent<Canvas>();
  // 1920 / 1280 and 1080 / 720 are both 1.5, so 1280 x 720 canvas units cover the screen.
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.5f);
  EXPECT_EQ(rt->sizeDelta, Vector2(1280, 720));
  EXPECT_EQ(rt->Position(), Vector3(960, 540, 0));
  EXPECT_EQ(rt->GetWorldCorners()[2], Vector3(1920, 1080, 0));

  // Width against height in log space: a 2:1 screen at match 0.5.
  Screen::SetResolution(2560, 720);
  // The width ratio is 2 and the height ratio 1, with base-2 logs 1 and 0; halfway is 0.5, and
  // 2^0.5 is the root expected. Match 1 takes the height ratio alone.
  scaler->matchWidthOrHeight = 0.5f;
  canvas->UpdateRootRect();
  EXPECT_NEAR(canvas->ScaleFactor(), std::sqrt(2.0f), 1e-5);
  scaler->matchWidthOrHeight = 1;
  canvas->UpdateRootRect();
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1);

  // A child canvas is no root and takes its parent's sorting unless it overrides.
  SceneObject* child = SceneObject::Create("Child");
  child->AddComponent<RectTransform>();
  child->GetTransform()->SetParent(o->GetTransform(), false);
  auto* inner = child->AddComponent<Canvas>();
  canvas->sortingOrder = 3;
  inner->sortingOrder = 9;
  EXPECT_FALSE(inner->IsRootCanvas());
  EXPECT_EQ(inner->RootCanvas(), canvas);
  EXPECT_EQ(inner->EffectiveSortingOrder(), 3);
  inner->overrideSorting = true;
  EXPECT_EQ(inner->EffectiveSortingOrder(), 9);
}

TEST_F(CanvasTest, ChildrenArePlacedByTheirAnchorsAndCanvasRenderersTint) {
  SceneObject* o = SceneObject::Create("Canvas");
  o->AddComponent<RectTransform>();
  o->AddComponent<Canvas>();
  SceneObject* child = SceneObject::Create("Corner");
  auto* rt = child->AddComponent<RectTransform>();
  child->GetTransform()->SetParent(o->GetTransform(), false);
  rt->anchorMin = rt->anchorMax = {1, 1};
  rt->pivot = {1, 1};
  rt->sizeDelta = {100, 50};
  rt->anchoredPosition = {-10, -10};
  // Anchor and pivot are both the top right corner, so it lies at (1280, 720) plus (-10, -10).
  EXPECT_EQ(rt->GetWorldCorners()[2], Vector3(1270, 710, 0));
  // Setting the world position writes the anchored position back.
  rt->SetPosition({1000, 500, 0});
  // (1000, 500) less the anchor point (1280, 720).
  EXPECT_EQ(rt->anchoredPosition, Vector2(-280, -220));

  auto* img = child->AddComponent<Image>();
  img->color = {1, 0.5f, 1, 1};
  img->GetCanvasRenderer()->SetColor({0.5f, 1, 1, 0.5f});
  // The two colors multiply channel by channel.
  EXPECT_EQ(img->DrawnColor(), Color(0.5f, 0.5f, 1, 0.5f));
  EXPECT_EQ(img->GetCanvas(), o->GetComponent<Canvas>());
}

}  // namespace
}  // namespace engine
