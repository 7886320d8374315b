#include "core/log/KDBWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/log/LogPlatform.h"
#include "core/log/SinkFailure.h"
#include "engine/runtime/Clock.h"

namespace KXW::Debugger {
namespace {

struct LogPathState {
  std::mutex mutex;
  bool fixed = false;
  std::string path;
};

LogPathState& PathState() {
  static LogPathState* s = new LogPathState();
  return *s;
}

}  // namespace

struct KDBWriter::File {
  int fd = -1;           // guarded by mLocker
  bool released = false;  // guarded by mLocker
  SinkFailure failure;

  std::mutex queuedMutex;
  std::condition_variable queuedDone;
  int64_t queued = 0;

  void Append(const std::string& msg) {
    std::string failure_text;
    {
      std::lock_guard lock(mLocker());
      if (fd < 0 && !released) return;  // never opened: the open failure was reported once
      if (released) {
        failure_text = "the log file is closed";
      } else {
        std::string line = msg;
        line += '\n';
        const char* p = line.data();
        size_t left = line.size();
        while (left > 0) {
          ssize_t n = ::write(fd, p, left);
          if (n < 0) {
            if (errno == EINTR) continue;
            failure_text = std::strerror(errno);
            break;
          }
          p += n;
          left -= static_cast<size_t>(n);
        }
      }
    }
    if (failure_text.empty()) {
      failure.Succeeded();
      return;
    }
    // The record is lost from the file; keep its text in the engine log.
    SinkFailure::ToEngineLogOnly(engine::LogType::Log, msg);
    failure.Failed("KDBWriter: write failed: " + failure_text);
  }
};

const std::string& KDBWriter::mLogPath() {
  auto& s = PathState();
  std::lock_guard lock(s.mutex);
  if (!s.fixed) {
    s.path = LogPlatform::WritableDataFolder() + "/log/";
    s.fixed = true;
  }
  return s.path;
}

std::mutex& KDBWriter::mLocker() {
  static std::mutex* m = new std::mutex();
  return *m;
}

void KDBWriter::ResetForTests() {
  auto& s = PathState();
  std::lock_guard lock(s.mutex);
  s.fixed = false;
  s.path.clear();
}

KDBWriter::KDBWriter(std::string fileName) : mFile(std::make_shared<File>()) {
  try {
    const std::string& folder = mLogPath();
    std::filesystem::create_directories(folder);
    mLogFileName = fileName.empty() ? kDefaultFileName : std::move(fileName);
    std::string name = mLogFileName;
    const auto at = name.find("{0}");
    if (at != std::string::npos) name.replace(at, 3, LogPlatform::FormatDateCompact(engine::Clock::LocalTicks()));
    mLogFilePath = folder + name;
    int fd = ::open(mLogFilePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + mLogFilePath);
    std::lock_guard lock(mLocker());
    mFile->fd = fd;
  } catch (const std::exception& e) {
    SinkFailure::ToEngineLogOnly(engine::LogType::Error, std::string("KDBWriter: ") + e.what());
  }
}

KDBWriter::~KDBWriter() { Release(); }

bool KDBWriter::IsOpen() const {
  std::lock_guard lock(mLocker());
  return mFile->fd >= 0;
}

std::string KDBWriter::ConvertToLocalString(const KDBLogNode& record) {
  std::string text = LogPlatform::FormatDateTimeMs(record.Time);
  text += " [";
  text += KDBLogNode::TypeName(record.Type);
  text += "]: ";
  text += record.Message;
  if (text.back() != '\n') text += '\n';
  text += '\n';
  text += record.StackTrace.LuaStackTrace;
  text += '\n';
  text += record.StackTrace.HostStackTrace;
  return text;
}

void KDBWriter::Output(const KDBLogNode& record) {
  std::string text = ConvertToLocalString(record);
  {
    std::lock_guard lock(mFile->queuedMutex);
    ++mFile->queued;
  }
  LogPlatform::QueueWork([file = mFile, text = std::move(text)] {
    file->Append(text);
    std::lock_guard lock(file->queuedMutex);
    if (--file->queued == 0) file->queuedDone.notify_all();
  });
}

void KDBWriter::Write(const std::string& msg) { mFile->Append(msg); }

void KDBWriter::WaitForQueuedWrites() {
  std::unique_lock lock(mFile->queuedMutex);
  mFile->queuedDone.wait(lock, [&] { return mFile->queued == 0; });
}

void KDBWriter::Release() {
  WaitForQueuedWrites();
  std::lock_guard lock(mLocker());
  if (mFile->fd >= 0) {
    ::close(mFile->fd);
    mFile->fd = -1;
    mFile->released = true;
  }
}

}  // namespace KXW::Debugger
