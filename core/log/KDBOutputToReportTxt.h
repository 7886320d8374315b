#pragma once
// The battle-report file: a second daily file that takes only BattleReport records.
#include <atomic>
#include <memory>
#include <mutex>

#include "core/log/KDBLogNode.h"

namespace KXW::Debugger {

class KDBWriter;

class KDBOutputToReportTxt {
 public:
  static constexpr const char* mReportFileName = "report_{0}.txt";

  KDBOutputToReportTxt();
  ~KDBOutputToReportTxt();

  // The file is created with the first battle report, not before.
  void Output(const KDBLogNode& record);
  void Release();

  // The writer, or null while no battle report came.
  KDBWriter* Writer();

 private:
  std::mutex mCreating;
  std::unique_ptr<KDBWriter> mOwned;
  std::atomic<KDBWriter*> mWriter{nullptr};
};

}  // namespace KXW::Debugger
