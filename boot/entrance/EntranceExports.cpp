
/*
 * Makes the entrance client usable from Lua under the name KXW.Entrance. A static object hands the
 * export function to the Lua layer, and lambdas adapt the calls whose C++ types a script can't
 * pass directly.
 */
#include <memory>
#include <stdexcept>
#include <string>

#include "boot/entrance/Entrance.h"
#include "engine/lua/Class.h"

namespace KXW {

namespace {
void ExportEntrance() {
  using engine::lua::Class;
  using T = Entrance;
  // EntranceReq is wrapped as a shared Yieldable, so a script can hold the routine and wait on it.
  Class<T>("KXW.Entrance")
      .Static("GetEntranceInfo", &T::GetEntranceInfo)
      .Static("SetEntranceInfo", &T::SetEntranceInfo)
      .Static("EntranceReq",
              [] { return std::shared_ptr<engine::Yieldable>(std::make_shared<engine::Routine>(T::EntranceReq())); })
      .Static("GetCachedAMFPath", &T::GetCachedAMFPath)
      .Static("SaveResVersion", &T::SaveResVersion)
      .Static("SaveAssetBundleInfo",
              [](const std::string& bytes) {
                // The length comes from size(), so catalogue bytes containing zeros are passed on
                // whole.
                T::SaveAssetBundleInfo(
                    std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
              })
      .Static("SaveAssetBundleHash",
              [](const std::string& text) {
                auto hash = engine::Hash128::TryParse(text);
                // Malformed text throws before anything is saved, so the recorded hash stays as it
                // was.
                if (!hash) throw std::invalid_argument("Entrance.SaveAssetBundleHash: not a 128-bit hash: " + text);
                T::SaveAssetBundleHash(*hash);
              })
      .Static("GetAssetBundleHash", &T::GetAssetBundleHash)
      .StaticProperty("EntranceAzoUrl", &T::EntranceAzoUrl, &T::SetEntranceAzoUrl)
      .StaticEvent("OnEntrance", &T::OnEntrance);
}
const engine::lua::Exports kEntranceExports(&ExportEntrance);
}  // namespace

}  // namespace KXW
