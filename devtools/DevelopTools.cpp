/*
 * Takes the launch environment and switches from the launch text and draws the developer overlay.
 * ProcessStartupParms should run before the environment is used, since reading it through E fixes
 * an unset one to Gold, although a later parse can still replace that. On the component, Start may
 * disable it, caps the frame rate and runs Init to look up the address; Update measures the frame
 * rate, and OnGUI draws from these fields and changes them through its buttons.
 */
#include "devtools/DevelopTools.h"

#include <unistd.h>

#include "act/actor/ActorMgr.h"
#include "boot/identity/AppInfos.h"
#include "boot/identity/KXWBuildChannel.h"
#include "devtools/console/KDBEditorShellRemote.h"
#include "core/log/D.h"
#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Enumerator.h"
#include "engine/runtime/LaunchIntent.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/runtime/Time.h"
#include "engine/text/Format.h"
#include "net/transport/NetHelper.h"
#include "scene/rendering/GameQuality.h"

namespace KXW {
namespace {

// The entrance follows the launch's environment.
[[maybe_unused]] const bool gEntranceType = (AppInfos::EnvironmentEntrance = [] {
  // Static initialisation stores only the function. The environment is read when it is called, so
  // E does not fix Gold before the launch text is parsed.
  switch (DevelopTools::E()) {
    case DevelopTools::Env::Dev: return AppInfos::EntranceType::Dev;
    case DevelopTools::Env::Beta: return AppInfos::EntranceType::Beta;
    default: return AppInfos::EntranceType::Gold;
  }
}, true);
// Scene data places the overlay; only it sets the blank-button start.
const engine::StartupHook kDevelopToolsTypesHook(engine::StartupPhase::BeforeFirstScene, "developer overlay type", [] {
  engine::prefab::ComponentType<DevelopTools>{DevelopTools::kTypeName}.Field("mHideAtStartUP",
                                                                            &DevelopTools::mHideAtStartUP);
});

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::vector<asio::ip::address> OwnAddresses() {
  // Zero-filled and filled one byte short, so the name ends in a null even when it is cut off.
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  try {
    return ::Helper::NetHelper::ParseIPAddresses(host);
  } catch (const std::exception&) {
    return {};  // an unresolvable name has no addresses
  }
}

const char* TierName(int tier) {
  // The position is the tier number that SetQuality takes, so 4 is "HighQuality"; the order must
  // follow the tiers.
  static const char* const kNames[GameQuality::kTierCount] = {"LowestQuality", "LowQuality",   "MediumLowQuality",
                                                              "MediumQuality", "HighQuality", "VeryHighQuality"};
  return tier >= 0 && tier < GameQuality::kTierCount ? kNames[tier] : "";
}

}  // namespace

DevelopTools::Env DevelopTools::E() {
  if (s_Env == Env::None) s_Env = Env::Gold;
  return s_Env;
}

std::optional<std::string> DevelopTools::GetIntentData() { return engine::LaunchIntent::Data(); }

void DevelopTools::ProcessStartupParms() {
  std::optional<std::string> data = GetIntentData();
  if (!data || data->empty()) return;
  const std::string& s = *data;
  // Dev is tested first and wins wherever it stands in the text. With neither parameter the
  // environment keeps its earlier value.
  if (Has(s, "env=dev")) {
    s_Env = Env::Dev;
  } else if (Has(s, "env=beta")) {
    s_Env = Env::Beta;
  }
  if (Has(s, "open_log=true")) D::ForceOpenLog = true;
  if (Has(s, "disable_update=true")) DisableUpdate = true;
  // Tests the text and not s_Env: "env=beta&env=dev&disable_guide=true" selects Dev and still
  // turns the guide off.
  if (Has(s, "env=beta") && Has(s, "disable_guide=true")) DisableGuide = true;
}

void DevelopTools::SetDataFromIOSURL(const std::string& s) {
  if (s.empty()) return;
  mIOSURL = s;
  ProcessStartupParms();
  // Comes after the parse, so that boot restarts with the new values; with no hook installed,
  // nothing restarts.
  if (RestartBootFrom) RestartBootFrom(*this);
}

std::string DevelopTools::GetIpAddress() {
  const std::vector<asio::ip::address> addresses = HostAddresses ? HostAddresses() : OwnAddresses();
  std::string result;
  for (const asio::ip::address& a : addresses) {
    if (!a.is_v4()) continue;
    const std::string text = a.to_string();
    if (text.rfind("172.", 0) == 0 || text.rfind("192.", 0) == 0) return text;
    result += " " + text;
  }
  return result;
}

void DevelopTools::Start() {
  // Does not return, so a disabled overlay still caps the frame rate and looks up the address.
  if (KXWBuildChannel::Channel() == "master" && E() == Env::Gold) SetEnabled(false);
  engine::Application::SetTargetFrameRate(30);
  StartCoroutine(Init());
  m_guiStyle = engine::GUIStyle{};
  m_guiStyle.normalTextColor = engine::Color::White();
}

engine::Routine DevelopTools::Init() {
  // Puts the lookup after the frame's GUI event, so the first event still shows an empty address.
  co_yield engine::EndOfFrame();
  mIP = GetIpAddress();
}

void DevelopTools::Update() {
  const float now = engine::Time::RealtimeSinceStartup();
  const int frame = engine::Time::FrameCount();
  // Frames add up until more than mRecalcDelta has passed: 31 frames in 1.033 s give about 30. The
  // test also keeps the divisor below above zero.
  if (now - mLastCalcTime <= mRecalcDelta) return;
  mFps = static_cast<float>(frame - mLastFrameCount) / (now - mLastCalcTime);
  mLastFrameCount = frame;
  mLastCalcTime = now;
}

void DevelopTools::OnGUI() {
  using engine::GUILayout;
  m_guiStyle.fontSize = 30;
  // Takes back the 80 that an open quality row set in the previous event, since the style lives on
  // between events.
  m_guiStyle.paddingLeft = 0;
  if (mHideAtStartUP) {
    if (GUILayout::Button("      ", m_guiStyle)) mHideAtStartUP = false;
    return;
  }
  const char* tier = TierName(GameQuality::Quality());
  if (!mShowDetails) {
    if (GUILayout::Button(engine::text::Format("FPS:{0:F1}, QLY:{1}", mFps, tier), m_guiStyle)) mShowDetails = true;
    return;
  }
  if (GUILayout::Button(engine::text::Format("FPS:{0:F1}", mFps), m_guiStyle)) {
    // The press ends this event's drawing; the collapsed button appears from the next event on.
    mShowDetails = false;
    return;
  }
  GUILayout::Label("VER: " + engine::Application::Version(), m_guiStyle);
  GUILayout::Label("DBG: " + mIP + ":" + std::to_string(Debugger::KDBEditorShellRemote::Port.load()), m_guiStyle);
  GUILayout::Label("MaxResolution: " + std::to_string(GameQuality::ScreenWidth) + " * " +
                       std::to_string(GameQuality::ScreenHeight),
                   m_guiStyle);
  m_guiStyle.fixedHeight = 50;
  if (GUILayout::Button(std::string("QLY: ") + tier, m_guiStyle)) m_SettingQuality = !m_SettingQuality;
  if (m_SettingQuality) {
    m_guiStyle.paddingLeft = 80;
    for (int t = 0; t < GameQuality::kTierCount; ++t)
      if (GUILayout::Button(TierName(t), m_guiStyle)) GameQuality::SetQuality(t);
  }
  GUILayout::Label("Actors: " + std::to_string(Act::ActorMgr::ActorCount), m_guiStyle);
  GUILayout::Label("PlayerID: " + mPlayerID, m_guiStyle);
}

void DevelopTools::ResetForTests() {
  s_Env = Env::None;
  DisableUpdate = false;
  DisableGuide = false;
  mIOSURL.clear();
  HostAddresses = nullptr;
}

}  // namespace KXW
