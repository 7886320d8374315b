#include "core/log/LogPlatform.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace KXW::Debugger::LogPlatform {
namespace {

constexpr int64_t kTicksPerDay = 864'000'000'000LL;

struct Civil {
  int64_t y;
  unsigned m, d;
};

// Days since 0001-01-01 to a proleptic Gregorian date.
Civil CivilFromDays(int64_t days) {
  int64_t z = days - 719162 + 719468;  // shift to 0000-03-01
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {m <= 2 ? y + 1 : y, m, d};
}

std::mutex gFolderMutex;
std::string gFolder = ".";

std::mutex gPrefsMutex;
std::map<std::string, int> gPrefs;

struct Worker {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::function<void()>> queue;
  std::thread thread{[this] { Run(); }};

  void Run() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return !queue.empty(); });
        work = std::move(queue.front());
        queue.pop_front();
      }
      work();
    }
  }
};

}  // namespace

std::string WritableDataFolder() {
  std::lock_guard lock(gFolderMutex);
  return gFolder;
}

void SetWritableDataFolderForTests(std::string folder) {
  std::lock_guard lock(gFolderMutex);
  gFolder = std::move(folder);
}

std::string FormatDateTimeMs(int64_t ticks) {
  const int64_t days = ticks / kTicksPerDay;
  const int64_t inDay = ticks % kTicksPerDay;
  Civil c = CivilFromDays(days);
  const int64_t ms = inDay / 10'000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld.%03lld", static_cast<long long>(c.y), c.m, c.d,
                static_cast<long long>(ms / 3'600'000), static_cast<long long>(ms / 60'000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return buf;
}

std::string FormatDateCompact(int64_t ticks) {
  Civil c = CivilFromDays(ticks / kTicksPerDay);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04lld%02u%02u", static_cast<long long>(c.y), c.m, c.d);
  return buf;
}

int GetPreferenceInt(const std::string& key, int defaultValue) {
  std::lock_guard lock(gPrefsMutex);
  auto it = gPrefs.find(key);
  return it == gPrefs.end() ? defaultValue : it->second;
}

void SetPreferenceIntForTests(const std::string& key, int value) {
  std::lock_guard lock(gPrefsMutex);
  gPrefs[key] = value;
}

void QueueWork(std::function<void()> work) {
  static Worker* worker = [] {
    auto* w = new Worker();  // runs for the life of the process
    w->thread.detach();
    return w;
  }();
  {
    std::lock_guard lock(worker->mutex);
    worker->queue.push_back(std::move(work));
  }
  worker->cv.notify_one();
}

}  // namespace KXW::Debugger::LogPlatform
