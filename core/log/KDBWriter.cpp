#include "core/log/KDBWriter.h"

#include <condition_variable>
#include <vector>

#include "core/log/SinkFailure.h"
#include "engine/io/File.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/text/DateTime.h"
#include "engine/threads/ThreadPool.h"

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
  std::unique_ptr<engine::AppendFile> file;  // guarded by mLocker
  bool released = false;                     // guarded by mLocker
  SinkFailure failure;

  // Texts formatted on logging threads, waiting for a pool worker. One drain
  // item at a time takes all that are waiting, so the logging threads do not
  // queue one pool item per record.
  std::mutex queueMutex;
  std::condition_variable queueDone;
  std::vector<std::string> waiting;
  bool drainQueued = false;
  int64_t unwritten = 0;

  // Appends msg and a line break; returns the failure's text, empty on success. Needs mLocker.
  std::string AppendLocked(const std::string& msg) {
    if (released) return "the log file is closed";
    if (!file) return {};  // never opened: the open failure was reported already
    try {
      std::string line = msg;
      line += '\n';
      file->Append(line);
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }

  void Report(const std::string& msg, const std::string& failureText) {
    if (failureText.empty()) {
      failure.Succeeded();
      return;
    }
    // The record is lost from the file; keep its text in the engine log.
    SinkFailure::ToEngineLogOnly(engine::LogType::Log, msg);
    failure.Failed("KDBWriter: write failed: " + failureText);
  }

  void Drain() {
    for (;;) {
      std::vector<std::string> batch;
      {
        std::lock_guard lock(queueMutex);
        if (waiting.empty()) {
          drainQueued = false;
          return;
        }
        batch.swap(waiting);
      }
      std::vector<std::string> failures(batch.size());
      {
        std::lock_guard lock(mLocker());
        for (size_t i = 0; i < batch.size(); ++i) failures[i] = AppendLocked(batch[i]);
      }
      // Reported outside the writers' lock: the engine log's handlers may log again.
      for (size_t i = 0; i < batch.size(); ++i) Report(batch[i], failures[i]);
      std::lock_guard lock(queueMutex);
      unwritten -= static_cast<int64_t>(batch.size());
      if (unwritten == 0) queueDone.notify_all();
    }
  }
};

const std::string& KDBWriter::mLogPath() {
  auto& s = PathState();
  std::lock_guard lock(s.mutex);
  if (!s.fixed) {
    s.path = engine::Application::PersistentDataPath() + "/log/";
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
    engine::Directory::Create(folder);
    mLogFileName = fileName.empty() ? kDefaultFileName : std::move(fileName);
    std::string name = mLogFileName;
    const auto at = name.find("{0}");
    if (at != std::string::npos) name.replace(at, 3, engine::text::FormatDateTime(engine::Clock::LocalTicks(), "yyyyMMdd"));
    mLogFilePath = folder + name;
    auto file = std::make_unique<engine::AppendFile>(mLogFilePath);
    std::lock_guard lock(mLocker());
    mFile->file = std::move(file);
  } catch (const std::exception& e) {
    SinkFailure::ToEngineLogOnly(engine::LogType::Error, std::string("KDBWriter: ") + e.what());
  }
}

KDBWriter::~KDBWriter() { Release(); }

bool KDBWriter::IsOpen() const {
  std::lock_guard lock(mLocker());
  return mFile->file && mFile->file->IsOpen();
}

std::string KDBWriter::ConvertToLocalString(const KDBLogNode& record) {
  std::string text = engine::text::FormatDateTime(record.Time, "yyyy-MM-dd HH:mm:ss.fff");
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
  bool post = false;
  {
    std::lock_guard lock(mFile->queueMutex);
    mFile->waiting.push_back(std::move(text));
    ++mFile->unwritten;
    post = !mFile->drainQueued;
    mFile->drainQueued = true;
  }
  if (!post) return;
  // Once the pool has shut down (process exit), write here rather than lose the record.
  if (!engine::ThreadPool::Shared().QueueUserWorkItem([file = mFile] { file->Drain(); })) mFile->Drain();
}

void KDBWriter::Write(const std::string& msg) {
  std::string failureText;
  {
    std::lock_guard lock(mLocker());
    failureText = mFile->AppendLocked(msg);
  }
  mFile->Report(msg, failureText);
}

void KDBWriter::WaitForQueuedWrites() {
  std::unique_lock lock(mFile->queueMutex);
  mFile->queueDone.wait(lock, [&] { return mFile->unwritten == 0; });
}

void KDBWriter::Release() {
  WaitForQueuedWrites();
  std::lock_guard lock(mLocker());
  if (mFile->file) {
    mFile->file->Close();
    mFile->file.reset();
    mFile->released = true;
  }
}

}  // namespace KXW::Debugger
