// Signature Version 4 against the published examples, and the readers of the
// services' answers.
#include "platform/analytics/cloud/SigV4.h"

#include <gtest/gtest.h>

#include "engine/text/DateTime.h"
#include "platform/analytics/cloud/CloudProtocol.h"

namespace KXW::Cloud {
namespace {

TEST(SigV4, SignsThePublishedS3GetObjectExample) {
  SigV4Request r;
  r.method = "GET";
  r.path = "/test.txt";
  r.headers = {{"Host", "examplebucket.s3.amazonaws.com"},
               {"Range", "bytes=0-9"},
               {"x-amz-content-sha256", Sha256Hex("")},
               {"x-amz-date", "20130524T000000Z"}};
  const SigV4Scope scope{"20130524", "us-east-1", "s3"};
  EXPECT_EQ(SigV4::SignedHeaders(r), "host;range;x-amz-content-sha256;x-amz-date");
  EXPECT_EQ(SigV4::Signature(r, "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "20130524T000000Z", scope),
            "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
  EXPECT_EQ(SigV4::Authorization(r, "AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
                                 "20130524T000000Z", scope),
            "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
            "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
            "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
}

TEST(SigV4, SignsThePublishedQueryExample) {
  // The general reference's IAM ListUsers request: a sorted query, a header value with blanks.
  SigV4Request r;
  r.method = "GET";
  r.path = "/";
  r.query = {{"Version", "2010-05-08"}, {"Action", "ListUsers"}};
  r.headers = {{"Content-Type", "application/x-www-form-urlencoded;  charset=utf-8 "},
               {"Host", "iam.amazonaws.com"},
               {"X-Amz-Date", "20150830T123600Z"}};
  const std::string canonical = SigV4::CanonicalRequest(r);
  EXPECT_NE(canonical.find("/\nAction=ListUsers&Version=2010-05-08\n"), std::string::npos) << canonical;
  EXPECT_NE(canonical.find("content-type:application/x-www-form-urlencoded; charset=utf-8\n"), std::string::npos);
  EXPECT_EQ(SigV4::Signature(r, "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "20150830T123600Z",
                             {"20150830", "us-east-1", "iam"}),
            "5d672d79c15b13162d9279b0855cfba6789a8edb4c82c400e06b5924a6f2b5d7");
}

TEST(SigV4, EncodesAndDates) {
  EXPECT_EQ(UriEncode("a b/c~-_.*é", true), "a%20b%2Fc~-_.%2A%C3%A9");
  EXPECT_EQ(UriEncode("/a b/", false), "/a%20b/");
  EXPECT_EQ(AmzDate(engine::text::TicksFromDate(2013, 5, 24, 7, 8, 9)), "20130524T070809Z");
}

TEST(CloudProtocol, ReadsTheServicesAnswers) {
  EXPECT_EQ(ReadGetIdAnswer(R"({"IdentityId":"us-east-1:abc"})"), "us-east-1:abc");
  const ImmutableCredentials c = ReadCredentialsAnswer(
      R"({"IdentityId":"x","Credentials":{"AccessKeyId":"AK","SecretKey":"SK","SessionToken":"ST","Expiration":1.7e9}})");
  EXPECT_EQ(c.AccessKey, "AK");
  EXPECT_EQ(c.SecretKey, "SK");
  EXPECT_EQ(c.Token, "ST");
  EXPECT_EQ(c.ExpirationUtcTicks, engine::text::TicksFromDate(2023, 11, 14, 22, 13, 20));
  const PutRecordResponse p = ReadPutRecordAnswer(R"({"SequenceNumber":"495","ShardId":"shardId-1"})");
  EXPECT_EQ(p.SequenceNumber, "495");
  EXPECT_EQ(p.ShardId, "shardId-1");

  // Answers the kit cannot use.
  for (const char* bad : {"", "[]", "{", R"({"IdentityId":7})", R"({"IdentityId":""})"})
    EXPECT_THROW(ReadGetIdAnswer(bad), CloudError) << bad;
  for (const char* bad : {R"({"Credentials":{}})", R"({"Credentials":"x"})",
                          R"({"Credentials":{"AccessKeyId":"a","SecretKey":"s","SessionToken":"t"}})",
                          R"({"Credentials":{"AccessKeyId":"a","SecretKey":"s","SessionToken":"t","Expiration":-1}})",
                          R"({"Credentials":{"AccessKeyId":"a","SecretKey":"s","SessionToken":"t","Expiration":1e300}})"})
    EXPECT_THROW(ReadCredentialsAnswer(bad), CloudError) << bad;
  EXPECT_THROW(ReadPutRecordAnswer(R"({"ShardId":"s"})"), CloudError);
  EXPECT_THROW(ReadGetIdAnswer(std::string(100, '[') + std::string(100, ']')), CloudError);

  const CloudError e = ReadErrorAnswer(R"({"__type":"com.amazon#ResourceNotFoundException","message":"no stream"})", 400);
  EXPECT_EQ(e.ErrorType(), "ResourceNotFoundException");
  EXPECT_STREQ(e.what(), "ResourceNotFoundException: no stream");
  EXPECT_STREQ(ReadErrorAnswer("<html>", 503).what(), "HttpError: status 503");
}

TEST(CloudProtocol, IdentityAnswersAreLoggedWithoutTheirSecrets) {
  const std::string shown = RedactedIdentityAnswer(
      R"({"IdentityId":"id-1","Credentials":{"AccessKeyId":"AKID","SecretKey":"SECRET","SessionToken":"TOKEN","Expiration":1}})");
  EXPECT_NE(shown.find("id-1"), std::string::npos);
  EXPECT_NE(shown.find("Expiration"), std::string::npos);
  for (const char* hidden : {"AKID", "SECRET", "TOKEN"}) EXPECT_EQ(shown.find(hidden), std::string::npos) << shown;
  EXPECT_EQ(RedactedIdentityAnswer("SECRET not json"), "(15 bytes, not shown)");
}

TEST(CloudProtocol, RegionNamesAreCheckedBeforeTheyMakeHostNames) {
  EXPECT_EQ(RegionEndpoint::GetBySystemName("eu-west-1")->Host("kinesis"), "kinesis.eu-west-1.amazonaws.com");
  for (const char* bad : {"", "EU", "a.b", "a/b", "-a", "x@y", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
    EXPECT_FALSE(RegionEndpoint::GetBySystemName(bad)) << bad;
}

}  // namespace
}  // namespace KXW::Cloud
