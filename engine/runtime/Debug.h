#pragma once
// Debug drawing, recorded instead of drawn: tests and tools read the lines
// of the current frame back.
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace engine {

struct DebugLine {
  Vector3 from;
  Vector3 to;
  Color color;
  float duration;   // seconds of game time; 0: this frame only
  double drawnAt;   // game time
  int frame;
  bool depthTest;
};

// A wire shape of the editor's debug drawing.
struct DebugShape {
  enum class Kind { WireCube, WireSphere };
  Kind kind;
  Vector3 center;
  Vector3 size;  // the cube's size; the sphere's radius in x
  Color color;
  int frame;
};

class Debug {
 public:
  static void DrawLine(const Vector3& from, const Vector3& to, const Color& color = Color::White(),
                       float duration = 0.0f, bool depthTest = true);
  static void DrawRay(const Vector3& start, const Vector3& direction, const Color& color = Color::White(),
                      float duration = 0.0f, bool depthTest = true) {
    DrawLine(start, start + direction, color, duration, depthTest);
  }
  // Wire shapes in the current drawing colour, kept for the frame they are drawn in.
  static void DrawWireCube(const Vector3& center, const Vector3& size);
  static void DrawWireSphere(const Vector3& center, float radius);
  static const std::vector<DebugShape>& Shapes();
  // The colour of the next shapes; white at start. Code that changes it puts the old one back.
  static Color DrawColor();
  static void SetDrawColor(const Color& color);

  // The lines still shown: drawn this frame, or within their duration.
  static const std::vector<DebugLine>& Lines();
  // Off: drawing is ignored.
  static void SetRecording(bool on);
  static bool IsRecording();

  // For the frame loop: drops the lines whose time is over.
  static void BeginFrame();
  static void ResetForTests();
};

}  // namespace engine
