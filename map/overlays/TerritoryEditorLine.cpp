/*
 * Builds a rounded rectangular outline as one flat mesh: four band quads and then four
 * quarter-circle fans, appended to arrays sized in advance. DrawEditorLine finds or makes the
 * scene object, lets a Builder fill the arrays and moves them into a new mesh. SetEditorParent has
 * to come first, since a draw without a parent returns before touching anything. The scene object
 * and the loaded material are kept between draws; the mesh is replaced each time.
 */
#include "map/overlays/TerritoryEditorLine.h"

#include <cmath>
#include <numbers>

#include "boot/resources/ResourceMgr.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

using engine::Vector2;
using engine::Vector3;

// The arrays of one outline and the counters into them.
struct TerritoryEditorLine::Builder {
  std::vector<Vector3> vertices;
  std::vector<Vector2> uvs;
  std::vector<int32_t> indices;
  // Next free vertex and next free index. Both helpers write there without growing the arrays,
  // then advance the counters.
  int32_t i = 0, t = 0;
  int32_t n = 7;  // triangles per corner
  float h = 0.0f;

  // p0 and p1 are opposite corners, and both triangles share that diagonal. Callers put p0 and p2
  // on the outer edge (v = 0), p1 and p3 on the inner one (v = 1).
  void CalculateOneLine(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float length) {
    const Vector3 p[4] = {p0, p1, p2, p3};
    const Vector2 uv[4] = {{0, 0}, {length, 1}, {length, 0}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
      vertices[static_cast<size_t>(i + k)] = p[k];
      uvs[static_cast<size_t>(i + k)] = uv[k];
    }
    const int32_t order[6] = {0, 1, 2, 3, 1, 0};
    for (int k = 0; k < 6; ++k) indices[static_cast<size_t>(t + k)] = i + order[k];
    i += 4;
    t += 6;
  }

  void DrawPolygon(Vector3 c, float startDegrees, float s) {
    constexpr float kPi = std::numbers::pi_v<float>;
    std::vector<Vector3> q(static_cast<size_t>(n + 1));
    for (int32_t k = 0; k <= n; ++k) {
      // The last point comes straight from the end angle instead of from added steps, so the arc
      // ends where the next band begins.
      const float angle = k < n ? startDegrees * kPi / 180.0f + (kPi / 2.0f) / static_cast<float>(n) * static_cast<float>(k)
                                : (startDegrees + 90.0f) * kPi / 180.0f;
      q[static_cast<size_t>(k)] = Vector3(std::sin(angle), 0.0f, std::cos(angle)) * h;
    }
    const float e = s / static_cast<float>(n);
    for (int32_t k = 0; k < n; ++k) {
      const size_t v = static_cast<size_t>(i);
      vertices[v] = c;
      vertices[v + 1] = c + q[static_cast<size_t>(k)];
      vertices[v + 2] = c + q[static_cast<size_t>(k + 1)];
      const float fk = static_cast<float>(k);
      // The centre takes the middle of its triangle's stretch of u. That value differs per
      // triangle, so the triangles cannot share a centre vertex.
      uvs[v] = {e * 0.5f + e * fk, 1.0f};
      uvs[v + 1] = {e * fk, 0.0f};
      uvs[v + 2] = {e * (fk + 1.0f), 0.0f};
      for (int m = 0; m < 3; ++m) indices[static_cast<size_t>(t + m)] = i + m;
      i += 3;
      t += 3;
    }
  }
};

TerritoryEditorLine& TerritoryEditorLine::GetInstance() {
  static TerritoryEditorLine instance;
  return instance;
}

void TerritoryEditorLine::ResetForTests() {
  TerritoryEditorLine& e = GetInstance();
  e.point_count = 6;
  e.editorSceneObject = nullptr;
  e.editorSceneObjectParent = nullptr;
  e.objClone = nullptr;
}

void TerritoryEditorLine::DrawEditorLine(int32_t x, int32_t y, int32_t width, int32_t height, engine::Color colour,
                                         float h, float d) {
  if (!editorSceneObjectParent) return;
  // DrawPolygon divides by n, which is point_count + 1 and so must be at least 1.
  if (point_count < 0) point_count = 0;
  if (!editorSceneObject) editorSceneObject = engine::SceneObject::Create("EditorLine");
  engine::SceneObject* o = editorSceneObject.Get();
  auto* filter = o->GetComponent<engine::MeshFilter>();
  if (!filter) filter = o->AddComponent<engine::MeshFilter>();
  auto* renderer = o->GetComponent<engine::MeshRenderer>();
  if (!renderer) renderer = o->AddComponent<engine::MeshRenderer>();
  if (!objClone) objClone = ResourceMgr::LoadMaterial(kMaterialPath);
  renderer->SetSharedMaterial(objClone);
  if (auto own = renderer->GetMaterial()) own->SetColor("_Color", colour);
  // Done on each draw, so a parent changed since the last one takes effect here.
  o->GetTransform()->SetParent(editorSceneObjectParent->GetTransform());
  auto mesh = std::make_shared<engine::Mesh>();
  filter->SetSharedMesh(mesh);

  const float xMin = static_cast<float>(x), yMin = static_cast<float>(y);
  const float xMax = xMin + static_cast<float>(width), yMax = yMin + static_cast<float>(height);
  Builder b;
  b.n = point_count + 1;
  b.h = h;
  // Four bands of 4 vertices and four corners of 3 per triangle: with point_count 6 that is 16 +
  // 84 = 100. Indices are 24 + 84 = 108.
  b.vertices.resize(static_cast<size_t>(12 * point_count + 28));
  b.uvs.resize(b.vertices.size());
  b.indices.resize(static_cast<size_t>(12 * point_count + 36));
  auto at = [](float px, float py) { return Vector3(px, 0.0f, py); };
  // Texture u advances by d for every 10 map units along the band.
  const float across = (xMax - 2 * h - xMin) * d / 10.0f, along = (yMax - 2 * h - yMin) * d / 10.0f;
  b.CalculateOneLine(at(xMin + h, yMin), at(xMax - h, yMin + h), at(xMax - h, yMin), at(xMin + h, yMin + h), across);
  b.CalculateOneLine(at(xMax - h, yMax), at(xMin + h, yMax - h), at(xMin + h, yMax), at(xMax - h, yMax - h), across);
  b.CalculateOneLine(at(xMin, yMax - h), at(xMin + h, yMin + h), at(xMin, yMin + h), at(xMin + h, yMax - h), along);
  b.CalculateOneLine(at(xMax, yMin + h), at(xMax - h, yMax - h), at(xMax, yMax - h), at(xMax - h, yMin + h), along);
  const float s = h * 2.0f * std::numbers::pi_v<float> * 0.25f * d / 10.0f;
  b.DrawPolygon(at(xMax - h, yMax - h), 0.0f, s);
  b.DrawPolygon(at(xMax - h, yMin + h), 90.0f, s);
  b.DrawPolygon(at(xMin + h, yMin + h), 180.0f, s);
  b.DrawPolygon(at(xMin + h, yMax - h), 270.0f, s);
  mesh->SetVertices(std::move(b.vertices));
  mesh->SetIndices(std::move(b.indices), engine::MeshTopology::Triangles);
  mesh->uv = std::move(b.uvs);
  mesh->RecalculateBounds();
  // Normals are derived from the vertices and indices, so both must be set by now.
  mesh->RecalculateNormals();
}

void TerritoryEditorLine::DeleteDrawEditorLine() {
  if (engine::SceneObject* o = editorSceneObject.Get()) engine::Object::DestroyImmediate(o);
  editorSceneObject = nullptr;
}
