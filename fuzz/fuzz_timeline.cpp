// Any bytes as a timeline (with the game's custom clips): decode, then play it
// over stepped frames with time writes; a bad file is a DescriptionError, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/anim/Timeline.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "map/overlays/CustomScriptBehaviour.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    engine::Log::SetConsoleEcho(false);
    engine::Clock::SetManual(true);
    Timeline::RegisterCustomClipTypes();  // the game's own clips and track
    return true;
  }();
  (void)ready;
  std::shared_ptr<engine::TimelineAsset> asset;
  try {
    asset = engine::TimelineAsset::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const engine::prefab::DescriptionError&) {
    return 0;
  }
  engine::Engine::ResetForTests();
  engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Fuzz", {}, false), true);
  engine::Player player;
  auto* d = engine::SceneObject::Create("cut")->AddComponent<engine::PlayableDirector>();
  d->playableAsset = asset;
  d->extrapolationMode = static_cast<engine::DirectorWrapMode>(size % 3);
  d->Play();
  for (size_t i = 0; i < 60; ++i) {
    if (i % 7 == 3) d->SetTime(static_cast<double>(data[i % size]) / 16.0);
    if (i % 11 == 5) d->Evaluate();
    player.Step(0.1);
  }
  d->Stop();
  engine::Engine::ResetForTests();
  return 0;
}
