#pragma once
// The world map's own touches: a touch's start, previous and current point
// with a minimum move distance, the touch interface the gestures and camera
// actions read, and the interface of a touch source. The device source feeds
// its touches from the UI framework's input manager; the simulator builds up
// to three from the mouse.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/input/Input.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

enum class TouchState : int32_t { Touch = 0, Touching = 1, Release = 2 };

// Points at (0, 0) count as unset, so a touch that starts exactly there takes
// its next point as its start.
class TouchHistory {
 public:
  explicit TouchHistory(float minDistance) : mMinDistance(minDistance) {}

  // Records a point; false when it lies within the minimum distance of the
  // last recorded one (which then follows the finger, so slow drifts never move).
  bool AddPoint(const engine::Vector2& pt);
  void SetCurPos(const engine::Vector2& pt) { mCurrent = pt; }
  // The last move; along a non-zero direction only its part along it.
  engine::Vector2 GetDelta(const engine::Vector2& alongDir) const;
  void Clear();

  const engine::Vector2& previous() const { return mPrevious; }
  const engine::Vector2& current() const { return mCurrent; }
  const engine::Vector2& startPosition() const { return mStartPosition; }
  bool isMoved() const { return (mCurrent - mPrevious).SqrMagnitude() >= 1e-10f; }

 private:
  static bool IsUnset(const engine::Vector2& p) { return p.SqrMagnitude() < 1e-10f; }

  engine::Vector2 mPrevious, mCurrent, mStartPosition;
  float mMinDistance;
};

// One touch as the map sees it. The UI flags are computed once, at the
// touch's first fetch through the touch manager.
class ITouch {
 public:
  explicit ITouch(int32_t fingerId) : mFingerID(fingerId) {}
  virtual ~ITouch() = default;
  ITouch(const ITouch&) = delete;
  ITouch& operator=(const ITouch&) = delete;

  engine::Vector2 position() const { return mHistory.current(); }
  engine::Vector2 lastPosition() const { return mHistory.previous(); }
  engine::Vector2 touchPosition() const { return mHistory.startPosition(); }
  TouchState state() const { return mState; }
  void SetState(TouchState s) { mState = s; }
  TouchHistory& history() { return mHistory; }
  const TouchHistory& history() const { return mHistory; }
  bool isMoved() const { return mHistory.isMoved(); }
  bool alive() const { return mAlive; }
  void SetAlive(bool a) { mAlive = a; }
  int32_t fingerId() const { return mFingerID; }
  virtual engine::Vector2 scrollDelta() const { return engine::Vector2(0, 0); }

  bool debugFlagIsSet = false;
  bool debugUIObj = false;         // began on a UI element
  bool debugUIBlockClick = false;  // taps must not act on the map
  bool debugUIBlockDrag = false;   // drags must not act on the map

  virtual void Reset() = 0;

 protected:
  TouchHistory mHistory{2.0f};
  TouchState mState = TouchState::Touch;
  bool mAlive = false;
  int32_t mFingerID;
};

class ITouchManagerImpl {
 public:
  virtual ~ITouchManagerImpl() = default;
  virtual int touchCount() const = 0;
  virtual ITouch* GetTouch(int index) = 0;
  virtual void Update() = 0;
  virtual void RegisterTouch() = 0;
  virtual void UnRegisterTouch() = 0;
};

class DeviceTouch final : public ITouch {
 public:
  explicit DeviceTouch(const engine::Touch& touch) : ITouch(touch.fingerId) {}
  bool AddPosition(const engine::Vector2& pos) { return mHistory.AddPoint(pos); }
  void Reset() override;
};

// Fed once per frame by the input manager's multi-point handler while registered.
class DeviceTouchInput final : public ITouchManagerImpl {
 public:
  static constexpr const char* kHandlerId = "MapDeviceTouchInput";

  int touchCount() const override { return static_cast<int>(mTouchies.size()); }
  ITouch* GetTouch(int index) override;
  void Update() override {}
  void RegisterTouch() override;
  void UnRegisterTouch() override;

  // A release stays listed in state Release until the next call; a finger no
  // longer reported goes at the second call after its last report. Never consumes.
  bool ActionTouchState(const std::vector<engine::Touch>& touches);
  void AddTouch(std::unique_ptr<DeviceTouch> touch) { mTouchies.push_back(std::move(touch)); }
  DeviceTouch* FindTouch(int32_t fingerID);

 private:
  std::vector<std::unique_ptr<DeviceTouch>> mTouchies;
};

class TouchSimulator final : public ITouch {
 public:
  explicit TouchSimulator(int32_t fingerId) : ITouch(fingerId) {}
  engine::Vector2 scrollDelta() const override { return mScrollDelta; }
  void SetScrollDelta(const engine::Vector2& d) { mScrollDelta = d; }
  void AddPosition(const engine::Vector2& pos, TouchState) { mHistory.AddPoint(pos); }
  void SetValueUpdateTime(float time);
  float deltaTime() const { return mDeltaTime; }
  // Clears the points and the timing; state and activity stay.
  void Reset() override;

  bool active = false;

 private:
  engine::Vector2 mScrollDelta;
  float mLastValueSetTime = 0.0f;
  float mDeltaTime = 0.0f;
};

// Up to three touches from the mouse: the left button is finger 0, the right
// 1, the middle with the wheel 2. A host calls FeedMouse once per frame.
class InputSimulator final : public ITouchManagerImpl {
 public:
  static constexpr const char* kHandlerId = "InputSimulator";

  InputSimulator();
  int touchCount() const override { return static_cast<int>(mValidTouches.size()); }
  ITouch* GetTouch(int index) override;
  void Update() override {}
  void RegisterTouch() override;
  void UnRegisterTouch() override;

  // touchState: 1 pressed this frame, 2 held, 3 released, anything else no
  // button event. Called once per finger and frame, finger 0 first.
  bool ActionTouchState(const engine::Vector3& mousePosition, const engine::Vector2& mouseDelta, int32_t fingerID,
                        int32_t touchState);
  void RemovePendingTouches();
  // The engine's mouse snapshot of this frame, as the three calls.
  void FeedMouse();
  TouchSimulator& touch(int fingerID) { return *mTouches.at(static_cast<size_t>(fingerID)); }

 private:
  std::array<std::unique_ptr<TouchSimulator>, 3> mTouches;
  std::vector<TouchSimulator*> mValidTouches;
  std::vector<int32_t> mPendingTouches;
};
