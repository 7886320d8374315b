#pragma once
// The desktop console sink. The desktop console's line outputs show nothing in
// this build, so the sink only keeps its place in the fan-out.
#include "core/log/KDBLogNode.h"

namespace KXW::Debugger {

class KDBWinShell {
 public:
  void Output(const KDBLogNode&) {}
};

}  // namespace KXW::Debugger
