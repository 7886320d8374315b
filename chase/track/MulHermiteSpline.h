#pragma once
// The chase track: a list of splines (the entry spline at index 0, the main
// loop at index 1, temporary return splines after them) whose queries hand a
// vehicle over from an open spline to the loop. Callers keep their spline
// index and pass it by reference; a query may move it to the loop. An index
// outside the list is logged and answered as by a spline without lengths.
#include <vector>

#include "chase/track/HermiteSpline.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class MulHermiteSpline : public engine::Behaviour {
 public:
  using Vector3 = engine::Vector3;
  static constexpr const char* kTypeName = "MulHermiteSpline";

  std::vector<engine::Ref<HermiteSpline>> path;
  int enterNode = 0;
  float outAlpha = 0.99f;
  float dirFactor = 1.0f;
  engine::Ref<HermiteSpline> mainPath;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<MulHermiteSpline>(); }
  // Reads the loops' control points and prepares the path.
  void Awake() override;

  bool InitPoint();
  bool CheckInit() const;
  Vector3 FindNearestPointXZ(int& idx, const Vector3& curPoint, float& alpha, Vector3& direction, int iterations,
                             bool changeAlpha);
  Vector3 FindNearestPointXZ(int& idx, const Vector3& curPoint, float& alpha, int iterations, bool changeAlpha);
  Vector3 Interpolate(int& idx, float& alpha, Vector3& direction, bool changeAlpha);
  Vector3 Interpolate(int& idx, float& alpha, bool changeAlpha);
  bool GetPointByLength(int& idx, Vector3& point, Vector3& direction, float& totalMoveLength);
  // A two-point spline from a position and forward direction onto the loop, 20 m
  // ahead; its index, or 0 when there is no loop to return to.
  int CreateTempHermite(const Vector3& curPos, const Vector3& curRot);
  float GetTotalCurveLengthToIndex(int& idx, int index);
  float GetPathLength(int& idx);
  float GetRoadWidth(int& idx);
  bool CurIsLoop(int& idx);
  int GetInstID(int& idx);
  int GetPathCount() const { return static_cast<int>(path.size()); }
  HermiteSpline* GetHermiteSpline(int index) const;
  HermiteSpline* GetMainSpline() const { return mainPath.Get(); }

 private:
  // The spline at idx; logs and gives the stand-in without lengths outside the list.
  HermiteSpline& At(int idx);
  HermiteSpline& Missing();
  std::shared_ptr<HermiteSpline> missing_;
};

// The lanes of a road, numbered around its centre line: for three lanes -1, 0, 1.
class LaneInfo {
 public:
  int totalLane = 3;
  static inline float laneWidth = 3.0f;

  int GetMostLeftLaneIndex() const { return (1 - totalLane) / 2; }
  int GetMostRightLaneIndex() const { return (totalLane - 1) / 2; }
  // Clamps the index into the lanes (writing it back) and returns its centre offset.
  float GetLaneCenter(int& laneIndex) const;
  int GetClosestLane(float xOffset) const;
  void SetTotalLane(int total) { totalLane = total; }
  int GetTotalLane() const { return totalLane; }
};
