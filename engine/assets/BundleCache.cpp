/*
 * Maps a bundle name and content hash to one file below the data folder, and checks, stores and
 * removes such files. CachedFile decides what can be cached: it gives an empty path for the zero
 * hash or a name that is no plain file name, and the other operations on a version build on that
 * answer. The one piece of state kept in memory is the cache path last opened.
 */
#include "engine/assets/BundleCache.h"

#include "engine/assets/AssetBundle.h"
#include "engine/io/File.h"
#include "engine/io/Path.h"
#include "engine/runtime/Application.h"
#include "engine/text/StringUtil.h"

namespace engine {

std::string BundleCache::CachePath() { return Path::Combine(Application::PersistentDataPath(), kFolderName); }

// The query goes first, since it may contain slashes itself. For example "x/ui.ab_<hash>?v=1"
// becomes "ui.ab_<hash>", then "ui.ab".
std::string BundleCache::BundleNameOf(std::string_view url, const Hash128& hash) {
  url = url.substr(0, url.find_first_of("?#"));
  size_t slash = url.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? url : url.substr(slash + 1));
  if (hash.IsValid()) {
    std::string suffix = "_";
    suffix += hash.ToString();
    // Strictly longer, so a name that consists of nothing but the suffix is kept and does not
    // become empty.
    if (name.size() > suffix.size() &&
        text::EqualsIgnoreCaseAscii(std::string_view(name).substr(name.size() - suffix.size()), suffix))
      name.resize(name.size() - suffix.size());
  }
  return name;
}

namespace {

// When the cache is first used at a data path: versions whose download was
// killed mid-write leave temporaries beside them; they go.
void OpenCache(const std::string& cachePath) {
  // Holds one path, so the sweep runs at the first use and again when the data path changes.
  static std::string opened;
  if (opened == cachePath) return;
  opened = cachePath;
  if (!Directory::Exists(cachePath)) return;
  for (const std::string& folder : Directory::GetDirectories(cachePath)) File::RemoveStaleTemporaries(folder);
}

}  // namespace

std::string BundleCache::CachedFile(std::string_view name, const Hash128& hash) {
  if (!hash.IsValid() || !Path::IsPlainFileName(name)) return {};
  const std::string cachePath = CachePath();
  OpenCache(cachePath);
  return Path::Combine(Path::Combine(cachePath, name), hash.ToString());
}

bool BundleCache::IsVersionCached(std::string_view name, const Hash128& hash) {
  std::string file = CachedFile(name, hash);
  return !file.empty() && File::Exists(file);
}

bool BundleCache::VerifyCachedVersion(std::string_view name, const Hash128& hash, std::string* fault) {
  if (!IsVersionCached(name, hash)) return false;
  const std::string file = CachedFile(name, hash);
  std::string error;
  try {
    if (AssetBundle::IsVersion(File::ReadAllBytes(file), hash, &error)) return true;
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (fault) *fault = file + ": " + error;
  // A failed removal does not throw out of here; its reason joins the fault text.
  try {
    ClearCachedVersion(name, hash);
  } catch (const std::exception& e) {
    if (fault) *fault += std::string("; not removed: ") + e.what();
  }
  return false;
}

void BundleCache::Store(std::string_view name, const Hash128& hash, std::span<const uint8_t> bytes) {
  std::string file = CachedFile(name, hash);
  if (file.empty()) throw IoError("bundle cache: " + std::string(name) + " cannot be cached");
  Directory::Create(Path::DirectoryName(file));
  File::WriteAllBytes(file, bytes);
}

bool BundleCache::ClearCachedVersion(std::string_view name, const Hash128& hash) {
  if (!IsVersionCached(name, hash)) return false;
  std::string file = CachedFile(name, hash);
  File::Delete(file);
  std::string folder = Path::DirectoryName(file);
  // The name's folder goes with its last version, but stays while another file or folder is in it.
  if (Directory::GetFiles(folder).empty() && Directory::GetDirectories(folder).empty()) Directory::Delete(folder);
  return true;
}

}  // namespace engine
