// The authorisation client against the loopback services through the locator:
// the forms it posts, the answers it keeps, the events and callbacks, the
// binding flow.
#include "platform/services/SDKAuth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/common/DCapture.h"
#include "engine/platform/DeviceFacts.h"
#include "platform/host/SDKEventManager.h"
#include "platform/login/AMLoginProxy.h"
#include "platform/services/ServicesTesting.h"

namespace KXW {
namespace {

using Login::Platform;
using Login::ResultCode;
using KX::testing::Answer;

// Stands in the Facebook slot: the login succeeds or not, with a user id and token.
class TestFacebookProxy : public Login::Proxy {
 public:
  // Registers itself on construction, so a test puts it in the Facebook slot just by declaring a
  // local; it has to stay in scope until Drive has returned.
  TestFacebookProxy() : Proxy(Platform::Facebook) { Register(this); }
  void Init(const LoginCallBack& cb, const std::string&, const std::string&, bool) override { SDKLogin::Ok(cb, ""); }
  void Login(const LoginCallBack& cb, bool, const std::string&) override { Answer(cb); }
  // The failing branch reports an error and leaves the user id and token unset, which sends the
  // binding flow on to Login.
  void RefreshAccessToken(const LoginCallBack& cb, bool) override {
    if (refreshFails) SDKLogin::Error(cb, "expired");
    else Answer(cb);
  }
  bool refreshFails = false;

 private:
  // The id and token are set before the callback runs, because the authorisation form is built
  // from them: user becomes "facebook:fb1" and password "fb-token".
  void Answer(const LoginCallBack& cb) {
    mUserId = "fb1";
    mToken = "fb-token";
    SDKLogin::Ok(cb, "");
  }
};

// One call of a callback, copied so that it can be checked after Drive has returned.
struct Result {
  ResultCode code;
  std::string msg;
  std::any data;
};

class SDKAuthTest : public KX::testing::ServicesTest {
 protected:
  // The client, the proxies and the login keep static state that outlives a test, so it is reset
  // before the login is bootstrapped. The event manager is initialised before the handlers are
  // registered with it.
  SDKAuthTest() {
    SDKAuth::ResetForTests();
    Login::Proxy::ResetForTests();
    Login::Proxy::ResetSharedForTests();
    SDKEventManager::Initialize();
    engine::Application::SetIsEditor(false);
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    SDKLogin::Bootstrap();
    AMLoginProxy::ResetForTests();
    AMLoginProxy::BootstrapInit();
    SDKEventManager::RegisterEvent(
        SDKEventType::AuthLoginSuccess, [this](const std::vector<std::any>&) { events.push_back("success"); }, this);
    SDKEventManager::RegisterEvent(
        SDKEventType::AuthLoginFailed,
        [this](const std::vector<std::any>& args) {
          // The message follows the prefix, so an entry reads "failed auth: error in translating "
          // and a failure without arguments is just "failed ".
          std::string e = "failed ";
          if (!args.empty()) e += std::any_cast<std::string>(args[0]);
          events.push_back(e);
        },
        this);
  }
  // The event handlers capture this fixture, so the event manager is initialised anew before the
  // fixture goes away.
  ~SDKAuthTest() override {
    SDKEventManager::Initialize();
    SDKAuth::ResetForTests();
    SDKLogin::_inst = nullptr;
    AMLoginProxy::ResetForTests();
    Login::Proxy::ResetForTests();
    Login::Proxy::ResetSharedForTests();
  }
  // Holds the vector by reference, so it must outlive Drive. Collecting the calls, not just the
  // last one, lets a test prove that a callback ran exactly once.
  SDKLogin::LoginCallBack Into(std::vector<Result>& out) {
    return [&out](ResultCode c, const std::string& m, const std::any& d) { out.push_back({c, m, d}); };
  }
  // The pointer form of any_cast gives null for another type where the value form would throw, so
  // a wrong type shows up as a failed comparison.
  static std::string Text(const std::any& a) {
    const auto* s = std::any_cast<std::string>(&a);
    return s ? *s : "<not text>";
  }
  // No log line, of the engine or of D, holds the text.
  void ExpectNeverLogged(const std::string& secret) {
    EXPECT_FALSE(AnyLogHolds(secret)) << secret;
    for (const std::string& line : d.TakeMessages()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  // Takes the lines out of the capture: a second call returns just what was logged in between.
  std::vector<std::string> Lines() { return d.TakeMessages(); }

  KXW::testing::DCapture d;
  std::vector<std::string> events;
};

// Params is a multimap sorted by key, so comparing two of them checks names and values but not the
// order sent; FieldOrder covers that.
httplib::Params Form(std::initializer_list<std::pair<const char*, std::string>> fields) {
  httplib::Params p;
  for (const auto& [k, v] : fields) p.emplace(k, v);
  return p;
}

// "<absent>" keeps a field that was not sent apart from one sent empty.
std::string Field(const httplib::Params& form, const std::string& name) {
  auto it = form.find(name);
  return it == form.end() ? "<absent>" : it->second;
}

// Reads the names from the raw body, in the order sent. For "a=1&b=2" (7 characters) the first "&"
// is at 3, giving "a"; start becomes 4, no further "&" is found, so the pair ends at 7 and gives
// "b"; start is then 8 and the loop ends. An empty body gives one empty name.
std::vector<std::string> FieldOrder(const std::string& body) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= body.size()) {
    size_t amp = body.find('&', start);
    // The last pair has no "&" after it and ends with the body.
    if (amp == std::string::npos) amp = body.size();
    const std::string pair = body.substr(start, amp - start);
    names.push_back(pair.substr(0, pair.find('=')));
    start = amp + 1;
  }
  return names;
}

// The order in which the form must be sent, for both the anonymous and the platform authorisation.
const std::vector<std::string> kAuthFields = {"client_id", "user",      "password",  "scope",
                                              "device_id", "udid",      "client_key"};

// Two authorisations in a row: the first succeeds and becomes the current account, the second
// fails and must not disturb it.
TEST_F(SDKAuthTest, AnonymousThenAFailedFacebookAuthorisation) {
  Serve("//authorize_anonymous",
        Answer{200, R"({"access_token":"am-token-1","account_id":"42","account_id_str":"42s","account_name":"guest",
                     "expire_at":3600,"account_password":"pw-9"})"});
  std::vector<Result> init, login, auth;
  SDKAuth::Initalize(Platform::Anonymous, Into(init), "udid-1", "ck-7", false);
  // Checked before Drive: Initalize calls back at once, without waiting for an answer.
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].code, ResultCode::OK);
  SDKAuth::Login(Platform::Anonymous, Into(login), Into(auth), true);
  Drive();

  const auto post = One("//authorize_anonymous");
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.host, "auth2.kxw.localhost");
  EXPECT_EQ(FieldOrder(post.body), kAuthFields);
  // The user is the platform's name, a colon and the udid, so "anonymous" and "udid-1" give
  // "anonymous:udid-1". The udid and client key are those handed to Initalize.
  EXPECT_EQ(post.form, Form({{"client_id", "azo:1.2"},
                             {"user", "anonymous:udid-1"},
                             {"password", "907185"},
                             {"scope", "auth,pay,message"},
                             {"device_id", engine::Device::Facts().deviceUniqueIdentifier},
                             {"udid", "udid-1"},
                             {"client_key", "ck-7"}}));
  ASSERT_EQ(login.size(), 1u);
  ASSERT_EQ(auth.size(), 1u);
  EXPECT_EQ(auth[0].code, ResultCode::OK);
  EXPECT_EQ(auth[0].msg, "success");
  EXPECT_EQ(Text(auth[0].data), "am-token-1");
  EXPECT_EQ(events, std::vector<std::string>{"success"});
  EXPECT_EQ(SDKAuth::AccessToken(Platform::Anonymous), "am-token-1");
  // The accessors without an argument now find the anonymous record, because the success has set
  // mLastPlatform.
  EXPECT_EQ(SDKAuth::AccountID(), "42");
  EXPECT_EQ(SDKAuth::AccountIDStr(), "42s");
  EXPECT_EQ(SDKAuth::AccountName(), "guest");
  EXPECT_EQ(SDKAuth::ExpireAt(), 3600);
  EXPECT_EQ(SDKAuth::mLastPlatform, Platform::Anonymous);

  // Facebook, with the service down: the caller hears of it.
  TestFacebookProxy facebook;
  Serve("//authorize", Answer{500, "down", "text/plain", {}});
  auth.clear();
  events.clear();
  // The login callback is null here: the authorisation must still run and report through the other
  // one.
  SDKAuth::Login(Platform::Facebook, nullptr, Into(auth), false);
  Drive();
  const auto fb = One("//authorize");
  EXPECT_EQ(Field(fb.form, "user"), "facebook:fb1");
  EXPECT_EQ(Field(fb.form, "password"), "fb-token");
  ASSERT_EQ(auth.size(), 1u);
  EXPECT_EQ(auth[0].code, ResultCode::Error);
  EXPECT_EQ(auth[0].msg, "auth: error in translating ");
  // A failure reaches both the callback and the event, with the same text.
  EXPECT_EQ(events, std::vector<std::string>{"failed auth: error in translating "});
  // The failure has not moved mLastPlatform, which is why the token below is still the anonymous
  // one.
  EXPECT_EQ(SDKAuth::mLastPlatform, Platform::Anonymous);
  EXPECT_EQ(SDKAuth::AccessToken(), "am-token-1");

  for (const char* secret : {"am-token-1", "pw-9", "fb-token"}) ExpectNeverLogged(secret);
}

TEST_F(SDKAuthTest, UnsetFieldsAreSentEmpty) {
  TestFacebookProxy facebook;
  Serve("//authorize", Answer{200, R"({"access_token":"t"})"});
  // Removes the shared parameter the form takes its client_id from. Initalize is not called here
  // either, so udid and client_key are unset too.
  KX::Names::Params.erase("client_id");
  EXPECT_TRUE(SDKAuth::Authorize(Platform::Facebook, "facebook:x", "p", "", nullptr));
  Drive();
  const auto post = One("//authorize");
  // Unset fields keep their place in the form; they are not left out.
  EXPECT_EQ(FieldOrder(post.body), kAuthFields);
  EXPECT_EQ(Field(post.form, "client_id"), "");
  EXPECT_EQ(Field(post.form, "udid"), "");
  EXPECT_EQ(Field(post.form, "client_key"), "");
  EXPECT_EQ(SDKAuth::ExpireAt(Platform::Facebook), -1);  // the answer has none
}

// Two kinds of failure give the same callback text but differ in the event and the stored record.
// An answer that can be read but has no token is reported as such and stored; one that is
// malformed or has a token of the wrong type is reported as an exception and not stored.
TEST_F(SDKAuthTest, AnswersWithoutATokenOrUnreadable) {
  struct Case {
    const char* answer;
    const char* event;  // after "failed "
    const char* shown;  // the answer as the message gives it
  };
  const Case cases[] = {
      {R"({"access_token":"","account_name":"n"})", "HandleAuthJsonStructure: error = ",
       R"({"access_token":"","account_name":"n"})"},
      {R"({"account_name":"n"})", "HandleAuthJsonStructure: error = ", R"({"account_name":"n"})"},
      {"not json", "MSG Auth exception", "(unreadable answer of 8 bytes, withheld)"},
      {R"({"account_passwor\u0064":"hunter2",)", "MSG Auth exception", "(unreadable answer of 35 bytes, withheld)"},
      {R"({"Access_Token":"T0k","Password":"hunter2"})", "HandleAuthJsonStructure: error = ",
       R"({"Access_Token":"***","Password":"***"})"},
      {R"({"access_token":5})", "MSG Auth exception", R"({"access_token":"***"})"},
      {R"({"access_token":"", "refresh_token":"r1"})", "HandleAuthJsonStructure: error = ",
       R"({"access_token":"","refresh_token":"***"})"},
      {R"({"password":"p1")", "MSG Auth exception", "(unreadable answer of 16 bytes, withheld)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // A record with the token "old" is planted anew for each case, so that the end of the loop can
    // tell a replaced record from an untouched one.
    SDKAuth::mJsonAuthResponses[Platform::Facebook] = std::make_shared<SDKAuth::JsonAuthResponse>();
    SDKAuth::mJsonAuthResponses[Platform::Facebook]->access_token = "old";
    events.clear();
    Serve("//authorize", Answer{200, c.answer});
    std::vector<Result> auth;
    SDKAuth::Authorize(Platform::Facebook, "facebook:x", "p", "", Into(auth));
    Drive();
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_EQ(auth[0].code, ResultCode::Error);
    EXPECT_EQ(auth[0].msg, std::string("token is empty or json Serialization error\n json = ") + c.shown);
    EXPECT_EQ(Text(auth[0].data), "");
    ASSERT_EQ(events.size(), 1u);
    // rfind with position 0 tests for a prefix, as more text may follow, such as the masked
    // answer.
    EXPECT_EQ(events[0].rfind(std::string("failed ") + c.event, 0), 0u) << events[0];
    EXPECT_EQ(SDKAuth::mLastPlatform, static_cast<Platform>(0));
    // The expected event also tells which kind of failure the case is, and with it whether the
    // stored token must have changed.
    const bool readable = std::string(c.event) != "MSG Auth exception";
    for (const std::string& line : Lines())
      for (const char* secret : {"hunter2", "T0k"}) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    for (const char* secret : {"hunter2", "T0k"}) {
      EXPECT_EQ(events[0].find(secret), std::string::npos) << events[0];
      EXPECT_EQ(auth[0].msg.find(secret), std::string::npos) << auth[0].msg;
    }
    // A readable answer replaces the stored one, token and all.
    EXPECT_EQ(SDKAuth::AccessToken(Platform::Facebook), readable ? "" : "old");
    // The lines of the authorisation were taken above, so this shows that reading the token of a
    // stored record logs nothing, even when that token is empty.
    EXPECT_TRUE(Lines().empty());
  }
  for (const char* secret : {"hunter2", "T0k"}) EXPECT_FALSE(AnyLogHolds(secret)) << secret;
}

// Masking has to reach every place the answer's text is shown: the log, the event and the
// callback's message.
TEST_F(SDKAuthTest, APasswordInAnAnswerReachesNoLogEventOrCallback) {
  // An anonymous account's password, with no token; and secrets further down.
  Serve("//authorize_anonymous",
        Answer{200, R"({"access_token":"","account_password":"pw-secret-1","account_name":"guest",)"
                    R"("data":{"access_token":"nested-tok","list":[{"password":"deep-pw"}]}})"});
  std::vector<Result> auth;
  SDKAuth::Initalize(Platform::Anonymous, nullptr, "udid-1", "ck-7", false);
  SDKAuth::Authorize(Platform::Anonymous, "anonymous", "907185", "ck-7", Into(auth));
  Drive();
  // The masked text keeps the structure and the order of the keys. Secrets inside nested objects
  // and lists are masked as well, and the empty top-level token stays empty.
  const std::string shown =
      R"({"access_token":"","account_password":"***","account_name":"guest","data":{"access_token":"***",)"
      R"("list":[{"password":"***"}]}})";
  ASSERT_EQ(auth.size(), 1u);
  EXPECT_EQ(auth[0].code, ResultCode::Error);
  EXPECT_EQ(auth[0].msg, "token is empty or json Serialization error\n json = " + shown);
  EXPECT_EQ(events, std::vector<std::string>{"failed HandleAuthJsonStructure: error = " + shown});
  const std::vector<std::string> lines = Lines();
  // Finds the masked line in the log first, so the searches below run over a capture that does
  // contain the answer.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "HandleAuthJsonStructure: error = " + shown), lines.end())
      << ::testing::PrintToString(lines);
  for (const char* secret : {"pw-secret-1", "nested-tok", "deep-pw"}) {
    EXPECT_FALSE(AnyLogHolds(secret)) << secret;
    for (const std::string& line : lines) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    EXPECT_EQ(auth[0].msg.find(secret), std::string::npos);
    for (const std::string& e : events) EXPECT_EQ(e.find(secret), std::string::npos) << e;
  }
  // The stored answer keeps what the service sent.
  auto stored = std::dynamic_pointer_cast<SDKAuth::JsonAuthResponseAnonymous>(
      SDKAuth::mJsonAuthResponses.at(Platform::Anonymous));
  // The cast succeeds only if the anonymous platform was given the derived record; the base has no
  // field for the password.
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->account_password, "pw-secret-1");
}

// The answers to the character lookup are logged at two points, and both lines must carry the
// masked text.
TEST_F(SDKAuthTest, TheGatewaysAnswersAreLoggedWithoutTheirSecrets) {
  // The lookup sends the token of this stored record, so "fb-acc" is one of the secrets that must
  // not turn up in the log.
  SDKAuth::mJsonAuthResponses[Platform::Facebook] = std::make_shared<SDKAuth::JsonAuthResponse>();
  SDKAuth::mJsonAuthResponses[Platform::Facebook]->access_token = "fb-acc";
  // Left open after a comma: each use appends the remaining fields and the closing brace, to the
  // answer and to the text expected in the log.
  const std::string characters = R"({"characters":[{"account_id":1,"server_id":"s1"}],)";
  struct Case {
    std::string answer;
    std::string shown;
  };
  const Case cases[] = {
      {characters + R"("Access_Token":"gw-tok","session":{"REFRESH_TOKEN":"gw-ref"}})",
       characters + R"("Access_Token":"***","session":{"REFRESH_TOKEN":"***"}})"},
      {R"({"access_token":"gw-tok")", "(unreadable answer of 24 bytes, withheld)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Drops what earlier cases logged, so that the lines found below come from this lookup.
    Lines();
    Serve("//characters", Answer{200, c.answer});
    std::vector<Result> bound;
    SDKAuth::BindAcoountAction(Platform::Facebook, Into(bound));
    Drive();
    const std::vector<std::string> lines = Lines();
    for (const std::string& expected :
         {"HandleJsonStructure AccountsItem: actionRequest: " + c.shown, "FindAccount: receive: " + c.shown})
      EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << ::testing::PrintToString(lines);
    for (const char* secret : {"gw-tok", "gw-ref", "fb-acc"}) {
      EXPECT_FALSE(AnyLogHolds(secret)) << secret;
      for (const std::string& line : lines) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
}

// A redirect may lead to another path of the service but not to another host, since the form
// carries the password and client key.
TEST_F(SDKAuthTest, TheLoginFormFollowsNoRedirectToAnotherHost) {
  TestFacebookProxy facebook;
  struct Case {
    const char* location;
    bool followed;
  };
  // "//files.kxw.localhost/collect" begins with a slash but is relative to the scheme alone: it
  // names another host. "/collect" names just a path and stays on auth2.kxw.localhost.
  const Case cases[] = {
      {"https://files.kxw.localhost/collect", false},
      {"//files.kxw.localhost/collect", false},
      {"/collect", true},  // the same host
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    // Forgets the requests of the case before, as the counts below are for this one alone.
    ClearRequests();
    // A 307 asks for the same method and body again, so following it would send the whole form to
    // the new address.
    Serve("//authorize", Answer{307, "", "text/plain", {{"Location", c.location}}});
    Serve("/collect", Answer{200, R"({"access_token":"t2"})"});
    std::vector<Result> auth;
    SDKAuth::Authorize(Platform::Facebook, "facebook:fb1", "fb-token", "ck-7", Into(auth));
    Drive();
    ASSERT_EQ(auth.size(), 1u);
    const auto collected = Requests("/collect");
    if (c.followed) {
      EXPECT_EQ(auth[0].code, ResultCode::OK);
      ASSERT_EQ(collected.size(), 1u);
      EXPECT_EQ(collected[0].host, "auth2.kxw.localhost");
      EXPECT_EQ(Field(collected[0].form, "password"), "fb-token");
    } else {
      // Nothing reached the other host: the password and the client key stay with the service.
      EXPECT_TRUE(collected.empty());
      // A redirect that is not followed ends like a failed request, so the caller still hears of
      // it.
      EXPECT_EQ(auth[0].code, ResultCode::Error);
      EXPECT_EQ(auth[0].msg, "auth: error in translating ");
    }
  }
}

TEST_F(SDKAuthTest, AccessorsBeforeAnySuccess) {
  // Empties the capture first, because the log is compared as a whole below.
  Lines();
  EXPECT_EQ(SDKAuth::AccessToken(), std::nullopt);
  // With no record to read, AccessToken without an argument returns this token instead of nullopt.
  SDKAuth::SetTmpAccessToken("tmp");
  EXPECT_EQ(SDKAuth::AccessToken(), "tmp");
  EXPECT_EQ(SDKAuth::AccessToken(Platform::QQ), "");
  EXPECT_EQ(SDKAuth::AccountID(Platform::QQ), "");
  EXPECT_EQ(SDKAuth::AccountName(), "");
  EXPECT_EQ(SDKAuth::AccountIDStr(), "");
  EXPECT_EQ(SDKAuth::ExpireAt(), -1);
  // Seven calls, seven lines. The first three are for the token: once with nothing set, once when
  // the temporary token was returned, which still logs the miss, and once for QQ.
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "not get AccessToken, auth is not success", "not get AccessToken, auth is not success",
                         "not get AccessToken, auth is not success", "not get account_id, auth is not success",
                         "not get account_name, auth is not success", "not get account_id_str, auth is not success",
                         "not get expire_at, auth is not success"}));
  EXPECT_EQ(SDKAuth::GetSDKLoginType(Platform::Facebook), "facebook");
  EXPECT_EQ(SDKAuth::GetSDKLoginType(Platform::Anonymous), "anonymous");
  // A platform the function has no name for gets this fixed text, spelled as here.
  EXPECT_EQ(SDKAuth::GetSDKLoginType(Platform::GooglePlay), "Unkown");
  EXPECT_FALSE(SDKAuth::AccountLink("u", "p"));
  EXPECT_FALSE(SDKAuth::AccountUnlink("u", "p"));
  EXPECT_FALSE(SDKAuth::PictureCode());
}

// Runs the whole chain of refresh, login, authorisation, lookup and link, then the ways in which
// it ends early or fails.
TEST_F(SDKAuthTest, BindingLinksAnAccountWithoutCharacters) {
  TestFacebookProxy facebook;
  facebook.refreshFails = true;  // the flow falls back to a login
  SDKAuth::mJsonAuthResponses[Platform::Anonymous] = std::make_shared<SDKAuth::JsonAuthResponseAnonymous>();
  // The space and "&" test the encoding: sent as they are, the "&" would split the token into two
  // fields.
  SDKAuth::mJsonAuthResponses[Platform::Anonymous]->access_token = "am tok&1";
  Serve("//authorize", Answer{200, R"({"access_token":"fb-acc","account_id":"7","account_name":"a b"})"});
  Serve("//characters", Answer{200, R"({"characters":[]})"});
  Serve("//account_link", Answer{200, R"({"success":true})"});
  std::vector<Result> bound;
  SDKAuth::BindAcoount(Platform::Facebook, Into(bound));
  Drive();
  // The lookup is made with the Facebook account just authorised; the space in "a b" is sent as
  // "+".
  EXPECT_EQ(One("//characters").query, "access_token=fb-acc&account_id=7&account_name=a+b");
  const auto link = One("//account_link");
  // The token is that of the anonymous account, while user and password come from the Facebook
  // login: the first says which account is linked, the others what it is linked to.
  EXPECT_EQ(FieldOrder(link.body), (std::vector<std::string>{"access_token", "for_user", "user", "password"}));
  EXPECT_EQ(link.form, Form({{"access_token", "am tok&1"}, {"for_user", "me"}, {"user", "facebook:fb1"},
                             {"password", "fb-token"}}));
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].code, ResultCode::OK);
  EXPECT_EQ(bound[0].msg, "MSG: ActionAccountLink success");

  // One character: the binding ends without a link.
  ClearRequests();
  bound.clear();
  // The refresh now succeeds, so this run takes the path without the fallback to Login.
  facebook.refreshFails = false;
  Serve("//characters", Answer{200, R"({"characters":[{"account_id":1,"server_id":"s1"}]})"});
  SDKAuth::BindAcoount(Platform::Facebook, Into(bound));
  Drive();
  EXPECT_TRUE(Requests("//account_link").empty());
  ASSERT_EQ(bound.size(), 1u);
  // Finding a character is no error for the caller: the code is OK, and false in the data tells
  // that nothing was linked.
  EXPECT_EQ(bound[0].code, ResultCode::OK);
  EXPECT_EQ(bound[0].msg, "NOChatactor");
  EXPECT_FALSE(std::any_cast<bool>(bound[0].data));

  // The lookup fails; then a link the service refuses.
  struct Case {
    Answer characters, link;
    const char* msg;
  };
  // The first case fails at the lookup. In the other two, "{}" has no characters and so leads on
  // to the link, where a refusal and an unreadable answer give the same message.
  const Case cases[] = {
      {Answer{404, "", "text/plain", {}}, Answer{}, "Msg Account has charactor"},
      {Answer{200, "{}"}, Answer{200, R"({"success":false})"}, "MSG: ActionAccountLink Error"},
      {Answer{200, "{}"}, Answer{200, "oops"}, "MSG: ActionAccountLink Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    bound.clear();
    Serve("//characters", c.characters);
    Serve("//account_link", c.link);
    // Starts at the lookup, with the records and the Facebook login left by the bindings above.
    SDKAuth::BindAcoountAction(Platform::Facebook, Into(bound));
    Drive();
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].code, ResultCode::Error);
    EXPECT_EQ(bound[0].msg, c.msg);
  }
  for (const char* secret : {"fb-acc", "fb-token", "am tok"}) ExpectNeverLogged(secret);
}

}  // namespace
}  // namespace KXW
