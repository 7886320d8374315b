// Device facts for scripts.

#include "engine/lua/Class.h"
#include "engine/platform/DeviceFacts.h"
#include "engine/runtime/StartupHooks.h"

namespace engine {

namespace {
void ExportPlatformTypes() {
  // Returns by value, so each property read copies the facts current at that moment. Scripts
  // therefore see facts that were set after this export ran.
  auto facts = [] { return Device::Facts(); };
  lua::Class<Device>("engine.Device")
      .StaticProperty("processorCount", [facts] { return facts().processorCount; })
      .StaticProperty("processorFrequency", [facts] { return facts().processorFrequency; })
      .StaticProperty("processorType", [facts] { return facts().processorType; })
      .StaticProperty("graphicsDeviceVendor", [facts] { return facts().graphicsDeviceVendor; })
      .StaticProperty("graphicsDeviceName", [facts] { return facts().graphicsDeviceName; })
      .StaticProperty("systemMemorySize", [facts] { return facts().systemMemorySize; })
      .StaticProperty("deviceModel", [facts] { return facts().deviceModel; })
      .StaticProperty("operatingSystem", [facts] { return facts().operatingSystem; });
}
// A namespace-scope object that receives the export function during static initialization; nothing
// else here refers to ExportPlatformTypes.
const lua::Exports kPlatformExports(&ExportPlatformTypes);
}  // namespace

}  // namespace engine
