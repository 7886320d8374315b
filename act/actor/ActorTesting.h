/*
 * Builds the world an actor test runs in. The constructor registers component types, clears the
 * static managers, writes controllers and prefabs as JSON, packs them into one bundle and
 * initializes the asset layer with it; the destructor clears the managers again. Tests then load
 * the templates by the path constants and step the inherited player to let frames pass. Messages
 * sent through D are gathered by the fixture, so a test can check what was logged.
 */
#pragma once
// For tests of actors: a test bundle of unit templates (controllers, the
// Animators list, renderers, bones) and effects, packed and loaded through
// the asset layer, with the act types registered. Include it from tests only.
#include <gtest/gtest.h>

#include <string>

#include "act/ActExports.h"
#include "act/actor/ActorMgr.h"
#include "act/actor/EffectMgr.h"
#include "boot/bundles/BundleTesting.h"
#include "boot/resources/ResourceMgr.h"
#include "core/common/DCapture.h"
#include "engine/anim/Animation.h"
#include "engine/render/Renderer.h"
#include "engine/anim/Animator.h"
#include "engine/runtime/StartupHooks.h"
#include "ui/framework/FrameworkExports.h"

namespace KXW::Act::testing {

// These paths carry the "Assets/" prefix that the Write calls below leave out; the two spellings
// have to stay in step.
inline constexpr const char* kUnit = "Assets/Res/Combat/unit.prefab";
inline constexpr const char* kMulti = "Assets/Res/Combat/multi.prefab";
inline constexpr const char* kMixed = "Assets/Res/Combat/mixed.prefab";
inline constexpr const char* kClips = "Assets/Res/Combat/clips.prefab";
inline constexpr const char* kTank = "Assets/Res/Combat/tank.prefab";

class ActorTest : public AB::testing::BundleTest {
 protected:
  ActorTest() {
    // Hooks and type registrations come before any template is loaded, since the prefabs name
    // their components by type string.
    engine::StartupHooks::Run(engine::StartupPhase::BeforeFirstScene);
    engine::RegisterAnimationTypes();
    engine::RegisterRenderTypes();
    RegisterActTypes();
    RegisterUiFrameworkTypes();
    // These managers hold static state, which would otherwise carry over from an earlier test in
    // the same process.
    ResourceMgr::ResetForTests();
    ActorMgr::ResetForTests();
    EffectMgr::ResetForTests();
    // Two layers, so look-at angles reach the parameters.
    Write("Res/Combat/unit.controller", R"({
      "layers": [
        {"name": "Base Layer", "states": [
          {"name": "idle", "clip": "unit_idle", "length": 2.0, "loop": true},
          {"name": "walk", "clip": "unit_walk", "length": 1.0, "loop": true}]},
        {"name": "Head", "states": [{"name": "look", "clip": "unit_look", "length": 1.0, "loop": true}]}],
      "parameters": [{"name": "LookAtYaw", "type": "float", "default": 0},
                     {"name": "LookAtPitch", "type": "float", "default": 0},
                     {"name": "Speed", "type": "float", "default": 0}]})");
    // Only one layer and no look-at parameters, so an actor using this controller shows what
    // happens when looking at a target is not supported.
    Write("Res/Combat/part.controller", R"({
      "layers": [{"name": "Base Layer", "states": [
          {"name": "idle", "clip": "part_idle", "length": 1.0, "loop": true},
          {"name": "walk", "clip": "part_walk", "length": 1.0, "loop": true}]}],
      "parameters": [{"name": "move_dir_x", "type": "float", "default": 0},
                     {"name": "move_dir_z", "type": "float", "default": 0},
                     {"name": "fire_dir_x", "type": "float", "default": 0},
                     {"name": "fire_dir_z", "type": "float", "default": 0}]})");
    // State names differ from clip names, and "run" is used twice, which lets a test tell states
    // from clips and see whether repeats are kept.
    Write("Res/Combat/clips.controller", R"({
      "layers": [{"name": "Base Layer", "states": [
          {"name": "a", "clip": "run"}, {"name": "b", "clip": "idle"}, {"name": "c", "clip": "run"}]}]})");
    // Three renderers, one of them on an inactive child: gathering from active parts finds two,
    // while a search that includes inactive ones finds three. The "point" object sits two levels
    // below "body" to test deep searches.
    Write("Res/Combat/unit.prefab", R"({"objects": [{"name": "unit",
      "components": [{"type": "engine.Animator", "fields": {"controller": {"asset": "Assets/Res/Combat/unit.controller"}}},
                     {"type": "engine.MeshFilter", "fields": {"sharedMesh": "Cube"}}, {"type": "engine.MeshRenderer"}],
      "children": [
        {"name": "body", "components": [{"type": "engine.SkinnedMeshRenderer"}],
         "children": [{"name": "Bip01", "children": [{"name": "point"}]}]},
        {"name": "hidden", "active": false, "components": [{"type": "engine.SkinnedMeshRenderer"}]},
        {"name": "root"}]}]})");
    // No controller of its own; three listed.
    Write("Res/Combat/multi.prefab", R"({"objects": [{"name": "multi",
      "components": [{"type": "KXW.Act.Animators", "fields": {"animators": [
          {"ref": "multi/a"}, {"ref": "multi/b"}, {"ref": "multi/c"}]}}],
      "children": [)" + Part("a") + "," + Part("b") + "," + Part("c") + R"(]}]})");
    // A controller of its own that is not the list's first.
    Write("Res/Combat/mixed.prefab", R"({"objects": [{"name": "mixed",
      "components": [{"type": "engine.Animator", "fields": {"controller": {"asset": "Assets/Res/Combat/part.controller"}}},
                     {"type": "KXW.Act.Animators", "fields": {"animators": [{"ref": "mixed/a"}, {"ref": "mixed/b"}]}}],
      "children": [)" + Part("a") + "," + Part("b") + R"(]}]})");
    Write("Res/Combat/clips.prefab", R"({"objects": [{"name": "clips", "components": [
      {"type": "engine.Animator", "fields": {"controller": {"asset": "Assets/Res/Combat/clips.controller"}}}]}]})");
    // The root has no animator; the two parts are children named "base" and "gun".
    Write("Res/Combat/tank.prefab", R"({"objects": [{"name": "tank", "children": [)" + Part("base") + "," +
                                        Part("gun") + R"(]}]})");
    Write("Effects/Fire/Big.prefab", R"({"objects": [{"name": "Big"}]})");
    // Packing comes after the last Write, as the bundle takes in the two folders written above.
    Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "combat.ab", "assets": ["Res/Combat", "Effects"]}]})"));
    Run(AB::Bundles::Initialize(false, false));
  }
  // This body runs before the base fixture is torn down, so the managers let go of their actors
  // and assets while the base's parts still exist.
  ~ActorTest() override {
    ActorMgr::ResetForTests();
    EffectMgr::ResetForTests();
    ResourceMgr::ResetForTests();
  }

  // One child object with its own animator, as JSON text to be joined into a "children" array; the
  // caller adds the commas.
  static std::string Part(const std::string& name) {
    return R"({"name": ")" + name +
           R"(", "components": [{"type": "engine.Animator", "fields": {"controller": {"asset": "Assets/Res/Combat/part.controller"}}}]})";
  }

  // Whether a record containing text went through D.
  bool DLogged(std::string_view text) { return DCount(text) > 0; }
  // Taking the messages empties the capture, so they are moved to dlogged first and counted there.
  // Counts therefore cover the whole test so far: a message seen by one check is still found by
  // the next.
  int DCount(std::string_view text) {
    for (auto& m : dcapture.TakeMessages()) dlogged.push_back(std::move(m));
    int n = 0;
    for (const auto& m : dlogged) n += m.find(text) != std::string::npos;
    return n;
  }

  // As a member it is built before the constructor body, so the capture is already in place while
  // the templates are loaded.
  KXW::testing::DCapture dcapture;
  std::vector<std::string> dlogged;

  // Frames until the loads over frames have finished (or a limit).
  void StepFrames(int n) {
    // A step of zero lets work spread over frames move on while game time stands still.
    for (int i = 0; i < n; ++i) player.Step(0);
  }
};

}  // namespace KXW::Act::testing
