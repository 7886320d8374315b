#pragma once
// One log record. Every record, from D or from the engine-log hook, is built
// once and then shared read-only by every sink, which may queue or serialise it.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/runtime/Log.h"

namespace KXW::Debugger {

class KDBLogNode {
 public:
  enum class KDBLogType : int32_t {
    Default = -1,
    Log = 0,
    Error = 1,
    Warning = 2,
    Assert = 3,
    Exception = 4,
    Input = 5,
    BattleReport = 6,
  };

  struct StackTraces {
    std::string HostStackTrace;
    std::string LuaStackTrace;
    bool operator==(const StackTraces&) const = default;
  };

  class KDBLogNodeBuilder;

  // Local date-time as 100-ns ticks since 0001-01-01 (engine::Clock::LocalTicks).
  int64_t Time = 0;
  KDBLogType Type = KDBLogType::Default;
  std::string Message;
  StackTraces StackTrace;
  bool IsNative = false;

  // The type's name as the log file prints it ("Log", "Error", ...).
  static std::string TypeName(KDBLogType type);
};

class KDBLogNode::KDBLogNodeBuilder {
 public:
  explicit KDBLogNodeBuilder(std::string msg);

  KDBLogNodeBuilder& AddStackTrace(std::string ctrace, std::string ltrace);
  KDBLogNodeBuilder& SetLogIsNative();
  // The record type for an engine log type; throws std::out_of_range for a type the table lacks.
  KDBLogNodeBuilder& AddLogType(engine::LogType lType);
  KDBLogNodeBuilder& SetInputLogType();
  KDBLogNodeBuilder& SetBattleReportLogType();

  KDBLogNode Build() const&;
  KDBLogNode Build() &&;

  int64_t Time;
  KDBLogType Type = KDBLogType::Default;
  std::string Message;
  std::optional<StackTraces> StackTrace;
  bool IsNative = false;

  // Engine log type -> record type.
  static KDBLogType MapType(engine::LogType lType);
};

using KDBLogType = KDBLogNode::KDBLogType;
using KDBLogNodeBuilder = KDBLogNode::KDBLogNodeBuilder;

}  // namespace KXW::Debugger
