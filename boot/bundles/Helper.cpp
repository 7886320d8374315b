/*
 * Turns asset and bundle names into package paths, delivery addresses and bundle names, and checks
 * names before they are used in paths. The path builders clear one shared static string, append to
 * it and return a copy, so an earlier result stays intact but two calls must not overlap. The
 * extension and atlas functions work on the caller's string, and the two checks only read their
 * argument.
 */
#include "boot/bundles/Helper.h"

#include <array>

#include "boot/bundles/Assets.h"
#include "boot/entrance/Entrance.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/io/Path.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Log.h"
#include "engine/text/Format.h"
#include "engine/text/StringUtil.h"

namespace AB {

std::string Helper::temPath;

namespace {

// Both directions of the text-asset rule walk this list, so an entry added here is completed and
// trimmed alike; ".lua" is handled apart because its suffix is ".bytes".
constexpr std::array<std::string_view, 4> kTxtExtensions = {".proto", ".def", ".tsv", ".tmx"};

// The name between the last "/" and the last `ext` of a path whose lower-cased
// form ends with one of `exts`.
bool NameBefore(std::string_view path, std::initializer_list<std::string_view> exts, bool lastDot,
                std::string& name) {
  name.clear();
  std::string lower = engine::text::ToLowerAscii(path);
  std::string_view matched;
  for (std::string_view ext : exts)
    if (lower.ends_with(ext)) matched = ext;
  if (matched.empty()) return false;
  std::string clean = engine::text::Replace(path, "\\", "");
  std::string cleanLower = engine::text::ToLowerAscii(clean);
  // Each extension passed in starts with its only dot and ends the path, so both searches find the
  // same dot: "a.b.tga" is cut to "a.b".
  size_t end = lastDot ? cleanLower.rfind('.') : cleanLower.rfind(matched);
  size_t slash = clean.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  // For "Assets/UI/.png" both start and end are 10, so there is no name to return.
  if (end == std::string::npos || end <= start) return false;
  name = clean.substr(start, end - start);
  return true;
}

}  // namespace

std::string Helper::GetInternalPath(std::string_view name) {
  temPath.clear();
  temPath.append(engine::Application::PackagePath()).append("/").append(BundleSaveName).append("/").append(name);
  return temPath;
}

std::string Helper::GetDataPath(std::string_view name) {
  temPath.clear();
  if (ResourceMgr::UseLocalCDN) {
    std::string cdn = KXW::Entrance::GetEntranceInfo("cdn_url");
    temPath.append(cdn);
    if (!cdn.ends_with("/")) temPath.append("/");
    temPath.append(KXW::Entrance::GetEntranceInfo("res_version")).append("/Android/").append(BundleSaveName).append("/").append(name);
    return temPath;
  }
  const std::string& base = Assets::AssetPath;
  temPath.append(base);
  if (!base.ends_with("/")) temPath.append("/");
  temPath.append("android/").append(name);
  return temPath;
}

std::string Helper::LogoLoadingTemplateName() {
  temPath.clear();
  temPath.append("LogoLoading").append(engine::kTemplateFileExtension).append(".ab");
  return temPath;
}

// Stops at the first match, so one call adds one suffix; a finished "a.lua.bytes" matches nothing
// and stays as it is.
void Helper::FixTextAssetExt(std::string& path) {
  for (std::string_view ext : kTxtExtensions) {
    if (path.ends_with(ext)) {
      path.append(".txt");
      return;
    }
  }
  if (path.ends_with(".lua")) path.append(".bytes");
}

std::string Helper::FixTextAssetExt(std::string_view path) {
  std::string s(path);
  FixTextAssetExt(s);
  return s;
}

void Helper::TrimTextAssetExt(std::string& path) {
  for (std::string_view ext : kTxtExtensions) {
    // Both extensions must be present: "msg.proto.txt" loses its last 4 characters, while
    // "notes.txt" is left alone.
    if (path.ends_with(std::string(ext) + ".txt")) {
      path.resize(path.size() - 4);
      return;
    }
  }
  if (path.ends_with(".lua.bytes")) path.resize(path.size() - 6);
}

std::string Helper::ConvertToBundleName(std::string_view assetPath, bool merge) {
  const std::string& project = engine::Application::DataPath();
  temPath = project.empty() ? std::string(assetPath) : engine::text::Replace(assetPath, project, "");
  for (char& c : temPath) {
    if (c == '\\' || c == '/') c = '.';
    else if (c == ' ') c = '_';
  }
  std::string name = engine::text::ToLowerAscii(temPath) + ".ab";
  if (!merge) return name;
  std::vector<std::string> parts = engine::text::Split(name, '.');
  std::string merged;
  // Drops the last three parts, here the file name, its extension and "ab":
  // "assets.ui.icons.a.png.ab" keeps "assets.ui.icons.". Adding 3 to i avoids the unsigned wrap
  // that size() - 3 would give for short names.
  for (size_t i = 0; i + 3 < parts.size(); ++i) merged.append(parts[i]).append(".");
  return merged + "merge.ab";
}

bool Helper::ConvertToAtlasName(std::string_view atlasPath, std::string& name) {
  return NameBefore(atlasPath, {".spriteatlas"}, false, name);
}

bool Helper::ConvertToAtlasSpriteName(std::string_view spritePath, std::string& name) {
  return NameBefore(spritePath, {".png", ".tga", ".jpg"}, true, name);
}

void Helper::TraceTime(std::string_view label, const std::function<void()>& action) {
  // The local time of day, as the label's readers compare it with their clocks.
  constexpr int64_t kTicksPerDay = 24LL * 3600 * engine::Clock::kTicksPerSecond;
  int64_t before = engine::Clock::LocalTicks() % kTicksPerDay;
  action();
  int64_t after = engine::Clock::LocalTicks() % kTicksPerDay;
  double seconds = static_cast<double>(after - before) / engine::Clock::kTicksPerSecond;
  engine::Log::Info(std::string(label) + engine::text::Format(" elasped {0}.", seconds));
}

std::string Helper::GetPlatformName() { return GetPlatformForAssetBundles(engine::Application::Platform()); }

// Switching on the integer lets plain numbers stand beside the two enumerators; a platform without
// a case, such as OSXEditor, gives an empty string.
std::string Helper::GetPlatformForAssetBundles(engine::RuntimePlatform platform) {
  // The engine's platform numbers of the players that have a bundle folder.
  switch (static_cast<int>(platform)) {
    case 1: return "OSX";      // desktop Mac player
    case 2: return "Windows";  // Windows player
    case static_cast<int>(engine::RuntimePlatform::IPhonePlayer): return "iOS";
    case static_cast<int>(engine::RuntimePlatform::Android): return "Android";
    case 17: return "WebGL";
    default: return {};
  }
}

bool Helper::IsSafeBundleName(std::string_view name) { return engine::Path::IsPlainFileName(name); }

bool Helper::IsSafeAssetPath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
  if (path.size() >= 2 && path[1] == ':') return false;  // a drive letter
  // An embedded zero would end the path early in a C file call, which would then open another name
  // than the one checked.
  if (path.find('\0') != std::string_view::npos) return false;
  // Backslashes count as separators here, so "a\..\b" is refused; parts are compared whole, so
  // "a..b/c.txt" passes.
  for (const std::string& part : engine::text::Split(engine::text::Replace(path, "\\", "/"), '/'))
    if (part == "..") return false;
  return true;
}

}  // namespace AB
