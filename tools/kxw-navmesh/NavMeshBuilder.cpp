/*
 * Turns OBJ text into a triangle soup, and a soup into a navigation mesh with its quad tree and
 * edge graph. The vertices pass through one welder, whose answers fill a remap table; each
 * triangle is rewritten through that table before it is tested, numbered and stored. Welding has
 * to finish first, because the degenerate and repeat tests compare welded positions. Malformed
 * input ends in a BuildError, while a dropped triangle only leaves a warning in the result.
 */
#include "tools/kxw-navmesh/NavMeshBuilder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <set>

namespace kxwnavmesh {

namespace {

namespace nav = KXW::Navigation;

[[noreturn]] void Fail(size_t line, const std::string& what) {
  std::string m = "line ";
  m += std::to_string(line);
  m += ": ";
  m += what;
  throw BuildError(m);
}

// The views point into the given text, so they are valid only as long as it is.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    // Blanks at the end of the text leave i == j, which must not yield an empty word.
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool ParseFloat(std::string_view w, float& out) {
  const char* end = w.data() + w.size();
  auto [p, ec] = std::from_chars(w.data(), end, out);
  // p == end refuses a number with a tail such as "1x"; from_chars also reads "nan" and "inf",
  // hence the finite test.
  return ec == std::errc() && p == end && std::isfinite(out);
}

// "7", "7/1", "7//2", "7/1/2"; negative counts back from the last vertex.
bool ParseIndex(std::string_view w, size_t vertexCount, int32_t& out) {
  w = w.substr(0, w.find('/'));
  int64_t v = 0;
  const char* end = w.data() + w.size();
  auto [p, ec] = std::from_chars(w.data(), end, v);
  if (ec != std::errc() || p != end || v == 0) return false;
  // With 4 vertices "1" gives 0, "-1" gives 3 and "-4" gives 0, while "-5" gives -1 and is refused
  // below.
  const int64_t idx = v > 0 ? v - 1 : static_cast<int64_t>(vertexCount) + v;
  if (idx < 0 || idx >= static_cast<int64_t>(vertexCount)) return false;
  out = static_cast<int32_t>(idx);
  return true;
}

// Vertices within the tolerance of an earlier one take its position.
class Welder {
 public:
  // A zero tolerance cannot be a cell size, as Cell divides by it; cells of 1 then serve only as
  // hash buckets.
  Welder(float tolerance, size_t expected) : tol_(tolerance), cell_(tolerance > 0 ? tolerance : 1.0f) {
    points.reserve(expected);
    grid_.reserve(expected);
  }

  // Expects finite coordinates: clamp lets a NaN through to the integer cast, so Build checks
  // before it calls.
  int32_t Add(const engine::Vector3& v) {
    const int64_t cx = Cell(v.x), cy = Cell(v.y), cz = Cell(v.z);
    // A cell is as wide as the tolerance, so a match may lie one cell away on each axis: at 0.001,
    // x = 0.0009 is in cell 0 and x = 0.0011 in cell 1.
    if (tol_ > 0) {
      for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy)
          for (int64_t dz = -1; dz <= 1; ++dz) {
            auto it = grid_.find(Key(cx + dx, cy + dy, cz + dz));
            if (it == grid_.end()) continue;
            for (int32_t k : it->second)
              if (engine::Vector3::Distance(points[static_cast<size_t>(k)], v) <= tol_) return k;
          }
    } else {
      // Equal points fall into the same cell, so one bucket is enough here.
      auto it = grid_.find(Key(cx, cy, cz));
      if (it != grid_.end())
        for (int32_t k : it->second)
          if (points[static_cast<size_t>(k)].ExactlyEquals(v)) return k;
    }
    // Only points that match nothing are stored, so welding does not chain: of points at 0, 0.8
    // and 1.6 tolerances the second joins the first, and the third stays apart.
    const auto k = static_cast<int32_t>(points.size());
    points.push_back(v);
    grid_[Key(cx, cy, cz)].push_back(k);
    return k;
  }

  std::vector<engine::Vector3> points;

 private:
  // Far-out points share the outermost cells (the distance test still decides); the bound leaves room for the
  // neighbour steps and keeps the conversion defined.
  int64_t Cell(float f) const {
    constexpr double kOuterCell = 4e18;
    return static_cast<int64_t>(std::clamp(std::floor(static_cast<double>(f) / cell_), -kOuterCell, kOuterCell));
  }
  static uint64_t Key(int64_t x, int64_t y, int64_t z) {
    // The unsigned product may wrap, also for negative cells; the different shifts keep equal
    // coordinates on two axes from cancelling in the xor.
    auto h = [](int64_t v) { return static_cast<uint64_t>(v) * 0x9E3779B97F4A7C15ull; };
    return h(x) ^ (h(y) >> 1) ^ (h(z) << 1) ^ static_cast<uint64_t>(z);
  }
  float tol_;
  double cell_;
  // Hash collisions only put unrelated points in one bucket; the distance test decides.
  std::unordered_map<uint64_t, std::vector<int32_t>> grid_;
};

}  // namespace

Soup ParseObj(std::string_view text) {
  Soup soup;
  size_t line = 0, pos = 0;
  // pos may equal the size: text that ends in a newline, or is empty, has one last empty line.
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view l = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++line;
    // Words does not split at '\r', so it would stay on the last word and make its number
    // unreadable.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (auto hash = l.find('#'); hash != std::string_view::npos) l = l.substr(0, hash);
    const std::vector<std::string_view> w = Words(l);
    if (w.empty()) continue;
    if (w[0] == "v") {
      if (w.size() < 4) Fail(line, "a vertex has three coordinates");
      engine::Vector3 v;
      if (!ParseFloat(w[1], v.x) || !ParseFloat(w[2], v.y) || !ParseFloat(w[3], v.z))
        Fail(line, "a vertex coordinate is not a finite number");
      soup.vertices.push_back(v);
    } else if (w[0] == "f") {
      if (w.size() < 4) Fail(line, "a face has at least three corners");
      std::vector<int32_t> corners(w.size() - 1);
      // Indices are checked against the vertices read so far, so a negative one counts back from
      // this line and not from the end of the text.
      for (size_t k = 1; k < w.size(); ++k)
        if (!ParseIndex(w[k], soup.vertices.size(), corners[k - 1]))
          Fail(line, "corner " + std::string(w[k]) + " names no vertex defined before it");
      // Corners 0 1 2 3 give (0,1,2) and (0,2,3); n corners give n - 2 triangles with the face's
      // winding.
      for (size_t k = 2; k < corners.size(); ++k) soup.triangles.push_back({corners[0], corners[k - 1], corners[k]});
    }
    if (eol == text.size()) break;
  }
  return soup;
}

Result Build(const Soup& soup, const Options& options) {
  Result result;
  Welder welder(options.weldTolerance, soup.vertices.size());
  std::vector<int32_t> remap(soup.vertices.size());
  for (size_t i = 0; i < soup.vertices.size(); ++i) {
    const engine::Vector3& v = soup.vertices[i];
    // ParseObj refuses these already, but a soup may also come straight from a caller.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
      throw BuildError("vertex " + std::to_string(i) + " is not finite");
    remap[i] = welder.Add(v);
  }
  result.weldedVertices = soup.vertices.size() - welder.points.size();
  if (welder.points.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw BuildError("too many vertices");

  auto mesh = std::make_shared<PathMgr>();
  mesh->vertices.reserve(welder.points.size());
  // The order is kept, so the positions in remap are also positions in mesh->vertices.
  for (const auto& p : welder.points) mesh->vertices.emplace_back(p);

  std::set<std::array<int32_t, 3>> seen;  // the sorted corners of each kept triangle
  std::unordered_map<uint64_t, int32_t> edgeNumbers;
  auto edge = [&](int32_t a, int32_t b) {
    // The size is read before the insert and a known key adds nothing, so edge numbers run from 0
    // without gaps.
    auto [it, added] = edgeNumbers.emplace(EdgeKey(a, b), static_cast<int32_t>(edgeNumbers.size()));
    return it->second;
  };
  for (size_t i = 0; i < soup.triangles.size(); ++i) {
    std::array<int32_t, 3> c{};
    for (int k = 0; k < 3; ++k) {
      const int32_t v = soup.triangles[i][static_cast<size_t>(k)];
      if (v < 0 || static_cast<size_t>(v) >= remap.size())
        throw BuildError("triangle " + std::to_string(i) + ": vertex " + std::to_string(v) + " out of range");
      c[static_cast<size_t>(k)] = remap[static_cast<size_t>(v)];
    }
    // These references stay valid because mesh->vertices no longer grows.
    const nav::Vector3 &a = mesh->vertices[static_cast<size_t>(c[0])], &b = mesh->vertices[static_cast<size_t>(c[1])],
                       &d = mesh->vertices[static_cast<size_t>(c[2])];
    // Welding can turn two corners into one; a vertical triangle has distinct corners but covers
    // no ground.
    if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2] || MathUtils::Abs(MathUtils::CrossY(a, b, d)) < MathUtils::Epsilon) {
      result.warnings.push_back("triangle " + std::to_string(i) + " is degenerate on the ground, dropped");
      continue;
    }
    // Sorting a copy makes (0,1,2), (2,1,0) and (1,2,0) the same key, while c keeps the winding.
    std::array<int32_t, 3> sorted = c;
    std::sort(sorted.begin(), sorted.end());
    const bool repeated = !seen.insert(sorted).second;
    if (repeated) {
      result.warnings.push_back("triangle " + std::to_string(i) + " repeats an earlier one, dropped");
      continue;
    }
    nav::Triangle t;
    // Counts kept triangles, so it falls behind i after a drop and always equals the position in
    // mesh->triangles.
    t.index = static_cast<int32_t>(mesh->triangles.size());
    t.aIndex = c[0];
    t.bIndex = c[1];
    t.cIndex = c[2];
    // Edges are numbered only for kept triangles, so a dropped one leaves no unused number.
    t.aEdgeIndex = edge(c[0], c[1]);
    t.bEdgeIndex = edge(c[1], c[2]);
    t.cEdgeIndex = edge(c[2], c[0]);
    mesh->triangles.push_back(t);
  }

  if (mesh->triangles.empty()) {
    throw BuildError(soup.triangles.empty() ? "no triangle: the input has no face (\"f\" line)"
                                            : "no triangle: every face was dropped");
  }

  // The x-z extent of the vertices that triangles use.
  float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
  bool any = false;
  for (const nav::Triangle& t : mesh->triangles)
    for (int32_t v : {t.aIndex, t.bIndex, t.cIndex}) {
      const nav::Vector3& p = mesh->vertices[static_cast<size_t>(v)];
      // The first vertex seeds the box; starting from 0 would stretch a mesh at x 10 to 20 down to
      // 0.
      if (!any) {
        minX = maxX = p.x;
        minZ = maxZ = p.z;
        any = true;
      }
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minZ = std::min(minZ, p.z);
      maxZ = std::max(maxZ, p.z);
    }
  // Both structures take the finished triangle list, and the graph also needs the final edge
  // count. The rectangle's y axis is z: x 0 to 2 and z 0 to 1 give Rect(0, 0, 2, 1).
  mesh->quadTree.Create(*mesh, nav::Rect(minX, minZ, maxX - minX, maxZ - minZ), mesh->triangles);
  mesh->adjacencyMatrix.Create(*mesh, mesh->triangles, static_cast<int>(edgeNumbers.size()), mesh->vertices);
  result.mesh = std::move(mesh);
  return result;
}

Result BuildFromObj(std::string_view text, const Options& options) { return Build(ParseObj(text), options); }

}  // namespace kxwnavmesh
