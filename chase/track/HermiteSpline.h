#pragma once
// One road of the chase track: a cubic Hermite spline through the control
// points below a root transform, an open entry spline or a closed loop, with
// its curve lengths, road segments and (loops) a table of 100,001 evenly
// spaced points for the nearest-point search. Lengths are in metres and
// computed in single precision.
//
// A spline without lengths (no root, an open spline under 4 control points,
// a loop under 3) answers its first control point (the zero vector without
// one), direction (0, 0, 1), fraction 0 and length 0, and says so once.
#include <limits>
#include <memory>
#include <vector>

#include "engine/lua/LuaRef.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

// Gives one control point its own road width and air-obstacle flag.
class PathNode : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "PathNode";
  float width = 10.0f;
  bool airObstacle = false;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<PathNode>(); }
};

struct PathNodeInfo {
  engine::Vector3 pos;
  float width = 0.0f;
  bool airObstacle = false;
  // Seeds the neighbour slots before they are filled; shared.
  static const std::shared_ptr<PathNodeInfo>& zero();
};

struct RoadSegment {
  float begin = 0.0f;
  float end = 0.0f;
  float width = 0.0f;
  bool airObstacle = false;
};

class HermiteSpline : public engine::Behaviour {
 public:
  using Vector3 = engine::Vector3;
  using NodeRef = std::shared_ptr<PathNodeInfo>;
  static constexpr const char* kTypeName = "HermiteSpline";
  static constexpr int kTableSize = 100001;
  static constexpr float kInf = std::numeric_limits<float>::infinity();

  engine::Ref<engine::Transform> SplineRoot;
  bool loop = true;
  float roadWidth = 10.0f;
  float trackWidth = 3.0f;
  float tension = 0.0f;
  float bias = 0.0f;
  Vector3 endM1{kInf, kInf, kInf};
  bool showLine = false;
  bool showWidth = true;
  int showWidthStyle = 1;
  bool initFlag = false;
  std::vector<NodeRef> points;
  std::vector<NodeRef> drawPoints;
  std::vector<float> curveLength;
  std::vector<std::shared_ptr<RoadSegment>> mRoadSeg;
  bool tempSpline = false;
  Vector3 tempP1, tempP2, tempM0, tempM1;
  NodeRef tempPathNodeIndo = std::make_shared<PathNodeInfo>();
  std::vector<Vector3> interPoint;

  HermiteSpline() = default;
  // A copy has the fields that a scene sets; no points, lengths or table.
  HermiteSpline(const HermiteSpline& other);
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<HermiteSpline>(); }

  bool IsLoop() const { return loop; }
  float RoadWidth() const { return roadWidth; }
  // The property scripts read as RoadSegment: the list itself.
  const std::vector<std::shared_ptr<::RoadSegment>>& RoadSegments() const { return mRoadSeg; }
  void SetTrackWidth(float w) { trackWidth = w; }
  void SetShowWidth(bool show) { showWidth = show; }
  void SetEndM1(const Vector3& m1) { endM1 = m1; }

  // Active transforms below the root at any depth, by name as text; empty without a root.
  std::vector<engine::Transform*> GetTransforms() const;
  bool HasRoot() const { return static_cast<bool>(SplineRoot); }
  void InitPoints();
  void UpdatePoints();
  void InitDrawPoints();
  void CalcAllCurveLength();
  float CalcCurveLength(const NodeRef& p0, const NodeRef& p1, const NodeRef& p2, const NodeRef& p3,
                        bool isEndPoint) const;
  void GetCurvePoint(int i, NodeRef& p0, NodeRef& p1, NodeRef& p2, NodeRef& p3);
  void GetDrawCurvePoint(int i, NodeRef& p0, NodeRef& p1, NodeRef& p2, NodeRef& p3);

  // Walks from a kept state to totalMoveLength (which wraps past the end).
  bool GetPointByLength(Vector3& point, Vector3& direction, float& totalMoveLength, float& curCurveLength,
                        int& curCurveIndex, float& beforeCurveTotalLength);
  // From the start; the direction is a unit vector.
  void GetPointByLength(float len, float& x, float& y, float& z, float& dx, float& dy, float& dz);
  Vector3 Interpolate(float alpha);
  Vector3 Interpolate(float alpha, Vector3& direction);
  Vector3 FindNearestPointXZ(const Vector3& p, float& alpha, Vector3& direction, int iterations);
  Vector3 FindNearestPointXZ(const Vector3& p, float& alpha, int iterations);
  // Replaces x, y, z by the nearest road point; returns its fraction.
  float FindNearestPointXZ(float& x, float& y, float& z);

  float GetTotalCurveLengthToIndex(int index) const;
  float GetCurveLength(int index) const;
  int GetCurveCount() const { return static_cast<int>(curveLength.size()); }
  int GetPointCount() const { return static_cast<int>(points.size()); }
  std::vector<NodeRef> GetPoints(int beginIndex, int count) const;
  Vector3 GetDirectionOfPoint(int index) const;
  std::shared_ptr<::RoadSegment> GetLenSegment(float len, int& index) const;
  // A new table in the script host's environment: {begin, end, width} per segment.
  engine::lua::LuaTable GetPathSegment() const;

  void CreateSplineByTwoPoint(const Vector3& p1, const Vector3& p2, const Vector3& m0, const Vector3& m1);
  void InitTempPoints();

  // Whether the spline has lengths to answer position queries with.
  bool HasLengths() const;

 private:
  // The control points of the curve last evaluated, for walks that stay on one curve for many points.
  struct CurveCache {
    int curve = -1;
    NodeRef p0, p1, p2, p3;
    Vector3 m0, m1;  // the curve's tangents at p1 and p2
  };
  // The tangents EvaluateWith gives the curve from p1 to p2.
  void CurveTangents(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, bool isEndPoint,
                     Vector3& m0, Vector3& m1) const;
  // GetPointByLength's walk; the direction only when asked for, the nodes from the cache when given.
  // total is GetTotalCurveLengthToIndex(-1), summed once by a caller that walks many times.
  bool WalkToLength(Vector3& point, Vector3* direction, float& totalMoveLength, float& curCurveLength,
                    int& curCurveIndex, float& beforeCurveTotalLength, CurveCache* cache, float total);
  // The places in list of the four nodes that shape curve i, -1 for
  // tempPathNodeIndo (filled here); false, with nothing filled, when the list
  // is too short (logged) or i is no curve of it.
  bool NeighbourIndices(const std::vector<NodeRef>& list, int i, int (&at)[4], const char* what);
  // The table's entries [from, to), all on the cached curve of that length, after `before` of the loop.
  void FillTable(int from, int to, float total, float before, float curve, const CurveCache& cache);
  void GetNeighbours(const std::vector<NodeRef>& list, int i, NodeRef& p0, NodeRef& p1, NodeRef& p2, NodeRef& p3,
                     const char* what);
  // The four nodes that shape curve i (a temporary spline: its two entries).
  void CurveNodes(int i, NodeRef& p0, NodeRef& p1, NodeRef& p2, NodeRef& p3);
  // CurveNodes' ends and CurveTangents' tangents of curve i, holding no node.
  void CurveEnds(int i, Vector3& p1, Vector3& p2, Vector3& m0, Vector3& m1);
  // Point (or derivative) of curve i at t, by the evaluation its kind asks for.
  Vector3 Evaluate(int i, float t, bool derivative);
  Vector3 EvaluateWith(const NodeRef& p0, const NodeRef& p1, const NodeRef& p2, const NodeRef& p3, float t,
                       bool isEndPoint, bool derivative) const;
  bool HasEndTangent() const;
  // Interpolate's point, and its direction when asked for.
  Vector3 PointAt(float alpha, Vector3* direction);
  // The answer of a spline without lengths; says so once.
  Vector3 NoLengths(Vector3& direction) const;
  std::vector<NodeRef> ReadNodes() const;

  mutable bool warned_ = false;
};
