#pragma once
// The application's paths, identity and lifecycle requests. The runner sets
// the paths from its arguments; headless, the display requests are kept and
// do nothing else.
#include <string>
#include <vector>

namespace engine {

// The engine's platform numbers.
enum class RuntimePlatform : int { OSXEditor = 0, WindowsEditor = 7, IPhonePlayer = 8, Android = 11 };

class Application {
 public:
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSleepSetting = -2;

  // The writable data directory.
  static const std::string& PersistentDataPath();
  static void SetPersistentDataPath(std::string path);
  // The read-only package directory (bundles, build info).
  static const std::string& PackagePath();
  static void SetPackagePath(std::string path);
  // The project's data directory, which editor-only rules look at.
  static const std::string& DataPath();
  static void SetDataPath(std::string path);

  // Android unless set: the headless runner counts as a device.
  static RuntimePlatform Platform();
  static void SetPlatform(RuntimePlatform platform);
  static bool IsEditor();
  static void SetIsEditor(bool editor);
  // True headless; tests set it false for the editor's edit mode.
  static bool IsPlaying() { return playing_; }
  static void SetIsPlayingForTests(bool playing) { playing_ = playing; }

  // The application identifier (the Android package name).
  static const std::string& Identifier();
  static void SetIdentifier(std::string identifier);

  // The product's name, as folders on shared storage are named after it.
  static const std::string& ProductName();
  static void SetProductName(std::string name);

  // The installed version.
  static const std::string& Version();
  static void SetVersion(std::string version);

  // -1: the platform's default.
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);
  static bool RunInBackground();
  static void SetRunInBackground(bool on);
  static int SleepTimeout();
  static void SetSleepTimeout(int timeout);

  // The frame loop stops after the current frame.
  static void Quit();
  static bool IsQuitRequested();
  // Recorded, in order; nothing is opened.
  static void OpenURL(std::string url);
  static const std::vector<std::string>& OpenedURLs();
  // A request to collect unused memory: nothing to do here.
  static void CollectMemory() {}

  static void ResetForTests();
 private:
  static inline bool playing_ = true;
};

}  // namespace engine
