// Splines from arbitrary control points (NaN and infinities included) and a
// run of queries on them: nothing may hang, crash or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chase/track/MulHermiteSpline.h"
#include "chase/track/TrackTesting.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"

namespace {

// Turns the input into control points and a bounded series of spline queries. Bytes is the shared
// cursor: each read advances it, and past the end it yields zeros, so a query that has begun can
// finish. The head byte sets the looping and the point count, then the points follow, then the
// queries. Engine state is reset before and after each input.
struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool Empty() const { return at >= size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  float Float() {
    uint32_t bits = 0;
    // The first byte is the most significant: 3F 80 00 00 gives 1.0, and a lone final 3F is padded
    // with zeros to 0.5.
    for (int i = 0; i < 4; ++i) bits = bits << 8 | Byte();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // Braced initialisers are evaluated left to right, so x, y and z keep their input order.
  engine::Vector3 Vector() { return {Float(), Float(), Float()}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    engine::Log::SetConsoleEcho(false);
    engine::Log::SetLevel(-1);
    return true;
  }();
  (void)ready;
  engine::Engine::ResetForTests();
  engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Fuzz", {}, false), true);
  Bytes in{data, size};
  const uint8_t head = in.Byte();
  const bool loop = head & 1;
  // Gives 0 to 16 points: head 37 sets loop and leaves 18, which wraps to 1.
  const int count = (head >> 1) % 17;
  std::vector<engine::Vector3> points;
  for (int i = 0; i < count; ++i) points.push_back(in.Vector());
  HermiteSpline* spline = track::testing::MakeSpline("fuzz", points, loop);
  // A fixed, open spline ahead of the fuzzed one, so the path has finite points even when count is
  // 0.
  HermiteSpline* entry = track::testing::MakeSpline("entry", {{0, 0, -30}, {0, 0, -20}, {0, 0, -10}, {0, 0, 0}}, false);
  engine::SceneObject* host = engine::SceneObject::Create("path");
  auto* path = host->AddComponent<MulHermiteSpline>();
  path->path = {entry, spline};
  path->InitPoint();
  for (int q = 0; q < 32 && !in.Empty(); ++q) {
    engine::Vector3 p, d;
    float a = 0;
    // The path is given two splines, so 2 and 3 also try indices past its end.
    int idx = in.Byte() % 4;
    switch (in.Byte() % 5) {
      case 0: spline->Interpolate(in.Float(), d); break;
      case 1: spline->FindNearestPointXZ(in.Vector(), a, d, in.Byte()); break;
      case 2: {
        float x, y, z, dx, dy, dz;
        spline->GetPointByLength(in.Float(), x, y, z, dx, dy, dz);
        float len = in.Float();
        path->GetPointByLength(idx, p, d, len);
        break;
      }
      case 3: {
        int index = 0;
        spline->GetLenSegment(in.Float(), index);
        a = in.Float();
        path->Interpolate(idx, a, d, in.Byte() & 1);
        break;
      }
      case 4: {
        // Read into a local first, since the order in which call arguments are evaluated is not
        // fixed.
        const engine::Vector3 at = in.Vector();
        path->CreateTempHermite(at, in.Vector());
        break;
      }
    }
  }
  engine::Engine::ResetForTests();
  return 0;
}
