/*
 * Starts the engine from its options, loads scenes through a replaceable loader and clears
 * process-wide state between tests. Start sets the paths, log, clock and launch data before it
 * runs a hook or loads a scene, so that code can already read them. Each load passes through
 * BeginLoading, the loader and FinishLoading in turn, and a loader that returns false or throws a
 * std::exception does not cut this short.
 */
#include "engine/runtime/Engine.h"

#include <thread>

#include "engine/anim/AnimationPhase.h"
#include "engine/assets/Resources.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/io/Preferences.h"
#include "engine/net/Reachability.h"
#include "engine/net/WebRequest.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/DeviceFacts.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Lighting.h"
#include "engine/render/PostProcessing.h"
#include "engine/render/Renderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Debug.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/LaunchIntent.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/runtime/Time.h"
#include "engine/input/TouchScreenKeyboard.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Layout.h"
#include "engine/scene/SceneObject.h"
#include "engine/timing/TimerScheduler.h"
#include "engine/video/VideoPlayer.h"

namespace engine {
namespace {

// Created on first use, so a loader can be set even during static initialization.
Engine::SceneLoader& Loader() {
  static Engine::SceneLoader loader;
  return loader;
}

}  // namespace

void Engine::SetSceneLoader(SceneLoader loader) { Loader() = std::move(loader); }

Scene* Engine::LoadScene(const std::string& name, bool additive) {
  Scene* scene = SceneManager::BeginLoading(name, {}, additive);
  if (auto& loader = Loader()) {
    // Stays false when the loader throws, so a throw leaves two log entries: the exception and the
    // error below.
    bool ok = false;
    try {
      ok = loader(*scene, name);
    } catch (const std::exception& e) {
      LogCaughtException(e, "loading the scene " + name);
    }
    if (!ok) Log::Error("the scene " + name + " could not be loaded; it stays empty");
  }
  // Reached after a failed load too, so the scene opened by BeginLoading is still finished, with
  // whatever objects the loader had added.
  SceneManager::FinishLoading(scene, !additive);
  return scene;
}

Scene* Engine::Start(const EngineOptions& options) {
  Application::SetPersistentDataPath(options.dataDir);
  Application::SetPackagePath(options.packageDir);
  Application::SetDataPath(options.projectDir.empty() ? options.packageDir : options.projectDir);
  Application::SetIsEditor(options.isEditor);
  if (!options.version.empty()) Application::SetVersion(options.version);
  Log::SetMainThread(std::this_thread::get_id());
  Log::SetLevel(options.logLevel);
  // Only switches manual mode on; with the option false, a clock that is already manual stays so.
  if (options.manualClock) Clock::SetManual(true);
  // Tests for presence, not content: an empty text is still handed over.
  if (options.launchData) LaunchIntent::SetData(options.launchData);
  StartupHooks::Run(StartupPhase::BeforeFirstScene);
  Scene* first = LoadScene(options.firstScene, false);
  // Runs even if the first scene failed to load, so these hooks cannot count on its objects.
  StartupHooks::Run(StartupPhase::AfterFirstScene);
  return first;
}

// A subsystem with process-wide state needs its own call here, or that state carries over from one
// test to the next. The EngineTest fixture resets the log and the clock itself, right after this
// call.
void Engine::ResetForTests() {
  RoutineRunner::ResetForTests();
  TimerScheduler::ResetForTests();
  anim::ResetForTests();
  Behaviour::ResetForTests();
  SceneManager::ResetForTests();
  Object::ResetPendingDestroysForTests();
  Physics::ResetForTests();
  Physics2D::ResetForTests();
  Debug::ResetForTests();
  GUI::ResetForTests();
  Time::ResetForTests();
  Application::ResetForTests();
  Player::ResetForTests();
  StartupHooks::ResetForTests();
  LaunchIntent::ResetForTests();
  WebRequests::ResetForTests();
  Reachability::ResetForTests();
  Preferences::ResetForTests();
  Screen::ResetForTests();
  Input::ResetForTests();
  Graphic::ResetForTests();
  TouchScreenKeyboard::ResetForTests();
  RenderTexture::ResetForTests();
  Shader::ResetGlobalsForTests();
  Camera::ResetForTests();
  LayoutRebuilder::ResetForTests();
  Renderer::ResetForTests();
  PostProcessing::ResetForTests();
  Graphics::ResetForTests();
  QualitySettings::ResetForTests();
  RenderSettings::ResetForTests();
  LightmapSettings::ResetForTests();
  VideoPlayer::ResetForTests();
  Device::ResetForTests();
  AdvertisingId::ResetForTests();
  Resources::ResetForTests();
  android::ResetForTests();
  // Empties the function and frees what the loader captured, so nothing from one test is called in
  // another.
  Loader() = nullptr;
}

}  // namespace engine
