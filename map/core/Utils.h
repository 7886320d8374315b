#pragma once
// The world map's static geometry and math functions: tolerant float
// comparisons, 2D tests on the ground plane (x along world x, y along world
// z), transforms of boxes and ground rectangles, conversions, easing curves,
// a few scene functions, and the screen, viewport and ground-plane
// conversions of the map camera. The layers, quad trees, obstacle and camera
// code depend on their exact tolerances and on which bounds count as inside.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {
class Camera;
class Object;
class SceneObject;
class Transform;
}  // namespace engine
class MapCamera;

namespace KXW::Map::Utils {

inline constexpr float kDefaultTolerance = 1e-4f;

// |a - b| <= esp.
bool Approximately(float a, float b, float esp = kDefaultTolerance);
bool GE(float a, float b, float esp = kDefaultTolerance);  // Approximately or a - b >= esp
bool LE(float a, float b, float esp = kDefaultTolerance);  // Approximately or b - a >= esp
bool GT(float a, float b, float esp = kDefaultTolerance);  // a - b >= esp (so GT(a, a, 0) holds)
bool LT(float a, float b, float esp = kDefaultTolerance);  // b - a >= esp
// The same tests as GT and LT: a difference within the tolerance does not count.
bool GTE(float a, float b, float esp = kDefaultTolerance);
bool LTE(float a, float b, float esp = kDefaultTolerance);

// a contains b, shared edges included.
bool FullContains(const engine::Rect& a, const engine::Rect& b);
// Touching rectangles overlap.
bool RectOverlap(const engine::Rect& a, const engine::Rect& b);
bool RectEmpty(const engine::Rect& r);
// Edges included.
bool PointInRect2D(const engine::Vector2& p, const engine::Vector2& rectMin, const engine::Vector2& rectMax);
// Strictly inside block (x, y) of the square grid; pos.y is ignored.
bool IsInBlock(const engine::Vector3& pos, int32_t x, int32_t y, float blockSize);

// Barycentric: inside is u >= 0, w >= 0 and u + w < 1, so the edges a-c and
// b-c and the corner c count, the edge a-b and the corners a and b do not.
bool PointInTriangle(const engine::Vector2& p, const engine::Vector2& a, const engine::Vector2& b,
                     const engine::Vector2& c);
// Assumes counter-clockwise vertices: the inside of a clockwise triangle is
// not seen unless the circle reaches an edge or vertex.
bool TriangleCircleIntersection2D(float centerX, float centerY, float radius,
                                  const std::array<engine::Vector2, 3>& vertices);
bool TriangleRectangleIntersection2D(float rectMinX, float rectMinY, float rectMaxX, float rectMaxY, float v0X,
                                     float v0Y, float v1X, float v1Y, float v2X, float v2Y);
// Slab test: true when the segment enters or leaves the rectangle within
// itself; a segment wholly inside is not reported. A segment that does not
// move along an axis and lies outside the rectangle's band on it misses.
bool LineRectIntersectionTest(const engine::Vector2& lineStart, const engine::Vector2& lineEnd,
                              const engine::Vector2& rectMin, const engine::Vector2& rectMax);
// A segment's start point counts, its end point does not; parallel segments never meet.
bool SegmentSegmentIntersectionTest(const engine::Vector2& aStart, const engine::Vector2& aEnd,
                                    const engine::Vector2& bStart, const engine::Vector2& bEnd);
bool IsRectCircleIntersected(const engine::Vector2& rectCenter, const engine::Vector2& rectSize,
                             const engine::Vector2& circleCenter, float circleRadius);
// From the rectangle to the circle's centre; the radius takes no part.
float GetRectToCircleDistance(const engine::Vector2& rectCenter, const engine::Vector2& rectSize,
                              const engine::Vector2& circleCenter, float circleRadius);
// Degrees in [0, 180]; a zero direction gives 90.
float GetAngleBetween(const engine::Vector2& dir0, const engine::Vector2& dir1);
// To the infinite line through s and e; |point - s| when they nearly coincide.
float GetPointToSegmentDistance(const engine::Vector3& point, const engine::Vector3& s, const engine::Vector3& e);
// The index at which the nearest edge ends; 0 for an empty list.
int32_t FindNearestEdgeDistance(const engine::Vector3& localPos, const std::vector<engine::Vector3>& polygonVertices);
// Only the points are tested; an empty list gives true.
bool IsConvexHullFullOutsideOfCircle(const std::vector<engine::Vector3>& polygon, const engine::Vector3& center,
                                     float radius);
bool IsConvexHullFullInsideOfCircle(const std::vector<engine::Vector3>& polygon, const engine::Vector3& center,
                                    float radius);

// The axis-aligned box around the transformed box.
engine::Bounds TransformBounds(const engine::Bounds& bounds, const engine::Matrix4x4& mat);
engine::Bounds TransformBounds(const engine::Bounds& bounds, const engine::Transform& transform);
engine::Bounds TransformBounds(const engine::Bounds& bounds, const engine::Vector3& position,
                               const engine::Vector3& scale, const engine::Quaternion& rotation);
// The ground rectangle around the transformed ground rectangle.
engine::Rect TransformRect(const engine::Rect& bounds, const engine::Matrix4x4& mat);
engine::Rect TransformRect(const engine::Rect& rect, const engine::Vector3& position, const engine::Vector3& scale,
                           const engine::Quaternion& rotation);
engine::Rect TransformRect(const engine::Rect& r, const engine::Transform& transform);

engine::Bounds RectToBounds(const engine::Rect& r);
engine::Rect BoundsToRect(const engine::Bounds& b);
// The ground rectangle of the points; the zero rectangle for none.
engine::Rect CalculateRect(const std::vector<engine::Vector3>& vertices);
// Per-component minimum and maximum, starting from (10000000, ...) and (-10000000, ...).
engine::Bounds CreateBounds(const std::vector<engine::Vector3>& polygon);
// Starts from a box of size 0 at the origin, so the result contains the origin.
engine::Bounds CreateBounds(std::span<const engine::Vector3> vertices);
inline engine::Vector2 ToVector2(const engine::Vector3& v) { return {v.x, v.z}; }
inline engine::Vector3 ToVector3(const engine::Vector2& v) { return {v.x, 0.0f, v.y}; }
// Nothing for nothing.
std::optional<std::vector<engine::Vector3>> ConvertToVector3List(const std::vector<engine::Vector2>* vertices);
engine::Vector3 Abs(const engine::Vector3& v);
// a | (b << 16): a negative a fills the upper half with its sign bits.
int32_t MakeInt32Key(int32_t a, int32_t b);
// "RRGGBB", alpha 255; a pair that does not parse, or is missing, gives 0.
engine::Color32 ConvertToColor32(std::string_view list);
std::vector<int32_t> Substract(const std::vector<int32_t>& a, const std::vector<int32_t>& b);
// From the first "Assets/" on; a path without it comes back unchanged (a
// non-empty one with a failed assertion).
std::string ConvertToAssetsPath(std::string_view path);
inline std::string ConvertToAssetsPath(std::nullptr_t) { return {}; }

float EaseInQuad(float s, float e, float t);
float EaseInCubic(float s, float e, float t);
float EaseInQuart(float s, float e, float t);
float EaseInQuint(float s, float e, float t);
float EaseOutQuad(float s, float e, float t);
float EaseOutCubic(float s, float e, float t);
float EaseOutQuart(float s, float e, float t);
// s + (e - s) * (1 - 2^(-10 t)): not exactly e at t = 1.
float EaseOutExpo(float s, float e, float t);

// The object and everything below it, inactive ones included; nothing for null.
void SetLayerRecursively(engine::SceneObject* go, int layerNumber);
bool IsNotDefaultRotationOrScale(const engine::Quaternion& rotation, const engine::Vector3& scale);
// At the end of the frame.
void DestroySceneObject(engine::Object* obj);
engine::Transform* GetRootTransform(engine::Transform* t);
// A new object named name with a text mesh (drawn with the built-in font's
// material) of the text and size, turned by (xRot, 0, 0) degrees.
engine::SceneObject* CreateTextSceneObject(const std::string& name, const std::string& text, int32_t fontSize,
                                           float xRot);
// Gets every new model instance; empty, to be replaced by a patch or a script.
void HideSceneObject(engine::SceneObject* obj);

// Where the map camera's ray through the screen point meets the plane y =
// planeHeight; the zero vector for a ray parallel to it.
engine::Vector3 FromScreenToWorldPosition(const engine::Vector3& screenPos, MapCamera& camera, float planeHeight);
// The camera's own conversion when orthographic, else the ray's point on y = 0.
engine::Vector3 FromViewportToWorldPosition(const engine::Vector3& viewportPos, const engine::Camera& camera);
// (m, m): the larger side of the box around the screen corners on the ground.
engine::Vector2 GetViewportSizeFromScreen(MapCamera& camera);
engine::Vector3 GetDirectionVectorFromScreenPoint(const engine::Camera& camera, float fov,
                                                  const engine::Vector2& screenPoint);
// height / sin(xRot degrees).
float HeightToViewDistance(float xRot, float height);
// The near plane's width for a vertical fov in degrees through the map's
// camera; 1 without one.
float CalculateViewportWidth(float fov, MapCamera* camera = nullptr);
// newMin + (newMax - newMin) * clamp01((a - oldMin) / (oldMax - oldMin)); empty
// or reversed ranges fail an assertion and still compute.
float MapTo(float a, float oldMin, float oldMax, float newMin, float newMax);
// Whether a UI raycaster hits the position; false without an event system.
bool IsPointerOverUIObject(const engine::Vector2& position);
// False; to be replaced by a patch or a script.
bool IsPointerOverUIObjectTmp(const engine::Vector2& position);

}  // namespace KXW::Map::Utils
