#pragma once
// Frame-by-frame sprite animations of 2D units facing one of eight
// directions. An asset lists animations by name and direction; a direction may
// reuse another's frames mirrored and stand in for directions without frames
// of their own. Each asset becomes one lookup table ("name##direction"),
// shared by every animator of that asset for the process's life.
//
// The asset, a data-asset kind "unit2d" (JSON):
//   {"animations": [{"name": "walk", "frameRate": 10, "directions": [
//       {"direction": "Right", "sprites": ["Assets/Units/walk_0.png", ...], "compatibleWith": ["RightUp"]},
//       {"direction": "Left", "mirrorFrom": "Right"}]}]}
// Directions by enumerator name or number ("compatibleWith" also as a list of
// names); a frame rate is finite and above 0 (default 30). Checked: at most
// 1,000 animations, 64 directions each and 10,000 frames each; unknown keys.
// Frames are asset paths, resolved when the table is first built.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/DataAsset.h"
#include "engine/assets/Sprite.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace Unit2D {

enum class Direction : int32_t {
  Invalid = 0,
  Up = 1,
  LeftUp = 2,
  Left = 4,
  LeftDown = 8,
  Down = 16,
  RightDown = 32,
  Right = 64,
  RightUp = 128,
  All = 255,
};
// "Up", or the number for a combination.
std::string DirectionName(Direction d);

using SpriteList = std::vector<std::shared_ptr<engine::Sprite>>;

struct Unit2DAnimationDirection {
  Direction direction = Direction::Invalid;
  Direction MirrorFrom = Direction::Invalid;
  // Shared with the table's entries.
  std::shared_ptr<SpriteList> Sprites = std::make_shared<SpriteList>();
  Direction CompatibleWith = Direction::Invalid;
  // The frames' asset paths, when they come from a file.
  std::vector<std::string> spritePaths;

  static Unit2DAnimationDirection Create() { return {}; }
};

struct Unit2DAnimation {
  std::string AnimationName;
  float FrameRate = 30.0f;
  std::vector<Unit2DAnimationDirection> Directions;

  static Unit2DAnimation Create() { return {}; }
};

class Unit2DAsset : public engine::DataAsset {
 public:
  static constexpr const char* kKindName = "unit2d";
  static constexpr size_t kMaxAnimations = 1000;
  static constexpr size_t kMaxDirections = 64;
  static constexpr size_t kMaxFrames = 10000;

  std::vector<Unit2DAnimation> Animations;

  // Throws prefab::DescriptionError naming the animation and direction.
  static std::shared_ptr<Unit2DAsset> Parse(std::string_view json);
  static void RegisterAssetKind();
};

struct AnimationItem {
  AnimationItem(std::shared_ptr<const SpriteList> sprites, float frameRate, bool isMirror)
      : Sprites(std::move(sprites)), IsMirror(isMirror), FrameRate(frameRate) {}
  std::shared_ptr<const SpriteList> Sprites;
  bool IsMirror = false;
  float FrameRate = 30.0f;
};

class Unit2DAnimator : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Unit2D.Unit2DAnimator";
  using Table = std::unordered_map<std::string, std::shared_ptr<AnimationItem>>;

  std::shared_ptr<Unit2DAsset> Asset;
  std::string DefaultAnimation = "idle";
  Direction DefaultDirection = Direction::Up;
  bool DefaultLoop = true;

  // Tables by asset instance id, for the process's life.
  static std::unordered_map<int, std::shared_ptr<const Table>> CachedRuntimeData;

  static std::string Key(std::string_view animationName, Direction dir);

  bool InitAsset();
  bool HasAnimation(Direction dir, const std::string& animName) const;
  void PlayAnimation(const std::string& animationName, bool loop);
  void PlayAnimation(Direction dir, const std::string& animationName, bool loop);
  void SetDirection(Direction dir, bool changeAnimation);
  void StopAnimation() { _isPlaying = false; }
  void UpdateFrame(float dt);

  Direction CurrentDirection() const { return _curDirection; }
  const std::string& CurrentAnimation() const { return _curAnimation; }
  const std::string& CurrentAnimationKey() const { return _curAnimationKey; }
  int CurrentFrameIndex() const { return _curFrameIdx; }
  bool IsPlaying() const { return _isPlaying; }
  float FrameTimer() const { return _frameTimer; }

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Unit2DAnimator>(); }

  static void ResetForTests() { CachedRuntimeData.clear(); }

 protected:
  void Start() override;
  void Update() override;

 private:
  const AnimationItem* Entry(const std::string& key) const;

  engine::Ref<engine::SpriteRenderer> _renderer;
  std::shared_ptr<const Table> _data;
  float _timePerFrame = 0.0f;
  Direction _curDirection = Direction::Invalid;
  bool _isPlaying = false;
  std::string _curAnimation;
  std::string _curAnimationKey;
  float _frameTimer = 0.0f;
  int _curFrameIdx = 0;
  bool _isLoop = false;
};

}  // namespace Unit2D
