#pragma once
// Camera paths: a uniform Catmull-Rom curve through the control points below
// a path's object (its direct children carrying a CameraPathControlPoint, in
// child order, at their world positions), open or looped, with an arc-length
// table. A percentage is a fraction of the arc length, or with ignoreNormalise
// the raw curve parameter (every segment an equal share). A loop wraps any
// percentage; an open path clamps it to [0, 1].
//
// CameraPathAnimator moves an object along its object's path at even
// arc-length speed over `duration` seconds, in the frame update.
#include <vector>

#include "engine/collections/Event.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace engine {

class CameraPathControlPoint : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.CameraPathControlPoint";
  Vector3 WorldPosition() const;
  std::shared_ptr<Component> Clone() const override { return CloneAs<CameraPathControlPoint>(); }
};

class CameraPath : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.CameraPath";
  // Coarse samples per segment of the nearest-point search.
  static constexpr int kCoarseSamples = 10;
  // Chords per segment of the arc-length table.
  static constexpr int kTableChords = 32;

  bool loop = false;

  std::shared_ptr<Component> Clone() const override { return CloneAs<CameraPath>(); }

  std::vector<CameraPathControlPoint*> ControlPoints() const;
  int NumberOfControlPoints() const { return static_cast<int>(ControlPoints().size()); }
  // Null outside [0, count).
  CameraPathControlPoint* GetControlPoint(int index) const;

  float Length();
  Vector3 GetPathPosition(float percentage, bool ignoreNormalise = false);
  // A unit vector; forward for a path of fewer than two points.
  Vector3 GetPathDirection(float percentage, bool ignoreNormalise = false);
  // A coarse pass of 10 samples per segment, then `accuracy` passes, each
  // narrowing the window tenfold.
  float GetNearestPoint(const Vector3& position, bool ignoreNormalise = false, int accuracy = 3);

  // Between arc-length fractions and raw parameters, both in [0, 1].
  float RawToNormalised(float raw);
  float NormalisedToRaw(float percentage);

 private:
  // Re-reads the control points; rebuilds the table when they moved.
  void Refresh();
  int Segments() const;
  float Wrap(float percentage) const;
  Vector3 Evaluate(float raw, bool derivative) const;

  std::vector<Vector3> points_;
  std::vector<float> table_;  // cumulative length at each chord end, Segments() * kTableChords + 1
};

class CameraPathAnimator : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.CameraPathAnimator";
  enum class OrientationMode : int32_t { none = 0, target = 1 };
  enum class AnimationMode : int32_t { once = 0 };

  Ref<Transform> orientationTarget;
  Ref<Transform> animationObject;
  OrientationMode orientationMode = OrientationMode::none;
  AnimationMode animationMode = AnimationMode::once;
  bool ignoreTimeScale = false;
  bool endFollow = false;
  float duration = 10.0f;  // seconds for the whole path

  Event<> AnimationFinished;

  CameraPathAnimator() = default;
  CameraPathAnimator(const CameraPathAnimator& other);
  std::shared_ptr<Component> Clone() const override { return CloneAs<CameraPathAnimator>(); }

  CameraPath* Path() const;
  // Places the object at the start and runs; a play while playing restarts.
  void Play();
  void Stop() { playing_ = false; }
  bool IsPlaying() const { return playing_; }
  // Arc-length fraction reached.
  float Percentage() const { return percentage_; }

  void Update() override;

 private:
  void Place();
  void Orient();

  bool playing_ = false;
  bool finished_ = false;
  float elapsed_ = 0.0f;
  float percentage_ = 0.0f;
};

}  // namespace engine
