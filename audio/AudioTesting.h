/*
 * A test derived from AudioTest calls Package to write, pack and announce the audio files, then
 * Init to start the manager. The calls the manager makes land in sim, where tests read them back
 * as text lines. The manager's heart-beat runs beside the test, so time is moved through Advance,
 * which waits for the ticks that are due.
 */
#pragma once
// Test set-up of the audio manager: a package with a sound-bank catalogue,
// banks and the global template, the simulated sound engine, the manager
// reset around each test. Include it from tests only.
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "audio/SDKWwiseMgr.h"
#include "audio/SimulatedSoundEngine.h"
#include "boot/bundles/BundleTesting.h"
#include "core/audio/SDKWwiseMgr.h"

namespace KXW::Wwise::testing {

// UI stores medium 12, Common stores 11 and misses 99, Music misses 11 and 12.
inline const char* kCatalogue = R"(<?xml version="1.0" encoding="utf-8"?>
<SoundBanksInfo>
 <SoundBanks>
  <SoundBank Id="1">
   <Path>UI.bnk</Path><ShortName>UI</ShortName>
   <IncludedEvents>
    <Event Name="Play_click"/>
    <Event Name="Play_dup" MaxAttenuation="-1"/>
    <Event Name="Play_3d" MaxAttenuation="50"/>
    <Event Name="Play_neg" MaxAttenuation="-0.5"/>
    <Event Name="Play_2d" MaxAttenuation="-1.0005"/>
    <Event Name="Play_zero" MaxAttenuation="0"/>
   </IncludedEvents>
   <IncludedMemoryFiles><File Id="12"/></IncludedMemoryFiles>
  </SoundBank>
  <SoundBank Id="2">
   <Path>Music.bnk</Path><ShortName>Music</ShortName>
   <IncludedEvents><Event Name="Play_music"/><Event Name="Play_dup" MaxAttenuation="30"/><Event Name="stop_music"/></IncludedEvents>
   <ExcludedMemoryFiles><File Id="11"/><File Id="12"/></ExcludedMemoryFiles>
  </SoundBank>
  <SoundBank Id="3">
   <Path>Common.bnk</Path><ShortName>Common</ShortName>
   <IncludedEvents><Event Name="Play_common"/></IncludedEvents>
   <IncludedMemoryFiles><File Id="11"/></IncludedMemoryFiles>
   <ExcludedMemoryFiles><File Id="99"/></ExcludedMemoryFiles>
  </SoundBank>
  <SoundBank Id="4">
   <Path>French(France)\Hero_VO.bnk</Path><ShortName>Hero_VO</ShortName>
   <IncludedEvents><Event Name="Play_hero"/></IncludedEvents>
  </SoundBank>
 </SoundBanks>
</SoundBanksInfo>
)";

class AudioTest : public AB::testing::BundleTest {
 protected:
  // sim is ready here because its initialiser runs before this body. The manager is cleared first,
  // then the engine it will call is put in place.
  AudioTest() {
    SDKWwiseMgr::ResetForTests();
    ISoundEngine::SetCurrent(sim);
    RegisterSoundEngineTypes();
    KXW::SDKWwiseMgr::PlayAudio = true;
    KXW::SDKWwiseMgr::WwiseABPath = "Assets/Res/Audio/";
  }
  // The manager is reset while the simulated engine is still current, so whatever it calls on its
  // way out has an engine to go to. The path is put back in case a test changed it.
  ~AudioTest() override {
    SDKWwiseMgr::ResetForTests();
    ISoundEngine::SetCurrent(nullptr);
    KXW::SDKWwiseMgr::WwiseABPath = "Assets/Res/Audio/";
  }

  // The package: the catalogue (unless left out), banks and the global template.
  // Extra catalogues go to Res/Cat<i>/Android/.
  void Package(bool withCatalogue = true, bool withTemplate = true, const std::vector<std::string>& extra = {}) {
    if (withCatalogue) Write("Res/Audio/Android/SoundbanksInfo.bytes", kCatalogue);
    for (size_t i = 0; i < extra.size(); ++i)
      Write("Res/Cat" + std::to_string(i) + "/Android/SoundbanksInfo.bytes", extra[i]);
    for (const char* bank : {"Init", "UI", "Music", "Common"})
      Write(std::string("Res/Audio/Android/") + bank + ".bytes", std::string("bank ") + bank);
    // The two languages differ in content as well as in folder, so the bytes tell which bank was
    // loaded.
    Write("Res/Audio/Android/English(US)/Hero_VO.bytes", "bank hero en");
    Write("Res/Audio/Android/French(France)/Hero_VO.bytes", "bank hero fr");
    if (withTemplate) Write("Res/Audio/WwiseGlobal.prefab", R"({"objects": [{"name": "WwiseGlobal"}]})");
    Write("Res/Other/placeholder.bytes", "x");
    Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "audio.ab", "assets": ["Res"]}]})"));
    Run(AB::Bundles::Initialize(false, false));
  }
  static void Register() { SDKWwiseMgr::CheckInstance(); }
  static void Init(bool debug = true) {
    Register();
    KXW::SDKWwiseMgr::Init(debug);
  }
  // Moves the clock and waits until the heart-beat has run the ticks that fell due.
  static void Advance(double seconds, uint64_t ticks) {
    // The goal is read before the clock moves; afterwards a tick might already have been counted
    // and would be waited for twice. At count 10 with 3 ticks due, the wait lasts until 13.
    const uint64_t target = SDKWwiseMgr::TickCountForTests() + ticks;
    engine::Clock::AdvanceSeconds(seconds);
    // Measured on the real clock, not the engine's, which the test moves by hand; the 30 seconds
    // keep a dead heart-beat from hanging the tests.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (SDKWwiseMgr::TickCountForTests() < target && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::yield();
    ASSERT_GE(SDKWwiseMgr::TickCountForTests(), target) << "the heart-beat did not tick";
    engine::Clock::AwaitIdleWaiters(1);
  }
  // Wants the whole line, while CountCalls matches the beginning.
  bool Called(const std::string& line) const {
    for (const auto& c : sim->Calls())
      if (c == line) return true;
    return false;
  }
  size_t CountCalls(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& c : sim->Calls())
      if (c.starts_with(prefix)) ++n;
    return n;
  }

  std::shared_ptr<SimulatedSoundEngine> sim = std::make_shared<SimulatedSoundEngine>();
};

}  // namespace KXW::Wwise::testing
