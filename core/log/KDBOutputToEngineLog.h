#pragma once
// A copy of the framework's own records to the engine log, switched on by the
// preference "KDB_OUTPUT_ENGINE" = 1. Native records came from the engine log
// and are not copied back.
#include <atomic>

#include "core/log/KDBLogNode.h"

namespace KXW::Debugger {

class KDBOutputToEngineLog {
 public:
  static constexpr const char* kPreferenceKey = "KDB_OUTPUT_ENGINE";
  static inline std::atomic<bool> mSwitch{false};

  KDBOutputToEngineLog();
  void Output(const KDBLogNode& record);
};

}  // namespace KXW::Debugger
