#include "engine/runtime/Application.h"

namespace engine {
namespace {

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

AppState& S() {
  static AppState s;
  return s;
}

}  // namespace

const std::string& Application::PersistentDataPath() { return S().persistentDataPath; }
void Application::SetPersistentDataPath(std::string path) { S().persistentDataPath = std::move(path); }
const std::string& Application::PackagePath() { return S().packagePath; }
void Application::SetPackagePath(std::string path) { S().packagePath = std::move(path); }
const std::string& Application::DataPath() { return S().dataPath; }
void Application::SetDataPath(std::string path) { S().dataPath = std::move(path); }
RuntimePlatform Application::Platform() { return S().platform; }
void Application::SetPlatform(RuntimePlatform platform) { S().platform = platform; }
bool Application::IsEditor() { return S().editor; }
void Application::SetIsEditor(bool editor) { S().editor = editor; }
const std::string& Application::Identifier() { return S().identifier; }
void Application::SetIdentifier(std::string identifier) { S().identifier = std::move(identifier); }
const std::string& Application::ProductName() { return S().productName; }
void Application::SetProductName(std::string name) { S().productName = std::move(name); }
const std::string& Application::Version() { return S().version; }
void Application::SetVersion(std::string version) { S().version = std::move(version); }
int Application::TargetFrameRate() { return S().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }
bool Application::RunInBackground() { return S().runInBackground; }
void Application::SetRunInBackground(bool on) { S().runInBackground = on; }
int Application::SleepTimeout() { return S().sleepTimeout; }
void Application::SetSleepTimeout(int timeout) { S().sleepTimeout = timeout; }
void Application::Quit() { S().quitRequested = true; }
bool Application::IsQuitRequested() { return S().quitRequested; }
void Application::OpenURL(std::string url) { S().openedUrls.push_back(std::move(url)); }
const std::vector<std::string>& Application::OpenedURLs() { return S().openedUrls; }
void Application::ResetForTests() {
  S() = AppState();
  playing_ = true;
}

}  // namespace engine
