/*
 * A fixture that writes controllers and prefabs as JSON, packs them into one bundle and starts the
 * act system on top of it. A test calls Start to file and launch a set, Step to move time on, and
 * then inspects the running act, the objects in the scene or the captured log. The managers are
 * process-wide, so the fixture resets them on both sides of a test.
 */
#pragma once
// For tests of the effect acts: a bundle of effect templates (plain, with
// controllers of one, two and three layers holding an "End" state, a
// fade-away object, a lightning line), a unit template with bones, the act
// kinds and a routine manager, and acts run one per set under cookie "k".
// Include it from tests only.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "act/ActExports.h"
#include "act/ActMgr.h"
#include "act/ActTesting.h"
#include "act/actor/ActorMgr.h"
#include "act/location/LocationMgr.h"
#include "act/track/TrackMgr.h"
#include "boot/bundles/BundleTesting.h"
#include "core/common/DCapture.h"
#include "core/routine/CoroutineMgr.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/math/Random.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/Scene.h"

namespace KXW::Act::testing {


inline constexpr const char* kPlain = "Assets/Res/Fx/plain.prefab";
inline constexpr const char* kOne = "Assets/Res/Fx/one.prefab";
inline constexpr const char* kTwo = "Assets/Res/Fx/two.prefab";
inline constexpr const char* kThree = "Assets/Res/Fx/three.prefab";
inline constexpr const char* kFade = "Assets/Res/Fx/fade.prefab";
inline constexpr const char* kUnitModel = "Assets/Res/Unit/unit.prefab";
inline constexpr const char* kLightning = "Assets/Res/Fx/lightning.prefab";

// Layers are named L0 upwards and each one has both states, so "End" exists on whichever layer is
// asked to play it. For 2 the list holds L0 and L1 with one comma between them.
inline std::string Controller(int layers) {
  std::string out = R"({"layers": [)";
  for (int i = 0; i < layers; ++i) {
    if (i) out += ",";
    out += R"({"name": "L)" + std::to_string(i) + R"(", "states": [{"name": "Idle", "loop": true}, {"name": "End"}]})";
  }
  return out + "]}";
}

// The controller is given as a bare file name and the folder is added here: "c1.controller"
// becomes "Assets/Res/Fx/c1.controller".
inline std::string Animated(const std::string& name, const std::string& controller) {
  return R"({"objects": [{"name": ")" + name + R"(", "components": [{"type": "engine.Animator", "fields": {"controller": {"asset": "Assets/Res/Fx/)" +
         controller + R"("}}}]}]})";
}

class EffectActTest : public AB::testing::BundleTest {
 protected:
  EffectActTest() {
    // Types are registered before any prefab that names its components by string is loaded.
    engine::StartupHooks::Run(engine::StartupPhase::BeforeFirstScene);
    engine::RegisterAnimationTypes();
    engine::RegisterRenderTypes();
    RegisterActTypes();
    ResourceMgr::ResetForTests();
    ActorMgr::ResetForTests();
    ActMgr::ResetForTests();
    KXW::TrackMgr::ResetForTests();
    CoroutineMgr::ResetForTests();
    engine::SceneObject::Create("CoroutineMgr")->AddComponent<CoroutineMgr>();
    // A fixed seed makes random offsets and delays the same on every run, whatever tests ran
    // before.
    engine::Random::Shared().SetSeed(5);
    // Writes c1 to c3, the controllers that the one, two and three prefabs below refer to.
    for (int layers = 1; layers <= 3; ++layers) Write("Res/Fx/c" + std::to_string(layers) + ".controller", Controller(layers));
    Write("Res/Fx/plain.prefab", R"({"objects": [{"name": "plain"}]})");
    Write("Res/Fx/fade.prefab", R"({"objects": [{"name": "fade"}]})");
    Write("Res/Fx/lightning.prefab", R"({"objects": [{"name": "lightning", "components": [
        {"type": "engine.LineRenderer"}, {"type": "KXW.Utils.LightningChain"}]}]})");
    Write("Res/Fx/one.prefab", Animated("one", "c1.controller"));
    Write("Res/Fx/two.prefab", Animated("two", "c2.controller"));
    Write("Res/Fx/three.prefab", Animated("three", "c3.controller"));
    // Bip01 sits two levels down and bone_off is inactive, which lets tests look up a nested bone
    // and a hidden one.
    Write("Res/Unit/unit.prefab", R"({"objects": [{"name": "unit", "children": [
        {"name": "body", "children": [{"name": "Bip01", "transform": {"position": [0, 2, 0]}}]},
        {"name": "bone_off", "active": false}, {"name": "bone_on"},
        {"name": "Bip_center", "transform": {"position": [0, 1, 0]}}]}]})");
    // The bundle is packed from the files written so far, so a new template has to be written
    // above this line.
    Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "fx.ab", "assets": ["Res"]}]})"));
    Run(AB::Bundles::Initialize(false, false));
    ActorMgr::Init();
    LocationMgr::ResetForTests();
  }
  ~EffectActTest() override {
    ActMgr::ResetForTests();
    ActorMgr::ResetForTests();
    KXW::TrackMgr::ResetForTests();
    CoroutineMgr::ResetForTests();
    ResourceMgr::ResetForTests();
    LocationMgr::ResetForTests();
  }

  // Starts a set of one act of that kind under cookie "k"; the set is in the main map after this.
  void Start(const char* kind, std::vector<KXW::ActPropertyData> properties, bool stopWhenCancel = false,
             std::map<std::string, std::string> args = {}) {
    // The counter lives as long as the process, so names run fx1, fx2 and on across tests and no
    // set name is filed twice.
    static int n = 0;
    const std::string name = "fx" + std::to_string(++n);
    FileActSets({MakeActSet(name, {{"0", "", std::move(properties), stopWhenCancel, false, 0, kind}})});
    ActMgr::StartActSet(name, "k", std::move(args));
    // The first step happens here, so a quarter of a second has already passed when the test gets
    // control back.
    Step();
  }
  // One engine frame (routines, delayed destroys) and one act update.
  void Step(float dt = 0.25f) {
    player.Step(dt);
    ActMgr::Update();
  }
  static bool Running() { return ActMgr::DriveMapMain().ContainsKey("k"); }
  // Null when the set has left the map, holds no acts, or its first act is of another type. The
  // set keeps ownership, so fetch the pointer again after a Step that may end the set.
  template <class T>
  static T* TheAct() {
    const auto* s = ActMgr::DriveMapMain().Find("k");
    if (!s || !*s || (*s)->Acts().empty()) return nullptr;
    return dynamic_cast<T*>((*s)->Acts()[0].get());
  }
  // Active objects of that name.
  static int Shown(const std::string& name) {
    int n = 0;
    engine::SceneManager::VisitObjects(false, [&](engine::SceneObject* o) {
      // Adds 1 for a match and 0 otherwise; returning true lets the visit go on, so several
      // instances with one name are counted.
      n += o->Name() == name;
      return true;
    });
    return n;
  }
  // Taking the messages empties the capture, so they are gathered in dmessages first; a later call
  // can then still find a text that was logged before an earlier one.
  bool DLogged(std::string_view text) {
    for (auto& m : dcapture.TakeMessages()) dmessages.push_back(std::move(m));
    for (const auto& m : dmessages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  static KXW::ActPropertyData S(const std::string& n, const std::string& v, const std::string& t = "string") {
    return {n, v, t};
  }

  KXW::testing::DCapture dcapture;
  std::vector<std::string> dmessages;
};

}  // namespace KXW::Act::testing
