/*
 * Loads a JSON table of camera heights and fields of view and answers zoom questions from it.
 * Loading derives a view distance and a product (dxf) for each entry from the camera pitch, and
 * replaces the stored table only when every check has passed. The lookups then go both ways: from
 * a name or height to a field of view or product, and from a product back to a distance and field
 * of view. Between two entries the first direction interpolates by height, the second searches for
 * the point whose product fits.
 */
#include "map/camera/facade/MapCameraSetting.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/text/Parse.h"
#include "map/camera/camera/MapCameraMgr.h"

namespace KXW::Map {
namespace {

using Json = nlohmann::json;

// A decimal text as a finite float; nothing for anything else.
std::optional<float> ParseNumber(const Json& j) {
  // The table stores its numbers as texts; a plain JSON number is refused.
  if (!j.is_string()) return std::nullopt;
  float v = 0.0f;
  if (!engine::text::TryParseFloat(j.get_ref<const std::string&>(), v) || !std::isfinite(v)) return std::nullopt;
  return v;
}

// With duplicate names the first entry wins; -1 means not found.
int FindIndex(const std::vector<CameraHeightSetting>& s, std::string_view name) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i].name == name) return static_cast<int>(i);
  return -1;
}

// The distance along the view line down to the ground: a height of 10 at a pitch of 30 degrees
// gives 10 / 0.5 = 20.
float ViewDistance(float height, float pitch) { return height / std::sin(pitch * engine::Mathf::Deg2Rad); }

}  // namespace

bool MapCameraSetting::Load(const std::string& path, float pitch) {
  std::optional<ResourceMgr::Bytes> bytes;
  try {
    bytes = ResourceMgr::LoadTextBytes(path);
  } catch (const std::exception& e) {
    D::Error("MapCameraSetting.Load {0}: {1}", path, std::string(e.what()));
    return false;
  }
  if (!bytes) {
    D::Error("MapCameraSetting.Load {0}: the table is missing", path);
    return false;
  }
  return LoadBytes(*bytes, pitch, path);
}

// Works on a local list, so a refused table leaves the previous one in use.
bool MapCameraSetting::LoadBytes(std::span<const uint8_t> bytes, float pitch, std::string_view path) {
  auto refuse = [&](const std::string& problem) {
    D::Error("MapCameraSetting.Load {0}: {1}", std::string(path), problem);
    return false;
  };
  // The view distance divides by this sine, which is near zero at pitches such as 0 or 180
  // degrees.
  if (!std::isfinite(pitch) || std::fabs(std::sin(pitch * engine::Mathf::Deg2Rad)) < 1e-6f)
    return refuse("a camera pitch of " + std::to_string(pitch) + " degrees has no view distance");

  // Each byte outside ASCII stays a question mark, so the parser sees plain ASCII and such bytes
  // cannot make the text invalid UTF-8.
  std::string text(bytes.size(), '?');
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] < 0x80) text[i] = static_cast<char>(bytes[i]);
  const Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) return refuse("the text is not JSON");
  if (!root.is_array()) return refuse("the table is not a JSON array");

  std::vector<CameraHeightSetting> entries;
  entries.reserve(root.size());
  for (size_t i = 0; i < root.size(); ++i) {
    const Json& e = root[i];
    const std::string at = "entry " + std::to_string(i);
    if (!e.is_object()) return refuse(at + " is not an object");
    for (const char* key : {"name", "height", "fov"})
      if (!e.contains(key)) return refuse(at + " has no \"" + key + "\"");
    CameraHeightSetting s;
    // A name that is not a text leaves the name empty; the entry still counts for interpolation.
    if (e["name"].is_string()) s.name = e["name"].get<std::string>();
    auto height = ParseNumber(e["height"]);
    if (!height) return refuse(at + ": \"height\" is not a decimal text");
    auto fov = ParseNumber(e["fov"]);
    if (!fov) return refuse(at + ": \"fov\" is not a decimal text");
    s.cameraHeight = *height;
    s.fov = *fov;
    s.viewDistance = ViewDistance(s.cameraHeight, pitch);
    s.dxf = s.fov * s.viewDistance;
    entries.push_back(std::move(s));
  }
  const int min = FindIndex(entries, kMinName), max = FindIndex(entries, kMaxName),
            worldMin = FindIndex(entries, kWorldMinName);
  for (auto [index, name] : {std::pair{min, kMinName}, {max, kMaxName}, {worldMin, kWorldMinName}})
    if (index < 0) return refuse(std::string("the table has no \"") + name + "\" entry");

  // Falling heights are reported once but accepted, although the lookups by height and by product
  // expect ascending neighbours.
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].cameraHeight < entries[i - 1].cameraHeight) {
      D::Warning("MapCameraSetting.Load {0}: \"{1}\" is lower than the entry before it", std::string(path),
                 entries[i].name);
      break;
    }
  }
  // The three indexes refer to positions in this list, so list and indexes must change together.
  mCameraHeightSettings = std::move(entries);
  mMin = min;
  mMax = max;
  mWorldMin = worldMin;
  mPitch = pitch;
  return true;
}

const CameraHeightSetting* MapCameraSetting::GetCameraHeightSetting(std::string_view name) const {
  return At(FindIndex(mCameraHeightSettings, name));
}

float MapCameraSetting::GetOutofCityCameraHeight() const {
  const CameraHeightSetting* s = WorldMinSetting();
  return s ? s->cameraHeight : 0.0f;
}

float MapCameraSetting::GetCameraDXF(std::string_view name) const {
  const CameraHeightSetting* s = GetCameraHeightSetting(name);
  return s ? s->dxf : 0.0f;
}

const CameraHeightSetting* MapCameraSetting::GetCameraSettingFromHeight(float height, float pitch) const {
  const float d = ViewDistance(height, pitch);
  // Compares view distances, not heights, so the pitch matters: an entry of height 10 loaded at 30
  // degrees has distance 20 and also matches a height of 20 at 90 degrees.
  for (const auto& s : mCameraHeightSettings)
    if (engine::Mathf::Approximately(s.viewDistance, d)) return &s;
  return nullptr;
}

float MapCameraSetting::GetCameraDXFFromHeight(float height, float pitch) const {
  if (const CameraHeightSetting* s = GetCameraSettingFromHeight(height, pitch)) return s->dxf;
  // With no exact entry the field of view comes from the active table if there is one, otherwise
  // from this one.
  const MapCameraSetting* active = MapCameraMgr::cameraSetting();
  return ViewDistance(height, pitch) * (active ? active : this)->GetFOVAtHeight(height);
}

float MapCameraSetting::GetFOVAtHeight(float h) const {
  const auto& s = mCameraHeightSettings;
  const int count = static_cast<int>(s.size());
  if (count == 0) return 0.0f;
  int lo = -1, hi = -1;
  // Searches from the top for the highest entry that is not above h; its successor becomes the
  // upper neighbour.
  for (int i = count - 1; i >= 0; --i) {
    if (s[i].cameraHeight <= h) {
      lo = i;
      hi = i + 1;
      break;
    }
  }
  // Below the first entry both indexes are -1 and become 0; from the last entry upwards both
  // become the last. The span is then 0 and that entry's field of view is returned unchanged.
  lo = std::clamp(lo, 0, count - 1);
  hi = std::clamp(hi, 0, count - 1);
  const float span = s[hi].cameraHeight - s[lo].cameraHeight;
  if (span == 0.0f) return s[hi].fov;
  // Between height 10 with 30 degrees and height 20 with 40 degrees, a height of 15 gives t = 0.5
  // and 35 degrees.
  const float t = std::clamp((h - s[lo].cameraHeight) / span, 0.0f, 1.0f);
  return s[lo].fov + (s[hi].fov - s[lo].fov) * t;
}

bool MapCameraSetting::GetDistFovByDxf(float x, float& dist, float& fov) const {
  dist = 0.0f;
  fov = 0.0f;
  const CameraHeightSetting* min = MinSetting();
  const CameraHeightSetting* max = MaxSetting();
  if (!min || !max) return false;
  auto take = [&](const CameraHeightSetting& e) {
    dist = e.viewDistance;
    fov = e.fov;
    return true;
  };
  // A product outside the range is not an error: it is answered with the minimum or maximum entry.
  x = std::min(x, max->dxf);
  x = std::max(x, min->dxf);
  if (x <= min->dxf) return take(*min);
  if (x >= max->dxf) return take(*max);
  const auto& s = mCameraHeightSettings;
  for (size_t i = 1; i < s.size(); ++i) {
    const CameraHeightSetting& a = s[i - 1];
    const CameraHeightSetting& b = s[i];
    if (x == b.dxf) return take(b);
    // Only a pair with rising products can enclose x, so other pairs are passed over.
    if (a.dxf < x && x < b.dxf) {
      double d = 0, f = 0;
      if (GetDistFovWithTwoCameraInfo(a.viewDistance, a.fov, b.viewDistance, b.fov, x, d, f)) {
        dist = static_cast<float>(d);
        fov = static_cast<float>(f);
        return true;
      }
    }
  }
  return false;
}

// Needs finite, non-zero ends and x between their products; otherwise it returns false with both
// results 0.
bool MapCameraSetting::GetDistFovWithTwoCameraInfo(double d0, double f0, double d1, double f1, double x, double& d,
                                                   double& f) {
  d = 0.0;
  f = 0.0;
  for (double v : {d0, f0, d1, f1, x})
    if (!std::isfinite(v)) return false;
  if (d0 == 0.0 || f0 == 0.0 || d1 == 0.0 || f1 == 0.0) return false;
  const double p0 = d0 * f0, p1 = d1 * f1;
  if (p1 < x || p1 < p0 || x < p0) return false;
  auto answer = [&](double dd, double ff) {
    d = dd;
    f = ff;
    return true;
  };
  if (x == p0) return answer(d0, f0);
  if (x == p1) return answer(d1, f1);
  // With equal distances only the field of view varies, so the answer is a plain division; the
  // next line is the mirrored case.
  if (d1 == d0) return answer(d0, x / d0);
  if (f1 == f0) return answer(x / f0, f0);

  // Distance and field of view both move linearly with t, which makes their product quadratic, so
  // t is found by halving. From (10, 30) to (20, 40) the products are 300 and 800; for x = 525 the
  // first middle, t = 0.5, gives 15 * 35 = 525 and ends the search.
  const double dd = d1 - d0, df = f1 - f0;
  auto product = [&](double t) { return (d0 + dd * t) * (f0 + df * t); };
  double lo = 0.0, hi = 1.0, pLo = p0, pHi = p1;
  double t = lo;
  // The product at lo stays below x and the one at hi above it. After 24 halvings the interval is
  // about 6e-8 wide, and the lower end is taken, so the result does not exceed x by more than
  // rounding.
  for (int step = 0;; ++step) {
    if (step == 24) {
      t = lo;
      break;
    }
    if (pLo == x) {
      t = lo;
      break;
    }
    if (pHi == x) {
      t = hi;
      break;
    }
    const double mid = (lo + hi) / 2.0;
    const double p = product(mid);
    // An end that already equals mid means the interval cannot shrink further.
    if (p == x || (p < x && lo == mid) || (p > x && hi == mid)) {
      t = mid;
      break;
    }
    (p < x ? lo : hi) = mid;
    (p < x ? pLo : pHi) = p;
  }
  return answer(d0 + dd * t, f0 + df * t);
}

}  // namespace KXW::Map
