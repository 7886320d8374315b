// The login plug-in over the anonymous proxy and a recording test proxy: where
// requests go, the shared identity fields, the saved anonymous login.
#include "platform/login/SDKLogin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/DCapture.h"
#include "engine/io/Preferences.h"
#include "engine/io/TempFolder.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/EngineTesting.h"
#include "platform/host/SDKMgr.h"
#include "platform/login/AMLoginProxy.h"

namespace KXW {
namespace {

using Login::Platform;
using Login::ResultCode;

// Stands in for a provider: it notes each Init and Login in a caller-owned list and answers Init
// with OK but Login with Error, so the answers show which request produced them. Logout and
// RefreshAccessToken stay the base's empty versions, so they neither record nor answer.
class RecordingProxy : public Login::Proxy {
 public:
  // Registering in the constructor makes the proxy reachable by its platform at once. The list is
  // held by pointer and must outlive the proxy.
  RecordingProxy(Platform p, std::vector<std::string>* calls) : Proxy(p), calls_(calls) { Register(this); }
  void Init(const LoginCallBack& cb, const std::string& a, const std::string& b, bool debug) override {
    calls_->push_back("Init " + a + "," + b + (debug ? " debug" : ""));
    SDKLogin::Ok(cb, "proxy");
  }
  void Login(const LoginCallBack& cb, bool force, const std::string& pers) override {
    // The blank after "Login" is part of the text: force with "x;y" gives "Login force x;y", while
    // no force and an empty pers gives "Login " with a trailing blank.
    calls_->push_back(std::string("Login ") + (force ? "force " : "") + pers);
    SDKLogin::Error(cb, "declined");
  }

 private:
  std::vector<std::string>* calls_;
};

// The plug-in, the proxies, the shared fields and the preferences are all static, so they would
// leak from one test to the next. The fixture therefore resets them both before and after each
// test.
class SDKLoginTest : public engine::testing::EngineTest {
 protected:
  // The resets come before the two bootstraps, which set up the plug-in and the anonymous proxy
  // the tests start with. The folder is a member and so exists before this body uses its path.
  SDKLoginTest() {
    SDKMgr::ResetForTests();
    Login::Proxy::ResetForTests();
    Login::Proxy::ResetSharedForTests();
    AMLoginProxy::ResetForTests();
    engine::Preferences::ResetForTests();
    engine::Application::SetPersistentDataPath(data.Path());
    engine::Preferences::Open(data.Path());
    InEditor(false);
    SDKLogin::Bootstrap();
    AMLoginProxy::BootstrapInit();
  }
  // Members are destroyed after this body, so the preferences are reset while their temporary
  // folder still exists.
  ~SDKLoginTest() override {
    SDKLogin::_inst = nullptr;
    AMLoginProxy::ResetForTests();
    Login::Proxy::ResetForTests();
    Login::Proxy::ResetSharedForTests();
    SDKMgr::ResetForTests();
    engine::Preferences::ResetForTests();
    InEditor(false);
  }
  // Sets the editor flag and the platform together so that they can't contradict each other.
  static void InEditor(bool on) {
    engine::Application::SetIsEditor(on);
    engine::Application::SetPlatform(on ? engine::RuntimePlatform::OSXEditor : engine::RuntimePlatform::Android);
  }
  // The callback captures this, so it must not be called after the test ends. Each answer becomes
  // one string, such as "OK proxy"; a payload adds " +data", which makes an unexpected one fail
  // the comparison.
  SDKLogin::LoginCallBack Record() {
    return [this](ResultCode code, const std::string& msg, const std::any& data) {
      answers.push_back((code == ResultCode::OK ? "OK " : "Error ") + msg + (data.has_value() ? " +data" : ""));
    };
  }

  engine::TempFolder data{"kxw-login"};
  testing::DCapture d;
  std::vector<std::string> answers;
  std::vector<std::string> calls;
};

TEST_F(SDKLoginTest, RequestsGoWhereTheyMay) {
  RecordingProxy facebook(Platform::Facebook, &calls);
  // One row of the table: the setting, the target platform, and the exact answers and proxy calls
  // expected in order. Empty answers mean that the callback was not called.
  struct Case {
    const char* name;
    bool editor;
    bool instance;
    Platform platform;
    std::vector<std::string> answers;
    std::vector<std::string> calls;
  };
  // The first and the editor row ask for the same platform, so only the editor setting explains
  // the editor's answers. The last row uses Anonymous, which has a proxy, so its errors come from
  // the missing instance alone.
  const Case cases[] = {
      {"device, no proxy", false, true, Platform::GooglePlay, {}, {}},
      {"device, test proxy", false, true, Platform::Facebook,
       {"OK proxy", "Error declined", "Error declined"}, {"Init a,b debug", "Login force x;y", "Login "}},
      {"device, anonymous", false, true, Platform::Anonymous, {"OK ", "OK ", "OK "}, {}},
      {"editor", true, true, Platform::GooglePlay,
       {"OK Init Arrays Ok in Editor!", "OK Login Arrays Ok in Editor!", "OK RefreshAccessToken Success!"}, {}},
      {"no instance", false, false, Platform::Anonymous,
       {"Error SDKLogin Not Support!", "Error SDKLogin Not Support!", "Error SDKLogin Not Support!"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers.clear();
    calls.clear();
    InEditor(c.editor);
    // This copy keeps the plug-in alive while the static pointer is null, and lets the end of the
    // pass restore it for the next row.
    auto inst = SDKLogin::_inst;
    if (!c.instance) SDKLogin::_inst = nullptr;
    SDKLogin::Init(c.platform, Record(), "a", "b", true);
    SDKLogin::Login(c.platform, Record(), true, "x;y");
    // The refresh reaches the test proxy's base operation, which answers nothing.
    SDKLogin::RefreshAccessToken(c.platform, Record(), false);
    // An additional login without force and with an empty pers covers the other text form. It
    // explains why the Facebook row has a third answer.
    if (c.platform == Platform::Facebook) SDKLogin::Login(c.platform, Record(), false, "");
    SDKLogin::_inst = inst;
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(calls, c.calls);
  }
  // The captured lines span all rows, so the checks search for single messages instead of
  // comparing the whole list.
  auto lines = d.TakeMessages();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SDKLogin Login with platform: GooglePlay"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SDKLogin Not Support!"), lines.end());
  // A missing callback is skipped.
  SDKLogin::Logout(Platform::Anonymous, nullptr);
}

TEST_F(SDKLoginTest, SecondProxyForAPlatformIsRefused) {
  std::vector<std::string> other;
  // The temporary's constructor throws, so the list is there only to satisfy its parameter. The
  // next checks show that the first proxy kept its place.
  EXPECT_THROW(RecordingProxy(Platform::Anonymous, &other), engine::ArgumentError);
  EXPECT_EQ(Login::Proxy::P(Platform::Anonymous), AMLoginProxy::_inst);
  AMLoginProxy::BootstrapInit();  // a second bootstrap keeps the first proxy
  EXPECT_EQ(Login::Proxy::Proxies().size(), 1u);
}

TEST_F(SDKLoginTest, SharedFieldsUserAndPassword) {
  EXPECT_FALSE(SDKLogin::AppLinkUrl().has_value());
  // Taking addresses works because each accessor returns a reference to a lasting string, not a
  // temporary.
  for (const std::string* f : {&SDKLogin::Token(), &SDKLogin::IdToken(), &SDKLogin::ServerAuthCode(),
                               &SDKLogin::ExpiresTime(), &SDKLogin::RefreshToken(), &SDKLogin::Email(),
                               &SDKLogin::UserName(), &SDKLogin::UserId(), &SDKLogin::AvatarURL(),
                               &SDKLogin::UserSex(), &SDKLogin::UserProfile()})
    EXPECT_EQ(*f, "");

  // The Facebook name is a prefix plus the shared user id, so an empty id still leaves
  // "facebook:". Anonymous ignores the id, and WeiXin yields an empty text even when one is set.
  EXPECT_EQ(SDKLogin::GetUser(Platform::Facebook), "facebook:");
  Login::Proxy::mUserId = "1234";
  EXPECT_EQ(SDKLogin::GetUser(Platform::Facebook), "facebook:1234");
  EXPECT_EQ(SDKLogin::GetUser(Platform::Anonymous), "anonymous");
  EXPECT_EQ(SDKLogin::GetUser(Platform::WeiXin), "");

  SDKLogin::Init(Platform::Anonymous, nullptr, "", "", false);
  EXPECT_EQ(SDKLogin::GetPassword(Platform::Anonymous), "907185");
  // QQ has no proxy here, yet it gets the same password, because the token is shared by all
  // platforms.
  EXPECT_EQ(SDKLogin::GetPassword(Platform::QQ), "907185");

  // The placeholder is a setting.
  SDKLogin::AnonymousPassword = "123456";
  // Init reads the setting anew and copies it into the token, so putting the old value back on the
  // next line doesn't change the token checked after it.
  SDKLogin::Init(Platform::Anonymous, nullptr, "", "", false);
  SDKLogin::AnonymousPassword = "907185";
  EXPECT_EQ(SDKLogin::Token(), "123456");

  SDKLogin::Logout(Platform::Anonymous, Record());
  EXPECT_EQ(answers, std::vector<std::string>{"OK "});
  EXPECT_EQ(SDKLogin::GetPassword(Platform::Anonymous), "");
  EXPECT_EQ(SDKLogin::UserId(), "1234");  // only the token goes
}

TEST_F(SDKLoginTest, SavedAnonymousLoginSurvivesARestart) {
  // Seven different values, so two fields saved under each other's key would be noticed.
  Login::Proxy::mToken = "t";
  Login::Proxy::mRefreshToken = "r";
  Login::Proxy::mExpiresTime = "42";
  Login::Proxy::mUserId = "u";
  Login::Proxy::mUserName = "n";
  Login::Proxy::mUserSex = "s";
  Login::Proxy::mAvatarURL = "https://a.localhost/p.png";
  AMLoginProxy::SaveLoginDataAM();

  // Imitates a restart: the preferences and the shared fields are both dropped from memory before
  // the same folder is reopened, so the loaded values must come from storage.
  engine::Preferences::ResetForTests();
  Login::Proxy::ResetSharedForTests();
  engine::Preferences::Open(data.Path());
  AMLoginProxy::LoadLoginDataAM();
  EXPECT_EQ(SDKLogin::Token(), "t");
  EXPECT_EQ(SDKLogin::RefreshToken(), "r");
  EXPECT_EQ(SDKLogin::ExpiresTime(), "42");
  EXPECT_EQ(SDKLogin::UserId(), "u");
  EXPECT_EQ(SDKLogin::UserName(), "n");
  EXPECT_EQ(SDKLogin::UserSex(), "s");
  EXPECT_EQ(SDKLogin::AvatarURL(), "https://a.localhost/p.png");

  SDKLogin::Logout(Platform::Anonymous, nullptr);
  engine::Preferences::ResetForTests();
  engine::Preferences::Open(data.Path());
  for (const char* key : {"login_AM_token", "login_AM_rtoken", "login_AM_expires", "login_AM_uid", "login_AM_uname",
                          "login_AM_usex", "login_AM_uavatar"}) {
    // Logout leaves the keys in place with empty values. The default "x" would show up if a key
    // were missing.
    EXPECT_TRUE(engine::Preferences::HasKey(key)) << key;
    EXPECT_EQ(engine::Preferences::GetString(key, "x"), "") << key;
  }
}

TEST_F(SDKLoginTest, TokenExpiry) {
  // With a running clock, the row that expires one tick after now could already be past when it is
  // checked.
  engine::Clock::SetManual(true);
  const int64_t now = engine::Clock::LocalTicks();
  struct Case {
    std::string expires;
    bool expired;
    const char* logged;  // null: nothing logged
  };
  // A token expires at its exact tick: now counts as expired, now + 1 does not. Empty text and
  // "12ab" count as expired without a log line, so leading digits alone are not accepted.
  const Case cases[] = {
      {"", true, nullptr},
      {"12ab", true, nullptr},
      {std::to_string(now), true, "IsTokenExpires ret = True"},
      {std::to_string(now - 1), true, "IsTokenExpires ret = True"},
      {std::to_string(now + 1), false, "IsTokenExpires ret = False"},
  };
  // Drops lines captured earlier, so that each row sees only its own.
  d.Take();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expires);
    Login::Proxy::mExpiresTime = c.expires;
    EXPECT_EQ(Login::Proxy::IsTokenExpires(), c.expired);
    auto lines = d.TakeMessages();
    if (c.logged)
      EXPECT_EQ(lines, std::vector<std::string>{c.logged});
    else
      EXPECT_TRUE(lines.empty());
  }
}

TEST_F(SDKLoginTest, DebugProxyAndSafeGetString) {
  d.Take();
  Login::Proxy::DebugProxy("token {0} of {1}", "x", 2);
  Login::Proxy::DebugProxy("braces {0} kept");
  Login::Proxy::sDebugModeProxy = false;
  Login::Proxy::DebugProxy("silent");
  // The line "silent" is absent because the switch was turned off before it was written.
  EXPECT_EQ(d.TakeMessages(), (std::vector<std::string>{"token x of 2", "braces {0} kept"}));

  // Covers a text, a number that must be converted, and a key whose value is empty; a missing key
  // and a null map follow.
  std::map<std::string, std::any> m{{"a", std::string("text")}, {"n", int32_t{5}}, {"none", std::any()}};
  EXPECT_EQ(Login::Proxy::SafeGetString(&m, "a"), "text");
  EXPECT_EQ(Login::Proxy::SafeGetString(&m, "n"), "5");
  EXPECT_EQ(Login::Proxy::SafeGetString(&m, "none"), "");
  EXPECT_EQ(Login::Proxy::SafeGetString(&m, "missing"), "");
  EXPECT_EQ(Login::Proxy::SafeGetString(nullptr, "a"), "");
}

TEST_F(SDKLoginTest, ScriptsSignInAnonymously) {
  engine::lua::LuaEnv env;
  d.Take();
  // The six return values arrive as r[0] to r[5] in this order. AppLinkUrl and UserId are read as
  // properties, without a call, and an absent link reaches the script as nil.
  auto r = env.DoString(R"(
    local L = KXW.SDKLogin
    local got
    L.Init(KXW.Login.Platform.Anonymous, function(c, m) got = c end, "", "", false)
    KXW.Login.Proxy.DebugProxy("{0} and {1}", "one", 2)
    return got == KXW.Login.ResultCode.OK, L.GetPassword(KXW.Login.Platform.Anonymous),
           L.GetUser(KXW.Login.Platform.Anonymous), L.AppLinkUrl == nil, L.UserId, KXW.Login.Proxy.IsTokenExpires()
  )");
  // An assertion that stops the test, since the lines below index all six results.
  ASSERT_EQ(r.size(), 6u);
  EXPECT_TRUE(r[0].ToBool());
  EXPECT_EQ(r[1].AsString(), "907185");
  EXPECT_EQ(r[2].AsString(), "anonymous");
  EXPECT_TRUE(r[3].ToBool());
  EXPECT_EQ(r[4].AsString(), "");
  EXPECT_TRUE(r[5].ToBool());
  auto lines = d.TakeMessages();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "one and 2"), lines.end());
}

}  // namespace
}  // namespace KXW
