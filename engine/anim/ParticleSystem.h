#pragma once
// Particle systems as data: what plays, for how long, and the start sizes
// game code sets. Nothing is simulated; a playing system's time advances on
// scaled time and a non-looping one stops after its duration.
#include <memory>

#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class ParticleSystem : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.ParticleSystem";

  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem& other);
  ~ParticleSystem() override;

  bool playOnAwake = true;
  float duration = 5.0f;
  bool loop = true;
  // One start size, or one per axis when startSize3D is on; each is scaled
  // by its multiplier.
  bool startSize3D = false;
  float startSize = 1.0f;
  Vector3 startSizeXYZ{1.0f, 1.0f, 1.0f};
  float startSizeMultiplier = 1.0f;
  Vector3 startSizeXYZMultiplier{1.0f, 1.0f, 1.0f};
  // The effective start size per axis.
  Vector3 StartSizeValue() const;

  // With children, the systems on the child objects (active or not) too.
  // Playing a playing system goes on where it is; play on awake plays it
  // each time it is enabled.
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true);
  bool IsPlaying() const { return playing_; }
  // Seconds since Play, within the current loop.
  float GetTime() const { return time_; }

  std::shared_ptr<Component> Clone() const override { return CloneAs<ParticleSystem>(); }

  // For the frame loop.
  static void StepAll(float scaledDelta);
  static void ResetForTests();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Advance(float seconds);
  template <class F>
  void Each(bool withChildren, F f);

  float time_ = 0.0f;
  bool playing_ = false;
};

// A particle system's renderer: a renderer (shared and own materials) of its own kind.
class ParticleSystemRenderer : public Renderer {
 public:
  static constexpr const char* kTypeName = "engine.ParticleSystemRenderer";
  std::shared_ptr<Component> Clone() const override { return CloneAs<ParticleSystemRenderer>(); }
};

void RegisterParticleTypes();

}  // namespace engine
