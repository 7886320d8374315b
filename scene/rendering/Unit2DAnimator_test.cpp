/*
 * Tests the animator's table building, frame stepping and JSON parsing. The fixture builds one
 * asset in code, and its Animator helper puts an animator on a scene object and starts it. Tests
 * then make public calls, feed chosen times to UpdateFrame and read back the key, frame index,
 * scale and sprite name. Messages logged along the way are taken from dlog and compared. The table
 * cache is static, so the fixture clears it before and after each test.
 */
#include "scene/rendering/Unit2DAnimator.h"

#include <gtest/gtest.h>

#include "core/common/DCapture.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "scene/rendering/LightingExports.h"

namespace Unit2D {
namespace {

// The name carries the index, so Shown can tell which frame is on the renderer: "f2" is the third
// frame of a direction.
std::shared_ptr<engine::Sprite> Frame(int i) {
  auto tex = std::make_shared<engine::Texture2D>("frames", 4, 4);
  return std::make_shared<engine::Sprite>("f" + std::to_string(i), tex, engine::Rect(0, 0, 4, 4),
                                          engine::Vector2(0.5f, 0.5f));
}

// Fills Sprites directly and leaves spritePaths empty, so building the table looks up no assets.
// Zero frames gives a direction that makes no entry.
Unit2DAnimationDirection Own(Direction d, int frames, Direction compatible = Direction::Invalid) {
  Unit2DAnimationDirection dir = Unit2DAnimationDirection::Create();
  dir.direction = d;
  dir.CompatibleWith = compatible;
  for (int i = 0; i < frames; ++i) dir.Sprites->push_back(Frame(i));
  return dir;
}

// Carries no frames of its own; InitAsset borrows those of `from`.
Unit2DAnimationDirection Mirror(Direction d, Direction from) {
  Unit2DAnimationDirection dir = Unit2DAnimationDirection::Create();
  dir.direction = d;
  dir.MirrorFrom = from;
  return dir;
}

Unit2DAnimation Anim(const std::string& name, float rate, std::vector<Unit2DAnimationDirection> dirs) {
  Unit2DAnimation a = Unit2DAnimation::Create();
  a.AnimationName = name;
  a.FrameRate = rate;
  a.Directions = std::move(dirs);
  return a;
}

class Unit2DTest : public engine::testing::EngineTest {
 protected:
  Unit2DTest() {
    Unit2DAnimator::ResetForTests();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    KXW::RegisterLightingTypes();
    asset = std::make_shared<Unit2DAsset>();
    // A rate of 10 makes one frame last 0.1 s, which the stepping test builds on. The 130 on idle
    // asks for RightUp (128) and LeftUp (2), although LeftUp has frames of its own. The animation
    // named with a single space is there to be skipped.
    asset->Animations = {
        Anim("walk", 10, {Own(Direction::Right, 4, Direction::RightUp), Mirror(Direction::Left, Direction::Right)}),
        Anim("idle", 10, {Own(Direction::Up, 2, static_cast<Direction>(130)), Own(Direction::LeftUp, 3)}),
        Anim("attack", 10, {Own(Direction::Down, 4)}),
        Anim(" ", 10, {Own(Direction::Down, 4)}),
    };
  }
  ~Unit2DTest() override { Unit2DAnimator::ResetForTests(); }

  Unit2DAnimator* Animator(const std::shared_ptr<Unit2DAsset>& a, const std::string& defaultAnimation = "idle") {
    engine::SceneObject* o = engine::SceneObject::Create("unit");
    // The object stays inactive while it is put together, because Start reads Asset and
    // DefaultAnimation and must find them set.
    o->SetActive(false);
    o->AddComponent<engine::SpriteRenderer>();
    auto* an = o->AddComponent<Unit2DAnimator>();
    an->Asset = a;
    an->DefaultAnimation = defaultAnimation;
    o->SetActive(true);
    player.Step(0);  // starts
    return an;
  }
  static engine::Vector3 Scale(Unit2DAnimator* a) { return a->GetSceneObject()->GetTransform()->LocalScale(); }
  // Gives "none" while the renderer has no sprite, which is how a test sees that no frame has been
  // written yet.
  static std::string Shown(Unit2DAnimator* a) {
    auto& s = a->GetComponent<engine::SpriteRenderer>()->sprite;
    return s ? s->Name() : "none";
  }

  std::shared_ptr<Unit2DAsset> asset;
  KXW::testing::DCapture dlog;
};

TEST_F(Unit2DTest, KeysMirrorsAndStandIns) {
  Unit2DAnimator* a = Animator(asset);
  for (const char* key : {"walk##64", "walk##4", "walk##128", "idle##1", "idle##2", "idle##128", "attack##16"})
    EXPECT_TRUE(a->HasAnimation(static_cast<Direction>(std::stoi(std::string(key).substr(std::string(key).find("##") + 2))),
                                std::string(key).substr(0, std::string(key).find("##"))))
        << key;
  EXPECT_FALSE(a->HasAnimation(Direction::Up, "walk"));
  EXPECT_FALSE(a->HasAnimation(Direction::Down, " "));
  EXPECT_EQ(Unit2DAnimator::Key("walk", Direction::Right), "walk##64");

  // The default animation in the default direction; the stand-in keeps the Up entry,
  // while LeftUp has its own (the earlier direction wins only where no key exists).
  EXPECT_EQ(a->CurrentAnimationKey(), "idle##1");
  // RightUp exists for idle only through bit 128 of the 130 given to Up.
  a->SetDirection(Direction::RightUp, true);
  EXPECT_EQ(a->CurrentAnimationKey(), "idle##128");
  a->PlayAnimation(Direction::Left, "walk", true);
  EXPECT_EQ(a->CurrentAnimationKey(), "walk##4");
  EXPECT_EQ(Scale(a), engine::Vector3(-1, 1, 1));
  // Playing the unmirrored direction must undo the flip left by the mirrored one.
  a->PlayAnimation(Direction::Right, "walk", true);
  EXPECT_EQ(Scale(a), engine::Vector3(1, 1, 1));
  a->SetDirection(Direction::Down, true);  // no walk facing down: the old one runs on
  EXPECT_EQ(a->CurrentAnimationKey(), "walk##64");
  EXPECT_EQ(a->CurrentDirection(), Direction::Down);
  a->PlayAnimation("nothing", true);
  EXPECT_EQ(a->CurrentAnimation(), "walk");

  // One table per asset, shared.
  Animator(asset);
  // The second animator found the first one's table under the same instance id, so no other was
  // added.
  EXPECT_EQ(Unit2DAnimator::CachedRuntimeData.size(), 1u);
}

TEST_F(Unit2DTest, SteppingFrames) {
  // A blank default animation makes Start play nothing, so the sprite is still unset when the test
  // begins.
  Unit2DAnimator* a = Animator(asset, "");
  a->PlayAnimation(Direction::Right, "walk", true);
  EXPECT_EQ(Shown(a), "none") << "frame 0 is not shown when playback starts";
  a->UpdateFrame(0.1f);
  EXPECT_EQ(a->CurrentFrameIndex(), 0) << "exactly one frame time advances none";
  // Restarts to clear the 0.1 s still held in the timer, so that the next step counts from zero.
  a->PlayAnimation("walk", true);
  // 0.25 s holds two whole frames of 0.1 s, leaving 0.05 s in the timer.
  a->UpdateFrame(0.25f);
  EXPECT_EQ(a->CurrentFrameIndex(), 2);
  EXPECT_NEAR(a->FrameTimer(), 0.05f, 1e-6);
  EXPECT_EQ(Shown(a), "f2");
  a->UpdateFrame(0.2f);  // 0.25 again: two more, wrapping to 0
  EXPECT_EQ(a->CurrentFrameIndex(), 0);

  a->PlayAnimation(Direction::Down, "attack", false);
  // One second is longer than the four frames of 0.1 s, so the one-shot is held at index 3 and
  // stops. The second call then returns at once.
  a->UpdateFrame(1.0f);
  EXPECT_EQ(a->CurrentFrameIndex(), 3);
  EXPECT_FALSE(a->IsPlaying());
  a->UpdateFrame(1.0f);
  EXPECT_EQ(a->CurrentFrameIndex(), 3);

  a->PlayAnimation("attack", true);
  a->StopAnimation();
  // UpdateFrame returns before adding time once playback is stopped, so the index stays where
  // PlayAnimation put it.
  a->UpdateFrame(1.0f);
  EXPECT_EQ(a->CurrentFrameIndex(), 0);
  a->PlayAnimation("attack", true);
  // About 1e10 frame times, far above the 65536 at which UpdateFrame switches to fmod. The exact
  // index depends on float rounding, so only its range is checked.
  a->UpdateFrame(1e9f);  // a stall: whole frames skipped at once
  EXPECT_GE(a->CurrentFrameIndex(), 0);
  EXPECT_LT(a->CurrentFrameIndex(), 4);

  // The engine steps it every frame.
  a->PlayAnimation("attack", true);
  // Goes through Update and the engine's delta time instead of a direct UpdateFrame call; 0.25 s
  // again gives two frames.
  player.Step(0.25);
  EXPECT_EQ(a->CurrentFrameIndex(), 2);
}

TEST_F(Unit2DTest, InconsistentAssetsBuildWhatTheyCan) {
  auto bad = std::make_shared<Unit2DAsset>();
  bad->Animations = {
      Anim("run", 10, {Own(Direction::Up, 2), Own(Direction::Up, 3), Own(Direction::Right, 1),
                       Mirror(Direction::Up, Direction::Right), Mirror(Direction::Left, Direction::Down),
                       Own(Direction::Down, 0, Direction::All)}),
  };
  Unit2DAnimator* a = Animator(bad, "run");
  auto messages = dlog.TakeMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Duplicated animationKey: run - Up");
  EXPECT_EQ(messages[1], "Duplicated animationKey: run - Up");
  EXPECT_TRUE(a->HasAnimation(Direction::Up, "run"));
  EXPECT_FALSE(a->HasAnimation(Direction::Left, "run")) << "its source has no entry";
  EXPECT_FALSE(a->HasAnimation(Direction::Down, "run")) << "no frames, no entry";
  EXPECT_FALSE(a->HasAnimation(Direction::RightUp, "run")) << "stand-ins of a direction without an entry";

  // Without animations InitAsset builds an empty table and returns false, which Start reports as a
  // warning.
  auto empty = std::make_shared<Unit2DAsset>();
  Animator(empty);
  EXPECT_EQ(dlog.TakeMessages(), (std::vector<std::string>{"Init failed"}));
}

TEST_F(Unit2DTest, TheAssetFile) {
  auto parsed = Unit2DAsset::Parse(R"({"animations": [{"name": "walk", "frameRate": 12, "directions": [
      {"direction": "Right", "sprites": ["Assets/a.png", "Assets/b.png"], "compatibleWith": ["RightUp", 1]},
      {"direction": 4, "mirrorFrom": "Right"}]}, {"name": "idle"}]})");
  ASSERT_EQ(parsed->Animations.size(), 2u);
  const Unit2DAnimation& walk = parsed->Animations[0];
  EXPECT_EQ(walk.FrameRate, 12.0f);
  ASSERT_EQ(walk.Directions.size(), 2u);
  EXPECT_EQ(walk.Directions[0].direction, Direction::Right);
  // The name and the number in the list are combined: RightUp 128 | Up 1 = 129.
  EXPECT_EQ(walk.Directions[0].CompatibleWith, static_cast<Direction>(129));
  EXPECT_EQ(walk.Directions[0].spritePaths.size(), 2u);
  EXPECT_EQ(walk.Directions[1].MirrorFrom, Direction::Right);
  // No "frameRate" was given, so the default stays.
  EXPECT_EQ(parsed->Animations[1].FrameRate, 30.0f);

  // Each message is a fragment searched for in the exception text, so a row may leave out the part
  // that names the place. Direction 3 fails for having two bits set, and 300 for exceeding 255.
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {"[]", "a JSON object"},
      {R"({"animations": 3})", "\"animations\" must be a list"},
      {R"({"animations": [{"name": 3}]})", "animation 0: \"name\" must be a text"},
      {R"({"animations": [{"name": "w", "frameRate": 0}]})", "animation 0 (w): \"frameRate\""},
      {R"({"animations": [{"name": "w", "frameRate": -5}]})", "\"frameRate\""},
      {R"({"animations": [{"name": "w", "directions": [{"direction": 3}]}]})", "direction 0: 3 is not a direction"},
      {R"({"animations": [{"name": "w", "directions": [{"direction": "Sideways"}]}]})", "unknown direction"},
      {R"({"animations": [{"name": "w", "directions": [{"direction": "All"}]}]})", "unknown direction"},
      {R"({"animations": [{"name": "w", "directions": [{}]}]})", "\"direction\" is missing"},
      {R"({"animations": [{"name": "w", "directions": [{"direction": "Up", "sprites": [1]}]}]})", "asset paths"},
      {R"({"animations": [{"name": "w", "directions": [{"direction": "Up", "compatibleWith": 300}]}]})", "300"},
      {R"({"animations": [{"name": "w", "speed": 1}]})", "unknown key \"speed\""},
  };
  for (const Case& c : cases) {
    try {
      Unit2DAsset::Parse(c.json);
      // Reached only if Parse accepts the text, which is the failure here.
      ADD_FAILURE() << c.json;
    } catch (const engine::prefab::DescriptionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.json << ": " << e.what();
    }
  }
  std::string many = R"({"animations": [{"name": "w", "directions": [)";
  // 65 is one more than kMaxDirections. Repeating "Up" is not what makes it fail, since Parse
  // accepts repeated directions.
  for (int i = 0; i < 65; ++i) many += std::string(i ? "," : "") + R"({"direction": "Up"})";
  many += "]}]}";
  EXPECT_THROW(Unit2DAsset::Parse(many), engine::prefab::DescriptionError);
}

}  // namespace
}  // namespace Unit2D
