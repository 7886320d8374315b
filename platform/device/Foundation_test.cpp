#include "platform/device/Foundation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/io/File.h"
#include "engine/net/Reachability.h"
#include "engine/platform/DeviceFacts.h"
#include "engine/render/Screen.h"
#include "engine/runtime/LaunchIntent.h"
#include "platform/device/DeviceTesting.h"

namespace KX {
namespace {

using engine::LogType;
using engine::NetworkReachability;

// Adds to the shared device fixture the two steps these tests repeat: changing the system
// language, and waiting for an answer that another thread posts.
class FoundationTest : public testing::DeviceTest {
 protected:
  static void Language(engine::SystemLanguage language) {
    // The current facts are read, changed in one member and set back whole, so the other facts
    // stay as they were.
    auto facts = engine::Device::Facts();
    facts.systemLanguage = language;
    engine::Device::SetFacts(facts);
  }
  // Until the stand-in's thread has posted its answer.
  static void WaitForPostedAnswer() {
    // The answer is posted by another thread at no fixed moment, so the queue is polled. The
    // deadline of 60 seconds turns an answer that never comes into a failed test instead of an
    // endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (KXW::SDKMgr::QueuedActions() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // In GoogleTest a failed ASSERT returns from this helper only; the test that called it goes on
    // to its next line.
    ASSERT_GT(KXW::SDKMgr::QueuedActions(), 0u);
  }
};

TEST_F(FoundationTest, LanguagesMapToIsoCodes) {
  EXPECT_EQ(KXIso639::MapLanuage().size(), 42u);
  for (auto [language, code] : std::vector<std::pair<engine::SystemLanguage, const char*>>{
           {engine::SystemLanguage::ChineseTraditional, "zh"}, {engine::SystemLanguage::SerboCroatian, "sh"},
           {engine::SystemLanguage::Hebrew, "he"}, {engine::SystemLanguage::Norwegian, "no"},
           {engine::SystemLanguage::Unknown, "en"}}) {
    // The code is looked up from the facts at the time of the call, so one process can run through
    // several languages. An unknown language is answered "en".
    Language(language);
    EXPECT_EQ(Foundation::LocaleLanguageCode(), code) << engine::SystemLanguageName(language);
  }
  // The territory counts for Chinese, and the encoding after the '.' does not disturb the match.
  // The "C" locale is English, while a language that is not recognised gives Unknown.
  EXPECT_EQ(engine::SystemLanguageOfLocale("zh_TW.UTF-8"), engine::SystemLanguage::ChineseTraditional);
  EXPECT_EQ(engine::SystemLanguageOfLocale("de_DE"), engine::SystemLanguage::German);
  EXPECT_EQ(engine::SystemLanguageOfLocale("C"), engine::SystemLanguage::English);
  EXPECT_EQ(engine::SystemLanguageOfLocale("xx_YY"), engine::SystemLanguage::Unknown);
}

TEST_F(FoundationTest, AdvertisingIdRequestHasOneWaiter) {
  engine::AdvertisingId::SetAnswer({true, "ad-1", true, ""});
  std::vector<std::string> first, second;
  EXPECT_TRUE(Foundation::RequestGoogleAdvertisingID([&](const std::string& id) { first.push_back(id); }));
  // The first request still holds the only slot, so this one is refused and its response is
  // dropped, not queued: `second` stays empty after the answer has arrived.
  EXPECT_FALSE(Foundation::RequestGoogleAdvertisingID([&](const std::string& id) { second.push_back(id); }));
  EXPECT_TRUE(first.empty());  // answered on a later frame
  player.Step(0.02);
  EXPECT_EQ(first, std::vector<std::string>{"ad-1"});
  EXPECT_TRUE(second.empty());

  // A request that cannot start answers "" before the call returns.
  engine::AdvertisingId::SetAnswer({false, "", false, "no service"});
  std::vector<std::string> third;
  // The result is true although the request could not start, since the response has been called.
  // False means that the response will not be called at all.
  EXPECT_TRUE(Foundation::RequestGoogleAdvertisingID([&](const std::string& id) { third.push_back(id); }));
  EXPECT_EQ(third, std::vector<std::string>{""});
  EXPECT_FALSE(Foundation::RequestGoogleAdvertisingID(nullptr));
}

TEST_F(FoundationTest, NativeTextsAreSplitAndReadBytewise) {
  // The comma at the end counts as a separator too, so two identifiers give three parts, the last
  // of them empty.
  NativeAnswers("DE", "id-1,id-2,");
  EXPECT_EQ(Foundation::OpenUUIDs(), (std::vector<std::string>{"id-1", "id-2", ""}));
  EXPECT_EQ(Foundation::LocaleCountryCode(), "DE");
  // The bytes E9 and FF are not valid UTF-8 here. Each is read as one character and encoded again,
  // so the three native bytes become five in the result.
  NativeAnswers(nullptr, "\xE9t\xFF");
  const auto uuids = Foundation::OpenUUIDs();
  ASSERT_EQ(uuids.size(), 1u);
  EXPECT_EQ(uuids[0], "\u00E9t\u00FF");  // one character per byte
  // An empty text still splits into one empty part, so a caller cannot take a list that has
  // elements as proof of an identifier.
  NativeAnswers(nullptr, "");
  EXPECT_EQ(Foundation::OpenUUIDs(), std::vector<std::string>{""});
  EXPECT_EQ(Foundation::StringFromCString(nullptr), "");
}

TEST_F(FoundationTest, OpenUuidAnswerReachesTheWaiterOnTheMainThread) {
  NativeAnswers(nullptr, "open-1,open-2");
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::string> got;
  std::thread::id answeredOn;
  EXPECT_TRUE(Foundation::RequestOpenUUIDs([&](const std::vector<std::string>& ids) {
    got = ids;
    answeredOn = std::this_thread::get_id();
  }));
  // Refused while the first caller waits; its response would fail the test if it were ever called.
  EXPECT_FALSE(Foundation::RequestOpenUUIDs([](const std::vector<std::string>&) { ADD_FAILURE(); }));
  WaitForPostedAnswer();
  // The answer is queued but not delivered: the response runs inside Update, which is what puts it
  // on the thread that drains the queue.
  EXPECT_TRUE(got.empty());
  KXW::SDKMgr::Update();
  EXPECT_EQ(got, (std::vector<std::string>{"open-1", "open-2"}));
  EXPECT_EQ(answeredOn, mainThread);
  // The slot is free again.
  EXPECT_TRUE(Foundation::RequestOpenUUIDs([](const std::vector<std::string>&) {}));
  // The second request is drained as well, so that its answer does not stay queued after this
  // test.
  WaitForPostedAnswer();
  KXW::SDKMgr::Update();
}

TEST_F(FoundationTest, LoaderRaisesMissingLibrariesAndEntries) {
  // Naming a library that does not exist is no error yet; the error comes when the first entry is
  // asked for.
  engine::NativeLibrary missing("kxw-no-such-library");
  EXPECT_THROW(missing.Entry<void()>("CS_KX_Nothing"), engine::NativeLibraryError);
  EXPECT_THROW(stand_in.Entry<void()>("CS_KX_Foundation_Nothing"), engine::NativeLibraryError);
  // Found once, kept.
  auto* a = stand_in.Entry<const char*()>("CS_KX_Foundation_OpenUUIDs");
  EXPECT_EQ(a, stand_in.Entry<const char*()>("CS_KX_Foundation_OpenUUIDs"));
}

TEST_F(FoundationTest, NetworkStateAsksTelephonyOnCarrierDataOnly) {
  const std::string telephony = "android.telephony.TelephonyManager.getNetworkType";
  engine::Reachability::Set(NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_EQ(Foundation::GetNetworkState(), "WIFI");
  EXPECT_EQ(Foundation::CurrentNetworkName(), "wifi");
  engine::Reachability::Set(NetworkReachability::NotReachable);
  EXPECT_EQ(Foundation::GetNetworkState(), "NoNetwork");
  EXPECT_EQ(Foundation::CurrentNetworkName(), "");
  // Neither Wi-Fi nor a missing network may reach telephony. The count is checked before the
  // switch to carrier data, where a call is expected.
  EXPECT_EQ(bridge->Calls(telephony), 0);
  engine::Reachability::Set(NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(Foundation::GetNetworkState(), "13");
  EXPECT_EQ(Foundation::CurrentNetworkName(), "wwan");
  bridge->Fail(telephony);
  // The exception from telephony is turned into the text "-1" and does not reach the caller.
  EXPECT_EQ(Foundation::GetNetworkState(), "-1");
}

TEST_F(FoundationTest, DeviceInfoIsJsonInItsOrder) {
  auto facts = engine::Device::Facts();
  // The quotes in the model name show that values are escaped when the JSON is built.
  facts.deviceModel = "KX \"Pro\" 6";
  engine::Device::SetFacts(facts);
  const std::string info = Foundation::DeviceInfo();
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the text.
  EXPECT_EQ(info.rfind(R"({"model":"KX \"Pro\" 6","memory":")", 0), 0u) << info;
  // The ordered variant keeps the members as they stand in the text; the plain json type would
  // sort the keys and hide a wrong order.
  const auto doc = nlohmann::ordered_json::parse(info);
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc.items()) {
    keys.push_back(k);
    EXPECT_TRUE(v.is_string());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"model", "memory", "os", "CPUCou", "CPUFre", "CPUTyp", "GPUNam", "GPUMem",
                                            "GPUTyp", "network"}));
  EXPECT_EQ(doc["network"], "WIFI");
}

TEST_F(FoundationTest, AndroidAnswersAndTheirFailures) {
  const std::string gms = "com.google.android.gms.common.GoogleApiAvailability.getInstance";
  Foundation::ProhibitGooglePlay(true);
  EXPECT_FALSE(Foundation::IsPlayServicesAvailable());
  // While Google Play is prohibited the answer is given without asking Android at all.
  EXPECT_EQ(bridge->Calls(gms), 0);
  Foundation::ProhibitGooglePlay(false);
  EXPECT_TRUE(Foundation::IsPlayServicesAvailable());

  EXPECT_EQ(Foundation::OSVerison(), "10");
  EXPECT_EQ(Foundation::GetAndroidStatusBarHeight(), 72);
  EXPECT_EQ(Foundation::GetAndroidScreenAngle(), Foundation::AndroidScreenAngle::Angle_90);  // landscape
  EXPECT_EQ(Foundation::GetURLScheme(), "");
  engine::LaunchIntent::SetData(std::string("kxw://open?env=dev"));
  EXPECT_EQ(Foundation::GetURLScheme(), "kxw://open?env=dev");

  // Caught: answered with their fallbacks.
  bridge->Fail("android.content.res.Resources.getIdentifier");
  bridge->Fail("android.view.Display.getRotation");
  // The same query gave 72 above; once the lookup of the resource fails it gives 0 and throws
  // nothing.
  EXPECT_EQ(Foundation::GetAndroidStatusBarHeight(), 0);
  EXPECT_EQ(Foundation::GetAndroidScreenAngle(), Foundation::AndroidScreenAngle::Angle_0);
  // Not caught: the caller sees the Android side's error.
  bridge->Fail("android.os.Build$VERSION.RELEASE");
  bridge->Fail(gms);
  bridge->Fail("android.app.Activity.getIntent");
  EXPECT_THROW(Foundation::OSVerison(), engine::android::AndroidJavaException);
  EXPECT_THROW(Foundation::IsPlayServicesAvailable(), engine::android::AndroidJavaException);
  EXPECT_THROW(Foundation::GetURLScheme(), engine::android::AndroidJavaException);
}

TEST_F(FoundationTest, EngineFactsAndFixedAnswers) {
  engine::Screen::SetResolution(1080, 2340);
  // The rectangle is position and size, so the largest y is 80 + 2200 = 2280.
  engine::Screen::SetSafeArea(engine::Rect(0, 80, 1080, 2200));
  EXPECT_EQ(Foundation::ScreenSafeAreaMaxY(), 2280.0f);
  EXPECT_EQ(Foundation::ScreenSafeAreaMinY(), 80.0f);
  EXPECT_EQ(Foundation::CurrentScreenOrientation(), 1);  // portrait
  EXPECT_EQ(Foundation::ScreenWidth(), 1080);
  EXPECT_EQ(Foundation::PlatformName(), "ANDROID");
  EXPECT_EQ(Foundation::Platform(), 11);
  EXPECT_EQ(Foundation::GetProcessorCount(), std::to_string(engine::Device::Facts().processorCount));
  EXPECT_EQ(Foundation::DeviceRootState(), -1);
  EXPECT_EQ(Foundation::Latitude(), 9999.0f);
  EXPECT_EQ(Foundation::MACAddress(), "");
  engine::Application::SetPlatform(engine::RuntimePlatform::OSXEditor);
  EXPECT_EQ(Foundation::PlatformName(), "OSXEditor");
}

TEST_F(FoundationTest, DebugLogSwitchesAndTheConfigurationFile) {
  const std::string file = data / "FoundationConfig";
  Foundation::GetLogConfigAtFile();
  EXPECT_TRUE(WasLogged(LogType::Warning, "Foundation : debug config file not exist."));
  engine::File::WriteAllText(file, "");
  Foundation::GetLogConfigAtFile();
  EXPECT_TRUE(WasLogged(LogType::Warning, "Foundation : debug config file is empty."));

  engine::File::WriteAllText(file, R"({"Foundation": true})");
  Foundation::GetLogConfigAtFile();
  EXPECT_TRUE(Foundation::DebugLogEnable("Foundation"));
  EXPECT_FALSE(Foundation::DebugLogEnable("Names"));
  FoundationLogger::Log("hello");
  EXPECT_TRUE(WasLogged(LogType::Log, "Foundation : hello"));

  // "Global" switches logging on for every class name, including names the file does not mention.
  engine::File::WriteAllText(file, R"({"Global": true})");
  Foundation::GetLogConfigAtFile();
  EXPECT_TRUE(Foundation::DebugLogEnable("AnyClass"));

  // Clears the global switch, which would otherwise make every check below answer true.
  Foundation::ResetForTests();
  engine::File::WriteAllText(file, R"({"A": true, "B": 1, "C": true})");
  EXPECT_THROW(Foundation::GetLogConfigAtFile(), engine::InvalidOperationError);
  // Members are applied one at a time as the walk reaches them, so A keeps its switch although the
  // call ended with an error.
  EXPECT_TRUE(Foundation::DebugLogEnable("A"));
  EXPECT_FALSE(Foundation::DebugLogEnable("C"));  // the walk ended at B

  // Not an object, too deep or too large: no change.
  Foundation::ResetForTests();
  // In order: an array, an object without its closing brace, 64 nested arrays, and a file of more
  // than 70 * 1024 = 71680 bytes. The last three also hold "A": true, which shows that a rejected
  // file is not applied in part.
  for (const std::string& text : {std::string("[true]"), std::string("{\"A\": true"),
                                  "{\"A\":true,\"x\":" + std::string(64, '[') + std::string(64, ']') + "}",
                                  "{\"A\":true,\"pad\":\"" + std::string(70 * 1024, 'x') + "\"}"}) {
    engine::File::WriteAllText(file, text);
    Foundation::GetLogConfigAtFile();
    EXPECT_FALSE(Foundation::DebugLogEnable("A")) << text.substr(0, 30);
  }
  EXPECT_TRUE(WasLogged(LogType::Warning, "Foundation : debug config file is too large."));

  // The false says that the text is not JSON; it is not the value of the switch.
  Foundation::SetDebugLogEnable("Names", false);  // a plain name is always switched on
  EXPECT_TRUE(Foundation::DebugLogEnable("Names"));
}

}  // namespace
}  // namespace KX
