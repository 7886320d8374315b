#pragma once
// Static functions that scripts call.
#include <functional>
#include <memory>

#include "engine/lua/LuaRef.h"
#include "engine/runtime/Enumerator.h"

class LuaHelper {
 public:
  // The build targets Android.
  static constexpr bool S_ENGINE_EDITOR = false;
  static constexpr bool S_ENGINE_STANDALONE = false;
  static constexpr bool S_ENGINE_ANDROID = true;
  static constexpr bool S_ENGINE_IPHONE = false;

  // Waits for `toYield` (a routine runs to its end as a routine of its own;
  // any other wait is handed to the routine runner), then calls `callback`.
  static void YieldAndCallback(std::shared_ptr<engine::Yieldable> toYield, std::function<void()> callback);
  // Absent, or an engine object that has been destroyed.
  static bool IsNull(const engine::lua::LuaValue& o) { return o.IsNull(); }
};
