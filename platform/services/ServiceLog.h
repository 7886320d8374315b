#pragma once
// The debug channel of a platform web client: while
// Foundation.DebugLogEnable(className) holds, "className : msg" goes to the
// engine log and to the platform-services log relay.
#include <string>

#include "engine/runtime/Log.h"
#include "platform/device/Foundation.h"
#include "platform/native/KXLogManager.h"

namespace KXW {

inline void ServiceLog(const char* className, const std::string& msg) {
  if (!KX::Foundation::DebugLogEnable(className)) return;
  std::string line = className;
  line += " : ";
  line += msg;
  engine::Log::Info(line);
  KX::KXLogManager::Log(line);
}

}  // namespace KXW
