// Clip animation and animation controllers for scripts.
#include <mutex>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/lua/Class.h"
#include "engine/runtime/StartupHooks.h"

namespace engine {

void ExportAnimationTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    using lua::Class;
    Class<Animation>("engine.Animation")
        .Base<Behaviour>()
        .Method("Play", &Animation::Play)
        .Method("Stop", [](Animation& a) { a.Stop(); })
        .Method("Stop", [](Animation& a, std::string_view name) { a.Stop(name); })
        .Method("IsPlaying", [](const Animation& a, std::string_view name) { return a.IsPlaying(name); })
        .Property("isPlaying", [](const Animation& a) { return a.IsPlaying(); });
    Class<Animator>("engine.Animator")
        .Base<Behaviour>()
        .Method("Play", [](Animator& a, const std::string& s) { a.Play(s); })
        .Method("Play", [](Animator& a, const std::string& s, int layer) { a.Play(s, layer); })
        .Method("Play", [](Animator& a, const std::string& s, int layer, float t) { a.Play(s, layer, t); })
        .Method("CurrentState", [](const Animator& a, int layer) { return a.CurrentState(layer); });
  });
}

namespace {
const StartupHook kExportHook(StartupPhase::BeforeFirstScene, "Animation exports",
                              [] { lua::AddExports(&ExportAnimationTypes); });
}  // namespace

}  // namespace engine
