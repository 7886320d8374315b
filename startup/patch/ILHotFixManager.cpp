#include "startup/patch/ILHotFixManager.h"

#include <fstream>

#include "boot/bundles/BundleDatas.h"
#include "boot/entrance/Entrance.h"
#include "core/common/TextAssetHelper.h"
#include "core/log/D.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/BundleRequest.h"
#include "engine/assets/Hash128.h"
#include "engine/assets/TextAsset.h"
#include "engine/io/File.h"
#include "engine/io/IoError.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"

namespace KXW {

using engine::File;
using engine::patch::PatchRegistry;

std::string ILHotFixManager::patchPath() { return engine::Application::PersistentDataPath() + "/Patch"; }

void ILHotFixManager::InjectHotfix() {
  try {
    if (File::Exists(engine::Application::PersistentDataPath() + kRawSwitchFile)) {
      for (const std::string& name : customAssemblys) LoadPatch(name);
      return;
    }
    LoadPatchFromAssetBundle();
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

void ILHotFixManager::LoadPatch(const std::string& patchName) {
  if (patchName.empty()) return;
  const std::string path = patchPath() + "/" + patchName + ".patch.bytes";
  if (!File::Exists(path)) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw engine::IoError("cannot open " + path);
  PatchRegistry::Load(in, patchName);
}

void ILHotFixManager::LoadPatchFromAssetBundle() {
  std::shared_ptr<engine::AssetBundle> bundle;
  const std::string folderBundle = patchPath() + "/" + kPatchBundleName;
  if (File::Exists(folderBundle)) {
    bundle = LoadFolderBundle(folderBundle);
  } else {
    bundle = LoadPatchBundle();
  }
  if (!bundle) return;
  LoadPatch(bundle);
  bundle->Unload(true);
}

// Patch code runs only from bytes checked against a hash: the folder's bundle
// must be a version the bundle cache took in, which it does only after
// checking a download against its catalogue hash.
std::shared_ptr<engine::AssetBundle> ILHotFixManager::LoadFolderBundle(const std::string& path) {
  std::string error;
  try {
    engine::Bytes bytes = File::ReadAllBytes(path);
    const engine::Hash128 version = engine::Hash128::Compute(bytes);
    if (engine::BundleCache::IsVersionCached(kPatchBundleName, version)) {
      if (auto bundle = engine::AssetBundle::LoadFromMemory(std::move(bytes), path, &error)) return bundle;
    } else {
      error = "content hash " + version.ToString() + " is no version of " + kPatchBundleName +
              " downloaded here; not loaded";
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  engine::Log::Error("patch bundle " + path + ": " + error);
  return nullptr;
}

std::shared_ptr<engine::AssetBundle> ILHotFixManager::LoadPatchBundle() {
  std::optional<std::string> hashText = KXW::Entrance::GetAssetBundleHash();
  if (!hashText || hashText->empty()) return nullptr;
  // The hash file's text becomes a file name: only a hash may.
  std::optional<engine::Hash128> catalogueHash = engine::Hash128::TryParse(*hashText);
  if (!catalogueHash) {
    engine::Log::Error("patch: the catalogue hash file holds no hash");
    return nullptr;
  }
  const std::string catalogueFile = engine::Application::PersistentDataPath() + "/AssetBundles_size_" + *hashText;
  if (!File::Exists(catalogueFile)) return nullptr;

  AB::BundleDatas catalogue;
  try {
    engine::Bytes bytes = File::ReadAllBytes(catalogueFile);
    // The patch bundle's version is only as good as the catalogue naming it.
    if (engine::Hash128::Compute(bytes) != *catalogueHash) {
      engine::Log::Error("patch: " + catalogueFile + " is not the catalogue of its hash; ignored");
      return nullptr;
    }
    catalogue = AB::BundleDatas::Deserialize(bytes);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("patch: ") + e.what());
    return nullptr;
  }
  const AB::BundleData* entry = catalogue.Datas.Find(kPatchBundleName);
  if (!entry) return nullptr;
  const engine::Hash128 version = entry->bundleHash128();
  if (!version.IsValid()) {
    // Without a version the bundle could not be checked.
    engine::Log::Error(std::string("patch: the catalogue entry ") + kPatchBundleName + " has no valid hash");
    return nullptr;
  }
  auto request = engine::BundleRequest::Get(std::string("/android/") + kPatchBundleName, version, 0);
  request->SendAndWait(kBundleRequestTimeoutSeconds);
  return request->GetAssetBundle();
}

void ILHotFixManager::LoadPatch(const std::shared_ptr<engine::AssetBundle>& bundle) {
  if (!bundle) return;
  // A bundle always lists its assets, perhaps none; only an unloaded one yields
  // no list at all.
  if (bundle->IsUnloaded()) {
    D::Error("no patch file found.");
    return;
  }
  // By path, in the bundle's order: the path names the patch, so a reload
  // after an update replaces each one instead of adding a second.
  std::vector<std::pair<std::string, std::shared_ptr<engine::TextAsset>>> patches;
  for (const std::string& path : bundle->GetAllAssetNames())
    if (auto text = bundle->LoadAsset<engine::TextAsset>(path)) patches.emplace_back(path, std::move(text));
  for (const auto& [path, text] : patches) {
    std::vector<uint8_t> bytes = TextAssetHelper::GetBytes(text.get());
    PatchRegistry::Load(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
  }
}

}  // namespace KXW
