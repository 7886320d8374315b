#pragma once
// A seedable xorshift128 generator. One process-wide instance serves game
// code on the main thread (Random::Shared()); systems that need a sequence of
// their own, or run on another thread, keep a local instance.
#include <cstdint>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Random {
 public:
  static constexpr int32_t kDefaultSeed = 0;

  explicit Random(int32_t seed = kDefaultSeed) { SetSeed(seed); }

  // The seed last set; the sequence restarts from it when set again.
  int32_t Seed() const { return seed_; }
  void SetSeed(int32_t seed);

  // A value in [0, 1], both ends included.
  float Value();
  // A value in [min, max], both ends included (the ends may come in either order).
  float Range(float min, float max);
  // An integer in [min, max); max itself is never drawn. Equal ends give min;
  // reversed ends give a value in (max, min].
  int32_t Range(int32_t min, int32_t max);
  Vector3 InsideUnitSphere();
  Vector3 OnUnitSphere();
  Vector2 InsideUnitCircle();
  Vector2 OnUnitCircle();

  uint32_t NextUInt();

  // The process-wide generator, seeded from the system at start-up.
  static Random& Shared();
  // Reseeds the process-wide generator with kDefaultSeed.
  static void ResetForTests();

 private:
  int32_t seed_ = 0;
  uint32_t s_[4] = {};
};

}  // namespace engine
