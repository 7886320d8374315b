#pragma once
// A loopback HTTPS stand-in for the identity, Kinesis and Mobile Analytics
// services of one or two regions: it checks each call's target header, and
// the Signature Version 4 of the signed ones against the credentials it gave
// out; it keeps the identities, records and events it was sent.
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "engine/net/WebRequest.h"
#include "engine/text/Base64.h"
#include "platform/analytics/cloud/CloudProtocol.h"
#include "platform/analytics/cloud/SigV4.h"
#include "tools/loopback/LoopbackHttpsServer.h"

namespace KXW::Cloud::testing {

struct PutRecord {
  std::string host;
  std::string stream;
  std::string partitionKey;
  std::string data;
};

class CloudServer {
 public:
  static inline const std::string kAccessKey = "ASIATESTACCESSKEY";
  static inline const std::string kSecretKey = "test/Secret+Key0123456789";
  static inline const std::string kSessionToken = "TestSessionToken//abc==";

  explicit CloudServer(const std::vector<std::string>& regions) : tls_(HostNames(regions)) {
    tls_.Server().Post(".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
    tls_.Start();
    engine::WebRequests::SetCaBundle(tls_.CaFile());
    for (const std::string& h : HostNames(regions)) engine::WebRequests::MapHost(h, 443, "127.0.0.1", tls_.Port());
  }

  static std::vector<std::string> HostNames(const std::vector<std::string>& regions) {
    std::vector<std::string> names;
    for (const std::string& r : regions)
      for (const char* s : {"cognito-identity", "kinesis", "mobileanalytics"}) names.push_back(std::string(s) + "." + r + ".amazonaws.com");
    return names;
  }

  std::vector<PutRecord> Records() {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::vector<nlohmann::json> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Host and target of every call, in order ("cognito-identity.a GetId").
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<std::string> Refusals() {
    std::lock_guard lock(mutex_);
    return refusals_;
  }
  std::string LastClientContext() {
    std::lock_guard lock(mutex_);
    return clientContext_;
  }

 private:
  void Refuse(httplib::Response& res, int status, const std::string& type, const std::string& why) {
    std::lock_guard lock(mutex_);
    refusals_.push_back(why);
    res.status = status;
    res.set_content(nlohmann::json{{"__type", type}, {"message", why}}.dump(), kJson11);
  }

  // The signature the request should carry, as the service computes it.
  bool SignatureHolds(const httplib::Request& req, const std::string& service, std::string& why) {
    static const std::regex kAuth(
        R"(AWS4-HMAC-SHA256 Credential=([^/]+)/(\d{8})/([^/]+)/([^/]+)/aws4_request, SignedHeaders=([^,]+), Signature=([0-9a-f]{64}))");
    std::smatch m;
    const std::string auth = req.get_header_value("Authorization");
    if (!std::regex_match(auth, m, kAuth)) return why = "no signature: " + auth, false;
    if (m[1] != kAccessKey) return why = "unknown access key", false;
    if (m[4] != service) return why = "signed for " + m[4].str(), false;
    const std::string host = req.get_header_value("Host");
    if (host.find("." + m[3].str() + ".") == std::string::npos) return why = "signed for region " + m[3].str(), false;
    if (req.get_header_value("X-Amz-Security-Token") != kSessionToken) return why = "no session token", false;
    SigV4Request r;
    r.method = req.method;
    r.path = req.path;
    r.payload = req.body;
    std::string names = m[5];
    for (size_t start = 0;;) {
      const size_t mark = names.find(';', start);
      const std::string name = names.substr(start, mark - start);
      r.headers.emplace_back(name, req.get_header_value(name.c_str()));
      if (mark == std::string::npos) break;
      start = mark + 1;
    }
    for (const char* needed : {"host", "x-amz-date", "x-amz-security-token"})
      if (names.find(needed) == std::string::npos) return why = std::string("unsigned ") + needed, false;
    const std::string amzDate = req.get_header_value("X-Amz-Date");
    const SigV4Scope scope{m[2], m[3], m[4]};
    if (amzDate.substr(0, 8) != scope.date) return why = "date outside the scope", false;
    if (SigV4::Signature(r, kSecretKey, amzDate, scope) != m[6]) return why = "signature mismatch", false;
    return true;
  }

  void Serve(const httplib::Request& req, httplib::Response& res) {
    const std::string host = req.get_header_value("Host");
    const std::string target = req.get_header_value("X-Amz-Target");
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(host.substr(0, host.find(".amazonaws.com")) + " " +
                       (target.empty() ? req.path : target.substr(target.find('.') + 1)));
    }
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (host.rfind("cognito-identity.", 0) == 0) {
      if (req.get_header_value("Content-Type") != kJson11) return Refuse(res, 400, "SerializationException", "content type");
      if (target == kGetIdTarget) {
        if (!body.contains("IdentityPoolId")) return Refuse(res, 400, "InvalidParameterException", "no pool");
        res.set_content(nlohmann::json{{"IdentityId", "us-east-1:identity-0001"}}.dump(), kJson11);
      } else if (target == kGetCredentialsTarget) {
        if (body.value("IdentityId", "") != "us-east-1:identity-0001")
          return Refuse(res, 400, "ResourceNotFoundException", "unknown identity");
        res.set_content(nlohmann::json{{"IdentityId", "us-east-1:identity-0001"},
                                       {"Credentials",
                                        {{"AccessKeyId", kAccessKey},
                                         {"SecretKey", kSecretKey},
                                         {"SessionToken", kSessionToken},
                                         {"Expiration", 4102444800.0}}}}
                            .dump(),
                        kJson11);
      } else {
        Refuse(res, 400, "UnknownOperationException", "target " + target);
      }
      return;
    }
    std::string why;
    if (host.rfind("kinesis.", 0) == 0) {
      if (target != kPutRecordTarget) return Refuse(res, 400, "UnknownOperationException", "target " + target);
      if (!SignatureHolds(req, "kinesis", why)) return Refuse(res, 403, "InvalidSignatureException", why);
      const std::string stream = body.value("StreamName", "");
      if (stream == "missing") return Refuse(res, 400, "ResourceNotFoundException", "Stream missing not found");
      const auto data = engine::text::DecodeBase64(body.value("Data", ""));
      size_t n;
      {
        std::lock_guard lock(mutex_);
        records_.push_back({host, stream, body.value("PartitionKey", ""),
                            data ? std::string(data->begin(), data->end()) : "<not base64>"});
        n = records_.size();
      }
      res.set_content(nlohmann::json{{"SequenceNumber", "4960000000000000000" + std::to_string(n)},
                                     {"ShardId", "shardId-000000000000"}}
                          .dump(),
                      kJson11);
      return;
    }
    if (host.rfind("mobileanalytics.", 0) == 0 && req.path == kEventsPath) {
      if (!SignatureHolds(req, "mobileanalytics", why)) return Refuse(res, 403, "InvalidSignatureException", why);
      std::lock_guard lock(mutex_);
      clientContext_ = req.get_header_value("x-amz-Client-Context");
      for (const auto& e : body.value("events", nlohmann::json::array())) events_.push_back(e);
      res.status = 202;
      return;
    }
    Refuse(res, 404, "UnknownOperationException", "path " + req.path);
  }

  loopback::LoopbackHttpsServer tls_;
  std::mutex mutex_;
  std::vector<PutRecord> records_;
  std::vector<nlohmann::json> events_;
  std::vector<std::string> calls_;
  std::vector<std::string> refusals_;
  std::string clientContext_;
};

}  // namespace KXW::Cloud::testing
