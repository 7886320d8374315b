/*
 * Client objects build requests and queue them as jobs in Impl; a single thread runs the jobs, and
 * Impl::Send signs and posts each request and turns failures into CloudError. A job first asks
 * IdentityCredentials for temporary keys, which can cost one or two unsigned calls through the
 * same Send. A Kinesis record is a job of its own, while analytics events gather in a queue per
 * manager until a full batch, Tick or Flush hands them over. Impl's mutex may be taken while a
 * manager's mutex is held, so the reverse order must not occur.
 */
#include "platform/analytics/cloud/AwsCloudKit.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/net/WebRequest.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Base64.h"
#include "platform/analytics/cloud/CloudProtocol.h"
#include "platform/analytics/cloud/SigV4.h"
#include "platform/host/KitSlot.h"

namespace KXW::Cloud {
namespace {

// What Send returns for a status below 400; other outcomes leave it as a CloudError.
struct Answer {
  long status = 0;
  std::string text;
};

// One call of a service: what it is, for the logs, and what is sent.
struct Call {
  Call(const char* s, const char* op, RegionEndpoint r, std::string e)
      : service(s), operation(op), region(std::move(r)), endpoint(std::move(e)) {}
  const char* service;    // for the logs ("CognitoIdentity", "Kinesis", "MobileAnalytics")
  const char* operation;  // "GetId", "PutRecord", "PutEvents"
  RegionEndpoint region;
  std::string endpoint;  // "kinesis"
  std::string path = "/";
  std::string contentType = kJson11;
  HeaderList headers;
  std::string body;
  bool identity = false;  // its answers carry credentials
};

}  // namespace

// The shared core that jobs run against. Its mutex guards the job queue and its flags, and also
// the logging settings, the timeout and the list of managers, so it is held for short steps and
// not across a request.
struct AwsCloudKit::Impl : std::enable_shared_from_this<AwsCloudKit::Impl> {
  // ---- the worker ----
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<std::function<void()>> jobs;
  bool running = false;  // a job is running
  bool stop = false;
  std::thread worker;

  LoggingConfig logging;
  double timeoutSeconds = 30;
  // Owns the managers, found by app id. A manager points back to the kit weakly, since a strong
  // pointer would form a cycle that keeps both alive.
  std::vector<std::pair<std::string, std::shared_ptr<MobileAnalyticsManager>>> managers;

  // Starts the thread with the first job, so an unused kit has none. Once Stop has been called a
  // job is dropped, and a handler inside it is not called.
  void Post(std::function<void()> job) {
    std::lock_guard lock(mutex);
    if (stop) return;
    jobs.push_back(std::move(job));
    if (!worker.joinable()) worker = std::thread([this] { Run(); });
    wake.notify_one();
  }

  // Ends when Stop was called and the queue is empty: with three jobs left at Stop, those three
  // still run before the thread returns.
  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stop || !jobs.empty(); });
      if (jobs.empty()) return;
      auto job = std::move(jobs.front());
      jobs.pop_front();
      // Set before the lock is given up; otherwise WaitIdle could see an empty queue while the
      // last job is still in flight.
      running = true;
      // Jobs lock this mutex themselves inside Send, and other threads must be able to post
      // meanwhile.
      lock.unlock();
      // An exception that left the thread's function would end the process, so it is logged and
      // the next job runs.
      try {
        job();
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("cloud kit: ") + e.what());
      }
      lock.lock();
      running = false;
      idle.notify_all();
    }
  }

  void WaitIdle() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [&] { return jobs.empty() && !running; });
  }

  void Stop() {
    {
      std::lock_guard lock(mutex);
      stop = true;
      wake.notify_one();
    }
    // Joined without the lock, which Run needs to take its remaining jobs.
    if (worker.joinable()) worker.join();
  }

  LoggingConfig Logging() {
    std::lock_guard lock(mutex);
    return logging;
  }

  // ---- calls ----
  // Sends the call (signed when credentials are given) on the worker thread.
  Answer Send(Call call, const ImmutableCredentials* creds) {
    const std::string host = call.region.Host(call.endpoint);
    const int64_t now = engine::Clock::UtcTicks();
    // One timestamp serves the header, the signature and the scope, whose day is its first eight
    // characters. Reading the clock twice could make them disagree around midnight.
    const std::string amzDate = AmzDate(now);
    call.headers.emplace_back("Host", host);
    call.headers.emplace_back("X-Amz-Date", amzDate);
    if (creds) {
      call.headers.emplace_back("X-Amz-Security-Token", creds->Token);
      SigV4Request sig;
      sig.method = "POST";
      sig.path = call.path;
      // The signature covers the headers gathered so far plus the content type, which is handed to
      // Post separately. A header added after this copy, as Authorization must be, is not signed.
      sig.headers = call.headers;
      sig.headers.emplace_back("Content-Type", call.contentType);
      sig.payload = call.body;
      const SigV4Scope scope{amzDate.substr(0, 8), call.region.SystemName, call.endpoint};
      call.headers.emplace_back("Authorization",
                                SigV4::Authorization(sig, creds->AccessKey, creds->SecretKey, amzDate, scope));
    }
    double timeout;
    {
      // Copied out so the mutex is free during the request; a changed timeout applies from the
      // next call.
      std::lock_guard lock(mutex);
      timeout = timeoutSeconds;
    }
    std::string url = "https://";
    url += host + call.path;
    auto request = engine::WebRequest::Post(url, call.body, call.contentType);
    request->SetAllowedSchemes("https");
    // Host is part of the signature but is not set by hand, as the URL already names the same
    // host.
    for (const auto& [k, v] : call.headers)
      if (k != "Host") request->SetRequestHeader(k, v);
    const engine::Stopwatch watch = engine::Stopwatch::StartNew();
    request->SendAndWait(timeout);
    Answer a{request->ResponseCode(), request->Text()};
    // Logged before the checks below, so failed calls appear in the metrics too.
    LogAnswer(call, a, request->IsNetworkError(), watch.ElapsedMilliseconds());
    // Status 0 marks a failure without an HTTP status. Analytics::Send relies on it to tell a lost
    // connection from a 4xx refusal.
    if (request->IsNetworkError()) throw CloudError("ConnectionError", request->Error(), 0);
    if (a.status >= 400) throw ReadErrorAnswer(a.text, a.status);
    return a;
  }

  void LogAnswer(const Call& call, const Answer& a, bool failed, int64_t ms) {
    const LoggingConfig cfg = Logging();
    if (!cfg.LogToEngine) return;
    if (cfg.LogMetrics) {
      // The pieces form one line in either format, such as
      // {"ServiceName":"Kinesis","Operation":"PutRecord","StatusCode":200,"ClientExecuteTime":35}.
      std::string line = cfg.MetricsFormatJson ? "{\"ServiceName\":\"" : "Metrics ServiceName: ";
      line += call.service;
      line += cfg.MetricsFormatJson ? "\",\"Operation\":\"" : ", Operation: ";
      line += call.operation;
      line += cfg.MetricsFormatJson ? "\",\"StatusCode\":" : ", StatusCode: ";
      line += std::to_string(a.status);
      line += cfg.MetricsFormatJson ? ",\"ClientExecuteTime\":" : ", ClientExecuteTime: ";
      line += std::to_string(ms);
      if (cfg.MetricsFormatJson) line += "}";
      engine::Log::Info(line);
    }
    if (cfg.LogResponses && !failed) {
      // Redacted before it is cut to size: a shortened text would no longer parse as JSON, and the
      // log would then show just its length.
      std::string body = call.identity ? RedactedIdentityAnswer(a.text) : a.text;
      if (body.size() > cfg.LogResponsesSizeLimit) body.resize(cfg.LogResponsesSizeLimit);
      std::string line = "Received response (";
      line += call.service;
      line += " ";
      line += call.operation;
      line += ", ";
      line += std::to_string(a.status) + "): " + body;
      engine::Log::Info(line);
    }
  }
};

namespace {

// Caches one identity of the pool and its temporary keys. The identity id outlives the keys, so a
// renewal normally costs one call and not two.
class IdentityCredentials : public Credentials {
 public:
  IdentityCredentials(std::string poolId, RegionEndpoint region) : poolId_(std::move(poolId)), region_(std::move(region)) {}
  const std::string& IdentityPoolId() const override { return poolId_; }
  const RegionEndpoint& Region() const override { return region_; }

  // On the worker thread: the credentials in hand, fetched first when they are
  // missing or expire within five minutes.
  ImmutableCredentials Resolve(AwsCloudKit::Impl& kit) {
    std::lock_guard lock(mutex_);
    const int64_t margin = 300 * engine::Clock::kTicksPerSecond;
    // Keys that expire in 3600 s are reused for almost 3300 s. With exactly 300 s left the
    // comparison fails and new ones are fetched, so a request does not start with keys about to
    // lapse.
    if (creds_ && creds_->ExpirationUtcTicks - margin > engine::Clock::UtcTicks()) return *creds_;
    if (identityId_.empty()) {
      Call getId{"CognitoIdentity", "GetId", region_, "cognito-identity"};
      getId.headers = {{"X-Amz-Target", kGetIdTarget}};
      getId.body = GetIdBody(poolId_);
      getId.identity = true;
      identityId_ = ReadGetIdAnswer(kit.Send(std::move(getId), nullptr).text);
    }
    Call get{"CognitoIdentity", "GetCredentialsForIdentity", region_, "cognito-identity"};
    get.headers = {{"X-Amz-Target", kGetCredentialsTarget}};
    get.body = GetCredentialsBody(identityId_);
    get.identity = true;
    try {
      // Assigned after the answer has been read in full, so a failed renewal leaves the old value
      // in place and the next Resolve tries again.
      creds_ = ReadCredentialsAnswer(kit.Send(std::move(get), nullptr).text);
    } catch (const CloudError& e) {
      // An identity the pool no longer knows is asked for again next time.
      if (e.ErrorType() == "ResourceNotFoundException") identityId_.clear();
      throw;
    }
    return *creds_;
  }

 private:
  std::string poolId_;
  RegionEndpoint region_;
  std::mutex mutex_;
  std::string identityId_;
  std::optional<ImmutableCredentials> creds_;
};

// Resolve exists on this kit's own class, so other implementations are refused here. A null
// pointer fails the cast as well and throws the same exception.
std::shared_ptr<IdentityCredentials> Need(const std::shared_ptr<Credentials>& c) {
  auto ic = std::dynamic_pointer_cast<IdentityCredentials>(c);
  if (!ic) throw std::invalid_argument("credentials of another kit");
  return ic;
}

class Kinesis : public KinesisClient {
 public:
  Kinesis(std::weak_ptr<AwsCloudKit::Impl> kit, std::shared_ptr<IdentityCredentials> creds, RegionEndpoint region)
      : kit_(std::move(kit)), creds_(std::move(creds)), region_(std::move(region)) {}

  void PutRecordAsync(const PutRecordRequest& request, std::function<void(const PutRecordResult&)> done) override {
    // A client may outlive its kit; the call then does nothing and the handler is not called.
    auto kit = kit_.lock();
    if (!kit) return;
    std::string body = PutRecordBody(request);
    // The job holds the credentials and the region itself, so the client may be gone when it runs.
    // The kit goes in as a plain pointer because Stop joins the worker before Impl is released.
    kit->Post([kit = kit.get(), creds = creds_, region = region_, body = std::move(body), done = std::move(done)] {
      PutRecordResult result;
      try {
        const ImmutableCredentials c = creds->Resolve(*kit);
        Call put{"Kinesis", "PutRecord", region, "kinesis"};
        put.headers = {{"X-Amz-Target", kPutRecordTarget}};
        put.body = body;
        const Answer a = kit->Send(std::move(put), &c);
        result.Response = ReadPutRecordAnswer(a.text);
        result.Response.HttpStatusCode = a.status;
      } catch (...) {
        result.Exception = std::current_exception();
      }
      if (done) done(result);
    });
  }

 private:
  std::weak_ptr<AwsCloudKit::Impl> kit_;
  std::shared_ptr<IdentityCredentials> creds_;
  RegionEndpoint region_;
};

// Collects events on the caller's thread and sends them on the worker. The queue has its own
// mutex, which is not held during a request, so recording does not wait for the network.
class Analytics : public MobileAnalyticsManager, public std::enable_shared_from_this<Analytics> {
 public:
  Analytics(std::weak_ptr<AwsCloudKit::Impl> kit, std::string appId, std::shared_ptr<IdentityCredentials> creds,
            RegionEndpoint region)
      : kit_(std::move(kit)), appId_(std::move(appId)), creds_(std::move(creds)), region_(std::move(region)) {
    // Session and client ids are made once per manager and go out unchanged with each of its
    // batches.
    session_.Id = NewUuid();
    session_.StartUtcMs = engine::Clock::UtcEpochMs();
    clientId_ = NewUuid();
  }

  void RecordEvent(const CustomEvent& event) override {
    bool full;
    {
      std::lock_guard lock(mutex_);
      // The batch timer starts with the first event of an empty queue: one recorded at game time
      // 100 is due at 110, however many follow it.
      if (queue_.empty()) firstQueuedAt_ = engine::Time::GameTimeAsDouble();
      queue_.push_back({event, engine::Clock::UtcEpochMs()});
      while (queue_.size() > AwsCloudKit::kMaxQueued) queue_.pop_front();
      full = queue_.size() >= AwsCloudKit::kBatchCount;
    }
    // Called after the lock's scope has ended, because Deliver locks the same non-recursive mutex.
    if (full) Deliver();
  }

  void Tick(double gameTime) {
    bool due;
    {
      std::lock_guard lock(mutex_);
      due = !queue_.empty() && gameTime - firstQueuedAt_ >= AwsCloudKit::kBatchSeconds;
    }
    if (due) Deliver();
  }

  // Hands every queued event to the worker, in batches.
  void Deliver() {
    auto kit = kit_.lock();
    if (!kit) return;
    std::lock_guard lock(mutex_);
    while (!queue_.empty()) {
      // After failed deliveries more than one batch can be waiting: 250 events become jobs of 100,
      // 100 and 50.
      const size_t n = std::min(queue_.size(), AwsCloudKit::kMaxBatch);
      std::vector<RecordedEvent> batch(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(n));
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(n));
      // The job shares ownership of the manager, which must still exist to take the batch back if
      // sending fails.
      kit->Post([self = shared_from_this(), kit = kit.get(), batch = std::move(batch)]() mutable {
        self->Send(*kit, std::move(batch));
      });
    }
  }

 private:
  void Send(AwsCloudKit::Impl& kit, std::vector<RecordedEvent> batch) {
    try {
      const ImmutableCredentials c = creds_->Resolve(kit);
      Call put{"MobileAnalytics", "PutEvents", region_, "mobileanalytics"};
      put.path = kEventsPath;
      put.contentType = "application/json";
      put.headers = {{"x-amz-Client-Context", ClientContext(clientId_, appId_)}};
      put.body = EventsBody(batch, session_);
      kit.Send(std::move(put), &c);
    } catch (const CloudError& e) {
      engine::Log::Error(std::string("Mobile Analytics delivery failed: ") + e.what());
      // A client error will not get better; anything else is tried again.
      if (e.StatusCode() >= 400 && e.StatusCode() < 500) return;
      std::lock_guard lock(mutex_);
      // Goes in front because these events are older than those recorded meanwhile. With 990
      // waiting and 100 returned, the loop below drops the 90 at the front.
      queue_.insert(queue_.begin(), batch.begin(), batch.end());
      while (queue_.size() > AwsCloudKit::kMaxQueued) queue_.pop_front();
    }
  }

  std::weak_ptr<AwsCloudKit::Impl> kit_;
  std::string appId_;
  std::shared_ptr<IdentityCredentials> creds_;
  RegionEndpoint region_;
  AnalyticsSession session_;
  std::string clientId_;
  std::mutex mutex_;
  std::deque<RecordedEvent> queue_;
  // Game time, not UTC, and written just when an event enters an empty queue; a returned batch
  // leaves it as it was.
  double firstQueuedAt_ = 0;
};

// Times the batches and delivers them at pause.
class CloudKitInitializer : public engine::Behaviour {
 public:
  // Held weakly, so the component does not keep the kit alive and does nothing once it is gone.
  explicit CloudKitInitializer(std::weak_ptr<AwsCloudKit> kit) : kit_(std::move(kit)) {}
  void Update() override {
    if (auto k = kit_.lock()) k->Tick(engine::Time::GameTimeAsDouble());
  }
  void OnApplicationPause(bool paused) override {
    if (auto k = kit_.lock(); k && paused) k->Flush();
  }

 private:
  std::weak_ptr<AwsCloudKit> kit_;
};

}  // namespace

AwsCloudKit::AwsCloudKit() : impl_(std::make_shared<Impl>()) {}

// The worker must be joined before Impl goes, since its jobs use Impl by plain pointer.
AwsCloudKit::~AwsCloudKit() { impl_->Stop(); }

void AwsCloudKit::AttachInitializer(engine::SceneObject* host) {
  // A null host is ignored and a second attach adds nothing. The kit must be owned by a
  // shared_ptr, or weak_from_this is empty and the component stays idle.
  if (host && !host->GetComponent<CloudKitInitializer>()) host->AddComponent<CloudKitInitializer>(weak_from_this());
}

// Nothing to switch on: Send uses the engine's web requests in any case.
void AwsCloudKit::UseEngineWebRequests() {}

void AwsCloudKit::ConfigureLogging(const LoggingConfig& config) {
  std::lock_guard lock(impl_->mutex);
  impl_->logging = config;
}

void AwsCloudKit::SetRequestTimeout(double seconds) {
  std::lock_guard lock(impl_->mutex);
  impl_->timeoutSeconds = seconds;
}

std::shared_ptr<Credentials> AwsCloudKit::CognitoAWSCredentials(const std::string& identityPoolId,
                                                                const RegionEndpoint& region) {
  return std::make_shared<IdentityCredentials>(identityPoolId, region);
}

std::shared_ptr<KinesisClient> AwsCloudKit::CreateKinesisClient(const std::shared_ptr<Credentials>& credentials,
                                                                const RegionEndpoint& region) {
  return std::make_shared<Kinesis>(impl_, Need(credentials), region);
}

std::shared_ptr<MobileAnalyticsManager> AwsCloudKit::GetOrCreateInstance(
    const std::string& appId, const std::shared_ptr<Credentials>& credentials, const RegionEndpoint& region) {
  std::lock_guard lock(impl_->mutex);
  // For a known app id the credentials and region passed now are ignored; the first call's stay in
  // force.
  for (const auto& [id, m] : impl_->managers)
    if (id == appId) return m;
  auto m = std::make_shared<Analytics>(impl_, appId, Need(credentials), region);
  impl_->managers.emplace_back(appId, m);
  return m;
}

void AwsCloudKit::Tick(double gameTime) {
  // The list is copied so the mutex is free again before the managers run: their Deliver calls
  // Post, which locks it, and holding it here would deadlock.
  std::vector<std::shared_ptr<MobileAnalyticsManager>> all;
  {
    std::lock_guard lock(impl_->mutex);
    for (const auto& [id, m] : impl_->managers) all.push_back(m);
  }
  // The cast holds because GetOrCreateInstance, which fills the list, adds Analytics objects
  // alone.
  for (auto& m : all) static_cast<Analytics&>(*m).Tick(gameTime);
}

void AwsCloudKit::Flush() {
  std::vector<std::shared_ptr<MobileAnalyticsManager>> all;
  {
    std::lock_guard lock(impl_->mutex);
    for (const auto& [id, m] : impl_->managers) all.push_back(m);
  }
  for (auto& m : all) static_cast<Analytics&>(*m).Deliver();
}

// A batch that failed is back in its manager's queue, not among the jobs, so this does not wait
// for its next attempt.
void AwsCloudKit::WaitIdle() { impl_->WaitIdle(); }

CloudKit& Kit() { return KitSlot<CloudKit, AwsCloudKit>::Current(); }
void SetKit(std::shared_ptr<CloudKit> kit) { KitSlot<CloudKit, AwsCloudKit>::Set(std::move(kit)); }

}  // namespace KXW::Cloud
