// The Firebase proxies over the desktop Firebase kit: one dependency check
// for every waiter, answers on the main thread at the host's drain, analytics
// only while ready, and push handlers fed from the kit's threads.
#include "platform/analytics/FirebaseProxies.h"

#include <gtest/gtest.h>

#include "platform/analytics/KitTesting.h"

namespace KXW {
namespace {

using Firebase::DependencyStatus;
using Mode = SDKAnalytics::Mode;

// Gives each test a fresh desktop kit and newly bootstrapped proxies. The member initialisers for
// kit and answers run before the constructor body, so SetCurrent already receives a live kit. The
// proxies keep their state in statics, which is why the destructor has to reset them between
// tests.
class FirebaseTest : public testing::KitTest {
 protected:
  FirebaseTest() {
    Firebase::SetCurrent(kit);
    FirebaseGlobal::ResetForTests();
    SDKAnalytics::Bootstrap();
    SDKPush::Bootstrap();
    FirebaseAnalyticsProxy::BootstrapInit();
    FirebasePushProxy::BootstrapInit();
  }
  // Order matters: held checks are released before the join, and the queue is drained while
  // answers still exists, because Record's callbacks write through this. The statics are cleared
  // only after that, so no queued callback finds them half reset.
  ~FirebaseTest() override {
    kit->HoldChecks(false);
    kit->Join();
    SDKMgr::SDKRunAction();
    Firebase::SetCurrent(nullptr);
    FirebaseAnalyticsProxy::ResetForTests();
    FirebasePushProxy::ResetForTests();
    FirebaseGlobal::ResetForTests();
    SDKAnalytics::_inst = nullptr;
    SDKPush::_inst = nullptr;
  }

  // Builds an Init callback for either facade; C appears only in the return type, so callers must
  // name it. Code 1 reads as OK and anything else as Error: an analytics failure with message
  // "UnavailableUpdating" becomes "analytics Error UnavailableUpdating". The off-main suffix makes
  // a comparison fail when the callback ran on the wrong thread.
  template <class C>
  std::function<void(C, const std::string&, const std::any&)> Record(const std::string& who) {
    return [this, who](C code, const std::string& msg, const std::any&) {
      answers.push_back(who + (static_cast<int>(code) == 1 ? " OK" : " Error") + (msg.empty() ? "" : " " + msg) +
                        (engine::Log::IsMainThread() ? "" : " off-main"));
    };
  }
  void InitAnalytics(bool debug = false) {
    SDKAnalytics::Init(Mode::Firebase, Record<SDKAnalytics::ResultCode>("analytics"), "", "", "", debug,
                       std::nullopt);
  }
  void InitPush(bool debug = false) {
    SDKPush::Init(SDKPush::Mode::FM, Record<SDKPush::ResultCode>("push"), "", "", debug);
  }
  // The kit's threads done, then the host's drain.
  void Settle() {
    // The join comes first because kit threads put their answers in the host's queue; draining
    // earlier could miss them. Work that the drain itself starts on the kit needs another Settle.
    kit->Join();
    SDKMgr::SDKRunAction();
  }

  std::shared_ptr<Firebase::DesktopFirebaseKit> kit = std::make_shared<Firebase::DesktopFirebaseKit>();
  std::vector<std::string> answers;
};

TEST_F(FirebaseTest, OneCheckServesBothWaitersOnTheMainThread) {
  engine::Log::SetMainThread(std::this_thread::get_id());
  // Keeps the first check open until push has queued its waiter. Without the hold the check could
  // end between the two Inits, and the counts below would depend on timing.
  kit->HoldChecks(true);
  InitAnalytics();
  InitPush();
  EXPECT_EQ(kit->ChecksStarted(), 1);
  EXPECT_TRUE(Logged("CheckDependenciesAsync.......IsCheckDependenciesing = True"));
  kit->HoldChecks(false);
  kit->Join();
  EXPECT_TRUE(answers.empty());  // queued for the host's drain
  EXPECT_TRUE(Logged("CheckDependenciesAsyncEnd.......Actions Count: 2"));
  SDKMgr::SDKRunAction();
  EXPECT_EQ(answers, (std::vector<std::string>{"analytics OK", "push OK"}));
  // A second pass lets kit work begun during that drain finish before the calls are read.
  Settle();
  const auto calls = kit->Calls();
  EXPECT_EQ(calls, (std::vector<std::string>{"check", "tokenRegistrationOnInitEnabled false", "addTokenReceived",
                                             "addMessageReceived", "requestPermission"}));

  // Ready: a later Init answers at once, with no check.
  answers.clear();
  InitAnalytics();
  EXPECT_EQ(answers, std::vector<std::string>{"analytics OK"});
  EXPECT_EQ(kit->ChecksStarted(), 1);
}

TEST_F(FirebaseTest, AnUnavailableStatusFailsAndMayBeTriedAgain) {
  kit->SetDependencyStatus(DependencyStatus::UnavailableUpdating);
  InitAnalytics();
  Settle();
  EXPECT_EQ(answers, std::vector<std::string>{"analytics Error UnavailableUpdating"});
  EXPECT_TRUE(Logged("Could not resolve all Firebase dependencies: UnavailableUpdating", engine::LogType::Error));
  // Sent after the failed check, so it must not reach the kit; the count at the end of the test
  // proves that it left no call.
  SDKAnalytics::TraceEvent(Mode::Firebase, "dropped");
  kit->SetDependencyStatus(DependencyStatus::Available);
  // A failed outcome is not kept: this Init starts a second check, which now finds the kit
  // available.
  InitAnalytics();
  Settle();
  EXPECT_EQ(kit->ChecksStarted(), 2);
  SDKAnalytics::TraceEvent(Mode::Firebase, "sent");
  const auto calls = kit->Calls();
  EXPECT_EQ(calls.back(), "logEvent sent");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "logEvent dropped"), 0);
}

TEST_F(FirebaseTest, AnalyticsCallsReachTheKitOnlyWhileReady) {
  // With Google Play prohibited, Init still answers OK but starts no check, and the calls that
  // follow leave the kit untouched.
  KX::Foundation::ProhibitGooglePlay(true);
  InitAnalytics(true);
  EXPECT_EQ(answers, std::vector<std::string>{"analytics OK"});  // at once
  SDKAnalytics::TraceEvent(Mode::Firebase, "nothing");
  SDKAnalytics::SetUserId(Mode::Firebase, "u");
  EXPECT_EQ(kit->ChecksStarted(), 0);
  EXPECT_TRUE(kit->Calls().empty());
  bool named = false;
  // rfind with position 0 can match only at the start, so this is a prefix test. The |= keeps an
  // earlier hit while the remaining messages are read.
  for (const std::string& m : d.TakeMessages()) named |= m.rfind("SetUserId ", 0) == 0;
  EXPECT_TRUE(named);

  KX::Foundation::ProhibitGooglePlay(false);
  InitAnalytics();
  Settle();
  SDKAnalytics::TraceEventI(Mode::Firebase, "i", "p", 3);
  SDKAnalytics::TraceEventL(Mode::Firebase, "l", "p", 12);
  SDKAnalytics::TraceEventD(Mode::Firebase, "d", "p", 0.5);
  SDKAnalytics::TraceEventS(Mode::Firebase, "s", "p", "v");
  // Entry 0 keeps the default VType, P_TYPE_I, and gives a=1. Entry 1 has type 9, which matches no
  // P_TYPE constant, and is left out. Entry 2 is a double and gives c=2d, so the kit sees [a=1
  // c=2d].
  std::vector<SDKAnalyticsParameter> list(3);
  list[0].ParameterName = "a", list[0].ValueI = 1;
  list[1].ParameterName = "skip", list[1].VType = 9;
  list[2].ParameterName = "c", list[2].VType = SDKAnalyticsParameter::P_TYPE_D, list[2].ValueD = 2;
  SDKAnalytics::TraceEventList(Mode::Firebase, "list", list);
  // Leaves no kit call: the expected list goes straight from the list event to the session
  // timeout.
  SDKAnalytics::SetMinimumSessionDuration(Mode::Firebase, SDKAnalytics::TimeSpan(30));
  SDKAnalytics::SetSessionTimeoutDuration(Mode::Firebase, SDKAnalytics::TimeSpan(90));
  SDKAnalytics::SetAnalyticsCollectionEnabled(Mode::Firebase, false);
  SDKAnalytics::SetUserProperty(Mode::Firebase, "tier", "gold");
  SDKAnalytics::ResetAnalyticsData(Mode::Firebase);
  const auto calls = kit->Calls();
  // Skips the first recorded call, the dependency check.
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.end()),
            (std::vector<std::string>{"logEvent i p=3", "logEvent l p=12", "logEvent d p=0.5d", "logEvent s p='v'",
                                      "logEvent list [a=1 c=2d]", "setSessionTimeoutDuration 90",
                                      "setAnalyticsCollectionEnabled false", "setUserProperty tier=gold",
                                      "resetAnalyticsData"}));
}

TEST_F(FirebaseTest, PushHandlersGetTokensAndMessagesOnTheMainThread) {
  std::vector<std::string> seen;
  // std::function objects cannot be compared with each other, so the handler carries a key by
  // which it can be found for removal. The numbers 1 and 2 keep the two handlers' keys apart.
  const SDKPush::OnTokenReceived twice{[&](const std::any&, const PushTokenReceivedEventArgs& e) {
                                         seen.push_back("token " + std::any_cast<std::string>(e.Token));
                                       },
                                       engine::EventKey{&seen, 1}};
  const SDKPush::OnMessageReceived messages{[&](const std::any&, const PushMessageReceivedEventArgs& e) {
                                              // any_cast needs the exact stored type, here a
                                              // pointer to a non-const message; storing a pointer
                                              // to const instead would throw bad_any_cast.
                                              auto m = std::any_cast<std::shared_ptr<Firebase::FirebaseMessage>>(e.Message);
                                              seen.push_back("message " + m->From + " " + m->Data.at("k"));
                                            },
                                            engine::EventKey{&seen, 2}};
  // Handlers may be added before Init.
  SDKPush::AddTokenReceived(SDKPush::Mode::FM, twice);
  SDKPush::AddTokenReceived(SDKPush::Mode::FM, twice);
  SDKPush::AddMessageReceived(SDKPush::Mode::FM, messages);
  InitPush(true);
  Settle();
  kit->DeliverToken("secret-token");
  Settle();
  EXPECT_EQ(seen, (std::vector<std::string>{"token secret-token", "token secret-token"}));
  // One removal takes away one of the two registrations, so t2 is seen once where the first token
  // was seen twice.
  SDKPush::RemoveTokenReceived(SDKPush::Mode::FM, twice);
  seen.clear();
  kit->DeliverToken("t2");
  Settle();  // each delivery comes on a thread of its own, as the kit's do: one at a time for a fixed order
  Firebase::FirebaseMessage m;
  m.From = "sender-1";
  m.Data["k"] = "v";
  kit->DeliverMessage(m);
  Settle();
  EXPECT_EQ(seen, (std::vector<std::string>{"token t2", "message sender-1 v"}));
  EXPECT_TRUE(Logged("FM Received a new Message From: sender-1"));
  EXPECT_TRUE(Logged("IsCompleted..."));
  // Debug mode is on and the token has been delivered, yet its text may appear in neither the
  // engine log nor D's records.
  EXPECT_FALSE(AnyLogMentions("secret-token"));
}

TEST_F(FirebaseTest, AFaultedPermissionRequestIsOnlyLogged) {
  Firebase::TaskOutcome faulted;
  faulted.IsFaulted = true;
  // The two entries cover both log forms: one with a code is logged as "Error.PermissionDenied:
  // denied by the user", one without a code by its message alone.
  faulted.Exceptions = {{"denied by the user", std::string("PermissionDenied")}, {"plain failure", std::nullopt}};
  kit->SetPermissionOutcome(faulted);
  InitPush(true);
  Settle();
  // The first pass ends the check and runs the set-up; this one waits for the permission request
  // that follows it.
  Settle();
  EXPECT_EQ(answers, std::vector<std::string>{"push OK"});
  EXPECT_TRUE(Logged("IsFaulted..."));
  EXPECT_TRUE(Logged("Error.PermissionDenied: denied by the user"));
  EXPECT_TRUE(Logged("plain failure"));
  // The app stays set and push has answered OK, so a refused permission does not undo the
  // initialisation.
  EXPECT_TRUE(FirebasePushProxy::mFirebaseApp);
}

}  // namespace
}  // namespace KXW
