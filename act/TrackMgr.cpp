/*
 * Keeps one process-wide table of tracks by name, built on first use; an unknown name gives null
 * and a null track is ignored.
 */
#include "act/TrackMgr.h"

#include <map>

namespace KXW {
namespace {
std::map<std::string, std::shared_ptr<TrackInfo>>& Tracks() {
  static std::map<std::string, std::shared_ptr<TrackInfo>> t;
  return t;
}
}  // namespace

std::shared_ptr<TrackInfo> TrackMgr::GetTrack(const std::string& trackName) {
  auto it = Tracks().find(trackName);
  return it == Tracks().end() ? nullptr : it->second;
}

void TrackMgr::Register(std::shared_ptr<TrackInfo> track) {
  // A second track with the same name replaces the first.
  if (track) Tracks()[track->name] = std::move(track);
}

void TrackMgr::ResetForTests() { Tracks().clear(); }

}  // namespace KXW
