#pragma once
// An in-process queue of records for an editor console to read.
#include <optional>

#include "core/log/KDBLogNode.h"

namespace KXW::Debugger {

class KDBEditorShellLocal {
 public:
  // Records arrive from every logging thread; the queue is locked.
  void Output(const KDBLogNode& record);
  void Release();

  static std::optional<KDBLogNode> GetMessage();
  static int GetMessageCount();
};

}  // namespace KXW::Debugger
