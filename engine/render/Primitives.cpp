/*
 * Generates the sphere, cube and plane meshes in code and builds scene objects from them. All
 * three are made at the first request, given bounds and normals, and kept in a static map, so
 * callers share one mesh per shape and an edit to it shows wherever it is used. Create joins that
 * mesh and the shared default material to a new object with a fitting collider.
 */
#include "engine/render/Primitives.h"

#include <cmath>
#include <map>

#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

std::shared_ptr<Mesh> MakeCube() {
  auto m = std::make_shared<Mesh>("Cube");
  // Four vertices per face, so each face has its own normal and uv.
  const Vector3 axes[6][3] = {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
                              {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                              {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
  // Each row is a face normal n with side directions u and v, chosen so that v cross u equals n;
  // this makes the one index order below wind the same way on every face. For the first row,
  // corner (-1, -1) becomes (-0.5, -0.5, -0.5).
  for (const auto& [n, u, v] : axes) {
    const auto base = static_cast<int32_t>(m->vertices.size());
    for (auto [a, b] : {std::pair{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}) {
      m->vertices.push_back((n + u * static_cast<float>(a) + v * static_cast<float>(b)) * 0.5f);
      m->uv.push_back({a < 0 ? 0.0f : 1.0f, b < 0 ? 0.0f : 1.0f});
    }
    // Two triangles per face, shifted past the earlier faces: the second face has base 4 and gets
    // 4, 5, 6 and 4, 6, 7.
    for (int32_t i : {0, 1, 2, 0, 2, 3}) m->triangles.push_back(base + i);
  }
  return m;
}

std::shared_ptr<Mesh> MakeSphere() {
  auto m = std::make_shared<Mesh>("Sphere");
  constexpr int kRings = 12, kSegments = 24;
  for (int r = 0; r <= kRings; ++r) {
    const float polar = Mathf::PI * static_cast<float>(r) / kRings;
    // Runs to kSegments inclusive: the last column repeats the first one's positions with u = 1,
    // so a texture closes at the seam. That gives 13 rows of 25 vertices.
    for (int s = 0; s <= kSegments; ++s) {
      const float around = 2 * Mathf::PI * static_cast<float>(s) / kSegments;
      m->vertices.push_back(
          Vector3(std::sin(polar) * std::cos(around), -std::cos(polar), std::sin(polar) * std::sin(around)) * 0.5f);
      m->uv.push_back({static_cast<float>(s) / kSegments, static_cast<float>(r) / kRings});
    }
  }
  for (int r = 0; r < kRings; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      // A row is 25 vertices long, so ring 1, segment 2 has a = 27 and b = 52, the vertex one ring
      // higher.
      const int32_t a = r * (kSegments + 1) + s, b = a + kSegments + 1;
      for (int32_t i : {a, b, a + 1, a + 1, b, b + 1}) m->triangles.push_back(i);
    }
  }
  return m;
}

std::shared_ptr<Mesh> MakePlane() {
  auto m = std::make_shared<Mesh>("Plane");
  constexpr int kCells = 10;
  for (int z = 0; z <= kCells; ++z) {
    for (int x = 0; x <= kCells; ++x) {
      m->vertices.push_back({static_cast<float>(x) - 5.0f, 0.0f, static_cast<float>(z) - 5.0f});
      m->uv.push_back({static_cast<float>(x) / kCells, static_cast<float>(z) / kCells});
    }
  }
  for (int z = 0; z < kCells; ++z) {
    for (int x = 0; x < kCells; ++x) {
      // Rows hold 11 vertices: cell x = 3, z = 2 has a = 25 and b = 36.
      const int32_t a = z * (kCells + 1) + x, b = a + kCells + 1;
      for (int32_t i : {a, b, b + 1, a, b + 1, a + 1}) m->triangles.push_back(i);
    }
  }
  return m;
}

}  // namespace

const char* Primitives::Name(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Plane: return "Plane";
  }
  return "";
}

std::shared_ptr<Mesh> Primitives::BuiltinMesh(PrimitiveType type) {
  static const std::map<PrimitiveType, std::shared_ptr<Mesh>> meshes = [] {
    std::map<PrimitiveType, std::shared_ptr<Mesh>> out{
        {PrimitiveType::Sphere, MakeSphere()}, {PrimitiveType::Cube, MakeCube()}, {PrimitiveType::Plane, MakePlane()}};
    for (auto& [type, mesh] : out) {
      mesh->RecalculateBounds();
      mesh->RecalculateNormals();
    }
    // The poles' triangles are degenerate: the sphere's normals point away from its centre.
    auto& sphere = *out.at(PrimitiveType::Sphere);
    // Writes into slots that RecalculateNormals must already have made. The sphere is centred on
    // the origin, so a vertex's own direction is its normal.
    for (size_t i = 0; i < sphere.vertices.size(); ++i) sphere.normals[i] = sphere.vertices[i].Normalized();
    return out;
  }();
  return meshes.at(type);
}

std::shared_ptr<Mesh> Primitives::BuiltinMesh(std::string_view name) {
  for (PrimitiveType t : {PrimitiveType::Sphere, PrimitiveType::Cube, PrimitiveType::Plane})
    if (name == Name(t)) return BuiltinMesh(t);
  return nullptr;
}

const std::shared_ptr<Material>& Primitives::DefaultMaterial() {
  static const auto material = std::make_shared<Material>("Default-Material", "Standard");
  return material;
}

SceneObject* Primitives::Create(PrimitiveType type) {
  SceneObject* o = SceneObject::Create(Name(type));
  o->AddComponent<MeshFilter>()->SetSharedMesh(BuiltinMesh(type));
  o->AddComponent<MeshRenderer>()->SetSharedMaterial(DefaultMaterial());
  switch (type) {
    case PrimitiveType::Sphere: o->AddComponent<SphereCollider>(); break;
    case PrimitiveType::Cube: o->AddComponent<BoxCollider>(); break;
    case PrimitiveType::Plane: o->AddComponent<MeshCollider>()->SetSharedMesh(BuiltinMesh(type)); break;
  }
  return o;
}

}  // namespace engine
