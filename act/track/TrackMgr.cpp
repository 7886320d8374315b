/*
 * Loads the tracks a list asset names and serves them by track name from one static dictionary.
 * RegisterTrackAssetTypes supplies the field descriptions and size checks for both asset types, so
 * it comes before loading; Init then fetches the list, and LoadTrackResource refills the
 * dictionary from it. A failed load is reported and passed over, so callers of GetTrack must
 * expect null.
 */
#include "act/track/TrackMgr.h"

#include <algorithm>

#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "engine/anim/CurveCodec.h"
#include "engine/assets/JsonDataAsset.h"

// The route curve is shared between a track and its random copies.
template <>
struct engine::prefab::FieldCodec<std::shared_ptr<engine::Curve>> {
  // Reads into a new curve and assigns it last, so a curve already shared through out is replaced,
  // not edited, and a read that throws leaves out as it was.
  static void Read(const Json& j, std::shared_ptr<engine::Curve>& out, const ReferenceMap& refs) {
    auto c = std::make_shared<engine::Curve>();
    FieldCodec<engine::Curve>::Read(j, *c, refs);
    out = std::move(c);
  }
};

namespace KXW {

namespace {
// Keys and list entries from outside are bounded before they are kept.
constexpr size_t kMaxEntries = 10'000;

// Exactly 10,000 entries pass; one more throws.
void Limit(size_t count, const char* what) {
  if (count > kMaxEntries)
    throw engine::prefab::DescriptionError(std::string("more than ") + std::to_string(kMaxEntries) + " " + what);
}
}  // namespace

bool TrackAssetList::Contains(const std::string& assetPath) const {
  return std::find(assets.begin(), assets.end(), assetPath) != assets.end();
}

void TrackMgr::RegisterTrackAssetTypes() {
  engine::SettingsAssetType<TrackInfo>(TrackInfo::kTypeName,
                                       [](const TrackInfo& t) {
                                         // The cast gives the list one element type, as get()
                                         // yields a non-const pointer here. RouteCurve can be
                                         // null, hence the check.
                                         for (const engine::Curve* c : {static_cast<const engine::Curve*>(t.RouteCurve.get()), &t.XMoveCurve, &t.YMoveCurve, &t.ZMoveCurve})
                                           if (c) Limit(c->Keys().size(), "curve keys");
                                         for (const auto* l : {&t.frameRandomOffsetX, &t.frameRandomOffsetY, &t.frameRandomOffsetZ})
                                           Limit(l->size(), "random ranges");
                                       })
      .Field("RouteCurve", &TrackInfo::RouteCurve)
      .Field("XMoveCurve", &TrackInfo::XMoveCurve)
      .Field("YMoveCurve", &TrackInfo::YMoveCurve)
      .Field("ZMoveCurve", &TrackInfo::ZMoveCurve)
      .Field("randomOffsetX", &TrackInfo::randomOffsetX)
      .Field("randomOffsetY", &TrackInfo::randomOffsetY)
      .Field("randomOffsetZ", &TrackInfo::randomOffsetZ)
      .Field("frameRandomOffsetX", &TrackInfo::frameRandomOffsetX)
      .Field("frameRandomOffsetY", &TrackInfo::frameRandomOffsetY)
      .Field("frameRandomOffsetZ", &TrackInfo::frameRandomOffsetZ)
      .Field("TrackTime", &TrackInfo::TrackTime);
  engine::SettingsAssetType<TrackAssetList>(TrackAssetList::kTypeName,
                                            [](const TrackAssetList& l) { Limit(l.assets.size(), "tracks"); })
      .Field("directory", &TrackAssetList::directory)
      .Field("assets", &TrackAssetList::assets);
}

void TrackMgr::Init(const std::string& trackAssetListPath) {
  m_TrackAssetList = ResourceMgr::LoadResource<TrackAssetList>(trackAssetListPath);
  D::Assert(m_TrackAssetList != nullptr, "[TrackMgr] Failed to load track asset list: " + trackAssetListPath);
  // Runs even when the list failed to load: the dictionary is cleared there, so tracks of an
  // earlier list don't linger.
  LoadTrackResource();
}

void TrackMgr::LoadTrackResource() {
  m_Tracks.Clear();
  if (!m_TrackAssetList) return;
  // A reload walks the list already held; it asks for the tracks again but not for the list.
  for (const std::string& path : m_TrackAssetList->assets) {
    auto track = ResourceMgr::LoadResource<TrackInfo>(path);
    D::Assert(track != nullptr, "[TrackMgr] Failed to load track : " + path);
    if (track) m_Tracks.Set(track->Name(), track);
  }
}

std::shared_ptr<TrackInfo> TrackMgr::GetTrack(const std::string& trackName) {
  const auto* t = m_Tracks.Find(trackName);
  return t ? *t : nullptr;
}

void TrackMgr::Register(std::shared_ptr<TrackInfo> track) {
  if (!track) return;
  // Taken before the move: argument order is unspecified, so inside the call the pointer might be
  // empty by the time its name was read.
  const std::string name = track->Name();
  m_Tracks.Set(name, std::move(track));
}

void TrackMgr::ResetForTests() {
  m_Tracks.Clear();
  m_TrackAssetList.reset();
}

}  // namespace KXW
