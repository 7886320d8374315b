/*
 * Turns a PathMgr into navmesh bytes and back. Write appends each section to a Writer in a fixed
 * order, and Read takes the same fields in the same order through a Reader, which keeps the
 * position and the current section and record for its error text. Once the last byte is used,
 * CheckStructure judges the mesh as a whole, and only then is it returned. RegisterAssetKind makes
 * Read the decoder for the asset kind. A change to one side's field order needs the same change on
 * the other, and a new kVersion.
 */
#include "troops/navigation/NavMeshFile.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/assets/DataAsset.h"
#include "troops/navigation/PathMgr.h"

namespace KXW::Navigation {

namespace {

// Both classes copy numbers as raw memory without swapping bytes, so the layout depends on this.
static_assert(std::endian::native == std::endian::little, "the file is little-endian, as the build machines are");

class Writer {
 public:
  void U8(uint8_t v) { out.push_back(v); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void I32(int32_t v) { Raw(&v, 4); }
  void F32(float v) { Raw(&v, 4); }
  void V3(const Vector3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  void Count(size_t n) { U32(static_cast<uint32_t>(n)); }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  std::vector<uint8_t> out;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : bytes_(b) {}

  // Callers set this before reading a record, since Fail reports whatever was set last.
  void Where(const char* section, size_t record) {
    section_ = section;
    record_ = record;
  }
  [[noreturn]] void Fail(const std::string& what) const {
    std::string m = "navmesh ";
    m += section_;
    m += " record ";
    m += std::to_string(record_);
    m += ": ";
    m += what;
    throw NavMeshFormatError(m);
  }
  template <class T>
  T Get() {
    // pos_ never passes the end, so the subtraction cannot wrap below zero.
    if (bytes_.size() - pos_ < sizeof(T)) Fail("the file ends early");
    T v;
    std::memcpy(&v, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return v;
  }
  float F32() {
    const float v = Get<float>();
    if (!std::isfinite(v)) Fail("a number is not finite");
    return v;
  }
  Vector3 V3() {
    Vector3 v;
    v.x = F32();
    v.y = F32();
    v.z = F32();
    return v;
  }
  // A count whose records, at least `minRecord` bytes each, fit in what is left.
  size_t Count(size_t minRecord) {
    // The product is taken in 64 bits so a huge count cannot wrap round: 0x7fffffff records of 12
    // bytes ask for 25769803764 bytes and are refused before a vector is sized.
    const uint32_t n = Get<uint32_t>();
    if (static_cast<uint64_t>(n) * minRecord > bytes_.size() - pos_)
      Fail("the count " + std::to_string(n) + " is more than the file holds");
    return n;
  }
  std::vector<int32_t> Ints() {
    const size_t n = Count(4);
    std::vector<int32_t> v(n);
    for (int32_t& x : v) x = Get<int32_t>();
    return v;
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  const char* section_ = "header";
  size_t record_ = 0;
};

}  // namespace

std::vector<uint8_t> NavMeshFile::Write(const PathMgr& pm) {
  Writer w;
  w.Raw(kMagic, 4);
  w.U32(kVersion);
  w.Count(pm.vertices.size());
  for (const Vector3& v : pm.vertices) w.V3(v);
  w.Count(pm.triangles.size());
  for (const Triangle& t : pm.triangles)
    for (int32_t x : {t.index, t.aIndex, t.bIndex, t.cIndex, t.aEdgeIndex, t.bEdgeIndex, t.cEdgeIndex}) w.I32(x);
  w.Count(pm.adjacencyMatrix.head.size());
  // The graph is stored as it stands, including links that a search left on the start and end
  // nodes. Read refuses those, so write a mesh before searching it.
  for (const NodeList& n : pm.adjacencyMatrix.head) {
    w.I32(n.aIndex);
    w.I32(n.bIndex);
    w.V3(n.center);
    w.V3(n.pos);
    w.U8(n.commonEdge ? 1 : 0);
    w.Count(n.edges.size());
    for (const Node& link : n.edges) {
      w.F32(link.cost);
      w.I32(link.nodeIndex);
    }
  }
  w.Count(pm.quadTree.nodes.size());
  for (const QuadTreeNode& n : pm.quadTree.nodes) {
    w.I32(n.idx);
    w.I32(n.level);
    w.F32(n.bounds.m_XMin);
    w.F32(n.bounds.m_YMin);
    w.F32(n.bounds.m_Width);
    w.F32(n.bounds.m_Height);
    w.Count(n.subIdx.size());
    for (int32_t c : n.subIdx) w.I32(c);
    w.Count(n.objects.size());
    for (int32_t o : n.objects) w.I32(o);
  }
  // A member of a local is not moved by a plain return, so without std::move the whole buffer
  // would be copied.
  return std::move(w.out);
}

std::shared_ptr<PathMgr> NavMeshFile::Read(std::span<const uint8_t> bytes) {
  Reader r(bytes);
  char magic[4];
  for (char& c : magic) c = static_cast<char>(r.Get<uint8_t>());
  if (std::memcmp(magic, kMagic, 4) != 0) r.Fail("no \"KXNM\" magic");
  if (const uint32_t v = r.Get<uint32_t>(); v != kVersion) r.Fail("version " + std::to_string(v) + " is not known");
  auto pm = std::make_shared<PathMgr>();

  r.Where("vertices", 0);
  // Three floats of 4 bytes.
  const size_t nv = r.Count(12);
  pm->vertices.resize(nv);
  for (size_t i = 0; i < nv; ++i) {
    r.Where("vertices", i);
    pm->vertices[i] = r.V3();
  }
  r.Where("triangles", 0);
  // Seven 32-bit integers.
  const size_t nt = r.Count(28);
  pm->triangles.resize(nt);
  for (size_t i = 0; i < nt; ++i) {
    r.Where("triangles", i);
    Triangle& t = pm->triangles[i];
    for (int32_t* x : {&t.index, &t.aIndex, &t.bIndex, &t.cIndex, &t.aEdgeIndex, &t.bEdgeIndex, &t.cEdgeIndex})
      *x = r.Get<int32_t>();
  }
  r.Where("graph", 0);
  // The smallest node: two indices (8), two points (24), the flag (1) and a link count (4) make 37
  // bytes. Links come on top and are bounded by their own count.
  const size_t nn = r.Count(37);
  AdjacencyMatrix& g = pm->adjacencyMatrix;
  g.head.resize(nn);
  // The file holds no separate nodeCnt; it is the number of node records.
  g.nodeCnt = static_cast<int32_t>(nn);
  for (size_t i = 0; i < nn; ++i) {
    r.Where("graph", i);
    NodeList& n = g.head[i];
    n.aIndex = r.Get<int32_t>();
    n.bIndex = r.Get<int32_t>();
    n.center = r.V3();
    n.pos = r.V3();
    const uint8_t common = r.Get<uint8_t>();
    // Refusing other values keeps one byte form for each flag, so a loaded file writes back
    // unchanged.
    if (common > 1) r.Fail("the inner-edge flag is " + std::to_string(common));
    n.commonEdge = common != 0;
    n.edges.resize(r.Count(8));
    for (Node& link : n.edges) {
      link.cost = r.F32();
      link.nodeIndex = r.Get<int32_t>();
    }
  }
  r.Where("quadtree", 0);
  // Six 4-byte fields and two list counts make 32 bytes for a node with empty lists.
  const size_t nq = r.Count(32);
  pm->quadTree.nodes.resize(nq);
  for (size_t i = 0; i < nq; ++i) {
    r.Where("quadtree", i);
    QuadTreeNode& n = pm->quadTree.nodes[i];
    n.idx = r.Get<int32_t>();
    n.level = r.Get<int32_t>();
    n.bounds.m_XMin = r.F32();
    n.bounds.m_YMin = r.F32();
    n.bounds.m_Width = r.F32();
    n.bounds.m_Height = r.F32();
    n.subIdx = r.Ints();
    n.objects = r.Ints();
  }
  r.Where("end", 0);
  if (!r.AtEnd()) r.Fail("bytes follow the last section");
  // The reads above check only form: sizes, finite numbers and flags. Indices between sections can
  // be judged only now that every section is present.
  if (std::string fault = pm->CheckStructure(true); !fault.empty()) throw NavMeshFormatError("navmesh " + fault);
  return pm;
}

}  // namespace KXW::Navigation

void PathMgr::RegisterAssetKind() {
  engine::DataAssetKinds::Register(kKindName, [](std::span<const uint8_t> bytes) -> std::shared_ptr<engine::Object> {
    return KXW::Navigation::NavMeshFile::Read(bytes);
  });
}
