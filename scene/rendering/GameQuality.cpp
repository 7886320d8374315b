/*
 * Keeps one tier for the process and pushes it out to shaders, resolution, engine settings and
 * preferences. The tier starts at -1, meaning none, until a first Quality() read or an accepted
 * SetQuality fills it; both then run ChangeQuality, which ends by raising QualityChanged. Rendered
 * sizes are worked out from the raw screen size, so ReadScreen has to capture that before the
 * first SetResolution. QualityControlNode listens to the event, while QualitySetting drives the
 * manager from a component.
 */
#include "scene/rendering/GameQuality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/io/Preferences.h"
#include "map/camera/facade/AutoHideOutline.h"
#include "map/camera/facade/CameraRender.h"
#include "scene/rendering/GamePassControl.h"
#include "engine/platform/DeviceFacts.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Log.h"

namespace KXW {

namespace {
// The map reads the camera height and the resolution that this area keeps.
[[maybe_unused]] const bool gMapReadings = (AutoHideOutlineBase::CameraHeight = [] { return GamePassControl::s_CameraHeight; },
                                            CameraRender::Resolution = [] {
                                              // Evaluated on each call, so the map gets the size
                                              // of the latest tier change and not the one at
                                              // start-up.
                                              return std::pair<int, int>(GameQuality::ScreenWidth, GameQuality::ScreenHeight);
                                            },
                                            true);
}  // namespace

// Provisional values from static initialization; ReadScreen takes the size again at first use.
int GameQuality::RawScreenW = engine::Screen::Width();
int GameQuality::RawScreenH = engine::Screen::Height();

namespace {

struct GameQualityState {
  int quality = -1;
  bool screenRead = false;
};

// A function-local static is built on the first call, so it is ready whatever order the static
// initializers run in.
GameQualityState& TheGameQuality() {
  static GameQualityState s;
  return s;
}

constexpr std::array<int, GameQuality::kTierCount> kMaxHeights{500, 640, 720, 720, 1080, 1080};

bool ValidTier(int tier) { return tier >= 0 && tier < GameQuality::kTierCount; }

// The device's resolution, once: later changes are the manager's own.
void ReadScreen() {
  // A second capture would take the reduced size for the device's: after tier 0 on 1920x1080 the
  // raw size would become 889x500, and no tier could get back to 1080.
  if (TheGameQuality().screenRead) return;
  TheGameQuality().screenRead = true;
  GameQuality::RawScreenW = GameQuality::ScreenWidth = engine::Screen::Width();
  GameQuality::RawScreenH = GameQuality::ScreenHeight = engine::Screen::Height();
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Counts the steps reached, each one inclusive: 2300 against {2250, 2300, 2350, 2450} gives 2.
int TierByFrequency(int mhz, std::initializer_list<int> steps) {
  int tier = 0;
  for (int step : steps)
    if (mhz >= step) ++tier;
  return tier;
}

}  // namespace

int GameQuality::MaxScreenHeight(int tier) { return kMaxHeights[static_cast<size_t>(std::clamp(tier, 0, kTierCount - 1))]; }

int GameQuality::Quality() {
  if (TheGameQuality().quality >= 0) return TheGameQuality().quality;
  ReadScreen();
  const int stored = engine::Preferences::GetInt(kPreferenceKey, -1);
  // A stored value no tier has counts as none.
  TheGameQuality().quality = ValidTier(stored) ? stored : GetDefaultQuality();
  // The tier is already in the state, so a QualityChanged listener that calls Quality() gets it at
  // once instead of choosing again.
  ChangeQuality();
  return TheGameQuality().quality;
}

void GameQuality::SetQuality(int quality) {
  if (!ValidTier(quality)) {
    engine::Log::Warning("GameQuality.SetQuality: " + std::to_string(quality) + " is no tier (0-5); nothing changes");
    return;
  }
  // Compares with the state and not with Quality(): while it is still -1 every valid tier passes,
  // and the device default is never worked out.
  if (quality == TheGameQuality().quality) return;
  ReadScreen();
  TheGameQuality().quality = quality;
  ChangeQuality();
}

GameQuality::RenderQuality GameQuality::GetDefaultQualityEnum() {
  const engine::DeviceFacts& d = engine::Device::Facts();
  const bool qualcomm = d.graphicsDeviceVendor == "Qualcomm";
  int tier = 0;
  if (d.processorCount <= 4) {
    if (!qualcomm)
      tier = 0;
    else if (Contains(d.graphicsDeviceName, "Adreno") && Contains(d.graphicsDeviceName, "530"))
      tier = d.processorFrequency < 2050 ? 1 : 2;
    else
      tier = 4;
  } else if (d.processorCount < 8) {
    tier = 0;
  } else if (qualcomm) {
    tier = 1 + TierByFrequency(d.processorFrequency, {2050, 2250, 2350});
  } else {
    tier = TierByFrequency(d.processorFrequency, {2250, 2300, 2350, 2450});
  }
  // Twice: a listed chip ends two tiers lower.
  for (int i = 0; i < 2; ++i)
    if (IsLowGPU() && tier > 0) --tier;
  return static_cast<RenderQuality>(tier);
}

// Searches the processor name, not the graphics chip's. The first family found decides alone, so
// "kirin 970 mt6750" is not low.
bool GameQuality::IsLowGPU() {
  const std::string& p = engine::Device::Facts().processorType;
  if (Contains(p, "kirin")) return Contains(p, "659") || Contains(p, "955");
  if (Contains(p, "mt67")) return Contains(p, "6797") || Contains(p, "6750") || Contains(p, "6752");
  if (Contains(p, "qualcomm")) return Contains(p, "8976") || Contains(p, "8953");
  return false;
}

void GameQuality::ChangeQuality() {
  ReadScreen();
  const int tier = TheGameQuality().quality;
  if (!ValidTier(tier)) return;
  engine::Log::Info("SetQuality:" + std::to_string(tier));
  ChangeQualityShader();
  ChangeQualityScreen();
  engine::QualitySettings::SetQualityLevel(tier, true);
  // Tests the device's own height, not the rendered one: a 1080 screen at tier 0 renders 500 lines
  // yet does not get this limit.
  if (RawScreenH <= 720 && tier <= 2) engine::QualitySettings::SetMasterTextureLimit(1);
  engine::Preferences::SetInt(kPreferenceKey, tier);
  engine::Preferences::Save();
  if (!QualityChanged().Empty()) QualityChanged().Invoke();
}

void GameQuality::ChangeQualityShader() {
  const int tier = std::max(TheGameQuality().quality, 0);
  engine::Shader::SetGlobalMaximumLOD(tier * 50 + 300);
  engine::Shader::SetGlobalFloat("_Quality", static_cast<float>(tier));
}

void GameQuality::ChangeQualityScreen() {
  ReadScreen();
  const int tier = std::max(TheGameQuality().quality, 0);
  ScreenHeight = std::min(RawScreenH, MaxScreenHeight(tier));
  // A screen no taller than the lowest tier's still renders two thirds of it.
  if (tier == 0 && ScreenHeight == RawScreenH)
    ScreenHeight = static_cast<int>(std::ceil(static_cast<float>(static_cast<double>(ScreenHeight) * 0.667)));
  // Keeps the device's aspect ratio and rounds up: 500 x 1920 / 1080 is 888.9, so 889.
  ScreenWidth = static_cast<int>(
      std::ceil(static_cast<float>(ScreenHeight) * static_cast<float>(RawScreenW) / static_cast<float>(RawScreenH)));
  engine::Screen::SetResolution(ScreenWidth, ScreenHeight, true);
}

void GameQuality::SetReplacementShaderLOD(int lod) { engine::Shader::SetGlobalMaximumLOD(lod); }

// The stored tier as it stands: this must not choose one (-1 gives 250).
void GameQuality::ResetReplacementShaderLOD() { engine::Shader::SetGlobalMaximumLOD(TheGameQuality().quality * 50 + 300); }

// Never freed, so a component destroyed while the process exits can still remove its key.
engine::Event<>& GameQuality::QualityChanged() {
  static auto* event = new engine::Event<>();
  return *event;
}

void GameQuality::ResetForTests() {
  TheGameQuality() = GameQualityState();
  QualityChanged().RemoveAll();
  RawScreenW = ScreenWidth = engine::Screen::Width();
  RawScreenH = ScreenHeight = engine::Screen::Height();
}

namespace {
// The key a node's OnQualityLevelChosen subscribes under.
engine::EventKey NodeKey(const QualityControlNode* node) { return {node, 1}; }
}  // namespace

void QualityControlNode::Start() {
  engine::Ref<QualityControlNode> self(this);
  GameQuality::QualityChanged().Add(NodeKey(this), [self] {
    if (QualityControlNode* n = self.Get()) n->OnQualityLevelChosen();
  });
  OnQualityLevelChosen();
}

void QualityControlNode::OnDestroy() { GameQuality::QualityChanged().Remove(NodeKey(this)); }

// Compares with this component's own last tier, not the manager's: after other code moves the tier
// from 5 to 1, asking a setting that holds 5 for 5 again does nothing.
void QualitySetting::SetQuality(int quality) {
  if (quality == m_Quality) return;
  if (quality < 0 || quality >= GameQuality::kTierCount) {
    GameQuality::SetQuality(quality);  // refused there, with its warning
    return;
  }
  m_RenderQuality = static_cast<GameQuality::RenderQuality>(quality);
  m_Quality = quality;
  GameQuality::SetQuality(quality);
}

}  // namespace KXW
