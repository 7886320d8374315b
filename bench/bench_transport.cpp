// The transport's hot paths, each beside its comparison point: the counter-mode
// cipher against OpenSSL's own AES-128-CTR, the CRC against zlib's, the LZ4
// wrapper against raw LZ4, and frames per second from a client to a server.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>

#include "engine/runtime/Log.h"
#include "net/transport/AesEncryptor.h"
#include "net/transport/Crc.h"
#include "net/transport/TCPClient.h"
#include "net/transport/TCPServer.h"
#include "net/transport/ZLib.h"

namespace {

using Net::Bytes;

// The generator is seeded with a fixed value, so each run measures the same bytes. Every output
// byte is the low eight bits of one draw. The cipher benchmarks take their key from seed 1 and
// their input from seed 3, so the input does not begin with the key.
Bytes Random(size_t n, uint32_t seed = 1) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Text-like data that LZ4 compresses to roughly a third.
Bytes Compressible(size_t n) {
  // The fixed seed makes the compressing and decompressing benchmarks, wrapped and raw, all work
  // on identical text.
  std::mt19937 rng(2);
  static const char* words[] = {"troop ", "march ", "city ", "alliance ", "border ", "resource ", "level ", "map "};
  Bytes b;
  // Whole words are appended, so the buffer can run past n: from n - 1 bytes, a nine-letter chunk
  // such as "resource " plus a digit ends at n + 9. The resize below cuts it back to exactly n.
  // With n = 0 the loop never runs.
  while (b.size() < n) {
    const char* w = words[rng() % 8];
    b.insert(b.end(), w, w + std::char_traits<char>::length(w));
    if (rng() % 5 == 0) b.push_back(static_cast<uint8_t>('0' + rng() % 10));
  }
  b.resize(n);
  return b;
}

// Key setup stays outside the timed loop, and the same 16 bytes go in as both constructor
// arguments, matching the key and IV of the OpenSSL run. Both runs write into a buffer allocated
// beforehand, so the figures compare encryption alone.
void BM_CounterMode(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const Bytes key = Random(16), in = Random(n, 3);
  Bytes out(n);
  Crypto::AesEncryptor enc(key, key);
  for (auto _ : state) {
    enc.Encrypt(in.data(), out.data(), n);
    // Treats the output pointer as used, so the compiler cannot discard the encryption as dead
    // work.
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
// Six sizes, each four times the last: 64, 256, 1024, 4096, 16384 and 65536 bytes. The other
// cipher and CRC benchmarks use the same steps, so results pair up size by size.
BENCHMARK(BM_CounterMode)->RangeMultiplier(4)->Range(64, 64 << 10);

void BM_OpenSslAes128Ctr(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const Bytes key = Random(16), in = Random(n, 3);
  Bytes out(n);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Initialised once: the counter runs on from one iteration to the next instead of restarting at
  // the IV.
  EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, key.data(), key.data());
  for (auto _ : state) {
    int len = 0;
    // Counter mode is a stream mode, so n bytes in give n bytes out with no padding, and no final
    // call is needed to flush a last block.
    EVP_EncryptUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(n));
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_OpenSslAes128Ctr)->RangeMultiplier(4)->Range(64, 64 << 10);

void BM_Crc(benchmark::State& state) {
  const Bytes data = Random(static_cast<size_t>(state.range(0)));
  // The checksum is the call's only result, so it has to be consumed or the computation could be
  // optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(Crypto::Crc::Crc32(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc)->RangeMultiplier(4)->Range(64, 64 << 10);

void BM_ZlibCrc32(benchmark::State& state) {
  const Bytes data = Random(static_cast<size_t>(state.range(0)));
  // Zero is the starting value zlib expects for a new checksum.
  for (auto _ : state) benchmark::DoNotOptimize(::crc32(0L, data.data(), static_cast<uInt>(data.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ZlibCrc32)->RangeMultiplier(4)->Range(64, 64 << 10);

void BM_ZLibZip(benchmark::State& state) {
  const Bytes data = Compressible(64 * 1024);
  // The result is a temporary of each iteration, so the time includes delivering it, while the raw
  // LZ4 run below reuses one output buffer.
  for (auto _ : state) benchmark::DoNotOptimize(Crypto::ZLib::Zip(data, 0, -1));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ZLibZip);

void BM_RawLz4Compress(benchmark::State& state) {
  const Bytes data = Compressible(64 * 1024);
  // LZ4_compressBound gives the largest size this input can compress to, so the compressor cannot
  // fail for lack of room even on data that does not shrink.
  Bytes out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
  for (auto _ : state) {
    benchmark::DoNotOptimize(LZ4_compress_default(reinterpret_cast<const char*>(data.data()),
                                                  reinterpret_cast<char*>(out.data()), static_cast<int>(data.size()),
                                                  static_cast<int>(out.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_RawLz4Compress);

void BM_ZLibUnZip(benchmark::State& state) {
  const Bytes data = Compressible(64 * 1024);
  const Bytes zip = Crypto::ZLib::Zip(data, 0, -1);
  for (auto _ : state) benchmark::DoNotOptimize(Crypto::ZLib::UnZip(zip, 0, -1));
  // Throughput is counted in uncompressed bytes here and in the other LZ4 benchmarks, so a better
  // compression ratio does not distort the comparison.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ZLibUnZip);

void BM_RawLz4Decompress(benchmark::State& state) {
  const Bytes data = Compressible(64 * 1024);
  // Packed by the wrapper, so the raw decoder works on the same block as BM_ZLibUnZip.
  const Bytes zip = Crypto::ZLib::Zip(data, 0, -1);
  Bytes out(data.size());
  for (auto _ : state) {
    // The wrapper's output carries four bytes ahead of the LZ4 block. The source pointer skips
    // them and the source length drops by the same four; changing one without the other would make
    // the decoder read the wrong range.
    benchmark::DoNotOptimize(LZ4_decompress_safe(reinterpret_cast<const char*>(zip.data()) + 4,
                                                 reinterpret_cast<char*>(out.data()), static_cast<int>(zip.size() - 4),
                                                 static_cast<int>(out.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_RawLz4Decompress);

// Server side: counts what arrives, so the sender can wait for a batch.
class ServerSide : public Net::Common::IHandlerMessage {
 public:
  void HandleInitialize(const std::shared_ptr<Net::Common::IConnection>&) override {}
  void HandleConnected(bool) override {}
  void Handle(const Bytes&) override {
    // fetch_add returns the old count, so the added 1 includes this message: with a target of
    // 1000, the thousandth message sees 999 + 1 and wakes the waiter. Notifying under the lock
    // keeps the wake-up from falling between the waiter's check and its sleep, where it would be
    // lost.
    if (s_Count.fetch_add(1) + 1 >= s_Target.load()) {
      std::lock_guard lock(s_Lock);
      s_Cv.notify_all();
    }
  }
  void HandleDisconnected() override {}
  void HandleClose() override {}

  // The target is stored before the count is checked, so a message arriving meanwhile either is
  // seen by the check or notifies. Targets are running totals, not batch sizes.
  static void WaitCount(int64_t target) {
    s_Target = target;
    std::unique_lock lock(s_Lock);
    s_Cv.wait(lock, [&] { return s_Count.load() >= target; });
  }
  // Static because the benchmark only names the handler type to the registry and holds no
  // instance. It is never reset, so callers must start from its current value.
  static inline std::atomic<int64_t> s_Count{0};

 private:
  static inline std::atomic<int64_t> s_Target{0};
  static inline std::mutex s_Lock;
  static inline std::condition_variable s_Cv;
};

// Client side: hands over the connection once it runs.
class ClientSide : public Net::Common::IHandlerMessage {
 public:
  // Stores the connection without waking anyone; the wake-up comes from HandleConnected. A waiter
  // already asleep therefore depends on this call coming first, while a later one finds the
  // connection set and returns at once.
  void HandleInitialize(const std::shared_ptr<Net::Common::IConnection>& c) override {
    std::lock_guard lock(m_Lock);
    m_Conn = c;
  }
  void HandleConnected(bool) override { m_Cv.notify_all(); }
  void Handle(const Bytes&) override {}
  void HandleDisconnected() override {}
  void HandleClose() override {}
  std::shared_ptr<Net::Common::IConnection> Wait() {
    std::unique_lock lock(m_Lock);
    m_Cv.wait(lock, [&] { return m_Conn != nullptr; });
    return m_Conn;
  }

 private:
  std::mutex m_Lock;
  std::condition_variable m_Cv;
  std::shared_ptr<Net::Common::IConnection> m_Conn;
};

// Runs server and client in one process over loopback. One iteration sends a batch of frames and
// then blocks until the server has counted them all, so the rate covers delivery and not just
// queuing.
void BM_FramesClientToServer(benchmark::State& state) {
  engine::Log::SetConsoleEcho(false);
  auto registry = std::make_shared<Net::Tcp::Server::TCPServerHandler>();
  registry->H<ServerSide>();
  // Port 0 lets the system pick a free port, which is why the client reads the real one from
  // EndPoint() after Start.
  auto server = std::make_shared<Net::Tcp::Server::TCPServer>(registry, asio::ip::make_address("127.0.0.1"), 0, "");
  server->Start();
  auto handler = std::make_shared<ClientSide>();
  auto client = Net::Tcp::Client::TCPClient::Create(handler);
  client->Connect("127.0.0.1", server->EndPoint().port(), "");
  auto conn = handler->Wait();

  const Bytes message = Random(static_cast<size_t>(state.range(0)));
  constexpr int kBatch = 1000;
  // The library may call this function several times, and the count survives between calls. If it
  // stands at 5000 on entry, the first batch waits for 6000; starting from zero would let that
  // wait return early.
  int64_t target = ServerSide::s_Count.load();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) conn->Send(message);
    target += kBatch;
    ServerSide::WaitCount(target);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
  state.SetLabel("items = frames");
  conn.reset();
  client->Close();
  server->Stop();
}
// The benchmark thread sleeps while frames arrive, and sleep costs no CPU time, so the rate has to
// be taken from the wall clock.
BENCHMARK(BM_FramesClientToServer)->Arg(64)->Arg(1024)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
