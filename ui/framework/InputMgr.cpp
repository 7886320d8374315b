/*
 * Holds the touch handlers in static maps keyed by id and runs them from Update, which first
 * refreshes m_touchs and touchCount from the device. Each dispatch works on a snapshot of its map,
 * and every handler is run through Call, so neither a changed map nor a throwing handler breaks
 * the loop. Init empties the maps and the touch list.
 */
#include "ui/framework/InputMgr.h"

#include <utility>

#include "core/log/D.h"
#include "engine/runtime/Errors.h"

namespace KXW {
namespace {

template <class F>
void Store(engine::Dictionary<std::string, F>& map, const std::string& id, F func, const char* duplicate) {
  // The assertion only reports the duplicate: Set still runs and replaces the handler, which keeps
  // the place of the first registration.
  if (map.ContainsKey(id)) D::Assert(false, duplicate, id);
  map.Set(id, std::move(func));
}

// A handler that throws is logged and counts as not consuming.
template <class F, class... A>
bool Call(const F& f, const char* what, const A&... args) {
  try {
    // An empty function is tested first and counts as not consuming, since calling it would throw.
    return f && f(args...);
  } catch (const std::exception& e) {
    engine::LogCaughtException(e, what);
  } catch (...) {
    engine::LogUnknownException(what);
  }
  return false;
}

// Copying the handlers also keeps a running one alive when it removes its own id.
template <class F>
std::vector<F> Snapshot(const engine::Dictionary<std::string, F>& map) {
  std::vector<F> out;
  out.reserve(static_cast<size_t>(map.Count()));
  for (const F& f : map.Values()) out.push_back(f);
  return out;
}

}  // namespace

void InputMgr::Init() {
  EnableZoom = true;
  mMouseWheelFunc.Clear();
  mMultiPointTouchFunc.Clear();
  mPointDownFunc.Clear();
  m_touchs.clear();
}

void InputMgr::RegisterMultiPointTouch(const std::string& id, MultiPointTouchFunc func) {
  Store(mMultiPointTouchFunc, id, std::move(func), "MultiPointTouch callback 回调 id({0}) 重复，已覆盖.");
}

void InputMgr::RegisterSinglePointTouch(const std::string& id, PointDownFunc func) {
  Store(mPointDownFunc, id, std::move(func), "SinglePointTouch callback 回调 id({0}) 重复，已覆盖.");
}

void InputMgr::ResisterMouseWheel(const std::string& id, MouseWheelFunc func) {
  Store(mMouseWheelFunc, id, std::move(func), "MouseWheel callback 回调 id({0}) 重复，已覆盖.");
}

void InputMgr::UnRegisterMultiPointTouch(const std::string& id) { mMultiPointTouchFunc.Remove(id); }
void InputMgr::UnResisterMouseWheel(const std::string& id) { mMouseWheelFunc.Remove(id); }

void InputMgr::Update() {
  m_touchs.clear();
  for (int i = 0; i < engine::Input::TouchCount(); ++i) m_touchs.push_back(engine::Input::GetTouch(i));
  touchCount = static_cast<int>(m_touchs.size());
  for (const auto& handler : Snapshot(mMultiPointTouchFunc)) {
    const std::vector<engine::Touch> copy = m_touchs;  // each handler its own
    if (Call(handler, "InputMgr multi-touch handler", copy)) break;
  }
  // This runs even if a multi-touch handler consumed the touch, and the answers are ignored, so no
  // single-touch handler can hold back the next.
  if (m_touchs.size() == 1 && m_touchs[0].phase == engine::TouchPhase::Began) {
    const engine::Touch touch = m_touchs[0];
    for (const auto& handler : Snapshot(mPointDownFunc)) Call(handler, "InputMgr single-touch handler", touch);
  }
}

void InputMgr::ResetForTests() {
  Init();
  // Init leaves touchCount alone, so it is cleared here.
  touchCount = 0;
}

}  // namespace KXW
