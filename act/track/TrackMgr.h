#pragma once
// The track registry: the track assets named by a list asset, by each
// asset's own name (a later asset of one name replaces an earlier one).
#include <memory>
#include <string>
#include <vector>

#include "act/track/TrackInfo.h"
#include "engine/collections/Dictionary.h"
#include "engine/scene/Object.h"

namespace KXW {

class TrackAssetList : public engine::Object {
 public:
  static constexpr const char* kTypeName = "KXW.TrackAssetList";
  std::string directory;
  std::vector<std::string> assets;
  bool Contains(const std::string& assetPath) const;
};

class TrackMgr {
 public:
  static void Init(const std::string& trackAssetListPath);
  static void LoadTrackResource();
  static void ReloadTrackResource() { LoadTrackResource(); }
  // Empty: it exists to be replaced by a patch or a script.
  static void Reload() {}
  // The registered track, or null.
  static std::shared_ptr<TrackInfo> GetTrack(const std::string& trackName);

  // Records of both kinds as ".asset" settings assets.
  static void RegisterTrackAssetTypes();
  // Files a track under its name, as a load would (tests).
  static void Register(std::shared_ptr<TrackInfo> track);
  static void ResetForTests();

 private:
  static inline engine::Dictionary<std::string, std::shared_ptr<TrackInfo>> m_Tracks;
  static inline std::shared_ptr<TrackAssetList> m_TrackAssetList;
};

}  // namespace KXW
