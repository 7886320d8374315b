/*
 * Builds a jagged line by halving the stretch between two ends and shifting each midpoint at
 * random. Redraw empties keyPoints, lets the recursion add the start of each final piece, then
 * adds the end itself and hands all points to the renderer. SkillLightningChain only sets the
 * ends, which the lines pick up at their next redraw.
 */
#include "act/utils/LightningChain.h"

#include <cmath>

#include "core/log/D.h"
#include "engine/math/Random.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Utils {

void LightningChain::Awake() {
  if (!lineRenderer) lineRenderer = engine::Ref<engine::LineRenderer>(GetSceneObject()->GetComponent<engine::LineRenderer>());
  keyPoints.clear();
}

void LightningChain::Update() {
  if (std::abs(engine::Time::TimeScale()) > 0.00001f) Redraw();
}

void LightningChain::Redraw() {
  keyPoints.clear();
  const engine::Vector3 up(0, yOffset, 0);
  const engine::Transform* t = target.Get();
  const engine::Transform* s = start.Get();
  const engine::Vector3 T = (t ? t->Position() : targetPosition) + up;
  const engine::Vector3 S = (s ? s->Position() : startPosition) + up + startOffset;
  CollectLinPos(S, T + targetOffset, displacement);
  keyPoints.push_back(T);
  if (engine::LineRenderer* line = lineRenderer.Get()) line->SetPositions(keyPoints);
}

void LightningChain::CollectLinPos(const engine::Vector3& startPos, const engine::Vector3& destPos, float displace) {
  // The negated comparison catches NaN too. Halving a positive displace would not bring it below a
  // detail of 0 or less.
  if (!(detail > 0) || !std::isfinite(detail)) {
    if (!warnedDetail_) {
      warnedDetail_ = true;
      D::Warning("[LightningChain] detail {0} of {1} is not above 0; the line joins its ends.", detail,
                 GetSceneObject() ? GetSceneObject()->Name() : std::string());
    }
    keyPoints.push_back(startPos);
    return;
  }
  Collect(startPos, destPos, displace, 0);
}

// Halves displace per level until it is below detail: 15 over 1 goes 7.5, 3.75, 1.875, 0.9375, so
// four levels give 16 pieces, or 17 points with the end. The cap limits a line to 4096 pieces.
void LightningChain::Collect(const engine::Vector3& s, const engine::Vector3& d, float displace, int depth) {
  if (displace < detail) {
    keyPoints.push_back(s);
    return;
  }
  if (depth >= kMaxDepth) {
    if (!warnedDepth_) {
      warnedDepth_ = true;
      D::Warning("[LightningChain] {0}: displacement {1} over detail {2} is cut at {3} levels.",
                 GetSceneObject() ? GetSceneObject()->Name() : std::string(), displacement, detail, kMaxDepth);
    }
    keyPoints.push_back(s);
    return;
  }
  auto& random = engine::Random::Shared();
  engine::Vector3 m = (s + d) * 0.5f;
  m.x += (random.Value() - 0.5f) * displace;
  m.y += (random.Value() - 0.5f) * displace;
  m.z += (random.Value() - 0.5f) * displace;
  // The near half goes first, so points land in order from start to end; m is recorded by the
  // second call.
  Collect(s, m, displace / 2, depth + 1);
  Collect(m, d, displace / 2, depth + 1);
}

}  // namespace KXW::Utils

namespace V7 {

void SkillLightningChain::SetStartEndPoint(engine::SceneObject* startObject, engine::SceneObject* endObject) {
  for (auto& ref : lightningChainList) {
    auto* line = ref.Get();
    if (!line) continue;
    // A null object clears the reference, and Redraw then uses the stored position.
    line->start = engine::Ref<engine::Transform>(startObject ? startObject->GetTransform() : nullptr);
    line->target = engine::Ref<engine::Transform>(endObject ? endObject->GetTransform() : nullptr);
  }
}

void SkillLightningChain::SetStartEndPos(const engine::Vector3& startPos, const engine::Vector3& endPos) {
  for (auto& ref : lightningChainList) {
    if (auto* line = ref.Get()) {
      // These count only while start and target are unset, since Redraw prefers the referenced
      // transforms.
      line->startPosition = startPos;
      line->targetPosition = endPos;
    }
  }
}

}  // namespace V7
