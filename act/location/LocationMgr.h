#pragma once
// Transform tweens: timed moves to a world position or to a position in the
// parent's space, scales and turns, stepped once per frame by scaled game
// time. One controller per transform and class (but scales): a new request
// drops the running one, which then reports finished without its end handler.
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class LocationController {
 public:
  using EndHandler = std::function<void()>;
  explicit LocationController(engine::Transform* t, float duration) : bindTransform(t), time(duration) {}
  virtual ~LocationController() = default;

  engine::Ref<engine::Transform> bindTransform;
  float time;
  float timeLapsed = 0;
  bool IsFinished = false;

  virtual void Update(float deltaTime) = 0;
  void End() { IsFinished = true; }

 protected:
  // timeLapsed / time, clamped; a duration of 0 or less is at its end.
  float Fraction() const;
};

class MoveController : public LocationController {
 public:
  MoveController(engine::Transform* t, const engine::Vector3& target, float duration, EndHandler handler);
  engine::Vector3 from;
  engine::Vector3 to;
  EndHandler _endHandler;
  void Update(float deltaTime) override;

 protected:
  // One step toward a world target.
  void StepTo(engine::Transform& t, const engine::Vector3& target, float deltaTime);
};

class MoveRootPositionController : public MoveController {
 public:
  using MoveController::MoveController;
  void Update(float deltaTime) override;
};

class ScaleController : public LocationController {
 public:
  ScaleController(engine::Transform* t, const engine::Vector3& target, float duration);
  engine::Vector3 from;
  engine::Vector3 to;
  void Update(float deltaTime) override;
};

class RotationController : public LocationController {
 public:
  RotationController(engine::Transform* t, const engine::Quaternion& target, float duration);
  engine::Quaternion from;
  engine::Quaternion to;
  void Update(float deltaTime) override;
};

class LocationMgr {
 public:
  using Controller = std::shared_ptr<LocationController>;

  static std::shared_ptr<MoveController> Move(engine::Transform* t, const engine::Vector3& to, float time,
                                              LocationController::EndHandler endHandler);
  static std::shared_ptr<MoveRootPositionController> MoveTargetPosition(engine::Transform* t, const engine::Vector3& to,
                                                                        float time,
                                                                        LocationController::EndHandler endHandler);
  static std::shared_ptr<ScaleController> ScaleTo(engine::Transform* t, const engine::Vector3& to, float time);
  // Null without a transform or for a zero direction.
  static std::shared_ptr<RotationController> LookRotation(engine::Transform* t, const engine::Vector3& direction,
                                                          float time);
  static std::shared_ptr<RotationController> LookAt(engine::Transform* t, const engine::Vector3& point, float time);
  // Takes it out, finished, when it is there.
  static void RemoveController(const Controller& controller);
  static void Update();

  static const std::vector<Controller>& Controllers() { return m_Controllers; }
  static void ResetForTests() { m_Controllers.clear(); }

 private:
  static void AddController(const Controller& controller);
  static Controller FindIdenticalController(const LocationController& controller);

  static inline std::vector<Controller> m_Controllers;
};
