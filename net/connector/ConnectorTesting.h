#pragma once
// Set-up shared by the connector tests: the debugger's in-process record queue
// to read log records back, the manual clock, an empty receive queue.
#include <string>
#include <vector>

#include "core/log/LogTesting.h"
#include "net/connector/NetMsgMgr.h"

namespace KXW {
using Debugger::KDBLogType;
}

namespace KXW::testing {

struct ConnectorFixture : KXW::Debugger::testing::LogFixture {
  void SetUp() override {
    LogFixture::SetUp();
    StartDebugger();
    NetMsgMgr::ResetForTests();
  }
  void TearDown() override {
    NetMsgMgr::ResetForTests();
    LogFixture::TearDown();
  }
  // Messages of the records of one type logged since the last call.
  static std::vector<std::string> Messages(KDBLogType type) {
    std::vector<std::string> out;
    for (auto& r : TakeRecords()) {
      if (r.Type == type) out.push_back(r.Message);
    }
    return out;
  }
};

}  // namespace KXW::testing
