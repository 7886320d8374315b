/*
 * Loads game assets by path for the rest of the program, on top of AB::Assets. The typed loaders
 * go through LoadResource or LoadResourceAsync, which check the object's type, warn about slow
 * loads and turn a scene object template into a new instance. A failed load gives null or nullopt,
 * except for sprites, which fall back to a shared default. A start-up hook plugs LoadText,
 * LoadLuaOnly and the UseLocalCDN switch into the areas that need them, sparing those a dependency
 * on this class.
 */
#include "boot/resources/ResourceMgr.h"

#include "boot/bundles/Assets.h"
#include "boot/bundles/Bundles.h"
#include "boot/bundles/Helper.h"
#include "boot/entrance/Entrance.h"
#include "core/common/TextAssetHelper.h"
#include "core/script/LuaHost.h"
#include "core/tables/TextSource.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/io/File.h"
#include "engine/io/Path.h"
#include "engine/lua/Class.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/text/Format.h"
#include "engine/text/StringUtil.h"
#include "net/proto/ProtoParser.h"

namespace {

// The areas that read texts and scripts by asset path (protocol texts
// included), and the entrance client's switch, are served from here once the
// engine starts.
const engine::StartupHook gServe(engine::StartupPhase::BeforeFirstScene, "ResourceMgr", [] {
  KXW::TextSource::Set([](const std::string& path) { return ResourceMgr::LoadText(path); });
  Google::Protobuf::ProtoParser::SetTextLoader([](const std::string& path) { return ResourceMgr::LoadText(path); });
  // nullopt tells the script host that the script is missing; an empty script still arrives as an
  // empty string.
  LuaHost::SetScriptSource([](const std::string& path) -> std::optional<std::string> {
    auto bytes = ResourceMgr::LoadLuaOnly(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
  });
  // Passes a reader instead of the value, so a later change of the switch is seen.
  KXW::Entrance::SetUseLocalCDNReader([] { return ResourceMgr::UseLocalCDN; });
});

// Created by the first DefaultSprite call and then shared by every sprite load that falls back.
std::shared_ptr<engine::Sprite> gDefaultSprite;

// Milliseconds since `begin` on the local clock, truncated.
int64_t ElapsedMs(int64_t begin) { return (engine::Clock::LocalTicks() - begin) / 10'000; }

void WarnIfSlow(const char* format, int64_t begin, const std::string& path) {
  // A negative limit, the default, turns the warning off. The comparison below is strict: with a
  // limit of 250, a load of 250 ms passes and one of 251 ms is reported.
  if (ResourceMgr::WarningLoadUseTime < 0) return;
  int64_t ms = ElapsedMs(begin);
  if (ms > ResourceMgr::WarningLoadUseTime) engine::Log::Warning(engine::text::Format(format, ms, path));
}

// The template's new instance as the caller's object.
std::shared_ptr<engine::Object> Instance(const std::shared_ptr<engine::Object>& templ) {
  // A null template, or one that is not a scene object, makes the cast null, and the result is
  // null too.
  auto* t = dynamic_cast<engine::SceneObject*>(templ.get());
  engine::SceneObject* copy = t ? engine::SceneObject::Instantiate(t) : nullptr;
  return copy ? copy->shared_from_this() : nullptr;
}

}  // namespace

std::shared_ptr<engine::Object> ResourceMgr::LoadResource(const std::string& path, const engine::AssetType& type) {
  int64_t begin = engine::Clock::LocalTicks();
  std::shared_ptr<AB::Asset> handle = AB::Assets::LoadAsset(path, nullptr, false, type);
  // An asset of another type counts as not loaded, which lets callers rely on the type they asked
  // for.
  std::shared_ptr<engine::Object> obj = type.Matches(handle->asset.get()) ? handle->asset : nullptr;
  // Measured before the instance is made, so the time covers the load alone.
  WarnIfSlow("[Load Res Sync] Load Use Time {0} -> {1}", begin, path);
  if (!obj) {
    engine::Log::Info("LoadResource null: " + path);
    return nullptr;
  }
  // Scene objects are copied so that callers can change or destroy theirs without touching the
  // loaded template. Other types are returned as the handle's own object.
  return type.Is<engine::SceneObject>() ? Instance(obj) : obj;
}

std::shared_ptr<AB::Asset> ResourceMgr::LoadResourceAsync(const std::string& path, ObjectCompletion completion,
                                                          const engine::AssetType& type) {
  int64_t begin = engine::Clock::LocalTicks();
  return AB::Assets::LoadAsset(
      path,
      [begin, path, type, completion = std::move(completion)](const std::shared_ptr<AB::Asset>& handle) {
        // The time runs from the request to the completion, so it includes any frames spent
        // waiting.
        WarnIfSlow("[Load Res Async] Load Use Time {0} -> {1}", begin, path);
        std::shared_ptr<engine::Object> obj = handle->asset;
        if (obj && type.Is<engine::SceneObject>()) obj = Instance(obj);
        // Checked after instancing, so the completion gets either null or an object of the
        // requested type. The static casts in the wrappers further down depend on this.
        if (!type.Matches(obj.get())) obj = nullptr;
        if (completion) completion(obj);
      },
      true, type);
}

bool ResourceMgr::Exists(const std::string& path) { return AB::Assets::Exists(path); }

std::optional<std::string> ResourceMgr::LoadText(const std::string& path) {
  auto asset = LoadResource<engine::TextAsset>(path);
  if (!asset) return std::nullopt;
  std::string text = TextAssetHelper::GetText(asset.get());
  // An empty text may still have bytes behind it, so those are tried next. If they are empty too,
  // the result is an empty string, which differs from the nullopt of a failed load.
  if (text.empty()) {
    std::vector<uint8_t> bytes = TextAssetHelper::GetBytes(asset.get());
    if (!bytes.empty()) return std::string(bytes.begin(), bytes.end());
  }
  return text;
}

// Reads the bytes and then gives back the load at once, unlike LoadText, which leaves the handle
// in the table.
std::optional<ResourceMgr::Bytes> ResourceMgr::LoadTextBytes(const std::string& path) {
  auto asset = LoadResource<engine::TextAsset>(path);
  std::optional<Bytes> bytes;
  if (asset) bytes = asset->Bytes();
  // The local pointer is dropped before the handle is unloaded, so this function does not keep the
  // asset alive.
  asset.reset();
  // The lookup needs the table's form of the path, with the text extension adjusted and in lower
  // case.
  std::string key = engine::text::ToLowerAscii(AB::Helper::FixTextAssetExt(path));
  if (const std::shared_ptr<AB::Asset>* handle = AB::Assets::assets.Find(key)) {
    // This load's reference goes; an object that other loads still hold stays.
    (*handle)->Unload();
    if ((*handle)->references <= 0) AB::Assets::Unload(key);
  }
  return bytes;
}

std::optional<ResourceMgr::Bytes> ResourceMgr::LoadLuaOnly(const std::string& path) {
  // With the switch on, a file in the data folder overrides the packed script; when it is missing
  // or unreadable, the bundle is used.
  if (LoadLuaCodeFromRawFile) {
    if (auto bytes = LoadLuaCodeFromFile(path)) return bytes;
  }
  auto asset = LoadResource<engine::TextAsset>(path);
  if (!asset) return std::nullopt;
  return TextAssetHelper::GetBytes(asset.get());
}

// Cuts the part from "LuaCode" through the last ".lua" and looks for it under the data folder. For
// "Assets/LuaCode/ui/main.lua.txt", from is 7 and to is 22, so 19 characters remain:
// "LuaCode/ui/main.lua". The search is case-sensitive, so "assets/luacode/m.lua" gives nullopt.
std::optional<ResourceMgr::Bytes> ResourceMgr::LoadLuaCodeFromFile(const std::string& path) {
  size_t from = path.find("LuaCode");
  size_t to = path.rfind(".lua");
  if (from == std::string::npos || to == std::string::npos || to < from) return std::nullopt;
  const std::string& data = engine::Application::PersistentDataPath();
  std::string file = data + "/" + path.substr(from, to + 4 - from);
  // A module name must not lead out of the data folder.
  if (!engine::Path::IsInside(data, file) || !engine::File::Exists(file)) return std::nullopt;
  Bytes bytes;
  try {
    bytes = engine::File::ReadAllBytes(file);
  } catch (const std::exception& e) {
    // A read error is logged and reported as a missing file, which lets LoadLuaOnly go on to the
    // bundle.
    engine::Log::Warning(std::string("LoadLuaCodeFromFile: ") + e.what());
    return std::nullopt;
  }
  // Strips the UTF-8 byte order mark so the script starts at its first character. The size test
  // keeps the three reads in bounds; a file holding just the mark becomes empty.
  if (bytes.size() > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes.erase(bytes.begin(), bytes.begin() + 3);
  return bytes;
}

std::shared_ptr<engine::Texture2D> ResourceMgr::LoadTexture(const std::string& path) {
  return LoadResource<engine::Texture2D>(path);
}

const std::shared_ptr<engine::Sprite>& ResourceMgr::DefaultSprite() {
  if (!gDefaultSprite) gDefaultSprite = engine::Sprite::FromTexture(engine::Texture2D::WhiteTexture());
  return gDefaultSprite;
}

// A path without a bundle entry is logged as an error, an atlas entry loads the atlas and picks
// the sprite by name, and other entries load directly. Each failure ends in the default sprite, so
// callers need no null check for a missing picture.
std::shared_ptr<engine::Sprite> ResourceMgr::LoadSprite(const std::string& path) {
  const AB::BundleName* entry = AB::Bundles::GetBundleName(path);
  std::shared_ptr<engine::Sprite> sprite;
  if (!entry) {
    engine::Log::Error("bundleName is Null " + path);
  } else if (entry->atlasSprite) {
    std::string spriteName = entry->spriteName;
    if (auto atlas = LoadResource<engine::SpriteAtlas>(entry->atlasName)) sprite = atlas->GetSprite(spriteName);
  } else {
    sprite = LoadResource<engine::Sprite>(path);
  }
  return sprite ? sprite : DefaultSprite();
}

std::shared_ptr<engine::Material> ResourceMgr::LoadMaterial(const std::string& path) {
  return LoadResource<engine::Material>(path);
}

std::shared_ptr<engine::AnimatorController> ResourceMgr::LoadAnimatorController(const std::string& path) {
  return LoadResource<engine::AnimatorController>(path);
}

engine::SceneObject* ResourceMgr::LoadSceneObject(const std::string& path) {
  // Returns a plain pointer that owns nothing; callers get rid of the instance through Unload.
  return LoadResource<engine::SceneObject>(path).get();
}

std::shared_ptr<AB::Asset> ResourceMgr::LoadSceneObjectAsync(
    const std::string& path, std::function<void(const std::string&, engine::SceneObject*)> completion) {
  return LoadResourceAsync(
      path,
      [path, completion = std::move(completion)](const std::shared_ptr<engine::Object>& o) {
        // The cast is valid because LoadResourceAsync replaces an object of the wrong type with
        // null.
        if (completion) completion(path, static_cast<engine::SceneObject*>(o.get()));
      },
      engine::AssetType::Of<engine::SceneObject>());
}

std::shared_ptr<AB::Asset> ResourceMgr::LoadTextureAsync(
    const std::string& path,
    std::function<void(const std::string&, const std::shared_ptr<engine::Texture2D>&)> completion) {
  return LoadResourceAsync(
      path,
      [path, completion = std::move(completion)](const std::shared_ptr<engine::Object>& o) {
        if (completion) completion(path, std::static_pointer_cast<engine::Texture2D>(o));
      },
      engine::AssetType::Of<engine::Texture2D>());
}

void ResourceMgr::Unload(engine::SceneObject* o) {
  if (!engine::Object::IsAlive(o)) return;
  // Deactivated first, so the object stops taking part in the scene even if its destruction comes
  // later.
  o->SetActive(false);
  engine::Object::Destroy(o);
}

void ResourceMgr::Unload(engine::SceneObject* o, float delaySeconds) {
  if (!engine::Object::IsAlive(o)) return;
  // Not deactivated here: the object stays as it is until the delay has passed.
  engine::Object::Destroy(o, delaySeconds);
}

void ResourceMgr::DestroySceneObj(engine::Object* o) {
  // An object that is not a scene object casts to null and is left alone.
  auto* so = dynamic_cast<engine::SceneObject*>(o);
  if (!engine::Object::IsAlive(so)) return;
  so->SetActive(false);
  engine::Object::Destroy(so);
}

void ResourceMgr::UnloadAssetBundle(const std::string& path, bool unloadAll) {
  // Does no unloading of its own: the path and the flag go to whatever the registry holds under
  // this name.
  engine::patch::PatchRegistry::Run("ResourceMgr.UnloadAssetBundle", path, unloadAll);
}

void ResourceMgr::ResetForTests() {
  WarningLoadUseTime = -1;
  LoadLuaCodeFromRawFile = false;
  UseLocalCDN = false;
  gDefaultSprite.reset();
}
