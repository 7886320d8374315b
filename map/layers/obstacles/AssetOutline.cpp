/*
 * Builds, keeps and queries the ground outlines of a map asset, and lets prefab text store them.
 * Init and ResetOutline take the convex hull of what the object draws, or a box when there is no
 * hull, and put the result in a slot chosen by outline type. Points are held in the object's local
 * space; world queries transform them on demand, and clamping goes through the topmost ancestor's
 * space. Bounds are derived from the points, so code that changes points has to call
 * CalculateBounds afterwards. A startup hook registers the component types before the first scene.
 */
#include "map/layers/obstacles/AssetOutline.h"

#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/SceneObject.h"
#include "map/core/SceneObjectBoundsCalculator.h"
#include "map/core/Utils.h"
#include "map/layers/obstacles/ConvexHullBuilder.h"
#include "map/layers/obstacles/DrawPolygon.h"

using engine::Vector3;

namespace {
// Serves callers that must return a reference when there is no outline. The vector is shared and
// emptied on each call, so anything written into it is lost at the next one.
std::vector<Vector3>& NoOutline() {
  static std::vector<Vector3> none;
  none.clear();
  return none;
}
}  // namespace

OutlineData::OutlineData(const std::vector<Vector3>& vertices) : outline(vertices) { CalculateBounds(); }

void OutlineData::CalculateBounds() {
  if (outline.empty()) return;
  // Starting at the first point with zero size keeps the origin out of the box: points with x from
  // 2 to 4 give 2 to 4, not 0 to 4.
  engine::Bounds box(outline.front(), Vector3::Zero());
  for (const Vector3& p : outline) box.Encapsulate(p);
  bounds = KXW::Map::Utils::BoundsToRect(box);
}

std::shared_ptr<OutlineData> OutlineData::Clone() const {
  // The constructor copies the points and derives the bounds again but leaves both flags at true,
  // hence the two assignments.
  auto copy = std::make_shared<OutlineData>(outline);
  copy->isSimplePolygon = isSimplePolygon;
  copy->isConvex = isConvex;
  return copy;
}

void OutlineData::Clear() {
  outline.clear();
  isSimplePolygon = false;
  isConvex = false;
  bounds = engine::Rect();
}

void AssetOutline::Init() {
  currentOutlineType = AssetOutlineType::NavMeshObstacle;
  for (AssetOutlineType t : {AssetOutlineType::NavMeshObstacle, AssetOutlineType::ObjectPlacementObstacle})
    if (!Slot(t)) ResetOutline(t);
}

void AssetOutline::ResetOutline(AssetOutlineType type) {
  auto data = std::make_shared<OutlineData>();
  // The mask keeps the index at 0 or 1, inside the array. The slot gets a new object, so a holder
  // of the previous outline keeps that one unchanged.
  mOutlineData[static_cast<size_t>(type) & 1] = data;
  std::vector<Vector3> hull = ConvexHullBuilder::CreateSceneObject2DConvexHullInXZPlane(GetSceneObject(), false);
  if (!hull.empty()) {
    for (Vector3& p : hull) p.y = 0.0f;
    data->outline = std::move(hull);
  } else {
    engine::Bounds b = SceneObjectBoundsCalculator::CalculateBounds(GetSceneObject(), true);
    // A zero size would put all four corners on one point. The replacement is centred on the local
    // origin, with corners at -2.5 and 2.5 on x and z.
    if (b.Size() == Vector3::Zero()) b = engine::Bounds(Vector3::Zero(), {5, 5, 5});
    const Vector3 min = b.Min(), max = b.Max();
    // These corners run the opposite way round to those of a hull: along x first, then along z.
    data->outline = {{min.x, 0, min.z}, {max.x, 0, min.z}, {max.x, 0, max.z}, {min.x, 0, max.z}};
  }
  data->CalculateBounds();
}

void AssetOutline::IsInValidRange(float rangeMinX, float rangeMaxX, float rangeMinZ, float rangeMaxZ,
                                  bool& validNavMeshObstacle, bool& validObjectplacementObstacle) const {
  namespace U = KXW::Map::Utils;
  validNavMeshObstacle = true;
  validObjectplacementObstacle = true;
  for (AssetOutlineType t : {AssetOutlineType::NavMeshObstacle, AssetOutlineType::ObjectPlacementObstacle}) {
    bool& valid = t == AssetOutlineType::NavMeshObstacle ? validNavMeshObstacle : validObjectplacementObstacle;
    // Compares world coordinates, whereas ClampToBorder works in the topmost ancestor's space. An
    // empty slot or outline yields no points and so stays valid; one point outside settles the
    // type.
    for (const Vector3& p : GetWorldSpaceOutlineVertices(t)) {
      if (U::LTE(p.x, rangeMinX, kRangeTolerance) || U::GTE(p.x, rangeMaxX, kRangeTolerance) ||
          U::LTE(p.z, rangeMinZ, kRangeTolerance) || U::GTE(p.z, rangeMaxZ, kRangeTolerance)) {
        valid = false;
        break;
      }
    }
  }
}

void AssetOutline::SetSimplePolygon(AssetOutlineType type, bool isSimple) {
  if (OutlineData* d = Slot(type)) d->isSimplePolygon = isSimple;
}

void AssetOutline::ClampToBorder() {
  if (!hasRange) return;
  for (AssetOutlineType t : {AssetOutlineType::NavMeshObstacle, AssetOutlineType::ObjectPlacementObstacle}) {
    OutlineData* d = Slot(t);
    if (!d) continue;
    std::vector<Vector3> clamped;
    clamped.reserve(d->outline.size());
    for (const Vector3& p : d->outline) clamped.push_back(ClampPosition(p));
    d->outline = std::move(clamped);
    // GetOutlineBounds returns the stored rectangle, so it has to follow the moved points.
    d->CalculateBounds();
  }
}

// Goes from local to world to the topmost ancestor's space, limits x and z there, and returns the
// same way; y is not limited. With identity transforms and maxX 10, x 10.0009 becomes 10. Without
// a transform the point comes back unchanged.
Vector3 AssetOutline::ClampPosition(const Vector3& p) const {
  const engine::Transform* t = GetTransform();
  if (!t) return p;
  Vector3 world = t->TransformPoint(p);
  engine::Transform* root = KXW::Map::Utils::GetRootTransform(const_cast<engine::Transform*>(t));
  if (hasRange) {
    Vector3 inRoot = root->InverseTransformPoint(world);
    // Below the minimum gives the minimum, else above the maximum the maximum.
    auto clamp = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
    inRoot.x = clamp(inRoot.x, minX, maxX);
    inRoot.z = clamp(inRoot.z, minZ, maxZ);
    world = root->TransformPoint(inRoot);
  }
  return t->InverseTransformPoint(world);
}

void AssetOutline::SetOutlineData(std::shared_ptr<OutlineData> data, AssetOutlineType type) {
  mOutlineData[static_cast<size_t>(type) & 1] = std::move(data);
}

bool AssetOutline::IsSimplePolygon(AssetOutlineType type) const {
  const OutlineData* d = Slot(type);
  return d && d->isSimplePolygon;
}

// Edits through the reference change the stored outline but not its bounds, which stay as last
// calculated.
std::vector<Vector3>& AssetOutline::GetOutlineVertices(AssetOutlineType type) {
  OutlineData* d = Slot(type);
  return d ? d->outline : NoOutline();
}

std::vector<Vector3> AssetOutline::GetWorldSpaceOutlineVertices(AssetOutlineType type) const {
  std::vector<Vector3> out;
  const OutlineData* d = Slot(type);
  const engine::Transform* t = GetTransform();
  if (!d || !t) return out;
  out.reserve(d->outline.size());
  for (const Vector3& p : d->outline) out.push_back(t->TransformPoint(p));
  return out;
}

engine::Rect AssetOutline::GetOutlineBounds(AssetOutlineType type) const {
  const OutlineData* d = Slot(type);
  return d ? d->bounds : engine::Rect();
}

std::shared_ptr<engine::Component> AssetOutline::Clone() const {
  auto copy = CloneAs<AssetOutline>();
  auto& slots = static_cast<AssetOutline&>(*copy).mOutlineData;
  for (auto& s : slots)
    if (s) s = s->Clone();  // the copy's outlines are its own
  return copy;
}

std::vector<Vector3>& KXW::Map::Utils::ObstacleProxy::GetOutlineVertices(AssetOutlineType type) {
  return obstacle ? obstacle->GetOutlineVertices(type) : NoOutline();
}

namespace engine::prefab {

template <>
struct FieldCodec<std::shared_ptr<OutlineData>> {
  // Fills a fresh object and hands it over last, so a bad value or an unknown key throws while out
  // still has its old value. A flag missing from the text stays true.
  static void Read(const Json& j, std::shared_ptr<OutlineData>& out, const ReferenceMap& refs) {
    if (j.is_null()) {
      out = nullptr;
      return;
    }
    if (!j.is_object()) detail::BadValue("an outline object or null", j);
    auto data = std::make_shared<OutlineData>();
    for (const auto& [key, value] : j.items()) {
      if (key == "outline") {
        FieldCodec<std::vector<Vector3>>::Read(value, data->outline, refs);
      } else if (key == "isSimplePolygon") {
        FieldCodec<bool>::Read(value, data->isSimplePolygon, refs);
      } else if (key == "isConvex") {
        FieldCodec<bool>::Read(value, data->isConvex, refs);
      } else {
        throw DescriptionError("an outline has no key \"" + key + "\"");
      }
    }
    data->CalculateBounds();
    out = std::move(data);
  }
  // Bounds are left out because Read derives them from the points and would reject the extra key.
  static Json Write(const std::shared_ptr<OutlineData>& v, const ReferenceMap& refs) {
    if (!v) return nullptr;
    return Json{{"outline", FieldCodec<std::vector<Vector3>>::Write(v->outline, refs)},
                {"isSimplePolygon", v->isSimplePolygon},
                {"isConvex", v->isConvex}};
  }
};

}  // namespace engine::prefab

void RegisterObstacleComponents() {
  using engine::prefab::ComponentType;
  using Slots = std::vector<std::shared_ptr<OutlineData>>;
  ComponentType<AssetOutline>(AssetOutline::kTypeName)
      .Property(
          "offset", [](const AssetOutline& a) { return a.offset(); },
          [](AssetOutline& a, Vector3 v) { a.SetOffset(v); })
      .Property(
          "mOutlineData", [](const AssetOutline& a) { return Slots(a.mOutlineData.begin(), a.mOutlineData.end()); },
          [](AssetOutline& a, Slots slots) {
            // The size is checked before the slots are cleared, so a list that is too long leaves
            // the asset as it was. A list with one entry leaves slot 1 null, which Init can fill
            // later.
            if (slots.size() > a.mOutlineData.size())
              throw engine::prefab::DescriptionError("an asset has two outline slots, not " + std::to_string(slots.size()));
            a.mOutlineData = {};
            for (size_t i = 0; i < slots.size(); ++i) a.mOutlineData[i] = std::move(slots[i]);
          })
      .Field("currentOutlineType", &AssetOutline::currentOutlineType)
      .Field("saveMe", &AssetOutline::saveMe)
      .Field("radius", &AssetOutline::radius)
      .Field("hasRange", &AssetOutline::hasRange)
      .Field("minX", &AssetOutline::minX)
      .Field("maxX", &AssetOutline::maxX)
      .Field("minZ", &AssetOutline::minZ)
      .Field("maxZ", &AssetOutline::maxZ);
  ComponentType<DrawPolygon>(DrawPolygon::kTypeName)
      .Field("radius", &DrawPolygon::radius)
      .Field("center", &DrawPolygon::center)
      .Field("polygon", &DrawPolygon::polygon)
      .Field("color", &DrawPolygon::color);
}

namespace {
const engine::StartupHook kObstacleComponentsHook(engine::StartupPhase::BeforeFirstScene, "ObstacleComponents",
                                                  [] { RegisterObstacleComponents(); });
}  // namespace
