/*
 * Holds the application's settings and requests in one process-wide AppState, created on first use
 * and accessed without locking. Most methods are plain reads and writes of it, and the setters
 * store what they are given unchecked. Quit and OpenURL act on nothing themselves: they leave a
 * flag and a list for other code to read.
 */
#include "engine/runtime/Application.h"

namespace engine {
namespace {

// The initialisers are the defaults that apply until a setter runs, and the ones ResetForTests
// returns to. The three paths start empty, so they must be set before anything builds on them.
struct AppState {
  std::string persistentDataPath;
  std::string packagePath;
  std::string dataPath;
  RuntimePlatform platform = RuntimePlatform::Android;
  bool editor = false;
  std::string identifier = "com.kxw.player";
  std::string productName = "KXW";
  std::string version = "1.0.0";
  int targetFrameRate = -1;
  bool runInBackground = false;
  int sleepTimeout = Application::kSystemSleepSetting;
  bool quitRequested = false;
  std::vector<std::string> openedUrls;
};

AppState& TheApplication() {
  static AppState s;
  return s;
}

}  // namespace

// The string getters return references into the shared state, so a caller that holds on to one
// sees the text change with the next setter or reset; copy it to keep the old value.
const std::string& Application::PersistentDataPath() { return TheApplication().persistentDataPath; }
void Application::SetPersistentDataPath(std::string path) { TheApplication().persistentDataPath = std::move(path); }
const std::string& Application::PackagePath() { return TheApplication().packagePath; }
void Application::SetPackagePath(std::string path) { TheApplication().packagePath = std::move(path); }
const std::string& Application::DataPath() { return TheApplication().dataPath; }
void Application::SetDataPath(std::string path) { TheApplication().dataPath = std::move(path); }
RuntimePlatform Application::Platform() { return TheApplication().platform; }
void Application::SetPlatform(RuntimePlatform platform) { TheApplication().platform = platform; }
bool Application::IsEditor() { return TheApplication().editor; }
void Application::SetIsEditor(bool editor) { TheApplication().editor = editor; }
const std::string& Application::Identifier() { return TheApplication().identifier; }
void Application::SetIdentifier(std::string identifier) { TheApplication().identifier = std::move(identifier); }
const std::string& Application::ProductName() { return TheApplication().productName; }
void Application::SetProductName(std::string name) { TheApplication().productName = std::move(name); }
const std::string& Application::Version() { return TheApplication().version; }
void Application::SetVersion(std::string version) { TheApplication().version = std::move(version); }
int Application::TargetFrameRate() { return TheApplication().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { TheApplication().targetFrameRate = fps; }
bool Application::RunInBackground() { return TheApplication().runInBackground; }
void Application::SetRunInBackground(bool on) { TheApplication().runInBackground = on; }
int Application::SleepTimeout() { return TheApplication().sleepTimeout; }
void Application::SetSleepTimeout(int timeout) { TheApplication().sleepTimeout = timeout; }
// The flag stays up until ResetForTests, as nothing else here lowers it.
void Application::Quit() { TheApplication().quitRequested = true; }
bool Application::IsQuitRequested() { return TheApplication().quitRequested; }
void Application::OpenURL(std::string url) { TheApplication().openedUrls.push_back(std::move(url)); }
const std::vector<std::string>& Application::OpenedURLs() { return TheApplication().openedUrls; }
void Application::ResetForTests() {
  TheApplication() = AppState();
  // The playing flag is a static of the class and not part of AppState, so the assignment above
  // does not reach it.
  playing_ = true;
}

}  // namespace engine
