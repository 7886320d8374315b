// Any bytes as a behaviour tree: decode, then tick it a few hundred frames;
// a bad file is a DescriptionError, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "act/bt/SkillTasks.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    engine::Log::SetConsoleEcho(false);
    engine::Clock::SetManual(true);
    RegisterSkillTasks();  // the game's skill tasks, which trees may name
    return true;
  }();
  (void)ready;
  std::shared_ptr<engine::bt::BehaviorTreeAsset> asset;
  try {
    asset = engine::bt::BehaviorTreeAsset::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const engine::prefab::DescriptionError&) {
    return 0;
  }
  engine::Engine::ResetForTests();
  engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Fuzz", {}, false), true);
  engine::Player player;
  engine::SceneObject* o = engine::SceneObject::Create("ai");
  o->SetActive(false);
  auto* tree = o->AddComponent<engine::bt::BehaviorTree>();
  tree->asset = asset;
  tree->restartWhenComplete = size % 2 == 0;
  o->SetActive(true);
  player.StepFrames(300, 0.033);
  engine::Engine::ResetForTests();
  return 0;
}
