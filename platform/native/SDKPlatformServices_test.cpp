/*
 * Exercises the service layer and the log relay against the desktop kxpay library. The fixture
 * loads that library by name and uses its KXTest_* entries to hold answers back, wait for them and
 * read the last call. An answer takes two steps to reach a handler: WaitAnswers lets the library's
 * thread post it, and SDKMgr::Update then runs it on the test's thread. Tests therefore call these
 * two in that order before they look at the recorded answers. The last two tests turn to
 * KXLogManager, whose listeners the fixture clears at the end.
 */
#include "platform/native/SDKPlatformServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/io/File.h"
#include "platform/device/DeviceTesting.h"
#include "platform/native/KXLogManager.h"
#include "platform/native/NativeBindings.h"

namespace KXW {
namespace {

using engine::LogType;

// Sets _inst directly instead of running Bootstrap, so no certificate file is copied unless a test
// calls CopyRes itself.
class PlatformServicesTest : public KX::testing::DeviceTest {
 protected:
  PlatformServicesTest() {
    // Drops answers and callbacks left in the library, which keeps its state for as long as it
    // stays loaded.
    pay.Entry<void()>("KXTest_Pay_Reset")();
    SDKPlatformServices::ResetForTests();
    SDKPlatformServices::_inst = std::make_shared<SDKPlatformServices>();
  }
  ~PlatformServicesTest() override {
    // The library goes first: its reset waits for a callback still running, so the handler and
    // instance are cleared after the last use from that thread.
    pay.Entry<void()>("KXTest_Pay_Reset")();
    SDKPlatformServices::ResetForTests();
    SDKPlatformServices::_inst = nullptr;
    // Listeners added by a test hold references to its local variables, which are gone by now.
    KX::KXLogManager::ResetForTests();
  }
  // Copies the text, because the library overwrites its buffer at the next noted call.
  std::string LastCall() { return pay.Entry<const char*()>("KXTest_Pay_LastCall")(); }
  void Hold(bool on) { pay.Entry<void(int32_t)>("KXTest_Pay_Hold")(on ? 1 : 0); }
  // Every answer let go has been posted by the library's thread.
  void WaitAnswers() { pay.Entry<void()>("KXTest_Pay_WaitIdle")(); }

  // Builds a handler that records "name:id:result" and the thread it ran on. It holds the fixture
  // by pointer, so it must not run after the test.
  SDKPlatformServices::ResultHandler Note(std::string name) {
    return [this, name](const std::string& id, const std::string& result) {
      answers.push_back(name + ":" + id + ":" + result);
      threads.push_back(std::this_thread::get_id());
    };
  }

  engine::NativeLibrary pay{"kxpay"};
  std::vector<std::string> answers;
  std::vector<std::thread::id> threads;
};

// Each binding gets distinct arguments, so a swapped pair shows up in the joined text: seven
// digits must come back as 1|2|3|4|5|6|7. The two-byte UTF-8 letter in MetainfoUpdate checks that
// text outside ASCII passes unchanged.
TEST_F(PlatformServicesTest, BindingsPassTheirArgumentsInOrder) {
  using namespace KX;
  struct Case {
    std::function<bool()> call;
    const char* expected;
  };
  const Case cases[] = {
      {[] { return Auth::Authorize("c", "u", "p", "d"); }, "CS_KX_Auth_Authorize|c|u|p|d"},
      {[] { return Auth::ExternalAuthorize("u", "p", "a", "t"); }, "CS_KX_Auth_ExternAuthorize|u|p|a|t"},
      {[] { return Auth::AuthorizeAnonymous("1", "2", "3", "4", "5", "6", "7"); },
       "CS_KX_Auth_AuthorizeAnonymous|1|2|3|4|5|6|7"},
      {[] { return Auth::PictureCode(); }, "CS_KX_Auth_PictureCode"},
      {[] { return Auth::AccountUnlink("u", "p"); }, "CS_KX_Auth_AccountUnlink|u|p"},
      {[] { return Gateway::DelCharacter("a", "s", "c"); }, "CS_KX_Gateway_DelCharacter|a|s|c"},
      {[] { return Gateway::MetainfoUpdate("c", "m\xC3\xA9"); }, "CS_KX_Gateway_MetainfoUpdate|c|m\xC3\xA9"},
      {[] { return Gateway::GetGameServers(); }, "CS_KX_Gateway_GetGameServers"},
      {[] { return Services::Init("dev", "eu", "azo", "auth2", "s", "id", "dev-1"); },
       "CS_KX_Services_Init|dev|eu|azo|auth2|s|id|dev-1"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.call());
    EXPECT_EQ(LastCall(), c.expected);
  }
  Services::SetGameServerId("s-9");
  EXPECT_EQ(LastCall(), "CS_KX_Services_SetGameServerId|s-9");
  Services::SetLogLevel(3);
  EXPECT_EQ(LastCall(), "CS_KX_Services_SetLogLevel|3");
  EXPECT_EQ(Services::GetServiceAddress("auth2"), "https://auth2.kxw.localhost:443");
  EXPECT_EQ(Auth::GetResult(), "");
  WaitAnswers();  // nobody registered for these answers: dropped by the library
}

TEST_F(PlatformServicesTest, OnePendingHandlerAnswersOnTheMainThread) {
  // Both answers are held until the second handler has replaced the first; without this the first
  // answer could already be posted.
  Hold(true);
  SDKPlatformServices::Authorize("c", "u", "p", "d", Note("first"));
  SDKPlatformServices::Authorize("c", "u", "p", "d", Note("second"));
  Hold(false);
  WaitAnswers();
  EXPECT_TRUE(answers.empty());  // not before the drain
  SDKMgr::Update();
  // The first answer goes to the second handler and clears it; the second answer is dropped.
  EXPECT_EQ(answers, (std::vector<std::string>{"second:AUTH2_AUTHORIZE:{\"request\":\"AUTH2_AUTHORIZE\",\"ok\":true}"}));
  // One answer was recorded, so at(0) is its thread, and it must be the one that called Update.
  EXPECT_EQ(threads.at(0), std::this_thread::get_id());
  EXPECT_TRUE(WasLogged(LogType::Log, "handler pending: False"));
}

// The inner request stores its handler while ResultHandlerCB is still running the outer one. When
// the outer returns, the inner handler is cleared, so the answer fetched by the second wait and
// drain finds nobody.
TEST_F(PlatformServicesTest, HandlerStartingARequestLosesItsAnswer) {
  SDKPlatformServices::PictureCode([this](const std::string& id, const std::string&) {
    answers.push_back("outer:" + id);
    SDKPlatformServices::PictureCode(Note("inner"));
  });
  WaitAnswers();
  SDKMgr::Update();
  EXPECT_FALSE(SDKPlatformServices::HasPendingHandler());
  WaitAnswers();
  SDKMgr::Update();
  EXPECT_EQ(answers, std::vector<std::string>{"outer:AUTH2_PICTURE_CODE"});
}

TEST_F(PlatformServicesTest, ExternalAuthorizeLeavesThePendingHandler) {
  Hold(true);
  SDKPlatformServices::Authorize("c", "u", "p", "d", Note("auth"));
  SDKPlatformServices::ExternalAuthorize("u", "p", "acc", "tok");
  EXPECT_EQ(LastCall(), "CS_KX_Auth_ExternAuthorize|u|p|acc|tok");
  EXPECT_TRUE(SDKPlatformServices::HasPendingHandler());
  Hold(false);
  WaitAnswers();
  SDKMgr::Update();
  // The first answer, in the library's order, goes to the handler Authorize stored; the next is dropped.
  ASSERT_EQ(answers.size(), 1u);
  // rfind with position 0 is a prefix test. Both requests are answered under the same id, so the
  // id cannot tell which of them this answer belongs to.
  EXPECT_EQ(answers[0].rfind("auth:AUTH2_AUTHORIZE", 0), 0u);
}

// Covers the two refusals of MayAct separately: first the editor with an instance, then a device
// without one.
TEST_F(PlatformServicesTest, EditorAndMissingInstanceMakeNoCall) {
  engine::Application::SetPlatform(engine::RuntimePlatform::WindowsEditor);
  SDKPlatformServices::PictureCode(Note("editor"));
  SDKPlatformServices::ServicesInit("a", "b", "c", "d", "e", "f", "g");
  // Registering the callback would also have left a name here, so the empty text shows that the
  // library was not reached at all.
  EXPECT_EQ(LastCall(), "");
  EXPECT_FALSE(SDKPlatformServices::HasPendingHandler());
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  SDKPlatformServices::_inst = nullptr;
  SDKPlatformServices::PictureCode(Note("none"));
  EXPECT_EQ(LastCall(), "");
  EXPECT_TRUE(WasLogged(LogType::Error, "SDKPlatformServices Not Support!"));
}

TEST_F(PlatformServicesTest, MissingLibraryIsAnErrorAtTheCall) {
  engine::NativeLibrary::SetLibraryFolder(data.Path());
  // Built outside EXPECT_THROW: naming a library that does not exist must not fail yet, only
  // looking up an entry in it.
  engine::NativeLibrary none("kxw-missing-pay");
  EXPECT_THROW(none.Entry<void()>("CS_KX_Auth_PictureCode"), engine::NativeLibraryError);
  // The library is present here and just the entry is unknown; the error type is the same.
  EXPECT_THROW(pay.Entry<void()>("CS_KX_Auth_Nothing"), engine::NativeLibraryError);
}

// Walks through the outcomes of CopyRes in turn: no resource, written, already present, write
// failed. None of them may throw.
TEST_F(PlatformServicesTest, CopyResPlacesTheBundleOnce) {
  const std::string target = data / "cacert.pem";
  SDKPlatformServices::CopyRes();
  EXPECT_TRUE(WasLogged(LogType::Error, "CopyRes cacert.pem not find!!!!!!!!"));
  EXPECT_FALSE(engine::File::Exists(target));

  engine::Resources::AddBuiltIn("cacert.pem", std::make_shared<engine::TextAsset>("cacert.pem", "-----BEGIN CERT-----\n"));
  SDKPlatformServices::CopyRes();
  EXPECT_TRUE(WasLogged(LogType::Log, "CopyRes cacert.pem Success!!!!!!!!"));
  EXPECT_EQ(engine::File::ReadAllText(target), "-----BEGIN CERT-----\n");
  SDKPlatformServices::CopyRes();
  EXPECT_TRUE(WasLogged(LogType::Warning, "cacert.pem aready Exists.."));

  // The new path holds no bundle, so the existence check passes and the write is attempted; it
  // fails because the folder is missing.
  engine::Application::SetPersistentDataPath(data / "no-such-folder");
  SDKPlatformServices::CopyRes();
  EXPECT_TRUE(WasLogged(LogType::Error, "CopyRes write cacert.pem faild!!!!!!!!! e: "));
}

TEST_F(PlatformServicesTest, LogRelayNeedsItsSwitchAndListeners) {
  std::vector<std::string> got;
  KX::KXLogManager::Log("nobody listens");
  auto listener = KX::KXLogManager::AddLogListener([&](const std::string& m) { got.push_back(m); });
  KX::KXLogManager::Log("switched off");
  // The last argument is false, yet this call is what lets "one" through; the message before it
  // was not heard.
  KX::Foundation::SetDebugLogEnable("KXLogManager", false);
  KX::KXLogManager::Log("one");
  KX::KXLogManager::LogError("no error listener");
  KX::KXLogManager::RemoveLogListener(listener);
  KX::KXLogManager::Log("removed");
  EXPECT_EQ(got, std::vector<std::string>{"one"});

  // Changes from other threads while a call runs.
  std::atomic<bool> stop{false};
  // Adds and removes a listener in a loop while the main thread logs 200 messages. Nothing is
  // compared: the relay just has to survive the list changing during a call.
  std::thread changer([&] {
    while (!stop) KX::KXLogManager::RemoveLogListener(KX::KXLogManager::AddLogListener([](const std::string&) {}));
  });
  for (int i = 0; i < 200; ++i) KX::KXLogManager::Log("busy");
  stop = true;
  // Joined before stop, which the thread reads by reference, goes out of scope.
  changer.join();
}

TEST_F(PlatformServicesTest, LogRelayListenersRunInOrderAndAFailurePassesToTheCaller) {
  KX::Foundation::SetDebugLogEnableWithClassName("KXLogManager", true);
  std::vector<std::string> got;
  auto note = [&](const std::string& m) { got.push_back("note " + m); };
  KX::KXLogManager::Listener added;
  KX::KXLogManager::AddLogListener([&](const std::string& m) {
    got.push_back("first " + m);
    // Adds a listener from inside a call, once, guarded by the handle. It must miss message "a",
    // which is being delivered, and hear "c", the next one sent to this list.
    if (!added) added = KX::KXLogManager::AddLogListener([&](const std::string& m2) { got.push_back("added " + m2); });
  });
  auto once = KX::KXLogManager::AddLogListener(note);
  KX::KXLogManager::AddLogListener(note);
  KX::KXLogManager::AddLogErrorListener([&](const std::string& m) { got.push_back("error " + m); });
  KX::KXLogManager::Log("a");
  EXPECT_EQ(got, (std::vector<std::string>{"first a", "note a", "note a"})) << "the same listener twice, heard twice";
  got.clear();
  // The handle stands for one registration, not for the function: the second note listener stays.
  // Removing the handle again, or a null one, changes nothing.
  KX::KXLogManager::RemoveLogListener(once);
  KX::KXLogManager::RemoveLogListener(once);
  KX::KXLogManager::RemoveLogListener(nullptr);
  KX::KXLogManager::LogError("b");
  KX::KXLogManager::Log("c");
  EXPECT_EQ(got, (std::vector<std::string>{"error b", "first c", "note c", "added c"}));
  got.clear();
  // Takes its place after first, note and added, so those three hear "d" before the throw; the
  // note added below comes later and hears nothing.
  KX::KXLogManager::AddLogListener([](const std::string&) { throw std::runtime_error("listener failed"); });
  KX::KXLogManager::AddLogListener(note);
  EXPECT_THROW(KX::KXLogManager::Log("d"), std::runtime_error);
  EXPECT_EQ(got, (std::vector<std::string>{"first d", "note d", "added d"}));
}

}  // namespace
}  // namespace KXW
