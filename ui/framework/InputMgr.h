#pragma once
// Raw touch dispatch: once per frame the device's touches are offered to the
// handlers registered under string ids. Multi-touch handlers get every touch
// and the first that answers true consumes them; single-touch handlers are
// told when exactly one finger has just touched the screen. Handlers of one
// map run in the order their ids were first registered; a handler registered
// or removed while Update runs counts from the next Update.
#include <functional>
#include <string>
#include <vector>

#include "engine/collections/Dictionary.h"
#include "engine/input/Input.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace KXW {

class InputMgr {
 public:
  using MultiPointTouchFunc = std::function<bool(const std::vector<engine::Touch>&)>;
  using PointDownFunc = std::function<bool(const engine::Touch&)>;
  // (position, scroll delta, and two numbers this dispatch never gives meaning to)
  using MouseWheelFunc = std::function<bool(const engine::Vector3&, const engine::Vector2&, int, int)>;

  static inline int touchCount = 0;
  static inline bool EnableZoom = true;

  static void Init();
  static void RegisterMultiPointTouch(const std::string& id, MultiPointTouchFunc func);
  static void RegisterSinglePointTouch(const std::string& id, PointDownFunc func);
  static void ResisterMouseWheel(const std::string& id, MouseWheelFunc func);
  static void UnRegisterMultiPointTouch(const std::string& id);
  static void UnResisterMouseWheel(const std::string& id);
  static void Update();

  static const std::vector<engine::Touch>& Touches() { return m_touchs; }
  static int MouseWheelCount() { return mMouseWheelFunc.Count(); }
  static void ResetForTests();

 private:
  static inline engine::Dictionary<std::string, MouseWheelFunc> mMouseWheelFunc;
  static inline engine::Dictionary<std::string, MultiPointTouchFunc> mMultiPointTouchFunc;
  static inline engine::Dictionary<std::string, PointDownFunc> mPointDownFunc;
  static inline std::vector<engine::Touch> m_touchs;
};

}  // namespace KXW
