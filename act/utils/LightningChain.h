#pragma once
// A jagged line between two ends, redrawn every frame while the game runs
// (a paused game keeps the last shape) by recursive random midpoint
// displacement into the object's line renderer. A detail of 0 or less (or
// not finite) draws the two ends; subdivision stops 12 levels deep.
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace KXW::Utils {

class LightningChain : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.Utils.LightningChain";
  static constexpr int kMaxDepth = 12;

  float detail = 1;
  float displacement = 15;
  engine::Ref<engine::Transform> start;
  engine::Ref<engine::Transform> target;
  engine::Vector3 startPosition;
  engine::Vector3 targetPosition;
  engine::Vector3 startOffset;
  engine::Vector3 targetOffset;
  float yOffset = 0;
  engine::Ref<engine::LineRenderer> lineRenderer;
  std::vector<engine::Vector3> keyPoints;

  void Awake() override;
  void Update() override;
  // The points of one frame, as the redraw makes them.
  void Redraw();
  void CollectLinPos(const engine::Vector3& startPos, const engine::Vector3& destPos, float displace);

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<LightningChain>(); }

 private:
  void Collect(const engine::Vector3& s, const engine::Vector3& d, float displace, int depth);
  bool warnedDetail_ = false;
  bool warnedDepth_ = false;
};

}  // namespace KXW::Utils

namespace V7 {

// Points a list of lightning lines at two objects or two positions at once.
class SkillLightningChain : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "V7.SkillLightningChain";
  std::vector<engine::Ref<::KXW::Utils::LightningChain>> lightningChainList;
  void SetStartEndPoint(engine::SceneObject* startObject, engine::SceneObject* endObject);
  void SetStartEndPos(const engine::Vector3& startPos, const engine::Vector3& endPos);
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<SkillLightningChain>(); }
};

}  // namespace V7
