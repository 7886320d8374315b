#pragma once
// Drives an object along a chain of splines by length with a steerable
// speed, moves its body (the child "rigid") sideways within the road, reacts
// to contact with other walkers by slowing and recovering, and can keep
// itself within a distance band around the lead walker ("move_agent"). Runs
// in the frame update, on game time.
#include <vector>

#include "chase/camera/MulCameraPathFollow.h"
#include "chase/track/HermiteSpline.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class MulHermiteWalker : public engine::Behaviour {
 public:
  using Vector3 = engine::Vector3;
  static constexpr const char* kTypeName = "MulHermiteWalker";

  std::vector<engine::Ref<HermiteSpline>> mSplline;
  std::vector<int> enterIndex;
  std::vector<int> outIndex;  // 0 or less: never leave that spline
  float originForwardSpeed = 10.0f;
  float maxForwardSpeed = 20.0f;
  float maxUpDownSpeed = 10.0f;
  float upDownSpeed = 0.0f;
  float speed = 0.0f;
  Vector3 curVel;
  float forwardAccSpeed = 0.0f;
  float accEndSpeed = 0.0f;
  float totalMoveLength = 0.0f;
  float allMoveLength = 0.0f;
  int mCurSplineIndex = 0;
  int mCurCurveIndex = 0;
  float mCurCurveLength = 0.0f;
  float mBeforeCurveTotalLength = 0.0f;
  float offsetPos = 0.0f;
  bool pause = true;
  float pauseTime = 0.0f;
  float startTime = 0.0f;
  engine::Ref<engine::Transform> childTransform;
  float childOriginx = 0.0f;
  float limitRoadWidth = 3.0f;
  bool detectionCrash = false;
  engine::Ref<engine::Transform> crashColliderTransform;
  engine::Ref<engine::BoxCollider> crashCollider;
  int targetLayerMask = 1024;
  float crashBigScaleFactor = 1.2f;
  float crashSmallScaleFactor = 1.2f;
  float stopTime = 0.2f;
  float crashAccSpeed = -10.0f;
  bool isCrashing = false;
  float crashBeginTime = 0.0f;
  float crashAccEndSpeed = 0.0f;
  bool hasJianSu = true;
  engine::Ref<MulCameraPathFollow> camerashake;
  bool needLimitRange = false;
  float afterCenterDis = 10.0f;
  float beyondCenterDis = 10.0f;
  engine::Ref<MulHermiteWalker> moveAgent;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<MulHermiteWalker>(); }

  void Start() override;
  void Update() override;

  void SetInitPosOffset(float offset);
  // From a copy of the walking state.
  void GetPosInPathByLength(float moveLength, Vector3& point, Vector3& direction);
  void UpdatePos(float deltaTime);
  void UpdateSpeed();
  void UpdateChildPos();
  void CrashTest();
  void SetSpeed(float sp, float upDownSp);
  void SpeedUp();
  void SetAccSpeed(float fAccSpeed, float aESpeed);
  void SetCurVel(const Vector3& vel);
  void OnCrash(float aESpeed);
  float GetOffset() const { return childOriginx; }
  float GetAllMoveLength() const { return allMoveLength; }
  Vector3 GetCurVel() const { return curVel; }
  bool CheckInit() const;

 private:
  HermiteSpline* CurrentSpline() const;
  int EnterOf(int spline) const;
  int OutOf(int spline) const;
  void HandOver();
  void Place();
  // The walker on a collider's great-grandparent (box, holder, body, walker).
  static MulHermiteWalker* WalkerOf(engine::Collider* c);

  bool warnedLast_ = false;
};
