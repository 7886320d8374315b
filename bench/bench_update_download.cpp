// The update download: changed bundles fetched from a loopback delivery
// server into the bundle cache, eight at a time, each checked against its
// hash (Assets::UpgradeAssets), against a plain libcurl multi fetch of the
// same files with the same eight transfers in flight, each written as the
// cache writes it (a temporary file flushed to disk, renamed, its folder
// flushed) and nothing checked. Those two flushes per file are most of the
// time on a loaded disk, in both; the update's share beyond them is the frames
// of the stepped run (a finished download is seen at the next frame).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "boot/bundles/Assets.h"
#include "boot/bundles/Bundles.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/Hash128.h"
#include "engine/assets/TextAsset.h"
#include "engine/io/File.h"
#include "engine/io/TempFolder.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/scene/Scene.h"

namespace {

constexpr int kBundles = 32;

// Bundle files of one size in memory, served on loopback.
class Delivery {
 public:
  explicit Delivery(size_t assetBytes) {
    std::mt19937 random(static_cast<unsigned>(assetBytes));
    for (int i = 0; i < kBundles; ++i) {
      std::string text(assetBytes, ' ');
      for (char& c : text) c = static_cast<char>('a' + random() % 26);
      engine::BundleWriter w;
      w.Add("Assets/Data/blob" + std::to_string(i) + ".txt", std::make_shared<engine::TextAsset>("", text));
      std::vector<uint8_t> bytes = w.ToBytes();
      AB::BundleData d;
      d.bundleName = "blob" + std::to_string(i) + ".ab";
      d.SetBundleHash128(engine::Hash128::Compute(bytes));
      d.bundleSize = static_cast<int64_t>(bytes.size());
      totalBytes += d.bundleSize;
      files["/android/" + d.bundleName + "_" + d.bundleHash] = std::string(bytes.begin(), bytes.end());
      entries.push_back(d);
    }
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    server.set_tcp_nodelay(true);  // else small answers wait on delayed acknowledgements
    server.set_keep_alive_timeout(1);  // the server waits out idle connections when it stops
    server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      auto it = files.find(req.path);
      if (it == files.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  ~Delivery() {
    server.stop();
    thread.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

  std::vector<AB::BundleData> entries;
  std::map<std::string, std::string> files;
  int64_t totalBytes = 0;
  httplib::Server server;
  int port = 0;
  std::thread thread;
};

struct Engine {
  engine::TempFolder folder{"kxw-bench-update"};
  engine::Player player;
  Engine() {
    engine::Log::SetConsoleEcho(false);
    engine::Log::SetLevel(static_cast<int>(engine::LogType::Warning));
    engine::Application::SetPackagePath(folder / "package");
    engine::Application::SetPersistentDataPath(folder / "data");
    engine::Directory::Create(folder / "data");
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Bench", {}, false), true);
  }
};

Engine& E() {
  static Engine e;
  return e;
}

Delivery& D(size_t assetBytes) {
  static std::map<size_t, std::unique_ptr<Delivery>> d;
  auto& slot = d[assetBytes];
  if (!slot) slot = std::make_unique<Delivery>(assetBytes);
  return *slot;
}

void Report(benchmark::State& state, const Delivery& d) {
  state.SetItemsProcessed(state.iterations() * kBundles);
  state.SetBytesProcessed(state.iterations() * d.totalBytes);
  state.counters["bundles/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kBundles), benchmark::Counter::kIsRate);
}

// One whole update; false when it did not end with every byte.
bool Upgrade(Engine& e, const Delivery& d, int64_t* frames) {
  AB::Bundles::s_ChangedBundles.Clear();
  for (const auto& entry : d.entries) AB::Bundles::s_ChangedBundles.Set(entry.bundleName, entry);
  int64_t done = -1;
  auto handle = AB::Assets::Instance().StartCoroutine(
      AB::Assets::UpgradeAssets(nullptr, [&](int64_t finished, int64_t) { done = finished; }));
  while (!handle->IsDone()) {
    engine::WebRequests::Update(1);
    e.player.Frame();
    ++*frames;
  }
  return done == d.totalBytes;
}

void BM_UpgradeAssets(benchmark::State& state) {
  Engine& e = E();
  Delivery& d = D(static_cast<size_t>(state.range(0)));
  AB::Assets::AssetPath = d.Base();
  // Untimed: the connections are opened once (the loopback server's short
  // listen queue makes a burst of new connections wait out a retransmission).
  int64_t frames = 0;
  Upgrade(e, d, &frames);
  frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::Directory::Delete(engine::BundleCache::CachePath(), true);
    state.ResumeTiming();
    if (!Upgrade(e, d, &frames)) state.SkipWithError("the update did not finish");
  }
  Report(state, d);
  // Downloads advance once per frame: how many frames an update takes.
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpgradeAssets)->Arg(16 << 10)->Arg(256 << 10)->UseRealTime()->Unit(benchmark::kMillisecond);

size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// The same files, eight transfers at a time, each written durably to its
// own folder under `into` as it arrives; the bytes received.
int64_t FetchAll(CURLM* multi, const std::vector<std::string>& urls, const std::string& into) {
  std::vector<std::string> bodies(urls.size());
  std::map<CURL*, size_t> index;
  size_t next = 0;
  int active = 0;
  auto start = [&] {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, urls[next].c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[next]);
    index[easy] = next;
    curl_multi_add_handle(multi, easy);
    ++next;
    ++active;
  };
  while (next < urls.size() && next < static_cast<size_t>(AB::Assets::kMaxDownloads)) start();
  while (active) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      const size_t i = index[msg->easy_handle];
      const std::string folder = into + "/" + std::to_string(i);
      engine::Directory::Create(folder);
      engine::File::WriteAllBytes(folder + "/bundle",
                                  {reinterpret_cast<const uint8_t*>(bodies[i].data()), bodies[i].size()});
      curl_multi_remove_handle(multi, msg->easy_handle);
      curl_easy_cleanup(msg->easy_handle);
      --active;
      if (next < urls.size()) start();
    }
    if (active) curl_multi_poll(multi, nullptr, 0, 1, nullptr);
  }
  int64_t received = 0;
  for (const auto& b : bodies) received += static_cast<int64_t>(b.size());
  return received;
}

// The comparison point: a plain libcurl multi fetch, written as the cache writes.
void BM_PlainCurlMulti(benchmark::State& state) {
  Delivery& d = D(static_cast<size_t>(state.range(0)));
  std::vector<std::string> urls;
  for (const auto& [path, bytes] : d.files) urls.push_back(d.Base() + path.substr(1));
  const std::string into = E().folder / "plain";
  CURLM* multi = curl_multi_init();
  FetchAll(multi, urls, into);  // untimed, as above
  for (auto _ : state) {
    state.PauseTiming();
    engine::Directory::Delete(into, true);
    state.ResumeTiming();
    if (FetchAll(multi, urls, into) != d.totalBytes) state.SkipWithError("short read");
  }
  curl_multi_cleanup(multi);
  Report(state, d);
}
BENCHMARK(BM_PlainCurlMulti)->Arg(16 << 10)->Arg(256 << 10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
