/*
 * Turns the transforms under a root into a chain of cubic curves that can be walked, sampled and
 * searched by arc length. InitPoints reads the nodes and CalcAllCurveLength measures them, filling
 * the lengths, the road segments and, for a loop, a position table; length queries need that done
 * first. Curve i runs from points[i - 1] to points[i], so curve indices start at 1. WalkToLength
 * is the core that maps a length to a curve and a parameter; Interpolate and the nearest-point
 * search rest on it. Temporary two-point splines share this path but bring their own tangents.
 */
#include "chase/track/HermiteSpline.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <string>

#include "chase/track/Hermite.h"
#include "core/script/LuaHost.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"

using engine::Vector3;

namespace {

// Returns the squared distance, which orders points just as well and saves the root. Height is
// ignored.
float DistanceXZ(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// DistanceXZ from p over the entries from, from + step, ... up to to: the
// first one nearer than best becomes the best. On locals, so the loop keeps
// them in registers.
void ScanXZ(const Vector3* table, const Vector3& p, int from, int to, int step, float& best, int& bestIndex) {
  const float px = p.x, pz = p.z;
  float b = best;
  int at = bestIndex;
  int k = from;
#if defined(__SSE2__)
  // Four entries at a time, the same single-precision steps in each lane; a
  // lane keeps the first entry nearer than all before it in that lane, and of
  // the lanes the nearest wins, the lowest index among equals: the entry the
  // one-by-one scan keeps.
  if (k + 3 * step <= to) {
    const __m128 x = _mm_set1_ps(px), z = _mm_set1_ps(pz);
    // Lanes start from the caller's best, so a lane that finds nothing nearer still carries the
    // caller's index.
    __m128 laneBest = _mm_set1_ps(b);
    __m128i laneAt = _mm_set1_epi32(at);
    __m128i index = _mm_setr_epi32(k, k + step, k + 2 * step, k + 3 * step);
    const __m128i advance = _mm_set1_epi32(4 * step);
    // Stops while a full group of four still fits: for entries 0 to 9 at step 1 it takes 0-3 and
    // 4-7, and the loop below takes 8 and 9.
    for (; k + 3 * step <= to; k += 4 * step) {
      const Vector3 &e0 = table[k], &e1 = table[k + step], &e2 = table[k + 2 * step], &e3 = table[k + 3 * step];
      const __m128 dx = _mm_sub_ps(x, _mm_setr_ps(e0.x, e1.x, e2.x, e3.x));
      const __m128 dz = _mm_sub_ps(z, _mm_setr_ps(e0.z, e1.z, e2.z, e3.z));
      const __m128 d = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz));
      const __m128 nearer = _mm_cmplt_ps(d, laneBest);
      // A select by mask: the comparison gives all ones where d is nearer, so those lanes take d
      // and the others keep their old value. The indices below are chosen with the same mask and
      // stay paired with their distances.
      laneBest = _mm_or_ps(_mm_and_ps(nearer, d), _mm_andnot_ps(nearer, laneBest));
      const __m128i taken = _mm_castps_si128(nearer);
      laneAt = _mm_or_si128(_mm_and_si128(taken, index), _mm_andnot_si128(taken, laneAt));
      index = _mm_add_epi32(index, advance);
    }
    alignas(16) float lanes[4];
    alignas(16) int lanesAt[4];
    _mm_store_ps(lanes, laneBest);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanesAt), laneAt);
    for (int i = 0; i < 4; ++i) {
      // Lane order is not index order, hence the tie rule. If entries 6 and 8 of a scan from 0 at
      // step 1 are equally near, lane 0 offers 8 first and lane 2 then replaces it with 6.
      if (lanes[i] < b || (lanes[i] == b && lanesAt[i] < at)) {
        b = lanes[i];
        at = lanesAt[i];
      }
    }
  }
#endif
  // Takes the up to three entries left over, or the whole range without SSE2.
  for (; k <= to; k += step) {
    const float dx = px - table[k].x;
    const float dz = pz - table[k].z;
    const float d = dx * dx + dz * dz;
    if (d < b) {
      b = d;
      at = k;
    }
  }
  best = b;
  bestIndex = at;
}

// The node index that stands for tempPathNodeIndo.
constexpr int kTempNode = -1;
constexpr const char* kPointsTooFew = "GetDirectionOfPoint points less than 2";

}  // namespace

// One default node shared by the whole program, used where a lookup finds nothing so that node
// pointers are not null. Writing through it would show up in every spline.
const std::shared_ptr<PathNodeInfo>& PathNodeInfo::zero() {
  static const auto shared = std::make_shared<PathNodeInfo>();
  return shared;
}

// Copies the settings only. Nodes, lengths, segments, the table and the temporary spline's state
// start at their defaults, so a copy must build its own points before it can be walked.
HermiteSpline::HermiteSpline(const HermiteSpline& other)
    : engine::Behaviour(other),
      SplineRoot(other.SplineRoot),
      loop(other.loop),
      roadWidth(other.roadWidth),
      trackWidth(other.trackWidth),
      tension(other.tension),
      bias(other.bias),
      endM1(other.endM1),
      showLine(other.showLine),
      showWidth(other.showWidth),
      showWidthStyle(other.showWidthStyle) {}

// ---- control points ----

std::vector<engine::Transform*> HermiteSpline::GetTransforms() const {
  std::vector<engine::Transform*> out;
  engine::Transform* root = SplineRoot.Get();
  if (!root) return out;
  for (engine::Transform* t : root->GetSceneObject()->GetComponentsInChildren<engine::Transform>(false))
    if (t != root) out.push_back(t);
  // Names compare as text, so "p10" comes before "p2" and numbered nodes need leading zeros. The
  // stable sort keeps nodes of equal name in the order they were found.
  std::stable_sort(out.begin(), out.end(),
                   [](const engine::Transform* a, const engine::Transform* b) { return a->Name() < b->Name(); });
  return out;
}

// Width and air flag carry forward from the last transform that had a PathNode. With a roadWidth
// of 6 and one PathNode of width 4 on the third transform, nodes one and two get 6 and the rest 4.
std::vector<HermiteSpline::NodeRef> HermiteSpline::ReadNodes() const {
  std::vector<NodeRef> nodes;
  float width = roadWidth;
  bool air = false;
  for (engine::Transform* t : GetTransforms()) {
    if (const PathNode* node = t->GetComponent<PathNode>()) {
      width = node->width;
      air = node->airObstacle;
    }
    auto info = std::make_shared<PathNodeInfo>();
    info->pos = t->Position();
    info->width = width;
    info->airObstacle = air;
    nodes.push_back(std::move(info));
  }
  // Closes the loop by repeating the first node, the same object and not a copy: A B C D becomes A
  // B C D A, five points and four curves.
  if (loop && !nodes.empty()) nodes.push_back(nodes.front());
  return nodes;
}

void HermiteSpline::InitPoints() {
  // Without a root the flag stays clear, so a later call can still build the points.
  if (initFlag || !HasRoot()) return;
  points = ReadNodes();
  CalcAllCurveLength();
  initFlag = true;
}

void HermiteSpline::UpdatePoints() {
  if (loop) return;
  // InitPoints returns early while this is set, so it has to be cleared to read the children
  // again.
  initFlag = false;
  InitPoints();
}

void HermiteSpline::InitDrawPoints() {
  if (HasRoot()) drawPoints = ReadNodes();
}

// ---- curves ----

bool HermiteSpline::NeighbourIndices(const std::vector<NodeRef>& list, int i, int (&at)[4], const char* what) {
  // Fills at with the node before the curve, its start, its end and the node after. Curve i needs
  // 1 <= i <= n - 1; outside that it returns false without logging, and at is not filled.
  const int n = static_cast<int>(list.size());
  if (n < 2) {
    engine::Log::Error(what);
    return false;
  }
  if (i < 1 || i > n - 1) return false;
  at[1] = i - 1;
  at[2] = i;
  if (i == 1) {
    if (loop) {
      // The last entry repeats the first, so the node before the start is one further back: D in A
      // B C D A. Using n - 1 would give the start point itself and distort the tangent.
      tempPathNodeIndo->pos = list[n - 2]->pos;
      tempPathNodeIndo->width = list[n - 1]->width;
      at[0] = kTempNode;
    } else {
      // An open spline doubles its first point, which makes the starting tangent half the first
      // chord.
      at[0] = 0;
    }
  } else {
    at[0] = i - 2;
  }
  if (i < n - 1) {
    at[3] = i + 1;
  } else if (loop) {
    // The closing curve ends on the repeated first node, so the node after it is list[1], B in A B
    // C D A.
    tempPathNodeIndo->pos = list[1]->pos;
    tempPathNodeIndo->width = list[0]->width;
    at[3] = kTempNode;
  } else {
    at[3] = n - 1;
  }
  return true;
}

void HermiteSpline::GetNeighbours(const std::vector<NodeRef>& list, int i, NodeRef& p0, NodeRef& p1, NodeRef& p2,
                                  NodeRef& p3, const char* what) {
  int at[4];
  // On failure the four outputs keep what they held, so CurveNodes presets them to the zero node.
  if (!NeighbourIndices(list, i, at, what)) return;
  NodeRef* out[4] = {&p0, &p1, &p2, &p3};
  // The temporary node is one shared object that a later lookup may overwrite; its position has to
  // be used before the next one.
  for (int k = 0; k < 4; ++k) *out[k] = at[k] == kTempNode ? tempPathNodeIndo : list[static_cast<size_t>(at[k])];
}

void HermiteSpline::GetCurvePoint(int i, NodeRef& p0, NodeRef& p1, NodeRef& p2, NodeRef& p3) {
  GetNeighbours(points, i, p0, p1, p2, p3, kPointsTooFew);
}

void HermiteSpline::GetDrawCurvePoint(int i, NodeRef& p0, NodeRef& p1, NodeRef& p2, NodeRef& p3) {
  GetNeighbours(drawPoints, i, p0, p1, p2, p3, "GetDirectionOfPoint drawPoints less than 2");
}

bool HermiteSpline::HasEndTangent() const {
  // All three components must be infinite for the tangent to count as unset; one finite component
  // makes it a given tangent.
  return !(endM1.x == kInf && endM1.y == kInf && endM1.z == kInf);
}

Vector3 HermiteSpline::EvaluateWith(const NodeRef& p0, const NodeRef& p1, const NodeRef& p2, const NodeRef& p3,
                                    float t, bool isEndPoint, bool derivative) const {
  // Order of choice: a temporary spline's own tangents, then the given end tangent on the last
  // curve, then the neighbours'. CurveTangents makes the same choice for lengths and walks, so the
  // two must stay in step or measured lengths stop matching evaluated points.
  if (tempSpline) {
    return derivative ? Hermite::GetDerivativeEx2(p1->pos, p2->pos, t, tension, bias, tempM0, tempM1)
                      : Hermite::GetPointEx2(p1->pos, p2->pos, t, tension, bias, tempM0, tempM1);
  }
  if (isEndPoint && HasEndTangent()) {
    return derivative ? Hermite::GetDerivativeEx(p0->pos, p1->pos, p2->pos, t, tension, bias, endM1)
                      : Hermite::GetPointEx(p0->pos, p1->pos, p2->pos, t, tension, bias, endM1);
  }
  return derivative ? Hermite::GetDerivative(p0->pos, p1->pos, p2->pos, p3->pos, t, tension, bias)
                    : Hermite::GetPoint(p0->pos, p1->pos, p2->pos, p3->pos, t, tension, bias);
}

void HermiteSpline::CurveTangents(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                                  bool isEndPoint, Vector3& m0, Vector3& m1) const {
  if (tempSpline) {
    m0 = tempM0;
    m1 = tempM1;
    return;
  }
  m0 = (p2 - p0) * 0.5f;
  m1 = isEndPoint && HasEndTangent() ? endM1 : (p3 - p1) * 0.5f;
}

void HermiteSpline::CurveNodes(int i, NodeRef& p0, NodeRef& p1, NodeRef& p2, NodeRef& p3) {
  p0 = p1 = p2 = p3 = PathNodeInfo::zero();
  if (!tempSpline) {
    GetCurvePoint(i, p0, p1, p2, p3);
    return;
  }
  // The doubled ends only fill the neighbour slots; a temporary spline takes its tangents from
  // tempM0 and tempM1, and the curve index is not looked at.
  p0 = p1 = points[0];
  p2 = p3 = points[1];
}

// CurveNodes and CurveTangents in one, on raw pointers to avoid counting references on each walk.
// The nodes stay owned by points, tempPathNodeIndo and the shared zero node while they are read.
void HermiteSpline::CurveEnds(int i, Vector3& p1, Vector3& p2, Vector3& m0, Vector3& m1) {
  const PathNodeInfo* node[4];
  std::fill(std::begin(node), std::end(node), PathNodeInfo::zero().get());
  int at[4];
  if (tempSpline) {
    node[0] = node[1] = points[0].get();
    node[2] = node[3] = points[1].get();
  } else if (NeighbourIndices(points, i, at, kPointsTooFew)) {
    for (int k = 0; k < 4; ++k)
      node[k] = at[k] == kTempNode ? tempPathNodeIndo.get() : points[static_cast<size_t>(at[k])].get();
  }
  p1 = node[1]->pos;
  p2 = node[2]->pos;
  // Only the last curve of an open spline may use endM1; a loop's last curve must run smoothly
  // into its first.
  CurveTangents(node[0]->pos, p1, p2, node[3]->pos, !loop && i == GetPointCount() - 1, m0, m1);
}

Vector3 HermiteSpline::Evaluate(int i, float t, bool derivative) {
  const int n = GetPointCount();
  NodeRef p0, p1, p2, p3;
  CurveNodes(i, p0, p1, p2, p3);
  return EvaluateWith(p0, p1, p2, p3, t, !loop && i == n - 1, derivative);
}

float HermiteSpline::CalcCurveLength(const NodeRef& p0, const NodeRef& p1, const NodeRef& p2, const NodeRef& p3,
                                     bool isEndPoint) const {
  // The tangents once; each point is then EvaluateWith's, to the bit.
  Vector3 m0, m1;
  CurveTangents(p0->pos, p1->pos, p2->pos, p3->pos, isEndPoint, m0, m1);
  Vector3 previous = Hermite::GetPointEx2(p1->pos, p2->pos, 0.0f, tension, bias, m0, m1);
  float length = 0.0f;
  // Sums 1000 straight chords, so a straight curve measures its true length and a bent one comes
  // out slightly short.
  for (int k = 1; k <= 1000; ++k) {
    const Vector3 p = Hermite::GetPointEx2(p1->pos, p2->pos, static_cast<float>(k) / 1000.0f, tension, bias, m0, m1);
    length += Vector3::Distance(previous, p);
    previous = p;
  }
  return length;
}

void HermiteSpline::CalcAllCurveLength() {
  const int n = GetPointCount();
  // A regular spline needs four points, which a loop reaches with three nodes and the repeated
  // first one. A temporary spline needs exactly its two.
  if (tempSpline ? n != 2 : n <= 3) return;
  curveLength.clear();
  // A zero for the missing curve 0, so that curveLength[i] belongs to curve i and there are as
  // many entries as points, which HasLengths tests.
  curveLength.push_back(0.0f);
  mRoadSeg.clear();
  auto segment = std::make_shared<::RoadSegment>();
  // -1 marks a segment that no curve has joined yet; the first curve then gives it its width and
  // air flag.
  segment->width = -1.0f;
  for (int i = 1; i < n; ++i) {
    NodeRef p0, p1, p2, p3;
    CurveNodes(i, p0, p1, p2, p3);
    const float length = CalcCurveLength(p0, p1, p2, p3, !loop && i == n - 1);
    curveLength.push_back(length);
    if (segment->width == -1.0f) {
      segment->width = p1->width;
      segment->airObstacle = p1->airObstacle;
      segment->end += length;
    } else if (p1->width != segment->width || p1->airObstacle != segment->airObstacle) {
      // A curve belongs to the width and air flag of its start node, and a change of either starts
      // a new segment where the old one ends. If the open segment ends at 20, a curve of length 5
      // with another width opens one from 20 to 25.
      mRoadSeg.push_back(segment);
      auto next = std::make_shared<::RoadSegment>();
      next->begin = segment->end;
      next->end = next->begin + length;
      next->width = p1->width;
      next->airObstacle = p1->airObstacle;
      segment = std::move(next);
    } else {
      segment->end += length;
    }
  }
  // The loop stores a segment only when the next one begins, so the last is still pending here.
  mRoadSeg.push_back(segment);
  // Cleared for open splines too; FindNearestPointXZ sees the missing table and samples the curves
  // instead.
  interPoint.clear();
  if (!loop) return;
  // One forward walk fills the table.
  interPoint.resize(kTableSize);
  const float total = GetTotalCurveLengthToIndex(-1);
  // The cursor starts on the zero-length curve 0, so entry 0, at length 0, already steps on to
  // curve 1 with before at 0 and cur at that curve's length.
  float cur = curveLength[0];
  int index = 0;
  float before = 0.0f;
  // Positions only, each curve's nodes and tangents found once. The lengths
  // grow, so an entry mostly just steps to the curve that holds it; anything
  // else (a spline of no length, a length past the last curve) takes the walk.
  CurveCache cache;
  const bool plain = total > 0.0f && std::isfinite(total);
  const int count = GetCurveCount();
  // Entry k lies at k × 0.00001 of the total: on a loop of length 200, entry 25000 is 50 along.
  auto lengthAt = [total](int k) { return total * (static_cast<float>(k) * 0.00001f); };
  for (int k = 0; k < kTableSize - 1; ++k) {
    float length = lengthAt(k);
    if (plain && length < cur && index >= 1 && cache.curve == index) {
      // The entries of this curve from here on, found by halves (the lengths
      // never fall as k grows), are filled in one tight loop.
      int lo = k + 1, hi = kTableSize - 1;
      // Ends with lo at the first entry whose length reaches cur. The last table slot is the upper
      // limit because it is copied from entry 0 afterwards.
      while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (lengthAt(mid) < cur) lo = mid + 1;
        else hi = mid;
      }
      FillTable(k, lo, total, before, curveLength[static_cast<size_t>(index)], cache);
      // The loop's own ++k then moves to lo, the first entry not yet filled.
      k = lo - 1;
      continue;
    }
    Vector3& entry = interPoint[static_cast<size_t>(k)];
    // Stops on the last curve; a length at or past its end is left to WalkToLength, which wraps
    // it.
    while (plain && length >= cur && index + 1 < count) {
      ++index;
      before = cur;
      cur += curveLength[static_cast<size_t>(index)];
    }
    if (!plain || length >= cur || index < 1 || cache.curve != index) {
      // Also the step that loads the cache: the first entry on a new curve comes here, and the
      // following ones can then be filled in bulk. length is a local because the walk may take
      // laps off it.
      WalkToLength(entry, nullptr, length, cur, index, before, &cache, total);
      continue;
    }
    const float curve = curveLength[static_cast<size_t>(index)];
    const float t = curve > 0.0f ? (length - before) / curve : 0.0f;
    entry = Hermite::GetPointEx2(cache.p1->pos, cache.p2->pos, t, tension, bias, cache.m0, cache.m1);
  }
  // Both ends of the table are the same point, which lets the nearest-point search wrap across the
  // seam.
  interPoint[kTableSize - 1] = interPoint[0];
}

void HermiteSpline::FillTable(int from, int to, float total, float before, float curve, const CurveCache& cache) {
  // The loop's body is the table walk's own arithmetic, which the compiler
  // runs several entries at a time: the same points to the bit.
  const Vector3 p1 = cache.p1->pos, p2 = cache.p2->pos, m0 = cache.m0, m1 = cache.m1;
  Vector3* out = interPoint.data();
  // Coincident control points can give a curve of no length; its entries take the start point
  // instead of dividing by zero. The negated test catches a length that is not a number as well.
  if (!(curve > 0.0f)) {
    const Vector3 start = Hermite::Point(p1, p2, m0, m1, 0.0f);
    for (int k = from; k < to; ++k) out[k] = start;
    return;
  }
  for (int k = from; k < to; ++k) {
    const float length = total * (static_cast<float>(k) * 0.00001f);
    out[k] = Hermite::Point(p1, p2, m0, m1, (length - before) / curve);
  }
}

// ---- walking ----

bool HermiteSpline::HasLengths() const {
  // Lengths hold one entry per point, counting the leading zero, so equal counts mean that the
  // points have been measured.
  const int n = GetPointCount();
  return n >= 2 && GetCurveCount() == n;
}

Vector3 HermiteSpline::NoLengths(Vector3& direction) const {
  // Logged once per spline, since a caller may ask every frame.
  if (!warned_) {
    warned_ = true;
    engine::Log::Error("HermiteSpline on " + Name() + " has no lengths (too few control points); it answers its start");
  }
  direction = Vector3::Forward();
  return points.empty() ? Vector3::Zero() : points.front()->pos;
}

bool HermiteSpline::GetPointByLength(Vector3& point, Vector3& direction, float& totalMoveLength,
                                     float& curCurveLength, int& curCurveIndex, float& beforeCurveTotalLength) {
  return WalkToLength(point, &direction, totalMoveLength, curCurveLength, curCurveIndex, beforeCurveTotalLength,
                      nullptr, GetTotalCurveLengthToIndex(-1));
}

bool HermiteSpline::WalkToLength(Vector3& point, Vector3* direction, float& totalMoveLength, float& curCurveLength,
                                 int& curCurveIndex, float& beforeCurveTotalLength, CurveCache* cache, float total) {
  // Answers true here too, so the result does not tell a caller that the point is merely the
  // fallback.
  if (!HasLengths()) {
    Vector3 d;
    point = NoLengths(d);
    if (direction) *direction = d;
    return true;
  }
  const int count = GetCurveCount();
  // An index out of range restarts the cursor. Index 0 with zero lengths is also how a caller
  // begins a fresh walk.
  if (curCurveIndex < 0 || curCurveIndex >= count) {
    curCurveIndex = 0;
    curCurveLength = 0.0f;
    beforeCurveTotalLength = 0.0f;
  }
  // A spline of no length, or a length that is no number, ends at the start.
  bool atStart = !(total > 0.0f) || !std::isfinite(total) || !std::isfinite(totalMoveLength);
  if (!atStart) {
    // Whole laps come off at once: one lap less than needed, so the last is
    // taken as a walk takes it and a one-lap walk is unchanged.
    if (totalMoveLength >= 2.0f * total) totalMoveLength = total + std::fmod(totalMoveLength, total);
    // Moves the cursor on until its curve contains the length. With curves of 10, 10 and 5 and a
    // length of 13, it reaches curve 2 with an end of 20 and a start of 10, so t becomes (13 - 10)
    // / 10 = 0.3. There is no stepping back within a lap, so a reused cursor needs lengths that do
    // not fall.
    while (totalMoveLength >= curCurveLength) {
      if (curCurveIndex + 1 < count) {
        ++curCurveIndex;
        beforeCurveTotalLength = curCurveLength;
        curCurveLength += curveLength[static_cast<size_t>(curCurveIndex)];
      } else {
        // Takes off a lap and writes the shorter length back to the caller. With a total of 25, a
        // length of 60 was cut to 35 above; here it becomes 10, and the loop goes on to the start
        // of curve 2.
        totalMoveLength -= curCurveLength;
        curCurveIndex = 1;
        curCurveLength = curveLength[1];
        beforeCurveTotalLength = 0.0f;
      }
    }
    atStart = curCurveIndex < 1;  // a fresh walk at a negative length
  }
  int curve = 1;
  float t = 0.0f;
  if (!atStart) {
    curve = curCurveIndex;
    const float length = curveLength[static_cast<size_t>(curve)];
    // A curve of no length (coincident control points) is evaluated at its start.
    t = length > 0.0f ? (totalMoveLength - beforeCurveTotalLength) / length : 0.0f;
  }
  Vector3 p1, p2, m0, m1;
  if (CurveCache* c = cache) {
    if (c->curve != curve) {
      // p0 or p3 may be the shared temporary node, so the tangents are worked out at once and
      // kept. p1 and p2 come from points and stay valid while the cache is in use.
      CurveNodes(curve, c->p0, c->p1, c->p2, c->p3);
      CurveTangents(c->p0->pos, c->p1->pos, c->p2->pos, c->p3->pos, !loop && curve == GetPointCount() - 1, c->m0,
                    c->m1);
      c->curve = curve;
    }
    p1 = c->p1->pos;
    p2 = c->p2->pos;
    m0 = c->m0;
    m1 = c->m1;
  } else {
    CurveEnds(curve, p1, p2, m0, m1);
  }
  point = Hermite::GetPointEx2(p1, p2, t, tension, bias, m0, m1);
  if (direction) {
    // A regular spline gives a unit direction, a temporary one the raw derivative, whose size
    // depends on its tangents.
    const Vector3 d = Hermite::GetDerivativeEx2(p1, p2, t, tension, bias, m0, m1);
    *direction = tempSpline ? d : d.Normalized();
  }
  return true;
}

void HermiteSpline::GetPointByLength(float len, float& x, float& y, float& z, float& dx, float& dy, float& dz) {
  // Starts a fresh cursor on each call, so nothing is remembered between calls; the walk begins at
  // the first curve.
  Vector3 point, direction;
  float cur = 0.0f, before = 0.0f;
  int index = 0;
  GetPointByLength(point, direction, len, cur, index, before);
  // Needed for temporary splines, whose walk returns a direction that is not normalised.
  direction = direction.Normalized();
  x = point.x;
  y = point.y;
  z = point.z;
  dx = direction.x;
  dy = direction.y;
  dz = direction.z;
}

Vector3 HermiteSpline::Interpolate(float alpha) { return PointAt(alpha, nullptr); }

Vector3 HermiteSpline::Interpolate(float alpha, Vector3& direction) { return PointAt(alpha, &direction); }

Vector3 HermiteSpline::PointAt(float alpha, Vector3* direction) {
  if (!HasLengths()) {
    Vector3 d;
    const Vector3 p = NoLengths(d);
    if (direction) *direction = d;
    return p;
  }
  // Brings alpha into a single lap: 1.25 becomes 0.25, -0.25 becomes 0.75, and 1 becomes 0, the
  // start.
  alpha -= std::floor(alpha);
  const float total = GetTotalCurveLengthToIndex(-1);
  float length = alpha * total;
  float cur = curveLength[0];
  int index = 0;
  float before = 0.0f;
  Vector3 point;
  WalkToLength(point, direction, length, cur, index, before, nullptr, total);
  return point;
}

// ---- nearest point ----

Vector3 HermiteSpline::FindNearestPointXZ(const Vector3& p, float& alpha, Vector3& direction, int iterations) {
  (void)iterations;  // the pass counts below are fixed
  if (!HasLengths()) {
    alpha = 0.0f;
    return NoLengths(direction);
  }
  // Carried through all passes, so a finer pass replaces the result only with a strictly nearer
  // point.
  float best = FLT_MAX;
  if (loop && interPoint.size() == static_cast<size_t>(kTableSize)) {
    constexpr int kLast = kTableSize - 1;
    int bestIndex = 0;
    const Vector3* table = interPoint.data();
    auto scan = [&](int from, int to, int step) { ScanXZ(table, p, from, to, step, best, bestIndex); };
    // Coarse to fine: every 1000th entry first, then 1000 either side in steps of 100, 100 either
    // side in steps of 10, and 10 either side one by one.
    scan(0, kLast, 1000);
    for (int f : {1000, 100, 10}) {
      const int step = f / 10;
      const int lo = bestIndex - f;
      const int hi = bestIndex + f;
      if (lo < 0) {
        // A window reaching below 0 continues from the table's end. Around entry 0 with f = 1000,
        // it scans the last 1000 entries up to kLast and then 0 to 1000.
        scan(lo + kLast, kLast, step);
        scan(0, hi, step);
      } else if (hi > kLast) {
        scan(lo, kLast, step);
        scan(0, hi - kLast, step);
      } else {
        scan(lo, hi, step);
      }
    }
    alpha = static_cast<float>(bestIndex) * 0.00001f;
    // The table holds positions only, so the point is evaluated again to get its direction.
    return Interpolate(alpha, direction);
  }
  float bestS = 0.0f;
  auto sample = [&](float s) {
    const float d = DistanceXZ(p, Interpolate(s));
    if (d < best) {
      best = d;
      bestS = s;
    }
  };
  // Without a table, the whole range is sampled in steps of 0.01, each sample being a walk from
  // the start.
  for (float s = 0.0f; s <= 1.0f; s += 0.01f) sample(s);
  for (int i = 0; i < 3; ++i) {
    // Three windows around the best so far: 0.01 either side in steps of 0.001, then 0.001 in
    // steps of 0.0001, then 0.0001 in steps of 0.00001.
    const float w = static_cast<float>(std::pow(10.0, -i)) * 0.01f;
    const float step = w * 0.1f;
    for (float s = std::clamp(bestS - w, 0.0f, 1.0f); s <= std::clamp(bestS + w, 0.0f, 1.0f); s += step) sample(s);
  }
  alpha = bestS;
  return Interpolate(alpha, direction);
}

Vector3 HermiteSpline::FindNearestPointXZ(const Vector3& p, float& alpha, int iterations) {
  Vector3 scratch;
  return FindNearestPointXZ(p, alpha, scratch, iterations);
}

// The arguments go in as the query and come back as the nearest point, y included, although y
// plays no part in the search.
float HermiteSpline::FindNearestPointXZ(float& x, float& y, float& z) {
  float alpha = 0.0f;
  const Vector3 q = FindNearestPointXZ(Vector3(x, y, z), alpha, 5);
  x = q.x;
  y = q.y;
  z = q.z;
  return alpha;
}

// ---- lengths, points, segments ----

float HermiteSpline::GetTotalCurveLengthToIndex(int index) const {
  const int count = GetCurveCount();
  if (index == -1) index = count - 1;
  if (index < 0 || index >= count) return 0.0f;
  float total = 0.0f;
  // Adds in the same order as a fresh walk does, so the walk's end of the last curve equals this
  // total to the bit and a lap comes off without a rounding gap.
  for (int i = 1; i <= index; ++i) total += curveLength[static_cast<size_t>(i)];
  return total;
}

float HermiteSpline::GetCurveLength(int index) const {
  if (index < 0 || index >= GetCurveCount()) return 0.0f;
  return curveLength[static_cast<size_t>(index)];
}

std::vector<HermiteSpline::NodeRef> HermiteSpline::GetPoints(int beginIndex, int count) const {
  std::vector<NodeRef> out;
  const int n = GetPointCount();
  if (n == 0 || beginIndex < 0 || beginIndex >= n || count <= 0) return out;
  count = std::min(count, n);
  if (beginIndex + count <= n - (loop ? 1 : 0)) {
    out.assign(points.begin() + beginIndex, points.begin() + beginIndex + count);
    return out;
  }
  out.assign(points.begin() + beginIndex, points.end());
  // Wraps to the front for what is missing: on an open spline of five points, beginning at 3 with
  // a count of 4 gives 3, 4, 0, 1.
  for (int i = 0; i < beginIndex + count - n; ++i) out.push_back(points[static_cast<size_t>(i)]);
  return out;
}

Vector3 HermiteSpline::GetDirectionOfPoint(int index) const {
  const int n = GetPointCount();
  const Vector3 none{kInf, kInf, kInf};
  if (n < 2) {
    engine::Log::Error("GetDirectionOfPoint points less than 2");
    return none;
  }
  if (index < 0 || index > n - 1) return none;
  auto at = [&](int i) { return points[static_cast<size_t>(i)]->pos; };
  if (index == 0) return loop ? at(1) - at(n - 2) : at(1) - at(0);
  // The chord between both neighbours, twice the tangent the curves use here and not normalised.
  if (index < n - 1) return at(index + 1) - at(index - 1);
  return loop ? at(1) - at(0) : at(n - 1) - at(n - 2);
}

std::shared_ptr<RoadSegment> HermiteSpline::GetLenSegment(float len, int& index) const {
  index = 0;
  len = std::clamp(len, 0.0f, GetTotalCurveLengthToIndex(-1));
  for (const auto& segment : mRoadSeg) {
    // A length exactly on a boundary belongs to the segment that ends there. Without segments the
    // result is null.
    if (len <= segment->end) return segment;
    ++index;
  }
  return nullptr;
}

engine::lua::LuaTable HermiteSpline::GetPathSegment() const {
  engine::lua::LuaEnv* env = LuaHost::Env();
  if (!env) {
    engine::Log::Error("GetPathSegment: the script host has no environment");
    return {};
  }
  engine::lua::LuaTable out = env->NewTable();
  // Lua sequences count from 1, so scripts can use ipairs and the length operator on the result.
  int64_t key = 1;
  for (const auto& segment : mRoadSeg) {
    engine::lua::LuaTable t = env->NewTable();
    t.Set("begin", static_cast<double>(segment->begin));
    t.Set("end", static_cast<double>(segment->end));
    t.Set("width", static_cast<double>(segment->width));
    out.Set(key++, t);
  }
  return out;
}

// ---- temporary two-point splines ----

void HermiteSpline::CreateSplineByTwoPoint(const Vector3& p1, const Vector3& p2, const Vector3& m0,
                                           const Vector3& m1) {
  loop = false;
  tempSpline = true;
  tempP1 = p1;
  tempP2 = p2;
  // The height of the tangents is dropped and the rest scaled by 50: (0, 3, 1) becomes (0, 0, 50).
  // The end points keep their heights.
  tempM0 = Vector3(m0.x, 0.0f, m0.z) * 50.0f;
  tempM1 = Vector3(m1.x, 0.0f, m1.z) * 50.0f;
  InitTempPoints();
}

void HermiteSpline::InitTempPoints() {
  showLine = true;
  auto a = std::make_shared<PathNodeInfo>();
  a->pos = tempP1;
  a->width = 3.0f;
  auto b = std::make_shared<PathNodeInfo>();
  b->pos = tempP2;
  b->width = 3.0f;
  points = {a, b};
  // Relies on tempSpline being set already; otherwise two points would count as too few to
  // measure.
  CalcAllCurveLength();
  // Marks the points as built, so that InitPoints does not replace them with nodes read from a
  // root.
  initFlag = true;
}
