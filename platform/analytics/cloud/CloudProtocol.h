#pragma once
// The cloud services' messages (JSON 1.1 and the Mobile Analytics REST body):
// the requests the kit sends and readers of the answers it gets. A reader
// throws CloudError("InvalidResponse", ...) for an answer it cannot use.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/analytics/cloud/CloudKit.h"

namespace KXW::Cloud {

struct ImmutableCredentials {
  std::string AccessKey;
  std::string SecretKey;
  std::string Token;
  int64_t ExpirationUtcTicks = 0;
};

inline constexpr const char* kJson11 = "application/x-amz-json-1.1";
inline constexpr const char* kGetIdTarget = "AWSCognitoIdentityService.GetId";
inline constexpr const char* kGetCredentialsTarget = "AWSCognitoIdentityService.GetCredentialsForIdentity";
inline constexpr const char* kPutRecordTarget = "Kinesis_20131202.PutRecord";
inline constexpr const char* kEventsPath = "/2014-06-05/events";

std::string GetIdBody(const std::string& identityPoolId);
std::string GetCredentialsBody(const std::string& identityId);
std::string PutRecordBody(const PutRecordRequest& request);

std::string ReadGetIdAnswer(const std::string& text);
ImmutableCredentials ReadCredentialsAnswer(const std::string& text);
PutRecordResponse ReadPutRecordAnswer(const std::string& text);
// The error an answer with an error status stands for: its "__type" (the
// part after "#") and its message, or the status alone.
CloudError ReadErrorAnswer(const std::string& text, long status);

// An identity answer as the response log may show it: the credentials'
// keys and token left out; text that is no JSON object is not shown.
std::string RedactedIdentityAnswer(const std::string& text);

// One recorded Mobile Analytics event.
struct RecordedEvent {
  CustomEvent Event;
  int64_t UtcMs = 0;
};
struct AnalyticsSession {
  std::string Id;
  int64_t StartUtcMs = 0;
};
std::string EventsBody(const std::vector<RecordedEvent>& events, const AnalyticsSession& session);
std::string ClientContext(const std::string& clientId, const std::string& appId);
// "yyyy-MM-ddTHH:mm:ss.fffZ".
std::string IsoTime(int64_t utcMs);
// A random version-4 UUID in lower-case text.
std::string NewUuid();

}  // namespace KXW::Cloud
