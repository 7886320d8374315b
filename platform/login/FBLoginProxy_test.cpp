// The Facebook login over the desktop Facebook kit, with the Graph API's
// profile request answered by a loopback HTTPS server under the Graph host.
#include "platform/login/FBLoginProxy.h"

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/io/Preferences.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Clock.h"
#include "platform/analytics/KitTesting.h"
#include "tools/loopback/LoopbackHttpsServer.h"

namespace KXW {
namespace {

using FacebookKit::AccessToken;
using Login::Platform;
using Login::ResultCode;

constexpr const char* kToken = "EAAB-secret-token";

class FBLoginTest : public testing::KitTest {
 protected:
  // Maps the Graph host to the loopback server, so the kit's own request code runs over HTTPS. The
  // server has to start before MapHost can be given its port, and the kit has to be set before
  // SDKLogin::Init, which starts it; a kit that was not started refuses the login.
  FBLoginTest() {
    graph.Server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      // The server handles requests on its own threads while the test thread drives the client,
      // hence the lock around the record.
      std::lock_guard lock(mutex);
      seen.push_back(req.path + "?" + req.get_param_value("fields") + " token=" + req.get_param_value("access_token"));
      res.status = status;
      res.set_content(answer, "application/json");
    });
    graph.Start();
    engine::WebRequests::SetCaBundle(graph.CaFile());
    engine::WebRequests::MapHost("graph.facebook.com", 443, "127.0.0.1", graph.Port());
    FacebookKit::SetCurrent(kit);
    KX::Foundation::SetDebugLogEnableWithClassName("FBLoginProxy", true);
    SDKLogin::Bootstrap();
    FBLoginProxy::BootstrapInit();
    SDKLogin::Init(Platform::Facebook, nullptr, "", "", false);
  }
  // Undoes the process-wide state, because the next test's constructor builds it again:
  // BootstrapInit creates and registers a new proxy only once ResetForTests has cleared _inst.
  ~FBLoginTest() override {
    FacebookKit::SetCurrent(nullptr);
    FBLoginProxy::ResetForTests();
    Login::Proxy::ResetForTests();
    Login::Proxy::ResetSharedForTests();
    SDKLogin::_inst = nullptr;
    engine::WebRequests::ResetForTests();
  }

  // Turns each answer into one line: an error with the text "x" becomes "Error x", and a success
  // whose std::any holds a value becomes "OK +data", which sets a profile answer apart from a
  // plain "OK".
  SDKLogin::LoginCallBack Record() {
    return [this](ResultCode code, const std::string& msg, const std::any& data) {
      answers.push_back((code == ResultCode::OK ? "OK" : "Error") + (msg.empty() ? "" : " " + msg) +
                        (data.has_value() ? " +data" : ""));
    };
  }
  void Drive() {
    // Gives up after 3000 rounds, so a stuck request fails the assertion below instead of hanging
    // the test.
    for (int i = 0; i < 3000 && engine::WebRequests::ActiveCount() > 0; ++i) {
      engine::WebRequests::Update(10);
      player.Step(0);
    }
    ASSERT_EQ(engine::WebRequests::ActiveCount(), 0u);
  }
  static AccessToken Token(int64_t days) {
    // One day is 864,000,000,000 ticks of 100 ns, that is 86,400 seconds. A negative count, as in
    // Token(-1), gives a token that has already expired.
    return {kToken, engine::Clock::LocalTicks() + days * 864'000'000'000, "10001"};
  }
  bool LoggedD(const std::string& text) {
    for (const std::string& m : d.TakeMessages())
      if (m.find(text) != std::string::npos) return true;
    return Logged(text);
  }

  loopback::LoopbackHttpsServer graph{{"graph.facebook.com"}};
  std::shared_ptr<FacebookKit::DesktopFacebookKit> kit = std::make_shared<FacebookKit::DesktopFacebookKit>();
  std::mutex mutex;
  std::vector<std::string> seen;
  int status = 200;
  std::string answer = R"({"first_name":"Ada","last_name":"Li","email":"ada@example.com","id":"10001"})";
  std::vector<std::string> answers;
};

// The kit's answer alone does not finish a login: the callback comes when the Graph request has
// been driven to its end, and the saved keys are written just before it.
TEST_F(FBLoginTest, LoginFetchesTheProfileAndSavesTheLogin) {
  kit->SetLoginAnswer(Token(30));
  SDKLogin::Login(Platform::Facebook, Record(), false, "email;public_profile");
  EXPECT_TRUE(answers.empty());  // waits for the profile
  Drive();
  EXPECT_EQ(answers, std::vector<std::string>{"OK +data"});
  // The record is the path, then the value of the fields parameter, then the token; v17.0 comes
  // from the desktop kit's graphVersion_.
  EXPECT_EQ(seen, (std::vector<std::string>{std::string("/v17.0/me?first_name,last_name,email token=") + kToken}));
  EXPECT_EQ(kit->Calls().back(), "api /me?fields=first_name,last_name,email");
  EXPECT_EQ(SDKLogin::UserName(), "Ada:Li");
  EXPECT_EQ(SDKLogin::UserId(), "10001");
  EXPECT_EQ(SDKLogin::GetUser(Platform::Facebook), "facebook:10001");
  EXPECT_EQ(nlohmann::json::parse(SDKLogin::UserProfile()),
            nlohmann::json::parse(R"({"email":"ada@example.com","first_name":"Ada","id":"10001","last_name":"Li"})"));
  EXPECT_EQ(SDKLogin::AvatarURL(), std::string("https://graph.facebook.com/10001/picture?access_token=") + kToken);
  EXPECT_EQ(engine::Preferences::GetString("login_FB_token"), kToken);
  EXPECT_EQ(engine::Preferences::GetString("login_FB_uname"), "Ada:Li");
  EXPECT_EQ(engine::Preferences::GetString("login_FB_uavatar"), SDKLogin::AvatarURL());
  EXPECT_TRUE(LoggedD("FB Profile: email: ada@example.com"));
  // Neither the token nor the picture's address that carries it is logged.
  EXPECT_FALSE(AnyLogMentions(kToken));

  // The saved, unexpired login answers at once without the kit, unless forced.
  const size_t kitCalls = kit->Calls().size();
  answers.clear();
  SDKLogin::Login(Platform::Facebook, Record(), false, "");
  EXPECT_EQ(answers, std::vector<std::string>{"OK"});
  EXPECT_EQ(kit->Calls().size(), kitCalls);
  SDKLogin::Login(Platform::Facebook, Record(), true, "");
  // An empty permission text reaches the kit as no list at all, which it records as "default". The
  // old call count serves as the index of the first call made since.
  EXPECT_EQ(kit->Calls()[kitCalls], "login default");
  Drive();
  // The plain OK came from the saved login, the one with data from the forced login after its
  // profile arrived.
  EXPECT_EQ(answers, (std::vector<std::string>{"OK", "OK +data"}));
}

// The empty piece between the semicolons survives the split in the proxy and the join in the kit's
// record. Without a login token the kit's handler fails before any Graph request, so no Drive is
// needed.
TEST_F(FBLoginTest, PermissionsKeepEmptyPieces) {
  kit->SetLoginAnswer(std::nullopt, "User cancelled login");
  SDKLogin::Login(Platform::Facebook, Record(), true, "a;;b");
  EXPECT_EQ(kit->Calls().back(), "login a;;b");
  EXPECT_EQ(answers, std::vector<std::string>{"Error User cancelled login"});
  EXPECT_TRUE(LoggedD("FB Login Faild RawResult: "));
}

TEST_F(FBLoginTest, LogoutEmptiesTheSavedLoginButNotTheFields) {
  kit->SetLoginAnswer(Token(30));
  SDKLogin::Login(Platform::Facebook, Record(), false, "");
  Drive();
  SDKLogin::Logout(Platform::Facebook, Record());
  EXPECT_EQ(answers.back(), "OK");
  EXPECT_FALSE(kit->IsLoggedIn());
  // The fallback "unset" would come back for a missing key, so the empty text shows that the key
  // was kept and emptied.
  EXPECT_EQ(engine::Preferences::GetString("login_FB_token", "unset"), "");
  EXPECT_EQ(SDKLogin::Token(), kToken);
  // The next login loads the emptied keys and goes to the kit.
  kit->SetLoginAnswer(std::nullopt);
  // Loading the emptied keys also empties mToken, and an empty expiry counts as expired, so even
  // this unforced login reaches the kit.
  SDKLogin::Login(Platform::Facebook, Record(), false, "");
  EXPECT_EQ(SDKLogin::Token(), "");
  EXPECT_EQ(answers.back(), "Error User cancelled login");
}

// The token is taken into memory before the profile request, but saving waits for a good profile,
// so the preferences never get the key.
TEST_F(FBLoginTest, AProfileErrorSavesNothing) {
  status = 400;
  answer = R"({"error":{"message":"Invalid OAuth access token.","type":"OAuthException","code":190}})";
  kit->SetLoginAnswer(Token(30));
  SDKLogin::Login(Platform::Facebook, Record(), false, "");
  Drive();
  // This is the message inside the answer's error object, which takes the place of the plain "HTTP
  // 400".
  EXPECT_EQ(answers, std::vector<std::string>{"Error Invalid OAuth access token."});
  EXPECT_EQ(SDKLogin::UserName(), "");
  EXPECT_EQ(SDKLogin::AvatarURL(), "");
  EXPECT_FALSE(engine::Preferences::HasKey("login_FB_token"));
}

TEST_F(FBLoginTest, RefreshAnswersFromTheKit) {
  // Not logged in: the kit's error.
  SDKLogin::RefreshAccessToken(Platform::Facebook, Record(), false);
  EXPECT_EQ(answers, std::vector<std::string>{"Error No active access token"});
  // Logged in but no token in the answer: an error too.
  kit->SetLoginAnswer(Token(-1));
  SDKLogin::Login(Platform::Facebook, Record(), false, "");
  Drive();
  answers.clear();
  SDKLogin::RefreshAccessToken(Platform::Facebook, Record(), false);
  // With no refresh answer set, the kit hands back neither token nor error text, so the proxy
  // supplies this message.
  EXPECT_EQ(answers, std::vector<std::string>{"Error RefreshCurrentAccessToken returned no access token"});
  // A refreshed token: the fields, then the profile.
  AccessToken fresh{"EAAB-new", engine::Clock::LocalTicks() + 864'000'000'000, "10001"};
  kit->SetRefreshAnswer(fresh);
  answers.clear();
  SDKLogin::RefreshAccessToken(Platform::Facebook, Record(), true);
  Drive();
  EXPECT_EQ(answers, std::vector<std::string>{"OK +data"});
  EXPECT_EQ(SDKLogin::Token(), "EAAB-new");
  EXPECT_EQ(SDKLogin::ExpiresTime(), std::to_string(fresh.ExpirationTime));
}

// The new kit never ran Init, so NeedInit throws out of the login call and the proxy's catch turns
// that into exactly one error answer.
TEST_F(FBLoginTest, KitCallsBeforeItStartedAnswerTheirError) {
  auto cold = std::make_shared<FacebookKit::DesktopFacebookKit>();
  FacebookKit::SetCurrent(cold);
  SDKLogin::Login(Platform::Facebook, Record(), true, "");
  ASSERT_EQ(answers.size(), 1u);
  // Searching from position 0 with rfind matches only at the start of the text; the kit's message
  // goes on with the name of the refused call.
  EXPECT_EQ(answers[0].rfind("Error Facebook object is not yet loaded", 0), 0u) << answers[0];
  EXPECT_TRUE(LoggedD("FB Login Exception: "));
}

}  // namespace
}  // namespace KXW
