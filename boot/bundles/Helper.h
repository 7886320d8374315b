#pragma once
// Paths of the bundle layer: in-package paths, content-delivery addresses, the
// text-asset extension rule and the name conversions of the content build.
// Main thread only: every path operation reuses one text builder.
#include <functional>
#include <string>
#include <string_view>

#include "engine/runtime/Application.h"

namespace AB {

class Helper {
 public:
  // The package's bundle folder, and the name of its manifest bundle.
  static constexpr const char* BundleSaveName = "AssetBundles";

  // <package>/AssetBundles/<name>
  static std::string GetInternalPath(std::string_view name);
  // <AssetPath>/android/<name>; with ResourceMgr::UseLocalCDN the versioned
  // layout <cdn_url>/<res_version>/Android/AssetBundles/<name>.
  static std::string GetDataPath(std::string_view name);
  // "LogoLoading" + the template extension + ".ab".
  static std::string LogoLoadingTemplateName();

  // ".proto", ".def", ".tsv", ".tmx" get ".txt"; ".lua" gets ".bytes". The
  // suffix tests are case-sensitive.
  static void FixTextAssetExt(std::string& path);
  static std::string FixTextAssetExt(std::string_view path);
  // The inverse of FixTextAssetExt.
  static void TrimTextAssetExt(std::string& path);

  // An asset path as a bundle name: the project folder removed, separators to
  // ".", blanks to "_", lower case, ".ab"; merged, one bundle per folder.
  static std::string ConvertToBundleName(std::string_view assetPath, bool merge);
  // The file name of a ".spriteatlas" path; false (and an empty name) for any other.
  static bool ConvertToAtlasName(std::string_view atlasPath, std::string& name);
  // The same for sprite images (".png", ".tga", ".jpg").
  static bool ConvertToAtlasSpriteName(std::string_view spritePath, std::string& name);

  // Runs the action and logs "<label> elasped <seconds>.".
  static void TraceTime(std::string_view label, const std::function<void()>& action);

  // The bundle platform folder name of the running platform; empty for none.
  static std::string GetPlatformName();
  static std::string GetPlatformForAssetBundles(engine::RuntimePlatform platform);

  // Names from a catalogue or a server end up in file paths: a bundle name
  // must be one plain file name, an asset path a relative path without "..".
  static bool IsSafeBundleName(std::string_view name);
  static bool IsSafeAssetPath(std::string_view path);

 private:
  static std::string temPath;
};

}  // namespace AB
