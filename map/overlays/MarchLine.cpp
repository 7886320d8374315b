/*
 * Turns a list of route points into a flat ribbon mesh and keeps its scene object, end markers and
 * shader values in step. The constructor lists the route as live, loads the object and hands over
 * to Create, which wires up the children, trims the ends and builds the mesh. BuildMesh also
 * stores the length and the largest V, which SetMarchedPercent needs to turn a fraction into a
 * split. Once OnDestroy has cleared the references, later calls stop at their null checks.
 */
#include "map/overlays/MarchLine.h"

#include "boot/resources/ResourceMgr.h"
#include "engine/runtime/Log.h"
#include "engine/text/Format.h"

using engine::Color;
using engine::Vector2;
using engine::Vector3;

namespace KXW::Map {

namespace {

// Sets one value of the renderer's property block, keeping the others.
void SetBlockFloat(engine::MeshRenderer& r, const char* name, float v) {
  // The current block is read back first because setting a block replaces it whole: a fresh one
  // holding just "_Split" would drop the speeds.
  engine::MaterialPropertyBlock block;
  r.GetPropertyBlock(block);
  block.SetFloat(name, v);
  r.SetPropertyBlock(block);
}

// Kept past static destruction: scripts may free their routes after it.
std::vector<MarchLine*>& LiveRoutes() {
  static auto* routes = new std::vector<MarchLine*>;
  return *routes;
}

}  // namespace

const std::vector<MarchLine*>& MarchLine::Live() { return LiveRoutes(); }

// Only takes the route off the live list; the scene object is destroyed by OnDestroy.
MarchLine::~MarchLine() { std::erase(LiveRoutes(), this); }

MarchLine::MarchLine(std::string id, const std::string& assetsPath, std::shared_ptr<engine::Material> mat, Color color,
                     std::vector<Vector3> points, float speedU, float speedV, float lineWidth)
    : mId(std::move(id)), mPoints(std::move(points)) {
  LiveRoutes().push_back(this);
  mObject = ResourceMgr::LoadSceneObject(assetsPath);
  // Create gets `mPoints` itself, so the trimming of the ends shows in points().
  Create(std::move(mat), color, mPoints, speedU, speedV, lineWidth);
}

void MarchLine::Create(std::shared_ptr<engine::Material> mat, Color color, std::vector<Vector3>& points, float speedU,
                       float speedV, float lineW) {
  engine::SceneObject* o = mObject.Get();
  // If the asset gave no object, the references stay null and the later setters do nothing.
  if (!o) return;
  o->SetName("MarchLine-" + mId);
  // The mesh uses map positions as local vertices, so the root must sit at the origin. It moves
  // before the markers are placed, or it would carry them along.
  o->GetTransform()->SetPosition(Vector3::Zero());
  auto marker = [&](const char* name, const Vector3* at, engine::Ref<engine::SceneObject>& obj,
                    engine::Ref<engine::SpriteRenderer>& sprite) {
    engine::Transform* t = o->GetTransform()->Find(name);
    obj = t ? t->GetSceneObject() : nullptr;
    sprite = t ? t->GetSceneObject()->GetComponent<engine::SpriteRenderer>() : nullptr;
    if (t && at) t->SetPosition(*at);
    if (sprite) sprite->color = color;
  };
  // The markers take the ends before FixEndPoint trims them: for a route from x = 0 to 10 they
  // stand at 0 and 10, the ribbon runs from 0.5 to 9.5.
  marker("start", points.empty() ? nullptr : &points.front(), _startPoint, _startPointSpriteRenderer);
  marker("end", points.empty() ? nullptr : &points.back(), _endPoint, _endPointSpriteRenderer);
  _meshRenderer = o->GetComponent<engine::MeshRenderer>();
  _meshFilter = o->GetComponent<engine::MeshFilter>();
  if (engine::MeshRenderer* r = _meshRenderer.Get()) {
    r->SetSharedMaterial(std::move(mat));
    r->SetSortingLayerName(kSortingLayer);
    SetBlockFloat(*r, "_SpeedU", speedU);
    SetBlockFloat(*r, "_SpeedV", speedV);
  }
  _lineColor = color;
  _lineWidth = lineW;
  FixEndPoint(points);
  auto mesh = BuildMesh(color, points, 1.0f, lineW);
  if (engine::MeshFilter* f = _meshFilter.Get()) f->SetSharedMesh(std::move(mesh));
  SetMarchedPercent(0.0f);
}

void MarchLine::SetMarchedPercent(float value) {
  // With a largest V of 9, a value of 0.5 gives a split of 4.5. The value is not clamped.
  if (engine::MeshRenderer* r = _meshRenderer.Get()) SetBlockFloat(*r, "_Split", _maxV * value);
}

void MarchLine::SetStartPointActive(bool active) {
  if (engine::SceneObject* s = _startPoint.Get()) s->SetActive(active);
}

void MarchLine::SetEndPointActive(bool active) {
  if (engine::SceneObject* e = _endPoint.Get()) e->SetActive(active);
}

// Without a mesh filter it returns before changing anything. `mPoints` and the width stay as they
// are. The old split is an absolute V: 4.5, half of a route of 9, is under a quarter of one of 20.
void MarchLine::RebuildMesh(const std::vector<Vector3>& pts, Color lineColor) {
  engine::MeshFilter* filter = _meshFilter.Get();
  if (!filter) return;
  _lineColor = lineColor;
  if (!pts.empty()) {
    if (engine::SceneObject* s = _startPoint.Get()) s->GetTransform()->SetPosition(pts.front());
    if (engine::SceneObject* e = _endPoint.Get()) e->GetTransform()->SetPosition(pts.back());
  }
  if (engine::SpriteRenderer* s = _startPointSpriteRenderer.Get()) s->color = lineColor;
  if (engine::SpriteRenderer* e = _endPointSpriteRenderer.Get()) e->color = lineColor;
  filter->SetSharedMesh(BuildMesh(lineColor, pts, 1.0f, _lineWidth));
}

void MarchLine::OnDestroy() {
  if (engine::SceneObject* o = mObject.Get()) engine::Object::Destroy(o);
  mObject = nullptr;
  _meshFilter = nullptr;
  _meshRenderer = nullptr;
  _startPoint = _endPoint = nullptr;
  _startPointSpriteRenderer = _endPointSpriteRenderer = nullptr;
}

// Each point gives a pair of vertices, left and right of the route, and each segment a quad
// between two pairs. A call also overwrites `PathLength` and `_maxV`, on which later splits
// depend.
std::shared_ptr<engine::Mesh> MarchLine::BuildMesh(Color color, const std::vector<Vector3>& points, float ratio,
                                                   float width) {
  auto mesh = std::make_shared<engine::Mesh>();
  const size_t n = points.size();
  if (n < 2) {
    engine::Log::Error(engine::text::Format("MarchLine {0}: a route needs two points, got {1}", mId, n));
    PathLength = 0.0f;
    _maxV = 0.0f;
    return mesh;
  }
  PathLength = GetPathLength(points);
  // V counts ribbon widths, so the texture keeps its proportions: length 9 gives 9 at width 1 and
  // 4.5 at width 2. Width and ratio must not be zero.
  _maxV = PathLength / (width / ratio);
  std::vector<Vector3> vertices(2 * n);
  std::vector<Vector2> uvs(2 * n);
  std::vector<Color> colors(2 * n, color);
  std::vector<int32_t> indices(6 * n - 6);
  const float half = width / 2.0f;
  float before = 0.0f;
  Vector3 d;
  for (size_t i = 0; i < n; ++i) {
    float segment = 0.0f;
    if (i + 1 < n) {
      const int32_t a = static_cast<int32_t>(2 * i);
      int32_t* t = &indices[6 * i];
      // Two triangles with the same winding; the first segment gives 0, 1, 2 and 1, 3, 2.
      t[0] = a, t[1] = a + 1, t[2] = a + 2, t[3] = a + 1, t[4] = a + 3, t[5] = a + 2;
      const Vector3 step = points[i + 1] - points[i];
      d = Vector3::Normalize(step);
      segment = step.Magnitude();
    } else {
      d = Vector3::Normalize(points[n - 1] - points[n - 2]);
    }
    // An inner point takes the mean of the incoming and outgoing directions, so both segments
    // share one pair on the bisector and the bend has no gap.
    if (i > 0 && i + 1 < n) d = Vector3::Normalize(d + Vector3::Normalize(points[i] - points[i - 1]));
    // The direction turned a quarter in the ground plane: (1, 0, 0) gives (0, 0, -1).
    const Vector3 s(d.z, 0.0f, -d.x);
    vertices[2 * i] = points[i] + s * half;
    vertices[2 * i + 1] = points[i] - s * half;
    // `before` is the length up to this point, as the segment is added afterwards. The test avoids
    // a division by zero when the points coincide.
    const float v = PathLength > 0.0f ? before / PathLength * _maxV : 0.0f;
    uvs[2 * i] = {0.0f, v};
    uvs[2 * i + 1] = {1.0f, v};
    before += segment;
  }
  mesh->SetVertices(std::move(vertices));
  mesh->uv = std::move(uvs);
  mesh->colors = std::move(colors);
  mesh->SetIndices(std::move(indices), engine::MeshTopology::Triangles);
  return mesh;
}

// MoveTowards stops at its target, so a two-point route shorter than 1 shrinks to a single spot:
// with ends at 0 and 0.8, both land on 0.5.
void MarchLine::FixEndPoint(std::vector<Vector3>& points) {
  const size_t n = points.size();
  if (n < 2) return;
  points[0] = Vector3::MoveTowards(points[0], points[1], 0.5f);
  points[n - 1] = Vector3::MoveTowards(points[n - 1], points[n - 2], 0.5f);
}

float MarchLine::GetPathLength(const std::vector<Vector3>& points) {
  float length = 0.0f;
  for (size_t i = 1; i < points.size(); ++i) length += Vector3::Distance(points[i], points[i - 1]);
  return length;
}

}  // namespace KXW::Map
