#pragma once
// The map's tap and long-tap gestures over the frame's valid touches, and the
// static manager that recognises them group by group and reports each
// gesture's Starting, Running, Ending and Cancelled states to its listeners.
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "map/camera/input/Touch.h"

enum class GestureType : int32_t { kOneFingerTap = 0, LongTap = 1 };
enum class GestureState : int32_t { Invalid = 0, Starting = 1, Running = 2, Ending = 3, Cancelled = 4 };
enum class GestureTypeGroup : int32_t { kOneFingerGestureGroup = 0 };

class Gesture {
 public:
  virtual ~Gesture() = default;
  // Whether the gesture is recognised in this frame.
  virtual bool Update(const std::vector<ITouch*>& touches) = 0;
  virtual void Reset() {}
  virtual GestureType type() const = 0;
  virtual engine::Vector2 position() const = 0;

  GestureState state = GestureState::Invalid;
};

class OneFingerTapGesture final : public Gesture {
 public:
  bool Update(const std::vector<ITouch*>& touches) override;
  GestureType type() const override { return GestureType::kOneFingerTap; }
  engine::Vector2 position() const override { return mReleasedPosition; }

  engine::Vector2 mPressedPosition, mReleasedPosition;
};

class LongTapGesture final : public Gesture {
 public:
  static constexpr float LONG_TAP_TIME = 1.0f;

  bool Update(const std::vector<ITouch*>& touches) override;
  GestureType type() const override { return GestureType::LongTap; }
  engine::Vector2 position() const override { return m_PressedPosition; }

  engine::Vector3 worldPosition;
  bool m_Triggered = false;
  float m_Counter = 0.0f;
  engine::Vector2 m_PressedPosition;
};

// A listener and its identity: one key is registered once per type.
struct GestureCallback {
  std::function<void(Gesture*)> fn;
  engine::EventKey key;
};

class GestureManager {
 public:
  class GestureGroup {
   public:
    explicit GestureGroup(GestureType type) { gestureCallbacks[type]; }
    void AddGestureCallback(GestureType type, GestureCallback callback);
    void RemoveGestureCallback(GestureType type, const engine::EventKey& key);
    bool HasListener() const { return !mEmpty; }
    std::vector<GestureCallback>* GetGestureCallbacks(GestureType type);

    std::map<GestureType, std::vector<GestureCallback>> gestureCallbacks;  // ascending type order
    bool mEmpty = true;
  };

  static void RegisterGestureListener(GestureType type, GestureCallback callback);
  static void UnregisterGestureListener(GestureType type, const engine::EventKey& key);
  static GestureGroup* GetGestureGroup(GestureType type);
  static std::vector<GestureCallback>* GetGestureCallbacks(GestureType type);

  // One pass: the groups in order, the first that reports a gesture ends it.
  // A callback that throws ends the pass; the error goes on to the caller.
  static void Update(const std::vector<ITouch*>& touches);
  static bool UpdateGestureGroup(GestureGroup& group, const std::vector<ITouch*>& touches);
  static void ResetGesture(Gesture& g);
  static void CancelOtherGestures(Gesture& g, GestureGroup& group);

  static Gesture* GetGesture(GestureType type);
  // Back to the first-use state: both gestures reset, no listeners.
  static void ResetForTests();

 private:
  struct State;
  static State& state();
  static bool Fire(Gesture& g, GestureGroup& group, const std::vector<GestureCallback>& callbacks);
};
