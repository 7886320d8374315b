/*
 * Loads navigation meshes for scripts and gives developers two ways to look at them. GetPathMgr
 * fetches the asset and, on request, passes its lists to DrawDebugMesh, whose object is remembered
 * so that NavigationMeshEnable can toggle it. TestPathMgr runs one fixed search and draws the
 * result beside a fixed reference route, logging both lengths. The remembered object and the drawn
 * lines are process-wide state, which ResetForTests clears.
 */
#include "troops/navigation/NavigationMgr.h"

#include <stdexcept>

#include "boot/resources/ResourceMgr.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"
#include "engine/text/Format.h"
#include "engine/text/NumberFormat.h"
#include "map/overlays/MarchLine.h"

namespace {

std::vector<std::unique_ptr<KXW::Map::MarchLine>>& Lines() {
  // Kept past static destruction: the lines' scene objects may outlive this file's statics.
  static auto* lines = new std::vector<std::unique_ptr<KXW::Map::MarchLine>>;
  return *lines;
}

std::string Text(const engine::Vector3& v) {
  using engine::text::FormatFloat;
  std::string s = "(";
  s += FormatFloat(v.x, "F1");
  s += ", ";
  s += FormatFloat(v.y, "F1");
  s += ", ";
  s += FormatFloat(v.z, "F1");
  s += ")";
  return s;
}

// Sums the straight pieces between neighbouring points. Starting at 1 makes an empty path or a
// single point give 0.
double Length(const std::vector<engine::Vector3>& path) {
  double d = 0.0;
  for (size_t i = 1; i < path.size(); ++i) d += engine::Vector3::Distance(path[i - 1], path[i]);
  return d;
}

void LogDistance(const std::vector<engine::Vector3>& path) {
  engine::Log::Info(engine::text::Format("Dist: {0}", {Length(path)}));
}

}  // namespace

// The caller gets a plain pointer without ownership: the local shared pointer ends on return, so
// the asset must be kept alive by another holder.
PathMgr* NavigationMgr::GetPathMgr(const std::string& assetPath, bool debug) {
  auto pm = ResourceMgr::LoadResource<PathMgr>(assetPath);
  if (!pm) {
    engine::Log::Error("GetPathMgr pm == null");
    return nullptr;
  }
  if (!debug) return pm.get();
  // The debug view is optional, so a failure while drawing is logged and the loaded asset is still
  // returned.
  try {
    DrawDebugMesh(pm->vertices, pm->triangles);
  } catch (const std::exception& e) {
    std::string m = "GetPathMgr e: ";
    m += e.what();
    engine::Log::Error(m);
  }
  return pm.get();
}

void NavigationMgr::DrawDebugMesh(const std::vector<KXW::Navigation::Vector3>& vertices,
                                  const std::vector<KXW::Navigation::Triangle>& triangles) {
  // Looked up before anything is created, so a missing material throws without leaving a
  // half-built object in the scene or replacing the remembered one.
  auto* builtIn = engine::Resources::Load<engine::Material>(kDebugMaterial);
  if (!builtIn) throw std::runtime_error("the built-in material DebugMesh is missing");
  engine::SceneObject* o = engine::SceneObject::Create(kDebugObjectName);
  if (engine::Application::IsPlaying()) engine::SceneManager::DontDestroyOnLoad(o);
  // From here on NavigationMeshEnable acts on this object; one drawn earlier is no longer reached.
  DrawDebugMeshObj = o;
  auto* renderer = o->AddComponent<engine::MeshRenderer>();
  // The renderer gets its own copy, so changing its material does not alter the built-in one.
  renderer->SetSharedMaterial(engine::Material::CopyOf(*builtIn));
  auto mesh = std::make_shared<engine::Mesh>(kDebugObjectName);
  std::vector<engine::Vector3> points;
  points.reserve(vertices.size());
  for (const auto& v : vertices) points.push_back(v.ToVector3());
  std::vector<int32_t> indices;
  indices.reserve(triangles.size() * 3);
  // Three entries per triangle in list order, so triangle n starts at position 3 * n.
  for (const auto& t : triangles) indices.insert(indices.end(), {t.aIndex, t.bIndex, t.cIndex});
  mesh->SetVertices(std::move(points));
  mesh->SetIndices(std::move(indices), engine::MeshTopology::Triangles);
  o->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
  // Lifts the whole object by 0.4 while the vertices keep the heights of the asset.
  o->GetTransform()->SetPosition(engine::Vector3(0.0f, 0.4f, 0.0f));
}

void NavigationMgr::NavigationMeshEnable() {
  // Does nothing when no debug mesh has been drawn.
  if (engine::SceneObject* o = DrawDebugMeshObj.Get()) o->SetActive(!o->ActiveSelf());
}

void NavigationMgr::TestPathMgr(PathMgr* pm) {
  if (!pm) return;
  // The counters are static and shared by all meshes, so they are zeroed to cover this search
  // alone.
  PathMgr::FindCount = 0;
  PathMgr::CheckCount = 0;
  std::vector<engine::Vector3> path = pm->FindPath({72.432f, 0.0f, 51.671f}, {422.391f, 0.0f, 176.523f});
  std::string m = "Path: ";
  m += "\nret: " + std::to_string(path.size());
  for (const auto& p : path) {
    m += "\n ->: ";
    m += Text(p);
  }
  engine::Log::Info(m);
  LogDistance(path);

  std::shared_ptr<engine::Material> mat = ResourceMgr::LoadMaterial(kTestMaterial);
  // Both lines share this one copy, separate from the loaded material. A failed load leaves it
  // null, and the lines are still made.
  if (mat) mat = engine::Material::CopyOf(*mat);
  std::string asset = kTestLine;
  asset += engine::kTemplateFileExtension;
  // Lines are appended, so every run adds two more to those already kept.
  Lines().push_back(std::make_unique<KXW::Map::MarchLine>("666", asset, mat, engine::Color::Red(), path, 0.0f, 0.0f, 1.0f));
  // The reference route has the same goal as the search but starts at its own point, a few units
  // away, so the two logged lengths are not measured from the same start.
  path = {{76.029f, 0.0f, 51.449f},   {140.313f, 0.0f, 71.198f}, {147.387f, 0.0f, 73.19f},
          {253.696f, 0.0f, 117.014f}, {334.499f, 0.0f, 141.938f}, {403.675f, 0.0f, 151.542f},
          {409.125f, 0.0f, 159.811f}, {422.391f, 0.0f, 176.523f}};
  Lines().push_back(std::make_unique<KXW::Map::MarchLine>("666", asset, mat, engine::Color::Blue(), path, 0.0f, 0.0f, 1.0f));
  LogDistance(path);
}

PathMgr* NavigationMgr::CreatePathMgr(const std::string& /*savePath*/, const std::vector<engine::Vector3>& /*vertices*/,
                                      const std::vector<int32_t>& /*indices*/, bool /*debug*/) {
  return nullptr;
}

const std::vector<std::unique_ptr<KXW::Map::MarchLine>>& NavigationMgr::TestLines() { return Lines(); }

void NavigationMgr::ResetForTests() {
  // Only forgets the debug object without destroying it, whereas clearing the list destroys the
  // lines it owns.
  DrawDebugMeshObj = nullptr;
  Lines().clear();
}
