#pragma once
// Finds the hot patches of the running build and hands them to the engine's
// patch registry. Sources, the first that applies: raw patch files while the
// developer switch file exists, a patch bundle placed in the patch folder, or
// the patch bundle of the cached catalogue, taken from the bundle cache only
// in the version the catalogue names. The boot runs it at creation and again
// after a download. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"

namespace KXW {

class ILHotFixManager {
 public:
  static constexpr const char* kRawSwitchFile = "/load_raw_patch.txt";
  static constexpr const char* kPatchBundleName = "patch.ab";
  // A catalogue patch bundle that is not cached is given up after this long.
  static constexpr double kBundleRequestTimeoutSeconds = 15;

  // The patched code modules in loading order: game code, then the framework.
  static inline std::vector<std::string> customAssemblys = {"kxw", "Framework"};
  // The data folder + "/Patch".
  static std::string patchPath();

  // Loads from the first source that applies; the first bad patch ends it
  // with an error logged, the patches before it stay loaded.
  static void InjectHotfix();
  // patchPath/<module>.patch.bytes; a missing file is skipped. Throws on bad data.
  static void LoadPatch(const std::string& patchName);
  static void LoadPatchFromAssetBundle();
  // patchPath/patch.ab when it is a version the bundle cache holds; null, with
  // an error logged, otherwise.
  static std::shared_ptr<engine::AssetBundle> LoadFolderBundle(const std::string& path);
  // The catalogue's patch bundle from the bundle cache; null when there is none.
  static std::shared_ptr<engine::AssetBundle> LoadPatchBundle();
  // Every text asset of the bundle is one patch. Throws on the first bad one.
  static void LoadPatch(const std::shared_ptr<engine::AssetBundle>& bundle);
};

}  // namespace KXW
