#pragma once
// A daily text file of records ("log_{0}.txt" in "/log/" of the writable data
// folder). Records are turned into text on the logging thread and appended on a
// background worker, so logging never waits for the disk.
#include <memory>
#include <mutex>
#include <string>

#include "core/log/KDBLogNode.h"

namespace KXW::Debugger {

class KDBWriter {
 public:
  static constexpr const char* kDefaultFileName = "log_{0}.txt";

  // The pattern's "{0}" becomes today's local date as yyyyMMdd, taken once here:
  // the writer keeps its file after midnight.
  explicit KDBWriter(std::string fileName = {});
  ~KDBWriter();
  KDBWriter(const KDBWriter&) = delete;
  KDBWriter& operator=(const KDBWriter&) = delete;

  // Formats on the calling thread and queues the append; returns at once.
  void Output(const KDBLogNode& record);
  // Appends msg and a line break under the process-wide writer lock.
  void Write(const std::string& msg);
  // Lets the writes already queued finish, then closes the file; later writes fail.
  void Release();
  // Waits until no queued write is left (for quit and tests).
  void WaitForQueuedWrites();

  bool IsOpen() const;

  // The time as "yyyy-MM-dd HH:mm:ss.fff", " [", the type, "]: ", the message
  // (with a line break added when it has none), then the Lua and host traces on lines of their own.
  static std::string ConvertToLocalString(const KDBLogNode& record);

  // The writable data folder followed by "/log/", fixed when first asked.
  static const std::string& mLogPath();
  // One lock for every writer of the process.
  static std::mutex& mLocker();

  static void ResetForTests();

  std::string mLogFileName;
  std::string mLogFilePath;

 private:
  struct File;
  std::shared_ptr<File> mFile;  // shared with queued writes, which may outlive the writer
};

}  // namespace KXW::Debugger
