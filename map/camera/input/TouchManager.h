#pragma once
// The map's static touch entry: one touch source, the UI flags of each touch
// (computed once, at its first fetch) and the frame's list of touches that
// reach the map. Main thread only.
#include <memory>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/ui/EventData.h"
#include "map/camera/input/Touch.h"

class TouchManager {
 public:
  // Null selects a new device source. A registered source hands its
  // registration over to the new one.
  static void Init(std::shared_ptr<ITouchManagerImpl> impl);
  static ITouchManagerImpl* impl() { return mImpl.get(); }

  // 0 and null without a source.
  static int touchCount();
  static ITouch* GetTouch(int index);

  static void debugSetupFlags(ITouch* t);
  // Over the UI hits at the point, front first: a hit on the "UI" layer or
  // with a rect transform is on the UI; a mask layer there blocks what its
  // flags say, any other UI element blocks both.
  static void _GetUIFlags(const engine::Vector2& position, bool& isOnUI, bool& blockClick, bool& blockDrag);
  // Appends the touches that began inside the safe area and are not blocked
  // for both taps and drags; those that began outside are marked blocked.
  static void debugGetTouches4Map(std::vector<ITouch*>& touches);

  static void Update();
  static void RegisterTouch();
  static void UnRegisterTouch();

  static void ResetForTests();

 private:
  static inline std::vector<engine::RaycastResult> mRaycastRet4UI;
  static inline int mUILayerMask = -2;  // the "UI" layer's index; -2 before the lookup
  static inline std::shared_ptr<ITouchManagerImpl> mImpl;
  static inline bool mRegistered = false;
};
