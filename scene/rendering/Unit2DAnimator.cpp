/*
 * Reads sprite animations from JSON, builds a lookup table of frame lists and steps a sprite
 * renderer through them. Parse only checks and stores; frame paths are resolved when InitAsset
 * builds the table for the first animator of an asset and caches it under the asset's instance id.
 * PlayAnimation and HasAnimation search that table, so they find nothing until InitAsset has run,
 * normally from Start. PlayAnimation picks an entry and resets the playback state; UpdateFrame
 * then adds time and writes the sprite. Animations or directions added to an asset after its table
 * is built do not reach the table.
 */
#include "scene/rendering/Unit2DAnimator.h"

#include <cctype>
#include <cmath>

#include "core/log/D.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Format.h"

namespace Unit2D {
namespace {

using engine::prefab::DescriptionError;
using engine::prefab::Json;

// Read in both directions: ReadDirection goes from name to value, DirectionName from value to
// name. Names match exactly, including case.
constexpr std::pair<const char*, Direction> kNames[] = {
    {"Invalid", Direction::Invalid}, {"Up", Direction::Up},         {"LeftUp", Direction::LeftUp},
    {"Left", Direction::Left},       {"LeftDown", Direction::LeftDown}, {"Down", Direction::Down},
    {"RightDown", Direction::RightDown}, {"Right", Direction::Right}, {"RightUp", Direction::RightUp},
    {"All", Direction::All},
};

// v & (v - 1) clears the lowest set bit, so it is zero only for a power of two: 64 & 63 is 0, but
// 3 & 2 is 2.
bool SingleBit(int v) { return v > 0 && v <= 128 && (v & (v - 1)) == 0; }

// A direction by name or number; `flags` allows any combination and lists of names.
Direction ReadDirection(const Json& j, bool flags, const std::string& where) {
  if (j.is_number_integer()) {
    const int64_t v = j.get<int64_t>();
    // The range is checked on the 64-bit value, before it is narrowed to int. Without flags 64
    // passes and 3 (Up and LeftUp) does not. Zero passes in both modes, so a caller that cannot
    // accept Invalid must refuse it itself.
    if (v < 0 || v > 255 || (!flags && v != 0 && !SingleBit(static_cast<int>(v))))
      throw DescriptionError(where + ": " + j.dump() + " is not a direction");
    return static_cast<Direction>(v);
  }
  if (j.is_string()) {
    // Without flags "All" finds no match here and ends in the unknown direction error, while
    // "Invalid" is accepted in both modes.
    for (const auto& [name, d] : kNames)
      if (j.get<std::string>() == name && (flags || d != Direction::All)) return d;
    throw DescriptionError(where + ": unknown direction \"" + j.get<std::string>() + "\"");
  }
  if (flags && j.is_array() && j.size() <= 8) {
    int v = 0;
    // Elements are read with flags on, so numbers and nested lists work too: ["RightUp", 1] gives
    // 128 | 1 = 129. An empty list gives Invalid.
    for (const Json& e : j) v |= static_cast<int>(ReadDirection(e, true, where));
    return static_cast<Direction>(v);
  }
  throw DescriptionError(where + ": a direction is a name or a number");
}

// Turns a misspelled key into an error; otherwise the setting would silently keep its default.
void OnlyKeys(const Json& o, std::initializer_list<const char*> keys, const std::string& where) {
  for (const auto& item : o.items()) {
    bool known = false;
    for (const char* k : keys) known = known || item.key() == k;
    if (!known) throw DescriptionError(where + ": unknown key \"" + item.key() + "\"");
  }
}

// An empty string counts as blank. The loop uses unsigned char because std::isspace is undefined
// for negative values.
bool Blank(const std::string& s) {
  for (unsigned char c : s)
    if (!std::isspace(c)) return false;
  return true;
}

// Frames named by path are looked up in the loaded bundles, once.
void ResolveFrames(Unit2DAnimationDirection& d) {
  // A list that already holds sprites is left alone, so frames set in code are kept and a second
  // call appends nothing.
  if (!d.Sprites->empty() || d.spritePaths.empty()) return;
  // An asset that is not a Sprite casts to null and still takes its slot, so frame indices keep
  // matching the path order.
  for (const std::string& path : d.spritePaths)
    d.Sprites->push_back(std::dynamic_pointer_cast<engine::Sprite>(engine::prefab::AssetReferences::Resolve(path)));
}

}  // namespace

std::string DirectionName(Direction d) {
  for (const auto& [name, value] : kNames)
    if (value == d) return name;
  return std::to_string(static_cast<int>(d));
}

// Throws at the first problem, so the caller gets a complete asset or none. Repeated directions
// and mirrors without a source are not errors here; InitAsset deals with them.
std::shared_ptr<Unit2DAsset> Unit2DAsset::Parse(std::string_view source) {
  // The last argument turns off the parser's own exceptions, so malformed text comes back as a
  // discarded value and is reported as a DescriptionError like the rest.
  const Json j = Json::parse(source.begin(), source.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw DescriptionError("a 2D unit asset is a JSON object");
  OnlyKeys(j, {"animations"}, "the asset");
  auto asset = std::make_shared<Unit2DAsset>();
  const Json anims = j.value("animations", Json::array());
  if (!anims.is_array()) throw DescriptionError("\"animations\" must be a list");
  if (anims.size() > kMaxAnimations) throw DescriptionError("more than 1000 animations");
  for (size_t a = 0; a < anims.size(); ++a) {
    const Json& aj = anims[a];
    std::string where = "animation " + std::to_string(a);
    if (!aj.is_object()) throw DescriptionError(where + " is not an object");
    OnlyKeys(aj, {"name", "frameRate", "directions"}, where);
    Unit2DAnimation anim = Unit2DAnimation::Create();
    // The name is optional here, but InitAsset skips an animation whose name is blank.
    if (aj.contains("name")) {
      if (!aj["name"].is_string()) throw DescriptionError(where + ": \"name\" must be a text");
      anim.AnimationName = aj["name"].get<std::string>();
      where += " (" + anim.AnimationName + ")";
    }
    if (aj.contains("frameRate")) {
      const Json& f = aj["frameRate"];
      // PlayAnimation divides 1 by this rate, so zero must not get through. Rates above 1e6 are
      // refused as well.
      if (!f.is_number() || !std::isfinite(f.get<double>()) || f.get<double>() <= 0.0 || f.get<double>() > 1e6)
        throw DescriptionError(where + ": \"frameRate\" must be a finite number above 0");
      anim.FrameRate = f.get<float>();
    }
    const Json dirs = aj.value("directions", Json::array());
    if (!dirs.is_array()) throw DescriptionError(where + ": \"directions\" must be a list");
    if (dirs.size() > kMaxDirections) throw DescriptionError(where + ": more than 64 directions");
    // Summed over all directions of one animation, so the frame limit applies to the animation and
    // not to each direction.
    size_t frames = 0;
    for (size_t d = 0; d < dirs.size(); ++d) {
      const Json& dj = dirs[d];
      const std::string at = where + ", direction " + std::to_string(d);
      if (!dj.is_object()) throw DescriptionError(at + " is not an object");
      OnlyKeys(dj, {"direction", "mirrorFrom", "sprites", "compatibleWith"}, at);
      Unit2DAnimationDirection dir = Unit2DAnimationDirection::Create();
      if (!dj.contains("direction")) throw DescriptionError(at + ": \"direction\" is missing");
      dir.direction = ReadDirection(dj["direction"], false, at);
      if (dir.direction == Direction::Invalid) throw DescriptionError(at + ": the direction is Invalid");
      // Giving Invalid or 0 here is the same as leaving the key out: the direction is treated as
      // having its own frames.
      if (dj.contains("mirrorFrom")) dir.MirrorFrom = ReadDirection(dj["mirrorFrom"], false, at);
      if (dj.contains("compatibleWith")) dir.CompatibleWith = ReadDirection(dj["compatibleWith"], true, at);
      if (dj.contains("sprites")) {
        const Json& s = dj["sprites"];
        if (!s.is_array()) throw DescriptionError(at + ": \"sprites\" must be a list of asset paths");
        frames += s.size();
        if (frames > kMaxFrames) throw DescriptionError(where + ": more than 10000 frames");
        for (const Json& p : s) {
          if (!p.is_string()) throw DescriptionError(at + ": \"sprites\" must be a list of asset paths");
          dir.spritePaths.push_back(p.get<std::string>());
        }
      }
      anim.Directions.push_back(std::move(dir));
    }
    asset->Animations.push_back(std::move(anim));
  }
  return asset;
}

void Unit2DAsset::RegisterAssetKind() {
  // The bytes are viewed in place with an explicit length, so they need no terminator. An
  // exception from Parse passes on to the caller of this function.
  engine::DataAssetKinds::Register(kKindName, [](std::span<const uint8_t> bytes) -> std::shared_ptr<engine::Object> {
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  });
}

std::unordered_map<int, std::shared_ptr<const Unit2DAnimator::Table>> Unit2DAnimator::CachedRuntimeData;

std::string Unit2DAnimator::Key(std::string_view animationName, Direction dir) {
  std::string k(animationName);
  k += "##";
  k += std::to_string(static_cast<int>(dir));
  return k;
}

bool Unit2DAnimator::InitAsset() {
  if (!Asset) return false;
  const int id = Asset->GetInstanceID();
  // Empty tables are cached too, so a second animator of such an asset fails at once without a
  // rebuild or repeated duplicate errors.
  if (auto it = CachedRuntimeData.find(id); it != CachedRuntimeData.end()) {
    _data = it->second;
    return !_data->empty();
  }
  auto table = std::make_shared<Table>();
  for (Unit2DAnimation& anim : Asset->Animations) {
    if (Blank(anim.AnimationName) || anim.Directions.empty()) continue;
    const std::string& name = anim.AnimationName;
    for (Unit2DAnimationDirection& d : anim.Directions) {
      // Mirrors wait for the next pass, so they may be listed before the direction they copy.
      if (d.MirrorFrom != Direction::Invalid) continue;
      ResolveFrames(d);
      const std::string key = Key(name, d.direction);
      // The first entry for a key wins. A direction without frames makes no entry, so a later one
      // with frames can still take the key.
      if (table->count(key)) {
        D::Error(engine::text::Format("Duplicated animationKey: {0} - {1}", name, DirectionName(d.direction)));
        continue;
      }
      // A direction without frames makes no entry.
      if (d.Sprites->empty()) continue;
      table->emplace(key, std::make_shared<AnimationItem>(d.Sprites, anim.FrameRate, false));
    }
    for (const Unit2DAnimationDirection& d : anim.Directions) {
      if (d.MirrorFrom == Direction::Invalid) continue;
      // The source may be a mirror listed earlier. Its frames are reused and the new entry is
      // simply marked as mirrored, not flipped twice.
      auto source = table->find(Key(name, d.MirrorFrom));
      if (source == table->end()) continue;
      const std::string key = Key(name, d.direction);
      if (table->count(key)) {
        D::Error(engine::text::Format("Duplicated animationKey: {0} - {1}", name, DirectionName(d.direction)));
        continue;
      }
      table->emplace(key, std::make_shared<AnimationItem>(source->second->Sprites, anim.FrameRate, true));
    }
    for (const Unit2DAnimationDirection& d : anim.Directions) {
      auto own = table->find(Key(name, d.direction));
      if (own == table->end()) continue;  // nothing to stand in with
      // Copies the pointer because the emplace calls below may rehash the table, which invalidates
      // the iterator.
      const std::shared_ptr<AnimationItem> entry = own->second;
      for (int c = 1; c <= 128; c <<= 1)
        if ((static_cast<int>(d.CompatibleWith) & c) != 0) table->emplace(Key(name, static_cast<Direction>(c)), entry);
    }
  }
  CachedRuntimeData[id] = table;
  _data = table;
  return !_data->empty();
}

// The returned pointer belongs to the table, which _data keeps alive.
const AnimationItem* Unit2DAnimator::Entry(const std::string& key) const {
  if (!_data) return nullptr;
  auto it = _data->find(key);
  return it == _data->end() ? nullptr : it->second.get();
}

bool Unit2DAnimator::HasAnimation(Direction dir, const std::string& animName) const {
  return Entry(Key(animName, dir)) != nullptr;
}

void Unit2DAnimator::Start() {
  _renderer = engine::Ref<engine::SpriteRenderer>(GetComponent<engine::SpriteRenderer>());
  if (!_renderer || !Asset) return;
  if (!InitAsset()) {
    D::Warning("Init failed");
    return;
  }
  // Must come before the lookup below, which uses _curDirection. An Invalid default keeps a
  // direction set before Start.
  if (DefaultDirection != Direction::Invalid) _curDirection = DefaultDirection;
  if (!Blank(DefaultAnimation) && HasAnimation(_curDirection, DefaultAnimation)) PlayAnimation(DefaultAnimation, DefaultLoop);
}

// A missing key returns before any state changes, so the current animation runs on. Otherwise
// playback restarts at frame 0, even for the same animation. The sprite itself is not written
// until UpdateFrame advances a frame.
void Unit2DAnimator::PlayAnimation(const std::string& animationName, bool loop) {
  const std::string key = Key(animationName, _curDirection);
  const AnimationItem* entry = Entry(key);
  if (!entry) return;
  _frameTimer = 0.0f;
  // SetDirection passes _curAnimation itself, so this can be a self-assignment, which std::string
  // allows.
  _curAnimation = animationName;
  _isPlaying = true;
  _curAnimationKey = key;
  _curFrameIdx = 0;
  _isLoop = loop;
  engine::Transform* t = GetSceneObject()->GetTransform();
  // Overwrites the whole local scale, which also undoes an earlier mirror; any other scale set on
  // this object is lost.
  t->SetLocalScale(engine::Vector3(1, 1, 1));
  _timePerFrame = 1.0f / entry->FrameRate;
  if (entry->IsMirror) t->SetLocalScale(engine::Vector3(-1, 1, 1));
}

// The new direction is kept even if the animation does not exist in it.
void Unit2DAnimator::PlayAnimation(Direction dir, const std::string& animationName, bool loop) {
  if (dir != Direction::Invalid) _curDirection = dir;
  PlayAnimation(animationName, loop);
}

// Setting the current direction again does not restart playback. If the animation has no entry in
// the new direction, the direction still changes while the old key plays on, so the two can
// differ.
void Unit2DAnimator::SetDirection(Direction dir, bool changeAnimation) {
  if (dir == Direction::Invalid || dir == _curDirection) return;
  _curDirection = dir;
  if (changeAnimation) PlayAnimation(_curAnimation, _isLoop);
}

void Unit2DAnimator::Update() { UpdateFrame(engine::Time::DeltaTime()); }

// Advances by whole frames and keeps the rest in _frameTimer: at 10 frames per second, 0.25 s
// moves two frames and leaves about 0.05 s.
void Unit2DAnimator::UpdateFrame(float dt) {
  if (!_isPlaying) return;
  const AnimationItem* entry = Entry(_curAnimationKey);
  if (!entry || entry->Sprites->empty()) return;
  // Written as a negated comparison so that NaN is caught as well as zero and negative values.
  if (!(_timePerFrame > 0.0f) || !std::isfinite(dt)) return;
  _frameTimer += dt;
  if (!std::isfinite(_frameTimer)) {
    _frameTimer = 0.0f;
    return;
  }
  const int64_t count = static_cast<int64_t>(entry->Sprites->size());
  int64_t frames = 0;
  // The loop below subtracts one frame time per turn, which would take very long here and may make
  // no progress on a large float.
  if (_frameTimer / _timePerFrame > 65536.0f) {
    // A very long step (a stall): only where it lands in the frames matters.
    const double n = std::floor(static_cast<double>(_frameTimer) / _timePerFrame);
    // Adding 2 * count pushes a one-shot past its end so that it stops, and vanishes in the modulo
    // of a loop: with 4 frames and n = 1000001, 8 + 1 = 9 gives index 1.
    frames = 2 * count + static_cast<int64_t>(std::fmod(n, static_cast<double>(count)));
    _frameTimer = std::fmod(_frameTimer, _timePerFrame);
  }
  // Strictly greater, so exactly one frame time does not advance yet.
  while (_frameTimer > _timePerFrame) {
    _frameTimer -= _timePerFrame;
    ++frames;
  }
  if (frames == 0) return;
  int64_t idx = _curFrameIdx + frames;
  if (_isLoop) {
    idx %= count;
  } else if (idx >= count) {
    // A one-shot holds its last frame and stops only when time runs past it, so that frame gets
    // its full duration first.
    idx = count - 1;
    _isPlaying = false;
  }
  _curFrameIdx = static_cast<int>(idx);
  if (engine::SpriteRenderer* r = _renderer.Get()) r->sprite = (*entry->Sprites)[static_cast<size_t>(_curFrameIdx)];
}

}  // namespace Unit2D
