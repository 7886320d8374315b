// Any bytes as a 2D unit asset: decode, build its lookup table, play each
// animation in each direction and step it with frame times taken from the
// input; a bad file is a DescriptionError, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/prefab/ComponentType.h"
#include "scene/rendering/Unit2DAnimator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    engine::Log::SetConsoleEcho(false);
    engine::Clock::SetManual(true);
    return true;
  }();
  (void)ready;
  std::shared_ptr<Unit2D::Unit2DAsset> asset;
  try {
    asset = Unit2D::Unit2DAsset::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const engine::prefab::DescriptionError&) {
    return 0;
  }
  engine::Engine::ResetForTests();
  engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Fuzz", {}, false), true);
  engine::SceneObject* o = engine::SceneObject::Create("unit");
  o->AddComponent<engine::SpriteRenderer>();
  auto* a = o->AddComponent<Unit2D::Unit2DAnimator>();
  // Frames named by path resolve to nothing here; give each direction one.
  for (auto& anim : asset->Animations)
    for (auto& d : anim.Directions)
      if (!d.spritePaths.empty()) d.Sprites->push_back(nullptr);
  a->Asset = asset;
  a->InitAsset();
  size_t at = 0;
  auto nextTime = [&] {
    float t = 0;
    if (size >= sizeof t) {
      std::memcpy(&t, data + (at % (size - sizeof t + 1)), sizeof t);
      at += 3;
    }
    return t;
  };
  for (const auto& anim : asset->Animations)
    for (int bit = 0; bit <= 8; ++bit) {
      const auto dir = static_cast<Unit2D::Direction>(bit == 8 ? 0 : 1 << bit);
      a->PlayAnimation(dir, anim.AnimationName, (bit & 1) != 0);
      for (int i = 0; i < 4; ++i) a->UpdateFrame(nextTime());
      a->SetDirection(static_cast<Unit2D::Direction>(1 << ((bit + 3) % 8)), true);
      a->UpdateFrame(nextTime());
    }
  Unit2D::Unit2DAnimator::ResetForTests();
  engine::Engine::ResetForTests();
  return 0;
}
