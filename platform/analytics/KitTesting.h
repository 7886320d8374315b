#pragma once
// The kit proxies' tests: the device set-up, the plug-in host with its object,
// and the engine log captured under a lock, since kit threads log too.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/DCapture.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "platform/device/DeviceTesting.h"
#include "platform/host/SDKMgr.h"

namespace KXW::testing {

class KitTest : public KX::testing::DeviceTest {
 protected:
  KitTest() {
    // The base's capture is no place for other threads' lines: ours takes a lock.
    engine::Log::ResetForTests();
    engine::Log::SetLevel(static_cast<int>(engine::LogType::Exception));
    engine::Log::SetConsoleEcho(false);
    engine::Log::AddAnyThreadHandler([this](const std::string& m, const std::string&, engine::LogType t) {
      std::lock_guard lock(logMutex_);
      lines_.push_back({t, m});
    });
    host = engine::SceneObject::Create("SDKRoot");
    SDKMgr::sSDKSceneObject = engine::Ref<engine::SceneObject>(host);
  }

  // The engine log's lines of a type (any type when none is given), and D's.
  std::vector<std::string> Lines(std::optional<engine::LogType> type = std::nullopt) {
    std::lock_guard lock(logMutex_);
    std::vector<std::string> out;
    for (const auto& [t, m] : lines_)
      if (!type || *type == t) out.push_back(m);
    return out;
  }
  bool Logged(std::string_view text, std::optional<engine::LogType> type = std::nullopt) {
    for (const std::string& l : Lines(type))
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Whether text shows up anywhere in the engine log or D's records.
  bool AnyLogMentions(std::string_view text) {
    if (Logged(text)) return true;
    for (const std::string& m : d.TakeMessages())
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

  engine::SceneObject* host = nullptr;
  DCapture d;

 private:
  std::mutex logMutex_;
  std::vector<std::pair<engine::LogType, std::string>> lines_;
};

}  // namespace KXW::testing
