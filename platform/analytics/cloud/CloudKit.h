#pragma once
// The cloud client kit as the cloud analytics proxies use it: identity-pool
// credentials, a Kinesis client that puts records, and the Mobile Analytics
// manager that takes custom events and delivers them in batches. Kit() is
// our own client of the published protocols (AwsCloudKit); tests use it too.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
}

namespace KXW::Cloud {

// A region by its system name ("us-east-1").
struct RegionEndpoint {
  std::string SystemName;
  std::string Host(const std::string& service) const { return service + "." + SystemName + ".amazonaws.com"; }
  // Nothing for a text that cannot be a region's name (lower-case letters,
  // digits and "-", at most 32), so no name from outside reaches a host name.
  static std::optional<RegionEndpoint> GetBySystemName(const std::string& name);
};

// A failed call: the service's error type (or the transport's failure) and its message.
class CloudError : public std::runtime_error {
 public:
  CloudError(std::string type, const std::string& message, long status)
      : std::runtime_error(type + ": " + message), type_(std::move(type)), status_(status) {}
  const std::string& ErrorType() const { return type_; }
  long StatusCode() const { return status_; }

 private:
  std::string type_;
  long status_;
};

class Credentials {
 public:
  virtual ~Credentials() = default;
  virtual const std::string& IdentityPoolId() const = 0;
  virtual const RegionEndpoint& Region() const = 0;
};

struct PutRecordRequest {
  std::string StreamName;
  std::string PartitionKey;
  std::vector<uint8_t> Data;
};

struct PutRecordResponse {
  std::string SequenceNumber;
  std::string ShardId;
  long HttpStatusCode = 0;
};

// Exactly one of the two is set.
struct PutRecordResult {
  std::exception_ptr Exception;
  PutRecordResponse Response;
};

// The name of an HTTP status as the kit reports it ("OK" for 200).
std::string HttpStatusName(long status);

class KinesisClient {
 public:
  virtual ~KinesisClient() = default;
  // The request is copied at once; the handler runs on the kit's worker thread.
  virtual void PutRecordAsync(const PutRecordRequest& request, std::function<void(const PutRecordResult&)> done) = 0;
};

class CustomEvent {
 public:
  explicit CustomEvent(std::string eventType) : EventType(std::move(eventType)) {}
  void AddAttribute(const std::string& name, const std::string& value) { Attributes[name] = value; }
  std::string EventType;
  std::map<std::string, std::string> Attributes;
};

class MobileAnalyticsManager {
 public:
  virtual ~MobileAnalyticsManager() = default;
  virtual void RecordEvent(const CustomEvent& event) = 0;
};

// The logging of the kit's requests (off until configured).
struct LoggingConfig {
  bool LogToEngine = false;
  bool LogMetrics = false;
  bool LogResponses = false;
  size_t LogResponsesSizeLimit = 4096;
  bool MetricsFormatJson = false;
};

class CloudKit {
 public:
  virtual ~CloudKit() = default;
  // The kit's component on a kept-alive object: it times the Mobile Analytics
  // batches on game time and delivers them when the application pauses.
  virtual void AttachInitializer(engine::SceneObject* host) = 0;
  virtual void UseEngineWebRequests() = 0;
  virtual void ConfigureLogging(const LoggingConfig& config) = 0;
  virtual std::shared_ptr<Credentials> CognitoAWSCredentials(const std::string& identityPoolId,
                                                             const RegionEndpoint& region) = 0;
  virtual std::shared_ptr<KinesisClient> CreateKinesisClient(const std::shared_ptr<Credentials>& credentials,
                                                             const RegionEndpoint& region) = 0;
  // One manager per app id: a second call answers the first one's.
  virtual std::shared_ptr<MobileAnalyticsManager> GetOrCreateInstance(const std::string& appId,
                                                                      const std::shared_ptr<Credentials>& credentials,
                                                                      const RegionEndpoint& region) = 0;
};

// The kit the proxies use; AwsCloudKit unless one was set.
CloudKit& Kit();
void SetKit(std::shared_ptr<CloudKit> kit);

}  // namespace KXW::Cloud
