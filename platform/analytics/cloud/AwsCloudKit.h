#pragma once
// Our client of the cloud services' published protocols over the engine's
// web requests: unauthenticated identity-pool credentials (GetId, then
// GetCredentialsForIdentity, kept until five minutes before they expire),
// Kinesis PutRecord signed with Signature Version 4, and Mobile Analytics
// events. Every request runs on the kit's one worker thread, in order, and
// the put-record handlers run there too.
//
// Mobile Analytics batches: a manager delivers its queued events when 20 are
// queued, when the oldest has waited 10 s of game time (timed by the
// initializer component), and when the application pauses. A batch that
// fails for want of a connection or with a server error is queued again at
// the front; at most 1000 events wait, the oldest dropped beyond that.
#include <memory>

#include "platform/analytics/cloud/CloudKit.h"

namespace KXW::Cloud {

class AwsCloudKit : public CloudKit, public std::enable_shared_from_this<AwsCloudKit> {
 public:
  static constexpr size_t kBatchCount = 20;
  static constexpr double kBatchSeconds = 10.0;
  static constexpr size_t kMaxQueued = 1000;
  static constexpr size_t kMaxBatch = 100;

  AwsCloudKit();
  // Finishes the queued requests, then stops the worker.
  ~AwsCloudKit() override;

  void AttachInitializer(engine::SceneObject* host) override;
  void UseEngineWebRequests() override;
  void ConfigureLogging(const LoggingConfig& config) override;
  std::shared_ptr<Credentials> CognitoAWSCredentials(const std::string& identityPoolId,
                                                     const RegionEndpoint& region) override;
  std::shared_ptr<KinesisClient> CreateKinesisClient(const std::shared_ptr<Credentials>& credentials,
                                                     const RegionEndpoint& region) override;
  std::shared_ptr<MobileAnalyticsManager> GetOrCreateInstance(const std::string& appId,
                                                              const std::shared_ptr<Credentials>& credentials,
                                                              const RegionEndpoint& region) override;

  // Main thread: the batches due at this game time go out; Flush sends every queued one.
  void Tick(double gameTime);
  void Flush();
  // Blocks until the worker has nothing queued or running.
  void WaitIdle();
  // Engine-clock seconds a request may take.
  void SetRequestTimeout(double seconds);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace KXW::Cloud
