// The sample backend's HTTPS face over real TLS: each service host name
// checked against the CA of the run, and the services' answers and refusals.
#include "tools/kxw-sample-backend/PlatformFace.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/io/TempFolder.h"
#include "tools/kxw-sample-backend/SampleBackend.h"

namespace sample_backend {
namespace {

using Json = nlohmann::json;

// A file that cannot be opened reads as an empty string, so comparing two files does not prove
// that either exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets its own face, so accounts, tokens and files start empty every time. The face's
// destructor stops the server.
class PlatformFaceTest : public ::testing::Test {
 protected:
  PlatformFaceTest() { face.Start(); }

  // A client of the host name, reaching the face's port on loopback and
  // checking the certificate against the run's CA.
  std::unique_ptr<httplib::SSLClient> Client(const std::string& label) {
    // The URL host stays the service name, which the certificate check compares, while the address
    // map sends the connection to loopback without a DNS lookup.
    const std::string host = label + "." + PlatformFace::kDomain;
    auto c = std::make_unique<httplib::SSLClient>(host, face.Port());
    c->set_hostname_addr_map({{host, "127.0.0.1"}});
    c->set_ca_cert_path(face.CaFile().c_str());
    c->enable_server_certificate_verification(true);
    return c;
  }

  // No response gives a null value, and a body that is not JSON gives a discarded one instead of a
  // parse exception.
  static Json Body(const httplib::Result& r) { return r ? Json::parse(r->body, nullptr, false) : Json(); }

  // Signs in as "anonymous:" plus udid and returns the token. A refusal fails the expectation and,
  // its body having neither key, leaves token and account id empty.
  std::string SignIn(const std::string& udid, std::string* accountId = nullptr) {
    // The handler reads client_id, user and password; the other fields are sent but not looked at.
    httplib::Params form = {{"client_id", "azo:1.2"}, {"user", "anonymous:" + udid}, {"password", "907185"},
                            {"scope", ""},           {"device_id", "d"},            {"udid", udid},
                            {"client_key", "k"}};
    // The doubled slash is how the client's paths arrive, and the route's "/+" accepts it.
    auto r = Client("auth2")->Post("//authorize_anonymous", form);
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : httplib::to_string(r.error()));
    const Json answer = Body(r);
    if (accountId) *accountId = answer.value("account_id", "");
    return answer.value("access_token", "");
  }

  // Returns the English visit_url, or an empty string when refused. status is the HTTP status, or
  // -1 when no response came, which tells a refusal from a broken connection.
  std::string Upload(const std::string& token, const std::string& query, const std::string& body, int& status) {
    std::string target = "/upload?access_token=" + token + "&" + query;
    // The body is JSON though its type says form, so this also covers the handler taking its
    // fields from the URL's query alone.
    auto r = Client("files")->Post(target.c_str(), body, "application/x-www-form-urlencoded");
    status = r ? r->status : -1;
    const Json answer = Body(r);
    // value() throws on anything but an object, hence the check. A refusal is an object without
    // this path and gives the default.
    return answer.is_object() ? answer.value(Json::json_pointer("/result/en/visit_url"), std::string()) : "";
  }

  PlatformFace face;
};

TEST_F(PlatformFaceTest, EveryServiceHostIsReachedUnderItsNameWithTheRunsCa) {
  for (const std::string label : {"name", "auth2", "gateway", "translate", "files"}) {
    // A 404 is enough here: it can only arrive after the handshake and the name check have passed.
    auto r = Client(label)->Get("/nothing-here");
    ASSERT_TRUE(r) << label << ": " << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 404) << label;
  }
  // A name the certificate does not carry fails the check.
  httplib::SSLClient other("chat.kxw.localhost", face.Port());
  other.set_hostname_addr_map({{"chat.kxw.localhost", "127.0.0.1"}});
  other.set_ca_cert_path(face.CaFile().c_str());
  other.enable_server_certificate_verification(true);
  EXPECT_FALSE(other.Get("/"));

  const std::string port = std::to_string(face.Port());
  ASSERT_EQ(face.HostMappings().size(), 5u);
  // Index 1 is auth2 because the mappings keep the order of HostNames.
  EXPECT_EQ(face.HostMappings()[1], "auth2.kxw.localhost:443=127.0.0.1:" + port);
}

TEST_F(PlatformFaceTest, TheNameServiceLocatesTheServicesItServesOnTheirHostsPort443) {
  // Asks for four names in an order unlike the server's own, and only those the face locates come
  // back.
  auto r = Client("name")->Get("/batchlocate?client_id=azo:1.2&services=auth2,chat,translate,gateway&user=game:mygame");
  ASSERT_TRUE(r);
  const Json servers = Body(r)["servers"];
  EXPECT_EQ(servers.size(), 3u) << servers;  // chat keeps the client's default
  for (const char* service : {"auth2", "gateway", "translate"}) {
    EXPECT_EQ(servers[service]["schema"], "https") << service;
    EXPECT_EQ(servers[service]["host"], std::string(service) + ".kxw.localhost");
    EXPECT_EQ(servers[service]["https_port"], 443);
  }
  // Without client_id the request is refused before the services are looked at.
  EXPECT_EQ(Client("name")->Get("/batchlocate?services=auth2")->status, 400);
}

TEST_F(PlatformFaceTest, AnAnonymousSignInGivesATokenAndOneAccountPerUser) {
  std::string first, again, other;
  const std::string token = SignIn("udid-1", &first);
  EXPECT_EQ(token.size(), 48u);
  // Each sign-in issues a new token, while the account id belongs to the user and stays.
  EXPECT_NE(SignIn("udid-1", &again), token);
  EXPECT_EQ(again, first);
  SignIn("udid-2", &other);
  EXPECT_NE(other, first);

  // Posted directly because SignIn would add the prefix and expect success. "udid-1" has 6
  // characters, fewer than the 10 of "anonymous:", so the size check refuses it.
  auto r = Client("auth2")->Post("//authorize_anonymous", httplib::Params{{"client_id", "c"}, {"user", "udid-1"},
                                                                          {"password", "p"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(Body(r).count("access_token"), 0u);
}

TEST_F(PlatformFaceTest, TranslationsAndTheGatewayWantAnIssuedToken) {
  const std::string token = SignIn("u");
  // Three languages with a known word for "and", and "xx", which has none and so gets the text
  // back unchanged behind its mark.
  struct Case {
    const char* target;
    const char* text;
  } cases[] = {{"de", "a und b"}, {"zh-CN", "a 和 b"}, {"es", "a y b"}, {"xx", "[xx] a & b"}};
  for (const Case& c : cases) {
    // The query decodes to "a & b"; a bare '&' would have ended the q parameter.
    std::string target = "/google/translate?access_token=" + token + "&q=a%20%26%20b&target=" + c.target;
    const Json answer = Body(Client("translate")->Get(target.c_str()));
    EXPECT_EQ(answer["data"]["translations"][0]["translatedText"], c.text) << c.target;
    EXPECT_EQ(answer["data"]["translations"][0]["detectedSourceLanguage"], "en");
  }
  // A token that was never issued and a missing one are refused alike.
  EXPECT_EQ(Client("translate")->Get("/google/translate?access_token=forged&q=a&target=de")->status, 401);
  EXPECT_EQ(Client("translate")->Get("/google/translate?q=a&target=de")->status, 401);

  std::string characters = "//characters?access_token=" + token + "&account_id=10001&account_name=g";
  EXPECT_EQ(Body(Client("gateway")->Get(characters.c_str()))["characters"], Json::array());
  EXPECT_EQ(Client("gateway")->Get("//characters?access_token=x")->status, 401);
}

TEST_F(PlatformFaceTest, AnUploadIsStoredAndFetchedFromItsVisitUrl) {
  const std::string token = SignIn("u");
  int status = 0;
  // The file name has a folder of its own: the key becomes "test/d/a/b.png", while the download is
  // named only "b.png". The content "aGkh" decodes to "hi!".
  const std::string url = Upload(token, "check_type=WeakCheck&env=test&data_mime=image%2Fpng&dir_prefix=d&file_name=a/b.png",
                                 R"({"content":"aGkh"})", status);
  EXPECT_EQ(status, 200);
  ASSERT_EQ(url, "https://files.kxw.localhost/files/test/d/a/b.png");
  auto r = Client("files")->Get("/files/test/d/a/b.png");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "hi!");
  EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(r->get_header_value("Content-Disposition"), "attachment; filename=\"b.png\"");

  // Each row meets a different check, in turn: an unknown token, a dot-only segment in "e/../f",
  // an empty first segment in "/d/f", an unfit content type, 10 characters where Base64 needs a
  // multiple of four, and a body that is not JSON.
  struct Refusal {
    std::string token, query, body;
    int status;
  } refusals[] = {
      {"forged", "env=e&data_mime=a%2Fb&dir_prefix=d&file_name=f", R"({"content":""})", 401},
      {token, "env=e&data_mime=a%2Fb&dir_prefix=..&file_name=f", R"({"content":""})", 400},
      {token, "env=&data_mime=a%2Fb&dir_prefix=d&file_name=f", R"({"content":""})", 400},
      {token, "env=e&data_mime=a%0D%0Ab&dir_prefix=d&file_name=f", R"({"content":""})", 400},
      {token, "env=e&data_mime=a%2Fb&dir_prefix=d&file_name=f", R"({"content":"not base64"})", 400},
      {token, "env=e&data_mime=a%2Fb&dir_prefix=d&file_name=f", "content", 400},
  };
  for (const Refusal& c : refusals) {
    EXPECT_EQ(Upload(c.token, c.query, c.body, status), "") << c.query;
    EXPECT_EQ(status, c.status) << c.query << " " << c.body;
  }
  // Several refused rows aimed at this key, so a 404 shows that they stored nothing.
  EXPECT_EQ(Client("files")->Get("/files/e/d/f")->status, 404);
}

// The backend writes the face's CA and host mappings before its port file,
// which `make run` waits for.
TEST(SampleBackendFace, TheCaAndTheHostMappingsAreWrittenForTheRunner) {
  engine::TempFolder dir{"kxw-backend"};
  std::ofstream(dir / "res_version.txt") << "1.0.1\n";
  std::filesystem::create_directories(dir / "cdn");
  Options options{dir.Path(), dir / "port", 30, 2, dir / "ca.pem", dir / "hosts"};
  SampleBackend backend(options);
  backend.Start();
  EXPECT_EQ(ReadFile(dir / "port"), std::to_string(backend.Port()) + "\n");
  EXPECT_EQ(ReadFile(dir / "ca.pem"), ReadFile(backend.Face().CaFile()));
  // Rules out that the comparison above held only because both files read as empty.
  EXPECT_NE(ReadFile(dir / "ca.pem").find("-----BEGIN CERTIFICATE-----"), std::string::npos);
  std::string hosts;
  // Every mapping ends with a line break, the last one too.
  for (const std::string& m : backend.Face().HostMappings()) hosts += m + "\n";
  EXPECT_EQ(ReadFile(dir / "hosts"), hosts);
  backend.Stop();
}

}  // namespace
}  // namespace sample_backend
