// Any bytes as the saved Adjust attribution file: eight fields read or the
// record kept, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/io/File.h"
#include "engine/io/TempFolder.h"
#include "engine/runtime/Application.h"
#include "platform/analytics/AdjustAnalyticsProxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::TempFolder* folder = [] {
    auto* f = new engine::TempFolder("kxw-fuzz-adjust");
    engine::Application::SetPersistentDataPath(f->Path());
    return f;
  }();
  (void)folder;
  KXW::AdjustAnalyticsProxy::sAdjustDebugMode = false;
  KXW::AdjustAnalyticsProxy::mAdjustAttributionInfo = {};
  engine::File::WriteAllText(KXW::AdjustAnalyticsProxy::AdjustAttributionInfoRecordPath(),
                             std::string_view(reinterpret_cast<const char*>(data), size));
  KXW::AdjustAnalyticsProxy::LoadAttribution();
  KXW::AdjustAnalyticsProxy::SaveAttribution();
  return 0;
}
