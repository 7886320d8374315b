#pragma once
// The start-up environment and the developer switches, read from the data
// text of the launching link. A normal launch carries no parameters: the
// environment is Gold and every switch stays off.
// As a component of the boot object (or a child of it), the developer overlay:
// frame rate, quality tier with buttons to change it, version, debug console
// endpoint, resolution, actor count and player id, drawn with the debug GUI.
// A release build in Gold switches it off.
#include <asio/ip/address.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/gui/Gui.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Behaviour.h"

namespace KXW {

class DevelopTools : public engine::Behaviour {
 public:
  enum class Env : int32_t { None = 0, Dev = 1, Beta = 2, Gold = 3 };

  // Never None: the first read fixes an unset environment to Gold.
  static Env E();
  // Scripts may assign it; the environment stays as the launch chose it.
  static void SetE(Env) {}

  // Set by the launch parameters, which only ever switch them on.
  static inline bool DisableUpdate = false;
  static inline bool DisableGuide = false;

  // Each parameter is a case-sensitive substring of the whole data text:
  // "env=dev" (else "env=beta"), "open_log=true", "disable_update=true",
  // and "disable_guide=true", which counts only together with "env=beta".
  static void ProcessStartupParms();
  // The data text of the launching link; nothing when the launch carried none.
  static std::optional<std::string> GetIntentData();
  static const std::string& GetDataFromIOSURL() { return mIOSURL; }

  // Keeps a launch URL handed in by the scripts, reads the start-up
  // parameters again (from the launching link, not from the URL) and restarts
  // boot on the nearest Logo of this object or its parents. An empty URL
  // changes nothing.
  void SetDataFromIOSURL(const std::string& s);
  // The restart, which the start-up sequence above this area installs.
  static inline void (*RestartBootFrom)(DevelopTools& tools) = nullptr;

  // The overlay.
  static constexpr const char* kTypeName = "KXW.DevelopTools";
  static constexpr float mRecalcDelta = 1.0f;  // seconds of real time between frame-rate updates
  // The device's addresses: its own host name resolved (replaceable for tests).
  static inline std::function<std::vector<asio::ip::address>()> HostAddresses;
  // The first IPv4 address beginning "172." or "192.", else every other IPv4
  // address, each after a space; "" when there is none.
  static std::string GetIpAddress();
  void SetPlayerID(const std::string& id) { mPlayerID = id; }

  void Start() override;
  void Update() override;
  void OnGUI() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<DevelopTools>(); }

  int mLastFrameCount = 0;
  float mLastCalcTime = 0;
  float mFps = 0;
  std::string mIP;
  bool mShowDetails = true;
  bool mHideAtStartUP = false;  // only scene data sets it
  bool m_SettingQuality = false;
  engine::GUIStyle m_guiStyle;
  std::string mPlayerID;

  static void ResetForTests();

 private:
  engine::Routine Init();

  static inline Env s_Env = Env::None;
  static inline std::string mIOSURL;
};

}  // namespace KXW
