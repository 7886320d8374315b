/*
 * Builds log records and maps engine log types to the debugger's own. A KDBLogNodeBuilder takes
 * the message first, optional calls add traces, type or the native mark, and Build yields the
 * finished node. The type setters overwrite one another, so the last one called decides.
 */
#include "core/log/KDBLogNode.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "engine/runtime/Clock.h"

namespace KXW::Debugger {
namespace {

// Indexed by the engine's type number: Error 0, Assert 1, Warning 2, Log 3, Exception 4.
constexpr std::array<KDBLogType, 5> kTypeDic = {
    KDBLogType::Error, KDBLogType::Assert, KDBLogType::Warning, KDBLogType::Log, KDBLogType::Exception,
};

}  // namespace

std::string KDBLogNode::TypeName(KDBLogType type) {
  switch (type) {
    case KDBLogType::Default: return "Default";
    case KDBLogType::Log: return "Log";
    case KDBLogType::Error: return "Error";
    case KDBLogType::Warning: return "Warning";
    case KDBLogType::Assert: return "Assert";
    case KDBLogType::Exception: return "Exception";
    case KDBLogType::Input: return "Input";
    case KDBLogType::BattleReport: return "BattleReport";
  }
  // A value outside the named ones prints as its number.
  return std::to_string(static_cast<int32_t>(type));
}

// The time is taken here, not in Build, so a record carries the moment its builder was created.
KDBLogNodeBuilder::KDBLogNodeBuilder(std::string msg)
    : Time(engine::Clock::LocalTicks()), Message(std::move(msg)) {}

KDBLogNodeBuilder& KDBLogNodeBuilder::AddStackTrace(std::string ctrace, std::string ltrace) {
  StackTrace = StackTraces{std::move(ctrace), std::move(ltrace)};
  return *this;
}

KDBLogNodeBuilder& KDBLogNodeBuilder::SetLogIsNative() {
  IsNative = true;
  return *this;
}

KDBLogType KDBLogNodeBuilder::MapType(engine::LogType lType) {
  auto index = static_cast<size_t>(static_cast<int>(lType));
  // One comparison covers both ends: a negative number such as -1 turns into a huge size_t and
  // fails it too.
  if (index >= kTypeDic.size()) {
    throw std::out_of_range("unknown engine log type " + std::to_string(static_cast<int>(lType)));
  }
  return kTypeDic[index];
}

KDBLogNodeBuilder& KDBLogNodeBuilder::AddLogType(engine::LogType lType) {
  Type = MapType(lType);
  return *this;
}

KDBLogNodeBuilder& KDBLogNodeBuilder::SetInputLogType() {
  Type = KDBLogType::Input;
  return *this;
}

KDBLogNodeBuilder& KDBLogNodeBuilder::SetBattleReportLogType() {
  Type = KDBLogType::BattleReport;
  return *this;
}

// Copies the fields, so the same builder can build again. A builder never given traces yields
// empty ones.
KDBLogNode KDBLogNodeBuilder::Build() const& {
  return KDBLogNode{Time, Type, Message, StackTrace.value_or(StackTraces{}), IsNative};
}

// Chosen for std::move(builder).Build(): the strings move into the node, and the builder should
// not be used for another record.
KDBLogNode KDBLogNodeBuilder::Build() && {
  return KDBLogNode{Time, Type, std::move(Message), std::move(StackTrace).value_or(StackTraces{}), IsNative};
}

}  // namespace KXW::Debugger
