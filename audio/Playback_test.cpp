/*
 * Checks the playback side of the facade by the calls that reach the simulated sound engine. The
 * fixture packs the catalogue, starts the manager, makes a listener and a source and then empties
 * the call list, so that a test sees what it caused itself. TakeCalls starts a fresh list, logged
 * holds the messages, and player.Step runs the frames in which callbacks, component starts and
 * removals take effect.
 */
#include <gtest/gtest.h>

#include "audio/AudioTesting.h"
#include "audio/WwiseTestComponents.h"
#include "engine/io/Preferences.h"

namespace KXW::Wwise {
namespace {

using engine::LogType;
using Facade = KXW::SDKWwiseMgr;
using testing::AudioTest;

class PlaybackTest : public AudioTest {
 protected:
  PlaybackTest() {
    Package();
    Init();
    listener = engine::SceneObject::Create("Listener");
    source = engine::SceneObject::Create("Source");
    Facade::SetMainAudioListenerObject(GameObj(listener));
    sim->TakeCalls();
  }
  // The form in which the simulated engine writes an object into its call lines.
  std::string Id(engine::SceneObject* o) const { return "#" + std::to_string(o->GetInstanceID()); }

  engine::SceneObject* listener = nullptr;
  engine::SceneObject* source = nullptr;
};

struct PlayCase {
  const char* what;
  const char* event;
  float distance;       // of the source from the listener; < 0: no object
  bool withListener;
  int32_t soundVolume;
  bool mustPlay;
  const char* posted;   // the call expected, "" for none; "{src}" and "{global}" stand for the objects
};

TEST_F(PlaybackTest, WhetherAnEventPlays) {
  // Attenuation decides the kind of event. Play_3d reaches 50: a source at 49.9 plays, one at
  // exactly 50 does not, and by the same rule Play_zero fails at distance 0, as 0 is not below 0.
  // Play_neg with -0.5 counts as 3D without a range, whereas -1.0005 is close enough to -1 for 2D
  // and plays on the global object. A sound volume of 1 mutes unless the event must play; 2 is
  // heard, and a stop event is posted even at 0.
  const PlayCase cases[] = {
      {"stop event at volume 0", "StopMusic", -1, true, 0, false, "PostEvent StopMusic {global}"},
      {"stop_ is no stop event", "stop_music", -1, true, 0, false, ""},
      {"stop_ plays as an event", "stop_music", -1, true, 100, false, "PostEvent stop_music {global}"},
      {"inside the range", "Play_3d", 49.9f, true, 100, false, "PostEvent Play_3d {src}"},
      {"at the range", "Play_3d", 50, true, 100, false, ""},
      {"no listener", "Play_3d", 500, false, 100, false, "PostEvent Play_3d {src}"},
      {"3D without object", "Play_3d", -1, true, 100, false, ""},
      {"negative but 3D, no object", "Play_neg", -1, true, 100, false, ""},
      {"negative but 3D", "Play_neg", 1000, true, 100, false, "PostEvent Play_neg {src}"},
      {"-1.0005 is 2D", "Play_2d", -1, true, 100, false, "PostEvent Play_2d {global}"},
      {"attenuation 0 never in range", "Play_zero", 0, true, 100, false, ""},
      {"volume 1", "Play_click", -1, true, 1, false, ""},
      {"volume 1, must play", "Play_click", -1, true, 1, true, "PostEvent Play_click {global}"},
      {"volume 2", "Play_click", -1, true, 2, false, "PostEvent Play_click {global}"},
      {"volume 2, must play", "Play_click", -1, true, 2, true, "PostEvent Play_click {global}"},
      {"unknown event", "Play_unknown", -1, true, 100, false, "PostEvent Play_unknown {global}"},
      {"empty name", "", -1, true, 100, true, ""},
  };
  for (const PlayCase& c : cases) {
    SCOPED_TRACE(c.what);
    Facade::SetSoundVolume(c.soundVolume);
    Facade::SetMainAudioListenerObject(c.withListener ? GameObj(listener) : GameObj());
    // A negative distance is a marker for no object: the source is still moved, but an empty
    // reference is passed to PlayEvent.
    source->GetTransform()->SetPosition({c.distance, 0, 0});
    sim->TakeCalls();
    Facade::PlayEvent(c.event, c.distance < 0 ? GameObj() : GameObj(source), {}, 1, c.mustPlay);
    std::string want = c.posted;
    // 5 and 8 are the lengths of the placeholders. The ids are known at run time, which is why the
    // table cannot hold them.
    if (auto at = want.find("{src}"); at != std::string::npos) want.replace(at, 5, Id(source));
    if (auto at = want.find("{global}"); at != std::string::npos) want.replace(at, 8, Id(Facade::GetWwiseGlobal().Get()));
    std::vector<std::string> posts;
    for (const auto& call : sim->TakeCalls())
      if (call.starts_with("PostEvent")) posts.push_back(call);
    // posts.front() is evaluated when the check fails, and then the list has an entry; with an
    // empty list the message is not built.
    if (want.empty())
      EXPECT_TRUE(posts.empty()) << posts.front();
    else
      EXPECT_EQ(posts, std::vector<std::string>{want});
  }
  // An event the catalogue lacks is still posted, as the table expects, but leaves this error.
  EXPECT_TRUE(WasLogged(LogType::Error, "Wwise-loading-bank_is_null-------------------------:Play_unknown"));
  EXPECT_TRUE(WasLogged(LogType::Log, "is_stop_event:StopMusic"));
  EXPECT_TRUE(WasLogged(LogType::Log, "MustPlay--------------------"));
}

// Numbers in the log read as the scripts' runtime writes them, without an exponent below 10^7.
TEST_F(PlaybackTest, TheRangeTestLogsTheDistance) {
  // The flag is static, so its old value is put back at the end for the tests that follow.
  const bool wasOn = SDKWwiseMgr::EnableLog;
  SDKWwiseMgr::EnableLog = true;
  // The listener sits at the origin, so x is the distance. The shortest text for 100000 is 1e+05,
  // which std::to_chars would give; the check wants it written out.
  source->GetTransform()->SetPosition({100000, 0, 0});
  Facade::PlayEvent("Play_3d", GameObj(source), {}, 1, false);
  EXPECT_TRUE(WasLogged(LogType::Log, "maxAttenuation->:Play_3d,maxAttenuation:50"));
  EXPECT_TRUE(WasLogged(LogType::Log, "distance:100000,within:False"));
  source->GetTransform()->SetPosition({2.5f, 0, 0});
  Facade::PlayEvent("Play_3d", GameObj(source), {}, 1, false);
  EXPECT_TRUE(WasLogged(LogType::Log, "distance:2.5,within:True"));
  SDKWwiseMgr::EnableLog = wasOn;
}

TEST_F(PlaybackTest, CallbacksGetTheResolvedBankAndEndTheirRecord) {
  std::vector<std::string> got;
  Facade::PlayEvent("Play_hero", GameObj(source),
                    [&](CustomizeAkCallbackType t, const std::string& ev, const std::string& bank,
                        const engine::Ref<engine::Object>& data) {
                      got.push_back(std::to_string(static_cast<uint32_t>(t)) + " " + ev + " " + bank + " " +
                                    (data ? data->Name() : "none"));
                    },
                    static_cast<uint32_t>(CustomizeAkCallbackType::AK_EndOfEvent) |
                        static_cast<uint32_t>(CustomizeAkCallbackType::AK_Marker),
                    false);
  // The callback does not run inside PlayEvent: it waits for the next step. The marker (4) comes
  // before the end of the event (1), and the end removes the record. The catalogue files this bank
  // under French(France), but the callback names the English(US) folder, the language resolved for
  // it.
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(sim->PendingCallbacks(), 1u);
  player.Step(0.1);
  EXPECT_EQ(got, (std::vector<std::string>{"4 Play_hero English(US)/Hero_VO Source",
                                           "1 Play_hero English(US)/Hero_VO Source"}));
  EXPECT_EQ(sim->PendingCallbacks(), 0u);
  EXPECT_TRUE(SDKWwiseMgr::ViewForTests().loaded.size() >= 1);
  // A throwing callback is logged; the others still run.
  int later = 0;
  // The throwing callback is posted first, so the count from the second shows that the exception
  // did not stop the round.
  Facade::PlayEvent("Play_click", {}, [](auto...) { throw std::runtime_error("boom"); }, 1, false);
  Facade::PlayEvent("Play_click", {}, [&](auto...) { ++later; }, 1, false);
  player.Step(0.1);
  EXPECT_EQ(later, 1);
  EXPECT_TRUE(WasLogged(LogType::Exception, "boom") || WasLogged(LogType::Error, "boom"));
}

TEST_F(PlaybackTest, ADestroyedObjectStillReferencedIsPassedOn) {
  // held keeps the reference after the object is destroyed; its instance id still works, and the
  // event is posted on that id instead of the global object.
  GameObj held(source);
  engine::Object::DestroyImmediate(source);
  Facade::PlayEvent("Play_click", held);
  EXPECT_TRUE(Called("PostEvent Play_click #" + std::to_string(held.InstanceID())));
}

TEST_F(PlaybackTest, PassThroughsReachTheSoundEngine) {
  GameObj s(source);
  Facade::RegisterGameObj(s, "src");
  Facade::SetState("State_Music", "peace");
  Facade::SetSwitch("Surface", "Grass", s);
  Facade::SetRTPCValue("speed", 2.5f, s);
  Facade::StopAll();
  Facade::StopAll(s);
  // With no object given, the stop goes to the global object, as the expected list shows.
  Facade::StopEvent("Stop_all", {});
  Facade::Suspend(true);
  Facade::WakeupFromSuspend();
  Facade::UnregisterGameObj(s);
  const std::string id = Id(source);
  EXPECT_EQ(sim->TakeCalls(),
            (std::vector<std::string>{"RegisterGameObj " + id + " src", "SetState State_Music peace",
                                      "SetSwitch Surface Grass " + id, "SetRTPCValue speed 2.5 " + id, "StopAll",
                                      "StopAll " + id, "PostEvent Stop_all " + Id(Facade::GetWwiseGlobal().Get()),
                                      "Suspend render", "WakeupFromSuspend", "UnregisterGameObj " + id}));
}

TEST_F(PlaybackTest, ComponentsAreAddedOnceAndRemovedWhenThere) {
  GameObj s(source);
  auto a = Facade::AddComponent(s, AKWwiseComponent::AkGameObj);
  auto b = Facade::AddComponent(s, AKWwiseComponent::AkGameObj);
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(source->GetComponents<AkGameObj>().size(), 1u);
  EXPECT_TRUE(WasLogged(LogType::Log, "已增加指定组件无需再次增加:"));
  EXPECT_FALSE(Facade::RemoveComponent(s, AKWwiseComponent::AkAudioListener));
  EXPECT_FALSE(Facade::AddComponent({}, AKWwiseComponent::AkGameObj));
  EXPECT_TRUE(Facade::RemoveComponent(s, AKWwiseComponent::AkGameObj));
  // Removal takes effect with the next step, so the components are looked up after it.
  player.Step(0);
  EXPECT_EQ(source->GetComponent<AkGameObj>(), nullptr);
  Facade::AddAkAudioListener(s);
  Facade::AddComponent(s, AKWwiseComponent::AkGameObj);
  // Takes the AkGameObj away along with the listener, as the two checks below show.
  Facade::RemoveAkAudioListener(s);
  player.Step(0);
  EXPECT_EQ(source->GetComponent<AkGameObj>(), nullptr);
  EXPECT_EQ(source->GetComponent<AkAudioListener>(), nullptr);
}

TEST_F(PlaybackTest, TheSampleComponentActsByItsState) {
  RegisterWwiseTestComponents();
  struct Case {
    int state;
    std::vector<std::string> calls;
  };
  for (const Case& c : std::vector<Case>{
           {1, {}},
           {2, {}},
           {3, {}},
           {4, {"BankManagerUnloadInitBank"}},
           {5, {"PostEvent Play_music {self}", "SetState State_Music peace"}},
           {6, {"BankManagerLoadBank Sample 0 0", "PostEvent Play_sample {self} flags 5"}},
           {7, {"SetState State_Sample on"}},
           {8, {"StopAll"}},
           {9, {"StopAll {self}"}},
       }) {
    SCOPED_TRACE(c.state);
    engine::SceneObject* o = engine::SceneObject::Create("Sample");
    auto* s = o->AddComponent<V7WwiseSample>();
    s->bank.name = "Sample";
    s->eventRef.name = "Play_sample";
    s->stateRef = {"State_Sample", "on"};
    s->callbackFlags = 5;
    s->state = c.state;
    player.Step(0);  // Start
    sim->TakeCalls();
    logged.clear();
    s->can_update_first = true;
    player.Step(0);
    player.Step(0);  // once only
    auto calls = sim->TakeCalls();
    // Bank loads and unloads are left out of the comparison. The match is on the beginning of the
    // line, so BankManagerLoadBank and BankManagerUnloadInitBank stay.
    std::erase_if(calls, [](const std::string& l) { return l.starts_with("LoadBank") || l.starts_with("UnloadBank"); });
    std::vector<std::string> want;
    for (std::string w : c.calls) {
      if (auto at = w.find("{self}"); at != std::string::npos) w.replace(at, 6, Id(o));
      want.push_back(w);
    }
    EXPECT_EQ(calls, want);
    if (c.state == 1) {
      EXPECT_TRUE(WasLogged(LogType::Log, "stateSDKWwiseMgr.ClearBank "));
    }
    EXPECT_EQ(s->CalculateMyValue(), 2000);
    engine::Object::DestroyImmediate(o);
  }
}

TEST_F(PlaybackTest, TheBattleTestMakesItsCameraTheListener) {
  engine::SceneObject* root = engine::SceneObject::Create("BattleTestRoot");
  engine::SceneObject* map = engine::SceneObject::Create("Map");
  // The camera sits two levels down, under Map, and nothing hands it to the component, which has
  // to find it.
  map->GetTransform()->SetParent(root->GetTransform(), false);
  engine::SceneObject* camera = engine::SceneObject::Create("Main Camera");
  camera->GetTransform()->SetParent(map->GetTransform(), false);
  root->AddComponent<WwiseBattleTest>();
  player.Step(0);
  player.Step(0);
  EXPECT_EQ(Facade::GetMainAudioListenerObject(), GameObj(camera));
  EXPECT_NE(camera->GetComponent<AkAudioListener>(), nullptr);
  // The listener moves: the global object must not keep one beside the camera's.
  EXPECT_EQ(Facade::GetWwiseGlobal()->GetComponent<AkAudioListener>(), nullptr);
}

}  // namespace
}  // namespace KXW::Wwise
