/*
 * Builds a random test scene once, in the constructor, and then answers queries on it. The ground
 * goes through the Recast stages in a fixed order, each reading what the one before produced, and
 * the resulting polygon mesh feeds both the Detour query and the asset builder. RandomPoint draws
 * from the kept triangles and their running areas, Find runs the Detour search, and OnMesh asks
 * the built mesh. A stage that fails throws, so a constructed scene has passed every Check. Find
 * writes to buffers held in the scene, so calls on one scene must not overlap.
 */
#pragma once
// For the navigation test and benchmark: Recast builds a one-tile mesh of
// triangles (three vertices per polygon) from generated ground with obstacle
// footprints marked unwalkable; the same polygon mesh becomes our asset
// (through the asset builder) and a Detour mesh with its query, so both
// search the same triangles. A tile holds fewer than 32768 polygons: Detour
// reads a neighbour number with bit 15 set as a tile border, and the link is
// lost. Include it from tests and benchmarks only.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "tools/kxw-navmesh/NavMeshBuilder.h"
#include "troops/navigation/PathMgr.h"

namespace navtest {

// The path buffers are plain arrays inside the object, the corner buffer alone taking 4096 * 3
// floats or 48 KB, which counts when a scene is placed on the stack. The unique_ptr members rule
// out copying.
class RecastScene {
 public:
  // Ground of size x size with `obstacles` boxes 2 to 8 wide placed by the seed.
  RecastScene(float size, int obstacles, unsigned seed) {
    const float ground[] = {0, 0, 0, size, 0, 0, size, 0, size, 0, 0, size};
    // Both triangles are wound so that their normals point up the y axis.
    const int tris[] = {0, 2, 1, 0, 3, 2};
    unsigned char areas[2] = {RC_WALKABLE_AREA, RC_WALKABLE_AREA};
    rcContext ctx(false);
    rcConfig cfg{};
    cfg.cs = 0.5f;
    cfg.ch = 0.2f;
    cfg.walkableSlopeAngle = 45;
    // Height, climb and radius are in cells here: 10 * 0.2 is 2 units, 4 * 0.2 is 0.8 and 1 * 0.5
    // is 0.5. The Detour parameters below repeat these in world units, so a change here must be
    // made there too.
    cfg.walkableHeight = 10;
    cfg.walkableClimb = 4;
    cfg.walkableRadius = 1;
    cfg.maxEdgeLen = 24;
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8;
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = 3;
    rcCalcBounds(ground, 4, cfg.bmin, cfg.bmax);
    // The bounds of flat ground have no height, so the top is raised to give the field ten cells
    // of 0.2 above it.
    cfg.bmax[1] = 2;
    // At 0.5 per cell, a ground of size 100 becomes 200 by 200 cells.
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    Owned<rcHeightfield, rcFreeHeightField> hf(rcAllocHeightfield());
    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    pmesh_.reset(rcAllocPolyMesh());
    Check(rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch), "heightfield");
    Check(rcRasterizeTriangles(&ctx, ground, 4, tris, areas, 2, *hf, cfg.walkableClimb), "rasterize");
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
    Check(rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf), "compact");
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> at(0, size), width(2, 8);
    for (int i = 0; i < obstacles; ++i) {
      // The draw order x, z, w, d is part of what a seed means; changing it gives another scene
      // for the same seed.
      const float x = at(rng), z = at(rng), w = width(rng), d = width(rng);
      // From -1 to 3 in y the box encloses the ground at 0. Boxes may overlap each other or reach
      // past the ground's edge.
      const float bmin[] = {x, -1, z}, bmax[] = {x + w, 3, z + d};
      rcMarkBoxArea(&ctx, bmin, bmax, RC_NULL_AREA, *chf);
    }
    // Runs after the boxes are marked, so the walkable area shrinks by one cell around them as
    // well as along the outer border.
    Check(rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf), "erode");
    // The region step reads these distances, so it cannot come first.
    Check(rcBuildDistanceField(&ctx, *chf), "distance field");
    Check(rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea), "regions");
    Check(rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset), "contours");
    Check(rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh_), "poly mesh");
    Check(pmesh_->npolys < 0x8000, "a tile of fewer than 32768 polygons");

    const rcPolyMesh& pm = *pmesh_;
    // Flag 1 means passable: the filter set below includes only that bit, so a polygon left with 0
    // is never entered by a search.
    std::vector<unsigned short> flags(static_cast<size_t>(pm.npolys), 1);
    for (int i = 0; i < pm.npolys; ++i)
      if (pm.areas[i] == RC_NULL_AREA) flags[static_cast<size_t>(i)] = 0;
    dtNavMeshCreateParams p{};
    p.verts = pm.verts;
    p.vertCount = pm.nverts;
    p.polys = pm.polys;
    p.polyAreas = pm.areas;
    p.polyFlags = flags.data();
    p.polyCount = pm.npolys;
    p.nvp = pm.nvp;
    p.walkableHeight = 2;
    p.walkableRadius = 0.5f;
    p.walkableClimb = 0.8f;
    rcVcopy(p.bmin, pm.bmin);
    rcVcopy(p.bmax, pm.bmax);
    p.cs = pm.cs;
    p.ch = pm.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    Check(dtCreateNavMeshData(&p, &data, &dataSize), "navmesh data");
    navMesh_.reset(dtAllocNavMesh());
    // On success the mesh owns data through DT_TILE_FREE_DATA and frees it with the tile. On
    // failure it still belongs to this code, so it is freed before Check throws.
    if (dtStatusFailed(navMesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
      dtFree(data);
      Check(false, "navmesh init");
    }
    query_.reset(dtAllocNavMeshQuery());
    // Sets the size of the search's node pool; a search that uses it up can end with a partial
    // path.
    Check(!dtStatusFailed(query_->init(navMesh_.get(), 65535)), "query init");
    filter_.setIncludeFlags(1);

    // The same triangles as our asset.
    kxwnavmesh::Soup soup;
    for (int i = 0; i < pm.nverts; ++i) {
      const unsigned short* v = &pm.verts[i * 3];
      // Polygon mesh vertices are whole cell counts from bmin: a count of 10 in x at 0.5 per cell
      // lies 5 units from the corner.
      soup.vertices.emplace_back(pm.bmin[0] + v[0] * pm.cs, pm.bmin[1] + v[1] * pm.ch, pm.bmin[2] + v[2] * pm.cs);
    }
    for (int i = 0; i < pm.npolys; ++i) {
      // A polygon takes 2 * nvp entries, vertices first and neighbours after, so with three
      // vertices polygon 2 begins at entry 12.
      const unsigned short* poly = &pm.polys[i * 2 * pm.nvp];
      // Skipped polygons leave no gap, so a position in soup.triangles need not equal the
      // polygon's number.
      if (pm.areas[i] == RC_NULL_AREA || poly[2] == RC_MESH_NULL_IDX) continue;
      soup.triangles.push_back({poly[0], poly[1], poly[2]});
    }
    kxwnavmesh::Options exact;
    exact.weldTolerance = 0;
    mesh_ = kxwnavmesh::Build(soup, exact).mesh;
    soup_ = std::move(soup);
    for (const auto& t : soup_.triangles) {
      const engine::Vector3 &a = soup_.vertices[static_cast<size_t>(t[0])], &b = soup_.vertices[static_cast<size_t>(t[1])],
                            &c = soup_.vertices[static_cast<size_t>(t[2])];
      // The absolute value makes the area independent of winding, so the running sum never falls
      // and can be searched by halving.
      area_ += std::fabs((b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z)) * 0.5;
      cumulative_.push_back(area_);
    }
  }

  PathMgr& Mesh() { return *mesh_; }
  size_t TriangleCount() const { return soup_.triangles.size(); }
  dtNavMeshQuery& Query() { return *query_; }
  const dtQueryFilter& Filter() const { return filter_; }

  // A point on the mesh, triangles weighted by area.
  engine::Vector3 RandomPoint(std::mt19937& rng) const {
    std::uniform_real_distribution<double> u(0, area_);
    const double pick = u(rng);
    // Finds the first triangle whose running sum reaches pick. Areas of 2 and 6 give sums 2 and 8,
    // so a pick of 5 lands in the second, which is chosen three times as often.
    size_t i = static_cast<size_t>(std::lower_bound(cumulative_.begin(), cumulative_.end(), pick) - cumulative_.begin());
    if (i >= soup_.triangles.size()) i = soup_.triangles.size() - 1;
    const auto& t = soup_.triangles[i];
    std::uniform_real_distribution<float> b(0.05f, 0.95f);
    float r1 = b(rng), r2 = b(rng);
    // Points beyond the far edge are folded back into the triangle: 0.8 and 0.6 become 0.2 and
    // 0.4.
    if (r1 + r2 > 1) {
      r1 = 1 - r1;
      r2 = 1 - r2;
    }
    const engine::Vector3 &a = soup_.vertices[static_cast<size_t>(t[0])], &p = soup_.vertices[static_cast<size_t>(t[1])],
                          &c = soup_.vertices[static_cast<size_t>(t[2])];
    return a + (p - a) * r1 + (c - a) * r2;
  }

  struct DetourRoute {
    bool partial = false;
    std::vector<engine::Vector3> points;
  };
  // findNearestPoly twice, findPath and findStraightPath.
  DetourRoute Find(const engine::Vector3& s, const engine::Vector3& e) {
    DetourRoute out;
    const float ext[] = {1, 2, 1};
    const float sp[] = {s.x, s.y, s.z}, ep[] = {e.x, e.y, e.z};
    dtPolyRef sr = 0, er = 0;
    float sn[3], en[3];
    query_->findNearestPoly(sp, ext, &filter_, &sr, sn);
    query_->findNearestPoly(ep, ext, &filter_, &er, en);
    if (!sr || !er) {
      out.partial = true;
      return out;
    }
    int n = 0;
    const dtStatus st = query_->findPath(sr, er, sn, en, &filter_, polys_, &n, kMaxPath);
    out.partial = dtStatusFailed(st) || dtStatusDetail(st, DT_PARTIAL_RESULT) || n == 0;
    if (out.partial) return out;
    int m = 0;
    // Turns the polygon corridor into corner points, three floats each, starting from the snapped
    // ends and not from s and e.
    query_->findStraightPath(sn, en, polys_, n, straight_, nullptr, nullptr, &m, kMaxPath);
    for (int i = 0; i < m; ++i) out.points.emplace_back(straight_[i * 3], straight_[i * 3 + 1], straight_[i * 3 + 2]);
    return out;
  }

  // Whether p lies on our mesh, within 0.001 (a route along a border edge
  // samples points a rounding away from it).
  bool OnMesh(const engine::Vector3& p) {
    // The point itself is tried first, then one shift each way along x and z; the height stays the
    // same.
    for (const engine::Vector3 d : {engine::Vector3(0, 0, 0), engine::Vector3(0.001f, 0, 0), engine::Vector3(-0.001f, 0, 0),
                                    engine::Vector3(0, 0, 0.001f), engine::Vector3(0, 0, -0.001f)})
      if (mesh_->GetIndex(KXW::Navigation::Vector3(p + d))) return true;
    return false;
  }

  // Height is ignored, so a step of 3 in x and 4 in z adds 5 whatever y does. A route of fewer
  // than two points has length 0.
  static double LengthXZ(const std::vector<engine::Vector3>& route) {
    double d = 0;
    for (size_t i = 1; i < route.size(); ++i)
      d += std::hypot(static_cast<double>(route[i].x - route[i - 1].x), static_cast<double>(route[i].z - route[i - 1].z));
    return d;
  }

 private:
  template <class T, void (*Free)(T*)>
  struct Owned : std::unique_ptr<T, void (*)(T*)> {
    explicit Owned(T* p) : std::unique_ptr<T, void (*)(T*)>(p, Free) {}
  };
  static void Check(bool ok, const char* step) {
    if (!ok) throw std::runtime_error(std::string("Recast: ") + step + " failed");
  }
  static constexpr int kMaxPath = 4096;

  std::unique_ptr<rcPolyMesh, void (*)(rcPolyMesh*)> pmesh_{nullptr, rcFreePolyMesh};
  // Declared before query_, which points to it: members are destroyed in reverse order, so the
  // query goes first.
  std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> navMesh_{nullptr, dtFreeNavMesh};
  std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query_{nullptr, dtFreeNavMeshQuery};
  dtQueryFilter filter_;
  std::shared_ptr<PathMgr> mesh_;
  kxwnavmesh::Soup soup_;
  // One entry per triangle of soup_, in the same order; RandomPoint uses the position found here
  // as an index there.
  std::vector<double> cumulative_;
  double area_ = 0;
  // Overwritten by each Find that gets as far as the path search; the caller receives copies of
  // the points.
  dtPolyRef polys_[kMaxPath];
  float straight_[kMaxPath * 3];
};

}  // namespace navtest
